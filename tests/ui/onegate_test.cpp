// Every write and every removal of every program meets each kind of thing its name can be:
// a regular file, a link to a file, a link to a document, a character device, a FIFO with a
// reader, a folder, a read-only file and a name in a folder that is gone. A regular file
// (through its links) is replaced, a device or FIFO is written into and stays what it is,
// anything else is refused and stays; only a document's own save writes a document; a
// removal takes the name itself (a link as a link) and never a device, FIFO or folder.
// Rows that meet a link to the program's own standard output or error name a link made in
// their folder, never the machine's /dev/stdout: a fault would then reach only the link. A
// row that names the program's own descriptor itself (/proc/self/fd/1) runs the program
// with that descriptor on a file of the test's own.
//
// One row per write or removal: qvs2dat's and qvdriver's run as the programs, the
// interactive program's through the workbench's own save, export, listing, PDF, result
// text, settings and close functions. Each row runs on every kind of target, as a case
// of its own; it states the exit status and what stays.
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/targets.h"
#include "tests/support/unwritable.h"
#include "tests/ui/uitestkit.h"

#include "document/loadsave.h"
#include "document/resulttext.h"
#include "document/workfiles.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "ui/qtprinting.h"
#include "workbench/documentcommands.h"
#include "workbench/projectlisting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace quav::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

const std::string kExamples = std::string(QUAV_SOURCE_DIR) + "/examples/";

std::string example(const char* name) { return readBytes(kExamples + name); }

// What a row does to the name it is given.
enum class Does { Output, DocumentSave, Removal };

// One cell: a row's folder and its planted target.
struct Cell {
    fs::path dir;
    PlantedTarget target;
    bool asNobody = false;  // a program of the row runs as "nobody" (root's read-only column)
    std::string streamPiped;  // what a program wrote to its own stream (the target's), when that was a pipe

