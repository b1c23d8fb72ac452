#include "equations/compilerun.h"

#include "document/jobfile.h"
#include "platform/files.h"
#include "platform/numfmt.h"
#include "platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <span>
#include <sys/stat.h>

namespace quav {

namespace {

bool isSymbolicLink(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// What an earlier compile left goes before this one works, so that one that stops half
// way leaves none of it behind. A symbolic link stays until the compile knows whether it
// writes that file: then through the link, as every output is written.
void removeStaleOutput(const std::string& path)
{
    if (!isSymbolicLink(path)) platform::removeFile(path);
}

// A file this compile did not write: its name goes, a link as a link. A link to a device
// or FIFO led to no file of an earlier compile, and stays; so does a name for the
// program's own output (/dev/stdout), which the gate never removes.
void removeUnwritten(const std::string& path)
{
    struct stat st;
    if (isSymbolicLink(path) && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return;
    platform::removeFile(path);
}

constexpr const char* kGroupHeading[4] = {
    "* EQUATION GROUP 1 : Assume",
    "* EQUATION GROUP 2 : Sub Variable",
    "* EQUATION GROUP 3 : Initial",
    "* EQUATION GROUP 4 : Equation",
};
constexpr const char* kCompiling[4] = {
    "> Compiling ASSUME...",
    "> Compiling Sub Variable...",
    "> Compiling Initial...",
    "> Compiling Equation...",
};
constexpr const char* kScope[4] = {"Assume   ", "Sub Var. ", "Initial  ", "Equation "};

// Creates `dir` when it is missing (one level). An empty folder is the current one.
bool makeWorkFolder(const std::string& dir)
{
    if (dir.empty()) return true;
    if (::mkdir(dir.c_str(), 0777) == 0) return true;
    struct stat st;
    return errno == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The lines joined, each ended by CR LF; an LF inside an entry becomes CR LF too.
std::string listingText(const std::vector<std::string>& lines)
{
    size_t size = 0;
    for (const std::string& l : lines) size += l.size() + 2;
    std::string text;
    text.reserve(size + size / 16);
    for (const std::string& l : lines) {
        for (char c : l) {
            if (c == '\n') text += '\r';
            text += c;
        }
        text += "\r\n";
    }
    return text;
}

// The names of a symbol list, at most `count` of them.
std::span<const std::string> declared(const std::vector<std::string>& names, int count)
{
    return std::span<const std::string>(names).first(std::min(names.size(), size_t(std::max(count, 0))));
}

}  // namespace

std::string workFilePath(const RControlData& g, std::string_view ext)
{
    return g.dir + platform::changeExtension(g.name, ext);
}

void SymListOut(const Document& doc, TEquationCompile& ec)
{
    auto& out = ec.symbolList;
    out.emplace_back("* SYMBOLS");
    out.emplace_back("TYPE_________SCOPE_____No.___SYMBOL______");
    const int flags[3] = {doc.g.PARMT, doc.g.PARMX, doc.g.PARMY};
    const char* parameter[3] = {"Parameter-t  global          ", "Parameter-x  global          ",
                                "Parameter-y  global          "};
    for (int c = 0; c < 3; ++c)
        if (flags[c]) out.push_back(parameter[c] + doc.coordName[size_t(c)]);
    const auto globals = [&](const char* type, std::span<const std::string> names) {
        int number = 0;
        for (const std::string& name : names)
            out.push_back(platform::format("%s global   %4d   %s", type, ++number, name.c_str()));
    };
    globals("Variable    ", declared(doc.vnam[0], doc.nv[0]));
    globals("Sub Variable", declared(doc.vnam[1], doc.nv[1]));
    globals("Temporary   ", declared(doc.vnam[3], doc.nv[2]));
    globals("Input       ", declared(doc.vnam[2], doc.ncv.inputs));
    int number = 0;
    for (const VariableTable& v : doc.vt) {
        const char* scope = v.kind >= 0 && v.kind < 4 ? kScope[v.kind] : "";
        out.push_back(platform::format("Local        %9s%4d   %s", scope, ++number, v.name.c_str()));
    }
    out.emplace_back();
    size_t codeBytes = 0;
    for (const auto& code : doc.equcode) codeBytes += code.size();
    out.emplace_back("* STATISTICS");
    out.push_back(platform::format("Variables       : %6d", doc.nv[0]));
    out.push_back(platform::format("Sub Variables   : %6d", doc.nv[1]));
    out.push_back(platform::format("Input           : %6d", doc.ncv.inputs));
    out.push_back(platform::format("Temporary       : %6d", doc.nv[2]));
    out.push_back(platform::format("Local Variables : %6d", doc.nv[3]));
    out.push_back(platform::format("Constants       : %6zu", doc.ncv.constants.size()));
    out.push_back(platform::format("Equation buffer : %6zu", codeBytes));
}

CompileRun::CompileRun(Document& doc, Progress* progress, std::string jobPath)
    : doc_(doc), progress_(progress), jobPath_(std::move(jobPath))
{
}

CompileRunResult CompileRun::Execute()
{
    // The OK button comes back at the end whatever happens in between.
    struct EndOfRun {
        Progress* progress;
        ~EndOfRun()
        {
            if (!progress) return;
            progress->position(100);
            progress->enableOk(true);
        }
    };
    if (progress_) progress_->enableOk(false);
    const EndOfRun endOfRun{progress_};
    TEquationCompile ec(doc_, progress_);
    bool jobWritten = false;
    bool symWritten = false;
    bool errWritten = false;
    bool staleRemoved = false;  // the outputs' names are the compile's to write or remove
    const std::string jobPath = jobPath_.empty() ? workFilePath(doc_.g, ".Q$DAT") : jobPath_;
    // A failure of the run itself: counted, logged and listed like a compile error.
    const auto runError = [&](const std::string& message) {
        ++ec.errCount;
        ec.log(message);
        ec.errorList.push_back(message);
    };
    // Just after a failed write, with the system's reason for it.
    const auto cannotWrite = [&](const std::string& path) {
        const std::string reason = platform::failureReason();
        runError("(E) Cannot write the file : " + path + " (" + reason + ")");
    };

    const std::string errPath = workFilePath(doc_.g, ".Q$ERR");
    const std::string symPath = workFilePath(doc_.g, ".Q$SYM");
    const auto finish = [&] {
        // A listing failed after the job was written: the run did not end well.
        if (jobWritten && ec.errCount > 0) jobWritten = false;
        if (staleRemoved) {
            if (!jobWritten) removeUnwritten(jobPath);
            if (!symWritten) removeUnwritten(symPath);
            if (!errWritten) removeUnwritten(errPath);
        }
        if (jobWritten) doc_.g.changeLevel = 0;
        CompileRunResult result;
        result.errCount = ec.errCount;
        result.wrnCount = ec.wrnCount;
        result.jobWritten = jobWritten;
        result.log = std::move(ec.compileLog);
        result.errorList = std::move(ec.errorList);
        return result;
    };

    try {
        RControlData& g = doc_.g;
        size_t lines = 0;
        for (const auto& page : doc_.pages) lines += page.size();
        ec.progressStep = 100.0 / double(lines + 1);

        // A name of the run that leads to a document would have the run write over it:
        // the run stops before it writes or removes anything.
        for (const std::string& path : {jobPath, symPath, errPath}) {
            if (platform::documentRefusal(path) != 0) {
                cannotWrite(path);
                return finish();
            }
        }
        const bool folderMade = makeWorkFolder(g.dir);
        if (!folderMade) runError("(E) Cannot create the work folder : " + g.dir);
        removeStaleOutput(errPath);
        removeStaleOutput(symPath);
        staleRemoved = true;

        doc_.vt.clear();
        doc_.nv[3] = 0;
        doc_.ncv.constants.clear();
        removeStaleOutput(jobPath);
        ec.progressBase = 0;

        const auto compileGroup = [&](int group) {
            ec.symbolList.emplace_back(kGroupHeading[group]);
            ec.symbolList.emplace_back("___ISN@___PNT:__STATEMENT____________");
            ec.log(kCompiling[group]);
            doc_.equcode[size_t(group)].clear();
            ec.compile(doc_.pages[size_t(group)], group);
            ec.log("> Completed");
        };
        for (int group : {Assume, SubVariable, Initial}) {
            compileGroup(group);
            ec.progressBase = int(ec.progressBase + double(doc_.pages[size_t(group)].size()) * ec.progressStep);
        }
        doc_.equcode[Equation].clear();
        if (g.PARMT) compileGroup(Equation);
        ec.log(platform::format("> %d error(s), %d warning(s)", ec.errCount, ec.wrnCount));

        if (ec.errCount == 0) {
            ec.log("> Creating data for Solver...");
            doc_.nv[3] = int(doc_.vt.size());
            std::string why;
            if (TempFileOut(doc_, jobPath, &why) != JobOk) {
                ec.log("File I/O error");
                runError("(E) File I/O error : " + why);
            } else {
                jobWritten = true;
                ec.log("> Completed");
            }
        }

        SymListOut(doc_, ec);
        symWritten = folderMade && platform::writeFileAtomic(symPath, listingText(ec.symbolList));
        if (folderMade && !symWritten) cannotWrite(symPath);
        // The closing counts come last, so that they count the run's own failures too.
        const int reported = ec.errCount + ec.wrnCount;
        ec.errorList.emplace_back();
        ec.errorList.push_back(platform::format("%d error(s), %d warning(s)", ec.errCount, ec.wrnCount));
        if (folderMade && reported > 0) {
            errWritten = platform::writeFileAtomic(errPath, listingText(ec.errorList));
            if (!errWritten) cannotWrite(errPath);
        }
    } catch (const std::exception& e) {
        runError(std::string("(E) The compile run stopped : ") + e.what());
    } catch (...) {
        runError("(E) The compile run stopped");
    }
    return finish();
}

CompileThread::CompileThread(Document& doc, Progress* progress, std::string jobPath)
    : run_(doc, progress, std::move(jobPath)), thread_([this] {
          // No exception may leave the worker; Execute catches everything but the
          // exhaustion of memory while it reports a failure.
          try {
              result_ = run_.Execute();
          } catch (...) {
              result_.errCount = std::max(result_.errCount, 1);
              result_.jobWritten = false;
          }
      })
{
}

CompileThread::~CompileThread() { wait(); }

const CompileRunResult& CompileThread::wait()
{
    if (thread_.joinable()) thread_.join();
    return result_;
}

}  // namespace quav
