// Temporary folders, file helpers, a recording message sink and the qvs2dat program for
// the document tests.
#pragma once

#include "common/messagesink.h"
#include "tests/support/process.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace quav::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at
// the end; the current folder is restored too, since loading a document changes it.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quavdoc-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern + "/" : std::string();
        oldCwd_ = std::filesystem::current_path();
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::current_path(oldCwd_, ec);
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, ending with "/".
    const std::string& dir() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
    std::filesystem::path oldCwd_;
};

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs qvs2dat of the build with `args`, standard error into `errFile` and, when given,
// standard output into `outFile`; its exit status.
inline int qvs2dat(const std::vector<std::string>& args, const std::string& errFile, const std::string& outFile = {})
{
    ProcessOptions options;
    options.stdoutFile = outFile;
    options.stderrFile = errFile;
    return runProgram(QUAV_BIN_DIR "/qvs2dat", args, options);
}

// Records the messages core code shows; installed for its lifetime.
class RecordingSink : public MessageSink {
public:
    RecordingSink() { setMessageSink(this); }
    ~RecordingSink() override { setMessageSink(nullptr); }
    void message(std::string_view text, std::string_view /*caption*/) override { messages.emplace_back(text); }
    Answer ask(std::string_view text, std::string_view, Buttons, Answer defaultAnswer) override
    {
        messages.emplace_back(text);
        return defaultAnswer;
    }
    std::vector<std::string> messages;
};

}  // namespace quav::testing
