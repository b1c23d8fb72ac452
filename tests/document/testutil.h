// The qvs2dat program for the document tests, beside the shared test kit they use
// (temporary folders, whole-file reads and writes, the recording message sink).
#pragma once

#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/recordingsink.h"

#include <string>
#include <vector>

namespace quav::testing {

// Runs qvs2dat of the build with `args`, standard error into `errFile` and, when given,
// standard output into `outFile`; its exit status.
inline int qvs2dat(const std::vector<std::string>& args, const std::string& errFile, const std::string& outFile = {})
{
    ProcessOptions options;
    options.stdoutFile = outFile;
    options.stderrFile = errFile;
    return runProgram(QUAV_BIN_DIR "/qvs2dat", args, options);
}

}  // namespace quav::testing
