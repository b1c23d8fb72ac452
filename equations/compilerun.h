// The compile run of a document: the four script pages into code, the compile and symbol
// list, the error list and, when nothing failed, the solver's job file.
//
// A run compiles the groups Assume, Sub Variable, Initial and (when the problem uses the
// time coordinate) Equation in that order with one TEquationCompile, so locals and
// constants are numbered across the groups. It writes, in the work folder under the
// document's name with the extension changed, the compile and symbol list (".Q$SYM")
// and the error list (".Q$ERR", kept only when something was reported), and, after a
// compile without errors, the job file (".Q$DAT") through TempFileOut. The old files of
// those names are removed first, so no listing or job of an earlier run survives it.
//
// Failures of the run itself (the work folder cannot be made, a listing or the job file
// cannot be written) count as errors: they are logged, they appear in the error list
// (when that can still be written), and a run that counted any error leaves no job file.
// Only a run that wrote its job and both listings sets the change level to 0.
//
// Progress goes through the Progress interface: log lines in order, the position from 0
// to 100 and the state of the compile window's OK button, which is disabled at the start
// and always enabled again at the end, whatever failed. The listings are built in memory
// and written atomically (UTF-8 without a byte-order mark, lines ended by CR LF).
//
// The run works on the document without locks: nothing else may touch it while the run
// goes on (the compile window is modal).
#pragma once

#include "common/document.h"
#include "common/progress.h"
#include "equations/compiler.h"

#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quav {

struct CompileRunResult {
    int errCount = 0;          // compile errors and failures of the run's own files
    int wrnCount = 0;
    bool jobWritten = false;   // the job file holds this run's job
    std::vector<std::string> log;        // every log line, in order
    std::vector<std::string> errorList;  // the error list's lines (entries may hold LFs)
};

// <work folder><document name with its extension changed to `ext`> ("ext" with its dot).
std::string workFilePath(const RControlData& g, std::string_view ext);

// Appends the symbol table and the statistics to ec.symbolList: the coordinates in use,
// the declared variables, sub variables, temporaries and inputs, the locals of `doc.vt`
// with the scope of their group, then the counts.
void SymListOut(const Document& doc, TEquationCompile& ec);

class CompileRun {
public:
    // `doc` and `progress` (may be null) must outlive the run. `jobPath` is where the
    // job goes; empty means the work file ".Q$DAT".
    explicit CompileRun(Document& doc, Progress* progress = nullptr, std::string jobPath = {});

    // The whole run on the calling thread. Never throws: an unexpected failure is one
    // more error of the run.
    CompileRunResult Execute();

private:
    Document& doc_;
    Progress* progress_;
    std::string jobPath_;
};

// A compile run on a worker thread of its own, started at once (what the compile window
// holds while it is shown). The destructor waits for the run to end.
class CompileThread {
public:
    CompileThread(Document& doc, Progress* progress, std::string jobPath = {});
    ~CompileThread();
    CompileThread(const CompileThread&) = delete;
    CompileThread& operator=(const CompileThread&) = delete;

    // Waits for the run to end (again allowed) and gives its result.
    const CompileRunResult& wait();

private:
    CompileRun run_;
    CompileRunResult result_;
    std::thread thread_;
};

}  // namespace quav