    // Runs a program of the build in the cell's folder; "@" in an argument is the target.
    // A program whose target leads to its own standard output or error has there what the
    // target's kind says: a pipe, as in `qvs2dat doc.QVS so | wc -c`, the stream file, or
    // the null device. A nearly full pipe is made non-blocking (its flag is the program's
    // too) and drained only when the program has ended or has had a second to fill it and
    // wait: what it wrote arrives whole only if it waited where the pipe was full. One that
    // outlives its time has hung: it is ended.
    int program(const std::string& name, std::vector<std::string> args)
    {
        for (std::string& a : args)
            if (a == "@") a = target.given;
        ProcessOptions options = withoutDisplay(dir.string(), (dir / "run").string());
        options.environment["XDG_RUNTIME_DIR"] = (dir / "run").string();
        options.stdoutFile = (dir.parent_path() / (dir.filename().string() + ".stdout")).string();
        options.stderrFile = (dir.parent_path() / (dir.filename().string() + ".stderr")).string();
        options.timeoutSeconds = 120;
        if (asNobody) options.user = {kNobody, kNobody};
        const std::string path = std::string(QUAV_BIN_DIR) + "/" + name;
        const std::optional<OwnStream> own = ownStreamOf(target.kind);
        if (!own) return runProgram(path, args, options);
        int ends[2] = {-1, -1};
        if (own->holds == StreamHolds::Pipe && ::pipe2(ends, O_CLOEXEC) != 0) return -1;
        // The stream file is appended to, as `>> f.txt` opens it, so that what it held shows.
        const int fd = own->holds == StreamHolds::Pipe ? ends[1] : ::open(target.stream.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0) return -1;
        const std::string filler = own->nearlyFull ? nearlyFill(fd) : std::string();
        if (own->nearlyFull && filler.empty()) return -1;
        if (own->descriptor == 1) {
            options.stdoutFile.clear();
            options.stdoutDescriptor = fd;
        } else {
            options.stderrFile.clear();
            options.stderrDescriptor = fd;
        }
        const pid_t pid = startProgram(path, args, options);
        ::close(fd);
        std::thread reader;
        if (ends[0] >= 0) {
            reader = std::thread([this, in = ends[0], pid, &filler] {
                if (!filler.empty()) waitForTheEndOf(pid, std::chrono::seconds(1));
                char buffer[65536];
                ssize_t n = 0;
                while ((n = ::read(in, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
                    if (n > 0) streamPiped.append(buffer, size_t(n));
                // The test's own bytes go; what is left is the program's.
                if (!filler.empty() && streamPiped.starts_with(filler)) streamPiped.erase(0, filler.size());
            });
        }
        const int status = waitForProgram(pid);
        if (reader.joinable()) reader.join();
        if (ends[0] >= 0) ::close(ends[0]);
        return status;
    }
    // What the program said on standard error, wherever that went.
    std::string said() const
    {
        const std::optional<OwnStream> own = ownStreamOf(target.kind);
        if (own && own->descriptor == 2)
            return own->holds == StreamHolds::Pipe ? streamPiped
                   : own->holds == StreamHolds::File ? readBytes(target.stream)
                                                     : std::string();
        return readBytes(dir.parent_path() / (dir.filename().string() + ".stderr"));
    }

private:
    // Makes the pipe's writing end non-blocking and fills it to within 512 bytes of its
    // size; the bytes written.
    static std::string nearlyFill(int fd)
    {
        const int size = ::fcntl(fd, F_GETPIPE_SZ);
        if (size <= 512 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) return {};
        std::string filler(size_t(size) - 512, '.');
        if (::write(fd, filler.data(), filler.size()) != ssize_t(filler.size())) return {};
        return filler;
    }
    // Returns when the program has ended (it is left to be waited for, unless the test's
    // own wait has taken it already) or `most` has passed.
    static void waitForTheEndOf(pid_t pid, std::chrono::milliseconds most)
    {
        const auto until = std::chrono::steady_clock::now() + most;
        while (std::chrono::steady_clock::now() < until) {
            siginfo_t info{};
            if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

// What becomes of the target.
enum class Outcome {
    Written,      // a regular file with new bytes (at the end of the link, which stays)
    Split,        // the name has a new file of its own; the document of its other name stays
    WrittenInto,  // the device or FIFO stays what it is; a FIFO's reader got the bytes
    Removed,      // the name is gone; what a link led to stays
    Kept,         // refused: the target stays as it was planted
};

// What a row does to each kind of target unless it says otherwise.
Outcome usualOutcome(Does does, TargetKind kind)
{
    switch (kind) {
    case TargetKind::RegularFile:
    case TargetKind::LinkToFile: return does == Does::Removal ? Outcome::Removed : Outcome::Written;
    case TargetKind::LinkToDocument:
        return does == Does::Removal ? Outcome::Removed : does == Does::DocumentSave ? Outcome::Written : Outcome::Kept;
    case TargetKind::HardLinkToDocument: return does == Does::Removal ? Outcome::Removed : Outcome::Split;
    case TargetKind::CharDevice:
    case TargetKind::FifoWithReader:
    case TargetKind::FifoReadOnce: return does == Does::Removal ? Outcome::Kept : Outcome::WrittenInto;
    case TargetKind::LinkToFifo: return does == Does::Removal ? Outcome::Removed : Outcome::WrittenInto;
    // A name for the program's own output is never removed.
    case TargetKind::LinkToOpenFile:
    case TargetKind::LinkToOwnOutputFile:
    case TargetKind::LinkToOwnOutputNull:
    case TargetKind::LinkToOwnErrorPipe:
    case TargetKind::LinkToOwnErrorFile:
    case TargetKind::LinkToOwnErrorNull:
    case TargetKind::LinkToOwnOutputNearlyFullPipe: return does == Does::Removal ? Outcome::Kept : Outcome::WrittenInto;
    case TargetKind::Folder:
    case TargetKind::ReadOnlyFile:
    case TargetKind::InRemovedFolder:
    case TargetKind::TheDocument:
    case TargetKind::LinkToInput:
    case TargetKind::FifoWithoutReader: return Outcome::Kept;
    // A folder's name that leads to a file, the program's own output on the document it
    // reads, and another program's open file (a description's destination): refused.
    case TargetKind::LinkToFileNamedAsFolder:
    case TargetKind::LinkToOwnOutputNamedAsFolder:
    case TargetKind::LinkToOwnOutputOnDocument:
    case TargetKind::LinkToAnotherProgramsFile: return Outcome::Kept;
    }
    return Outcome::Kept;
}

// The kinds of a link to the program's own output that a program refuses before it writes
// anything there.
bool refusedStream(TargetKind kind)
{
    return kind == TargetKind::LinkToOwnOutputNamedAsFolder || kind == TargetKind::LinkToOwnOutputOnDocument;
}

struct Row {
    std::string name;  // a test name: letters and digits
    Does does = Does::Output;
    std::string target;  // the name planted in the row's folder
    std::function<void(const fs::path&)> prepare = {};
    std::function<int(Cell&)> run = {};  // the exit status (0 for a function that succeeded)
    bool process = true;                 // run as programs (else in this process)
    // Where a kind of target meets another outcome than the usual one.
    std::map<TargetKind, Outcome> outcomeFor = {};
    // A write's status is 0 when the target is taken and 1 when it is refused; where the
    // work has a status of its own whatever its target (a removal's, a failed run's), it
    // is this, and a kind of target that changes it is named.
    std::optional<int> status = {};
    std::map<TargetKind, int> statusFor = {};
    std::vector<TargetKind> skip = {};           // kinds the row cannot meet
    std::vector<TargetKind> only = {};           // the kinds of a row that meets not all
    std::vector<TargetKind> extra = {};          // kinds it meets besides every output's
    std::set<std::string> madeWhenRefused = {};  // new names a refused run may leave (its summary)
    bool namesTheDocument = true;                // a refused program's message says "document"
    std::string input = {};  // the file the output is made from, which a LinkToInput leads to
    // What else the row holds to on a kind of target, given what a FIFO's reader got.
    std::function<void(const Cell&, TargetKind, const std::string& fifoGot)> alsoCheck = {};
};

// A run that would write a document through one of its names is refused before it
// removes or writes anything.
const std::map<TargetKind, Outcome> kRefusedForADocument = {{TargetKind::LinkToDocument, Outcome::Kept}};
// Links that lead to a FIFO, or to the program's own standard output or error, whatever that
// descriptor holds.
const std::vector<TargetKind> kLinksToStreams = [] {
    std::vector<TargetKind> out{TargetKind::LinkToFifo};
    out.insert(out.end(), std::begin(kLinksToOwnStreams), std::end(kLinksToOwnStreams));
    return out;
}();
const std::vector<TargetKind> kOwnStreams(std::begin(kLinksToOwnStreams), std::end(kLinksToOwnStreams));
// A name given with a closing "/" that leads to a file, or to the program's own output.
const std::vector<TargetKind> kFolderNames(std::begin(kNamesAsFolders), std::end(kNamesAsFolders));
// What a name qvs2dat is given may be besides: a folder's name, or a link to its own
// standard output while that is appended to the document it reads.
const std::vector<TargetKind> kGivenNameKinds = {TargetKind::LinkToFileNamedAsFolder,
                                                 TargetKind::LinkToOwnOutputNamedAsFolder,
                                                 TargetKind::LinkToOwnOutputOnDocument};

std::vector<TargetKind> withKinds(std::vector<TargetKind> kinds, const std::vector<TargetKind>& more)
{
    kinds.insert(kinds.end(), more.begin(), more.end());
    return kinds;
}

// A log that is a FIFO no program reads is refused before the run, and the reason reaches
// standard error and the summary.
void logFifoRefused(const Cell& c, const std::string& stem)
{
    const std::string reason = "cannot write " + (c.dir / (stem + ".LOG")).string() + ": no program reads the FIFO";
    EXPECT_NE(c.said().find("Job folder can not be written!\n" + reason), std::string::npos) << c.said();
    const std::string summary = readBytes(c.dir / (stem + ".ERR"));
    EXPECT_TRUE(summary.starts_with("return code : 65,")) << summary;
    EXPECT_NE(summary.find(reason), std::string::npos) << summary;
}

// A job of the heat example, compiled once for every row that runs one.
// The job of the heat example (what qvs2dat makes of it, as a test of the examples holds).
const std::string& heatJob()
{
    static const std::string job = example("heat1d.DAT");
    return job;
}

// The heat example as the interactive program has it open, with its results beside it.
struct OpenDocument {
    WorkbenchHome home;
    ScriptedSink sink;
    ScriptedFileDialogs dialogs;
    Workbench wb;
    DocumentCommands commands{wb, dialogs};

    explicit OpenDocument(const fs::path& path)
    {
        setMessageSink(&sink);
        EXPECT_TRUE(startDocument(wb, path.string()));
    }
    ~OpenDocument() { setMessageSink(nullptr); }
    bool said(const std::string& text) const
    {
        for (const std::string& m : sink.messages)
            if (m == text) return true;
        return false;
    }
};

void heatDocument(const fs::path& dir) { writeBytes(dir / "doc.QVS", example("heat1d.QVS")); }
void heatJobFile(const fs::path& dir) { writeBytes(dir / "h.DAT", heatJob()); }
// The heat job after a run of it, whose results are kept as earlier.OUT, .QVO and .RST too.
void earlierHeatRun(const fs::path& dir)
{
    heatJobFile(dir);
    EXPECT_EQ(runProgram(std::string(QUAV_BIN_DIR) + "/qvdriver", {(dir / "h.DAT").string()},
                         withoutDisplay(dir.string(), (dir / "run").string())),
              0);
    for (const char* ext : {"OUT", "QVO", "RST"})
        fs::copy_file(dir / (std::string("h.") + ext), dir / (std::string("earlier.") + ext));
}
// The heat job as a continued run: its results carry on those of the run before, whose
// restart file it starts from; the file `planted` is left to the row to plant.
void continuedHeatJobFile(const fs::path& dir, const std::string& planted)
{
    earlierHeatRun(dir);
    fs::remove(dir / planted);
    std::string job = heatJob();
    job.replace(0, 2, "1,");
    writeBytes(dir / "h.DAT", job);
}
// A job that the solver cannot read to its end: its run fails after its log is open.
void brokenJobFile(const fs::path& dir)
{
    std::string broken = heatJob();
    broken.replace(broken.find(" /grid"), 6, " /grid\r\n  x");
    writeBytes(dir / "broken.DAT", broken);
}

std::vector<Row> rows()
{
    const std::vector<TargetKind> notInRemovedFolder = {TargetKind::InRemovedFolder};
    std::vector<Row> out;
    // qvs2dat
    // The compile's job file goes through a link as every output does: to a file, a FIFO,
    // or the program's own standard output (/dev/stdout is such a link).
    const auto theJob = [](const Cell& c, TargetKind kind, const std::string& fifoGot) {
        if (kind == TargetKind::LinkToFifo) {
            EXPECT_EQ(fifoGot, heatJob());
        }
        // Standard output takes the job after what it holds, and nothing else; standard
        // error takes it too.
        if (const std::optional<OwnStream> own = ownStreamOf(kind);
            own && own->holds != StreamHolds::Null && !refusedStream(kind)) {
            const std::string got = own->holds == StreamHolds::Pipe ? c.streamPiped : readBytes(c.target.stream);
            const std::string before = own->holds == StreamHolds::File ? "old" : "";
            if (own->descriptor == 1) {
                EXPECT_EQ(got, before + heatJob());
            } else {
                EXPECT_TRUE(got.starts_with(before)) << got;
                EXPECT_NE(got.find(heatJob()), std::string::npos);
            }
        }
        if (kind == TargetKind::LinkToFile || kind == TargetKind::RegularFile) {
            EXPECT_EQ(readBytes(c.target.path), heatJob());
        }
    };
    // A standard output that is a nearly full non-blocking pipe is waited on where it is full.
    std::vector<TargetKind> jobStreams = kLinksToStreams;
    jobStreams.push_back(TargetKind::LinkToOwnOutputNearlyFullPipe);
    out.push_back({.name = "Qvs2datJobFile", .does = Does::Output, .target = "out.DAT", .prepare = heatDocument,
                   .run = [](Cell& c) { return c.program("qvs2dat", {"doc.QVS", "@"}); },
                   .extra = withKinds(jobStreams, kGivenNameKinds), .input = "doc.QVS", .alsoCheck = theJob});
    out.push_back({.name = "Qvs2datDefaultJobFile", .does = Does::Output, .target = "doc.Q$DAT", .prepare = heatDocument,
                   .run = [](Cell& c) { return c.program("qvs2dat", {"doc.QVS"}); }, .skip = notInRemovedFolder,
                   .extra = withKinds(kLinksToStreams, {TargetKind::LinkToOwnOutputOnDocument}), .alsoCheck = theJob});
    out.push_back({.name = "Qvs2datSymbolListing", .does = Does::Output, .target = "doc.Q$SYM", .prepare = heatDocument,
                   .run = [](Cell& c) { return c.program("qvs2dat", {"doc.QVS", "job.DAT"}); },
                   .skip = notInRemovedFolder});
    // A document not named ".QVS" compiled onto itself, under another spelling of its
    // name, or through a link: its own job file would take its place.
    for (const auto& [name, out_] : {std::pair<const char*, const char*>{"Qvs2datOntoItself", "d.DAT"},
                                     {"Qvs2datOntoItselfSpelledOtherwise", "sub/../d.DAT"},
                                     {"Qvs2datOntoItselfThroughALink", "link.DAT"}}) {
        const std::string given = out_;
        out.push_back({.name = name, .does = Does::Output, .target = "d.DAT",
                       .prepare = [](const fs::path& d) {
                           fs::create_directory(d / "sub");
                           fs::create_symlink("d.DAT", d / "link.DAT");
                       },
                       .run = [given](Cell& c) { return c.program("qvs2dat", {"d.DAT", given}); },
                       .only = {TargetKind::TheDocument}});
    }
    // A document saved into the descriptor its own bytes came from would hold itself twice,
    // or a stale tail: refused as a compile's job there is.
    out.push_back({.name = "Qvs2datResave", .does = Does::DocumentSave, .target = "out.QVS", .prepare = heatDocument,
                   .run = [](Cell& c) { return c.program("qvs2dat", {"--resave", "doc.QVS", "@"}); },
                   .extra = kGivenNameKinds});
    // A compile that fails removes the old job at OUT.
    out.push_back({.name = "Qvs2datFailedCompileRemovesItsJob",
                   .does = Does::Removal,
                   .target = "out.DAT",
                   .prepare =
                       [](const fs::path& d) {
                           std::string bad = example("heat1d.QVS");
                           bad.replace(bad.find("u[x,2]"), 6, "sinh(");
                           writeBytes(d / "bad.QVS", bad);
                       },
                   .run = [](Cell& c) { return c.program("qvs2dat", {"bad.QVS", "@"}); },
                   // A link to a FIFO, or to the program's own standard output or error
                   // whatever file that holds, led to no job of an earlier compile: it
                   // stays (as root, /dev/stdout is never removed), and so does the file.
                   .outcomeFor = {{TargetKind::LinkToDocument, Outcome::Kept}, {TargetKind::LinkToFifo, Outcome::Kept}},
                   .status = 1,
                   .extra = withKinds(kLinksToStreams, kFolderNames),
                   .alsoCheck =
                       [](const Cell& c, TargetKind kind, const std::string&) {
                           if (kind == TargetKind::LinkToOwnOutputFile) {
                               EXPECT_EQ(readBytes(c.target.stream), "old");
                           }
                           if (kind == TargetKind::LinkToOwnErrorFile || kind == TargetKind::LinkToOwnErrorPipe) {
                               EXPECT_NE(c.said().find("error"), std::string::npos) << "the compile's errors: " << c.said();
                           }
                       }});
    // A clean compile removes the error listing of an earlier one.
    out.push_back({.name = "Qvs2datCleanCompileRemovesAStaleErrorListing", .does = Does::Removal,
                   .target = "doc.Q$ERR", .prepare = heatDocument,
                   .run = [](Cell& c) { return c.program("qvs2dat", {"doc.QVS", "job.DAT"}); },
                   .outcomeFor = kRefusedForADocument, .status = 0, .statusFor = {{TargetKind::LinkToDocument, 1}}});

    // qvdriver: the log, the results and the restart file of a run, a description's job,
    // a failed run's summary; a clean run removes a stale summary.
    // A log FIFO is held open from the driver's look at it until the run has ended, so a
    // reader that ends at its first end-of-file (as `cat` does) gets the whole log.
    for (const char* ext : {"LOG", "OUT", "QVO", "RST"}) {
        const bool log = std::string(ext) == "LOG";
        out.push_back({.name = std::string("DriverRun") + ext, .does = Does::Output, .target = std::string("h.") + ext,
                       .prepare = heatJobFile, .run = [](Cell& c) { return c.program("qvdriver", {"h.DAT"}); },
                       .skip = notInRemovedFolder,
                       .extra = log ? std::vector<TargetKind>{TargetKind::FifoWithoutReader, TargetKind::FifoReadOnce}
                                    : std::vector<TargetKind>{},
                       .madeWhenRefused = {"h.ERR"}, .input = "h.DAT",
                       .alsoCheck = [log](const Cell& c, TargetKind kind, const std::string& fifoGot) {
                           if (kind == TargetKind::FifoWithoutReader) logFifoRefused(c, "h");
                           if (log && (kind == TargetKind::FifoWithReader || kind == TargetKind::FifoReadOnce)) {
                               EXPECT_NE(fifoGot.find("SOLVER for QUAV 2"), std::string::npos) << fifoGot;
                               EXPECT_TRUE(fifoGot.ends_with("Job finished normally.\r\n")) << "the whole log: " << fifoGot;
                           }
                       }});
    }
    // A run's log and scratch results are written in place as the run goes; a hard link
    // there is split first, so the document behind its other name stays. The scratch names
    // are gone at the end, renamed to the final ones. A scratch name for the program's own
    // output would go so, and put a name for that stream in the place of the earlier
    // results: such a run is refused at its start, and nothing is renamed.
    using Names = std::tuple<const char*, const char*, const char*, size_t>;
    for (const auto& [name, scratch, final, least] : {Names{"DriverRunScratchResults", "h.Q$OUT", "h.OUT", 1000},
                                                      Names{"DriverRunScratchPlainResults", "h.Q$ASC", "h.QVO", 1000},
                                                      Names{"DriverRunScratchRestartFile", "h.Q$RST", "h.RST", 100}}) {
        const std::string scratchName = scratch, finalName = final;
        const size_t leastSize = least;
        std::map<TargetKind, Outcome> outcomes = {{TargetKind::RegularFile, Outcome::Removed},
                                                  {TargetKind::HardLinkToDocument, Outcome::Removed}};
        for (const TargetKind own : kOwnStreams) outcomes[own] = Outcome::Kept;
        // A FIFO or device under the scratch name takes this run's results as they are
        // written; no file of them is left to replace the earlier one, and the log says so.
        for (const TargetKind stream : {TargetKind::FifoWithReader, TargetKind::CharDevice}) outcomes[stream] = Outcome::Kept;
        out.push_back({.name = name,
                       .does = Does::Output,
                       .target = scratch,
                       .prepare = earlierHeatRun,
                       .run = [](Cell& c) { return c.program("qvdriver", {"h.DAT"}); },
                       .outcomeFor = outcomes,
                       .statusFor = {{TargetKind::FifoWithReader, 1}, {TargetKind::CharDevice, 1}},
                       .only = withKinds({TargetKind::RegularFile, TargetKind::HardLinkToDocument,
                                          TargetKind::FifoWithReader, TargetKind::CharDevice},
                                         kOwnStreams),
                       .madeWhenRefused = {"h.ERR"},
                       .alsoCheck =
                           [scratchName, finalName, leastSize](const Cell& c, TargetKind kind, const std::string& fifoGot) {
                               const std::optional<OwnStream> own = ownStreamOf(kind);
                               if (kind == TargetKind::FifoWithReader || kind == TargetKind::CharDevice) {
                                   if (kind == TargetKind::FifoWithReader) {
                                       EXPECT_GT(fifoGot.size(), leastSize) << "this run's results went there";
                                   }
                                   for (const char* ext : {"OUT", "QVO", "RST"})
                                       EXPECT_EQ(readBytes(c.dir / (std::string("h.") + ext)),
                                                 readBytes(c.dir / (std::string("earlier.") + ext)))
                                           << ext << " stays the earlier run's";
                                   EXPECT_TRUE(readBytes(c.dir / "h.ERR").starts_with("return code : 12,"));
                                   EXPECT_NE(readBytes(c.dir / "h.LOG")
                                                 .find(scratchName + " is no regular file: this run's results went "
                                                                     "into it, and no file of them is kept"),
                                             std::string::npos)
                                       << readBytes(c.dir / "h.LOG");
                                   return;
                               }
                               if (!own) {
                                   const std::string results = readBytes(c.dir / finalName);
                                   EXPECT_GT(results.size(), leastSize) << "this run's results";
                                   EXPECT_NE(results, c.target.document);
                                   return;
                               }
                               for (const char* ext : {"OUT", "QVO", "RST"})
                                   EXPECT_EQ(readBytes(c.dir / (std::string("h.") + ext)),
                                             readBytes(c.dir / (std::string("earlier.") + ext)))
                                       << ext << " stays the earlier run's";
                               EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.dir / finalName)));
                               const std::string reason = "cannot rename " + (c.dir / scratchName).string() +
                                                          ": it leads to an open file of this program, which is "
                                                          "never renamed";
                               if (own->descriptor != 2 || own->holds != StreamHolds::Null) {
                                   EXPECT_NE(c.said().find(reason), std::string::npos) << c.said();
                               }
                               const std::string summary = readBytes(c.dir / "h.ERR");
                               EXPECT_TRUE(summary.starts_with("return code : 65,")) << summary;
                               EXPECT_NE(summary.find(reason), std::string::npos) << summary;
                           }});
    }
    // A failed run's log, wherever it went: the driver never reads a FIFO or device back
    // for the run's closing errors (it would wait for a writer forever).
    out.push_back({.name = "DriverFailedRunsLog",
                   .does = Does::Output,
                   .target = "broken.LOG",
                   .prepare = brokenJobFile,
                   .run = [](Cell& c) { return c.program("qvdriver", {"broken.DAT"}); },
                   .status = 1,
                   .skip = notInRemovedFolder,
                   .extra = {TargetKind::FifoWithoutReader, TargetKind::LinkToFifo, TargetKind::FifoReadOnce},
                   .madeWhenRefused = {"broken.ERR"},
                   .alsoCheck =
                       [](const Cell& c, TargetKind kind, const std::string& fifoGot) {
                           if (kind == TargetKind::FifoWithReader || kind == TargetKind::LinkToFifo ||
                               kind == TargetKind::FifoReadOnce) {
                               EXPECT_NE(fifoGot.find("SOLVER for QUAV 2"), std::string::npos) << "the reader got the log";
                               EXPECT_NE(fifoGot.find("unreadable item in the grid"), std::string::npos)
                                   << "the whole log: " << fifoGot;
                           }
                           if (kind == TargetKind::FifoWithoutReader) logFifoRefused(c, "broken");
                           EXPECT_NE(readBytes(c.dir / "broken.ERR").find("return code :"), std::string::npos);
                       }});
    // A continued run reads back the results and the restart file it carries on: ones that
    // went into a FIFO or device are refused at the run's start, and nothing is read from or
    // written into them. A name for the program's own standard output, which holds a file,
    // is never read back either: the console text there is no earlier results, and no state
    // to carry on from (the restart file is refused at the start, the results at their copy).
    using Continued = std::tuple<const char*, const char*, bool>;
    for (const auto& [name, file, carried] : {Continued{"DriverContinuedRunsResults", "h.OUT", true},
                                              Continued{"DriverContinuedRunsRestartFile", "h.RST", false}}) {
        const std::string fileName = file;
        std::vector<TargetKind> kinds = {TargetKind::FifoWithReader, TargetKind::LinkToFifo, TargetKind::CharDevice,
                                         TargetKind::LinkToOwnOutputFile};
        if (carried) kinds.push_back(TargetKind::RegularFile);  // an earlier run's results, carried on
        out.push_back({.name = name,
                       .does = Does::Output,
                       .target = file,
                       .prepare = [fileName](const fs::path& d) { continuedHeatJobFile(d, fileName); },
                       .run = [](Cell& c) { return c.program("qvdriver", {"h.DAT"}); },
                       .outcomeFor = {{TargetKind::FifoWithReader, Outcome::Kept},
                                      {TargetKind::LinkToFifo, Outcome::Kept},
                                      {TargetKind::CharDevice, Outcome::Kept},
                                      {TargetKind::LinkToOwnOutputFile, Outcome::Kept}},
                       .only = kinds,
                       .alsoCheck =
                           [fileName, carried](const Cell& c, TargetKind kind, const std::string& fifoGot) {
                               if (kind == TargetKind::RegularFile) {
                                   EXPECT_TRUE(readBytes(c.target.path).starts_with("old")) << "carried on";
                                   return;
                               }
                               EXPECT_EQ(fifoGot, "");
                               const std::string why =
                                   kind != TargetKind::LinkToOwnOutputFile ? fileName + " is no regular file"
                                   : carried ? fileName + " could not be copied"
                                             : fileName + " leads to an open file of this program";
                               EXPECT_NE(c.said().find(why), std::string::npos) << c.said();
                               EXPECT_NE(readBytes(c.dir / "h.ERR").find("return code :  8"), std::string::npos);
                               EXPECT_EQ(readBytes(c.dir / "h.QVO"), readBytes(c.dir / "earlier.QVO"))
                                   << "the earlier results stay";
                           }});
    }
    // A description's destination, named by a link in the folder; and named as the
    // driver's own standard output in its descriptor folder (fds/1, with fds a link of the
    // test's own to /proc/self/fd), which is refused as such before the destination's folder
    // (/proc/PID/fd/, where nothing can be made) is looked at. That row's planted link only
    // gives the driver its standard output on a file of the test's own, so that a driver
    // that wrote there reached no stream of the machine.
    for (const bool ownDescriptor : {false, true}) {
        out.push_back({.name = ownDescriptor ? "DriverDescriptionsJobFileAtItsOwnDescriptor" : "DriverDescriptionsJobFile",
                       .does = Does::Output,
                       .target = "dest.DAT",
                       .prepare = heatJobFile,
                       .run =
                           [ownDescriptor](Cell& c) {
                               if (ownDescriptor) fs::create_symlink("/proc/self/fd", c.dir / "fds");
                               const std::string destination = ownDescriptor ? (c.dir / "fds" / "1").string() : c.target.given;
                               writeBytes(c.dir / "d.QVD", "$QVDRIVER\n$TEMPLATE h.DAT\n$DESTINATION " + destination + "\n");
                               return c.program("qvdriver", {"d.QVD"});
                           },
                       // A job written into a device or FIFO cannot be read back to run; the
                       // program's own output is no job's home: nothing is written there. Nor is
                       // another program's open file, which a run would find as it was.
                       .outcomeFor = {{TargetKind::LinkToOpenFile, Outcome::Kept},
                                      {TargetKind::LinkToOwnOutputFile, Outcome::Kept},
                                      {TargetKind::LinkToOwnOutputNull, Outcome::Kept},
                                      {TargetKind::LinkToOwnErrorPipe, Outcome::Kept},
                                      {TargetKind::LinkToOwnErrorFile, Outcome::Kept},
                                      {TargetKind::LinkToOwnErrorNull, Outcome::Kept}},
                       .statusFor = {{TargetKind::CharDevice, 1}, {TargetKind::FifoWithReader, 1}, {TargetKind::LinkToFifo, 1}},
                       .only = ownDescriptor ? std::vector<TargetKind>{TargetKind::LinkToOwnOutputFile}
                                             : std::vector<TargetKind>{},
                       .extra = withKinds(withKinds(kLinksToStreams, kFolderNames), {TargetKind::LinkToAnotherProgramsFile}),
                       .madeWhenRefused = {"d.ERR", "d.QVD", "fds"},
                       // The description's loader refuses such a destination with a code of its own.
                       .namesTheDocument = false,
                       .input = "h.DAT",
                       .alsoCheck =
                           [ownDescriptor](const Cell& c, TargetKind kind, const std::string&) {
                               const std::string summary = readBytes(c.dir / "d.ERR");
                               if (namedAsFolder(kind)) {
                                   const std::string reason = c.target.given + ": Not a directory";
                                   EXPECT_NE(c.said().find("Error in QVDFile (code:59)\n" + reason), std::string::npos)
                                       << c.said();
                                   EXPECT_TRUE(summary.starts_with("return code : 59,")) << summary;
                                   EXPECT_NE(summary.find(reason), std::string::npos) << summary;
                                   return;
                               }
                               if (kind == TargetKind::LinkToAnotherProgramsFile) {
                                   const std::string reason = c.target.given + " leads to /proc/" + std::to_string(::getpid()) +
                                                              "/fd/" + std::to_string(c.target.held->fd) +
                                                              ", an open file of another program";
                                   EXPECT_NE(c.said().find("Job file can not be read back!\n" + reason), std::string::npos)
                                       << c.said();
                                   EXPECT_TRUE(summary.starts_with("return code : 67,")) << summary;
                                   EXPECT_NE(summary.find(reason), std::string::npos) << summary;
                                   return;
                               }
                               const std::optional<OwnStream> own = ownStreamOf(kind);
                               if (kind != TargetKind::CharDevice && kind != TargetKind::FifoWithReader &&
                                   kind != TargetKind::LinkToFifo && !own)
                                   return;
                               // Standard error into the null device tells nothing; the summary does.
                               const bool heard = !own || own->descriptor != 2 || own->holds != StreamHolds::Null;
                               if (heard) {
                                   EXPECT_NE(c.said().find("Job file can not be read back!"), std::string::npos) << c.said();
                               }
                               EXPECT_NE(summary.find("return code : 67"), std::string::npos);
                               if (!own) return;
                               // The driver names its own descriptor folder by its process id.
                               const std::string named = ownDescriptor ? "/fd/1" : (c.dir / "dest.DAT").string();
                               const std::string reason = named + " leads to descriptor " +
                                                          std::to_string(own->descriptor) + " of this program";
                               if (heard) {
                                   EXPECT_NE(c.said().find(reason), std::string::npos) << c.said();
                               }
                               EXPECT_NE(summary.find(reason), std::string::npos) << summary;
                               if (own->holds == StreamHolds::Pipe) {
                                   EXPECT_EQ(c.streamPiped.find(heatJob().substr(0, 40)), std::string::npos) << "no job there";
                               }
                               if (own->holds == StreamHolds::File) {
                                   EXPECT_TRUE(readBytes(c.target.stream).starts_with("old"));
                                   EXPECT_EQ(readBytes(c.target.stream).find(heatJob().substr(0, 40)), std::string::npos);
                               }
                               for (const char* beside : {"dest.ERR", "dest.LOG", "dest.OUT"})
                                   EXPECT_FALSE(fs::exists(fs::symlink_status(c.dir / beside))) << beside;
                           }});
    }
    out.push_back({.name = "DriverFailedRunsSummary",
                   .does = Does::Output,
                   .target = "broken.ERR",
                   .prepare = brokenJobFile,
                   .run = [](Cell& c) { return c.program("qvdriver", {"broken.DAT"}); },
                   .status = 1,
                   .skip = notInRemovedFolder,
                   .extra = kOwnStreams,
                   .alsoCheck =
                       [](const Cell& c, TargetKind kind, const std::string&) {
                           if (ownStreamOf(kind) && kind != TargetKind::LinkToOwnOutputNull &&
                               kind != TargetKind::LinkToOwnErrorNull) {
                               const std::string got = ownStreamOf(kind)->holds == StreamHolds::Pipe
                                                           ? c.streamPiped
                                                           : readBytes(c.target.stream);
                               EXPECT_NE(got.find("return code : 10,"), std::string::npos) << "the summary went there";
                           }
                       }});
    out.push_back({.name = "DriverCleanRunRemovesAStaleSummary",
                   .does = Does::Removal,
                   .target = "h.ERR",
                   .prepare = heatJobFile,
                   .run = [](Cell& c) { return c.program("qvdriver", {"h.DAT"}); },
                   .outcomeFor = kRefusedForADocument,
                   .status = 0,
                   // A stale summary that stays would tell of another run; the program's own
                   // output is none, and stays without a word.
                   .statusFor = {{TargetKind::ReadOnlyFile, 1}, {TargetKind::LinkToDocument, 1}},
                   .extra = kOwnStreams,
                   .madeWhenRefused = {"h.ERR"}});

    // The interactive program.
    out.push_back({.name = "QuavSaveAs",
                   .does = Does::DocumentSave,
                   .target = "saved.QVS",
                   .prepare = heatDocument,
                   .run =
                       [](Cell& c) {
                           OpenDocument open(c.dir / "doc.QVS");
                           open.dialogs.save = {c.target.path.string()};
                           return open.commands.saveAs() ? 0 : 1;
                       },
                   .process = false});
    out.push_back({.name = "QuavExport",
                   .does = Does::Output,
                   .target = "export.DAT",
                   .prepare = heatDocument,
                   .run =
                       [](Cell& c) {
                           OpenDocument open(c.dir / "doc.QVS");
                           open.dialogs.save = {c.target.path.string()};
                           open.commands.exportJobFile();
                           return open.said("Completed") ? 0 : 1;
                       },
                   .process = false});
    out.push_back({.name = "QuavListingFile",
                   .does = Does::Output,
                   .target = "doc.PRN",
                   .prepare = heatDocument,
                   .run =
                       [](Cell& c) {
                           OpenDocument open(c.dir / "doc.QVS");
                           ScriptedPrintTarget printer;
                           return printProject(open.wb, c.target.path.string(), printer, QUAV_VERSION_NUMBER) ? 1 : 0;
                       },
                   .process = false});
    out.push_back({.name = "QuavPdfFile",
                   .does = Does::Output,
                   .target = "doc.pdf",
                   .prepare = heatDocument,
                   .run =
                       [](Cell& c) {
                           ensureApplication();
                           OpenDocument open(c.dir / "doc.QVS");
                           ui::QtPrintTarget pdf;
                           pdf.apply({"", c.target.path.string(), "A4", false}, open.wb.state.documentNumber);
                           return printProject(open.wb, "", pdf, QUAV_VERSION_NUMBER) ? 1 : 0;
                       },
                   .process = false});
    out.push_back({.name = "QuavResultText",
                   .does = Does::Output,
                   .target = "doc.Q$TXT",
                   .prepare =
                       [](const fs::path& d) {
                           heatDocument(d);
                           writeBytes(d / "h.DAT", heatJob());
                           const int status = runProgram(std::string(QUAV_BIN_DIR) + "/qvdriver", {(d / "h.DAT").string()},
                                                         withoutDisplay(d.string(), (d / "run").string()));
                           EXPECT_EQ(status, 0);
                       },
                   .run =
                       [](Cell& c) {
                           OpenDocument open(c.dir / "doc.QVS");
                           const ResultTextJob job = resultTextJob(open.wb.doc, {"u"}, (c.dir / "h.QVO").string(), 10);
                           Progress progress;
                           return writeResultText(job, progress) == ResultTextStatus::Ok ? 0 : 1;
                       },
                   .process = false,
                   .skip = notInRemovedFolder,
                   .input = "h.QVO"});
    out.push_back({.name = "QuavSettings",
                   .does = Does::Output,
                   .target = "QUAV2.conf",
                   .run =
                       [](Cell& c) {
                           platform::Settings store(c.target.path.string());
                           store.writeDword("StartupWindow", 1);
                           return store.save() ? 0 : 1;
                       },
                   .process = false,
                   .skip = notInRemovedFolder});  // the store makes its folder
    out.push_back({.name = "QuavCloseRemovesItsWorkFiles",
                   .does = Does::Removal,
                   .target = "doc.Q$DAT",
                   .prepare = heatDocument,
                   .run =
                       [](Cell& c) {
                           OpenDocument open(c.dir / "doc.QVS");
                           for (int& flag : open.wb.doc.wf) flag = 1;
                           DeleteWorkFile(open.wb.doc);
                           return 0;
                       },
                   .process = false,
                   .status = 0});
    return out;
}

// The kinds of target a row meets.
std::vector<TargetKind> kindsOf(const Row& row)
{
    if (!row.only.empty()) return row.only;
    std::vector<TargetKind> out;
    if (!row.input.empty()) out.push_back(TargetKind::LinkToInput);
    for (const TargetKind kind : kAllTargetKinds) {
        bool skipped = kind == TargetKind::InRemovedFolder && row.does == Does::Removal;
        for (const TargetKind k : row.skip) skipped = skipped || k == kind;
        if (!skipped) out.push_back(kind);
    }
    out.insert(out.end(), row.extra.begin(), row.extra.end());
    return out;
}

std::set<std::string> namesIn(const fs::path& dir)
{
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// One row on one kind of target; false when it could not be run here.
bool checkCell(const Row& row, TargetKind kind)
{
    const TempFolder tmp;
    const bool nobody = kind == TargetKind::ReadOnlyFile && runningAsRoot();
    // The read-only column's programs run as "nobody", whom the file's mode stops, where
    // that user may start them; else, as the functions of this process, as root, whom
    // only the immutable flag stops.
    static const bool nobodyStarts = canStartAs(std::string(QUAV_BIN_DIR) + "/qvdriver", {kNobody, kNobody}) &&
                                     canStartAs(std::string(QUAV_BIN_DIR) + "/qvs2dat", {kNobody, kNobody});
    const bool asNobody = nobody && row.process && nobodyStarts;
    if (asNobody) {
        // Its way to the folder must be open to that user.
        fs::permissions(tmp.path().parent_path(), fs::perms::owner_all | fs::perms::others_exec);
        fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_all);
    }
    Cell cell{tmp.path() / "row", {}, asNobody, {}};
    fs::create_directories(cell.dir / "run");
    fs::permissions(cell.dir / "run", fs::perms::owner_all);
    if (row.prepare) row.prepare(cell.dir);
    // Another document than the rows write: a save that reaches it is seen.
    const std::string document = example(kind == TargetKind::TheDocument ? "heat1d.QVS" : "poisson2d.QVS");
    cell.target = plantTarget(cell.dir, row.target, kind, document, row.input);
    const std::string input = row.input.empty() ? std::string() : readBytes(cell.dir / row.input);

    std::string unwritable;
    if (asNobody) {
        for (const auto& e : fs::recursive_directory_iterator(cell.dir))
            EXPECT_EQ(::lchown(e.path().c_str(), kNobody, kNobody), 0);
        EXPECT_EQ(::chown(cell.dir.c_str(), kNobody, kNobody), 0);
    } else if (nobody) {
        unwritable = makeUnwritable(cell.target.path);
        if (unwritable.empty()) return false;  // no way to make a file unwritable for root here
    }
    const std::set<std::string> before = namesIn(cell.dir);
    const std::optional<OwnStream> own = ownStreamOf(kind);
    const std::string streamBefore = own && own->holds == StreamHolds::File ? readBytes(cell.target.stream) : "";

    const int status = row.run(cell);
    if (!unwritable.empty()) makeWritable(cell.target.path);
    const std::string fifo = cell.target.reader ? cell.target.reader->stop() : std::string();
    const fs::path& path = cell.target.path;
    const std::string why = cell.said();

    const auto found = row.outcomeFor.find(kind);
    const Outcome outcome = found != row.outcomeFor.end() ? found->second : usualOutcome(row.does, kind);
    const auto special = row.statusFor.find(kind);
    const int wanted = special != row.statusFor.end() ? special->second
                                                      : row.status.value_or(outcome == Outcome::Kept ? 1 : 0);
    EXPECT_EQ(status, wanted) << why;

    const bool link = kind == TargetKind::LinkToFile || kind == TargetKind::LinkToDocument;
    const std::string planted = kind == TargetKind::LinkToDocument || kind == TargetKind::HardLinkToDocument ? document
                                : kind == TargetKind::LinkToInput                                             ? input
                                                                                                              : "old";
    // A link to a FIFO or to the program's own stream stays, and so does what it leads to:
    // the FIFO, the stream file (with what it held) or the null device.
    const auto linkStays = [&] {
        EXPECT_TRUE(fs::is_symlink(path)) << "the link stays";
        if (kind == TargetKind::LinkToFifo) {
            EXPECT_TRUE(fs::is_fifo(cell.target.behind));
        }
        if (own) {
            EXPECT_EQ(fs::read_symlink(path), "/proc/self/fd/" + std::to_string(own->descriptor));
            if (own->holds == StreamHolds::File) {
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(cell.target.stream)));
                EXPECT_TRUE(readBytes(cell.target.stream).starts_with(streamBefore)) << "what the stream file held stays";
            }
            if (own->holds == StreamHolds::Null && runningAsRoot()) {
                EXPECT_TRUE(stillCharDevice(cell.target.stream));
            }
        }
    };
    switch (outcome) {
    case Outcome::Written:
        EXPECT_EQ(fs::is_symlink(path), link);
        EXPECT_TRUE(fs::is_regular_file(path));
        EXPECT_NE(readBytes(path), planted);
        break;
    case Outcome::Split:
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_NE(readBytes(path), planted) << "the name has the new bytes";
        EXPECT_EQ(readBytes(cell.target.behind), planted) << "the document of its other name stays";
        EXPECT_EQ(fs::hard_link_count(cell.target.behind), 1U);
        break;
    case Outcome::WrittenInto:
        if (kind == TargetKind::CharDevice) {
            EXPECT_TRUE(stillCharDevice(path));
        }
        if (kind == TargetKind::FifoWithReader || kind == TargetKind::FifoReadOnce) {
            EXPECT_TRUE(fs::is_fifo(path));
        }
        if (kind == TargetKind::LinkToFifo || own) linkStays();
        if (kind == TargetKind::FifoWithReader || kind == TargetKind::FifoReadOnce || kind == TargetKind::LinkToFifo) {
            EXPECT_FALSE(fifo.empty()) << "the reader got the bytes";
        }
        if (own && own->holds == StreamHolds::Pipe) {
            EXPECT_FALSE(cell.streamPiped.empty()) << "the stream got the bytes";
        }
        if (own && own->holds == StreamHolds::File) {
            EXPECT_GT(readBytes(cell.target.stream).size(), 3U) << "the stream file got the bytes after what it held";
        }
        break;
    case Outcome::Removed:
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        if (link || kind == TargetKind::HardLinkToDocument) {
            EXPECT_EQ(readBytes(cell.target.behind), planted) << "what the link led to stays";
        }
        if (kind == TargetKind::LinkToFifo) {
            EXPECT_TRUE(fs::is_fifo(cell.target.behind));
        }
        break;
    case Outcome::Kept:
        switch (kind) {
        case TargetKind::RegularFile:
        case TargetKind::ReadOnlyFile: EXPECT_EQ(readBytes(path), "old"); break;
        case TargetKind::TheDocument: EXPECT_EQ(readBytes(path), document); break;
        case TargetKind::LinkToFile:
        case TargetKind::LinkToDocument:
        case TargetKind::LinkToInput:
        case TargetKind::LinkToFileNamedAsFolder:
        case TargetKind::LinkToAnotherProgramsFile:
            EXPECT_TRUE(fs::is_symlink(path));
            EXPECT_EQ(readBytes(cell.target.behind), planted) << "what it is made from stays";
            break;
        case TargetKind::CharDevice: EXPECT_TRUE(stillCharDevice(path)); break;
        case TargetKind::FifoWithReader:
        case TargetKind::FifoReadOnce: EXPECT_TRUE(fs::is_fifo(path)); break;
        case TargetKind::Folder:
            EXPECT_TRUE(fs::is_directory(path));
            EXPECT_TRUE(fs::is_empty(path));
            break;
        case TargetKind::InRemovedFolder: EXPECT_FALSE(fs::exists(path.parent_path())); break;
        case TargetKind::HardLinkToDocument:
            EXPECT_EQ(readBytes(path), document);
            EXPECT_EQ(readBytes(cell.target.behind), document);
            break;
        case TargetKind::LinkToFifo:
        case TargetKind::LinkToOpenFile:
        case TargetKind::LinkToOwnOutputFile:
        case TargetKind::LinkToOwnOutputNull:
        case TargetKind::LinkToOwnErrorPipe:
        case TargetKind::LinkToOwnErrorFile:
        case TargetKind::LinkToOwnErrorNull:
        case TargetKind::LinkToOwnOutputNearlyFullPipe: linkStays(); break;
        case TargetKind::FifoWithoutReader: EXPECT_TRUE(fs::is_fifo(path)); break;
        case TargetKind::LinkToOwnOutputOnDocument:
        case TargetKind::LinkToOwnOutputNamedAsFolder:
            linkStays();
            EXPECT_EQ(readBytes(cell.target.stream), streamBefore) << "nothing went into the stream";
            break;
        }
        if (kind == TargetKind::LinkToDocument || kind == TargetKind::LinkToInput || kind == TargetKind::LinkToAnotherProgramsFile ||
            namedAsFolder(kind) || kind == TargetKind::LinkToOwnOutputOnDocument) {
            const bool namesADocument = kind == TargetKind::LinkToDocument || kind == TargetKind::LinkToOwnOutputOnDocument;
            if (namesADocument && row.process && row.namesTheDocument) {
                EXPECT_NE(why.find("document"), std::string::npos) << "says why: " << why;
            }
            if (namedAsFolder(kind)) {
                EXPECT_NE(why.find(cell.target.given + ": Not a directory"), std::string::npos) << "says why: " << why;
            }
            // Refused before its work: nothing of the run is written.
            std::set<std::string> allowed = before;
            allowed.insert(row.madeWhenRefused.begin(), row.madeWhenRefused.end());
            for (const std::string& name : namesIn(cell.dir))
                EXPECT_TRUE(allowed.contains(name)) << name << " was written";
        }
        break;
    }
    if (row.alsoCheck) row.alsoCheck(cell, kind, fifo);
    return true;
}

class OneGate : public ::testing::TestWithParam<Row> {};

// A row by its name, not its bytes, where the test names it.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

TEST_P(OneGate, OnlyTheNamedRegularFileIsReplacedOrRemoved)
{
    std::string notRun;
    for (const TargetKind kind : kindsOf(GetParam())) {
        SCOPED_TRACE(targetKindName(kind));
        if (!checkCell(GetParam(), kind)) notRun += std::string(" ") + targetKindName(kind);
    }
    if (!notRun.empty()) GTEST_SKIP() << "not run here:" << notRun;
}

INSTANTIATE_TEST_SUITE_P(EveryWriteAndRemoval, OneGate, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& param) { return param.param.name; });

}  // namespace
}  // namespace quav::testing
