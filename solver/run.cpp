#include "solver/run.h"

#include "platform/files.h"
#include "platform/numfmt.h"
#include "platform/paths.h"
#include "solver/cells.h"
#include "solver/jobreader.h"
#include "solver/phases.h"
#include "solver/settings.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quav::solver {

namespace {

void removeQuietly(const std::string& path) { platform::removeFile(path); }

// Appends the file at `path` to `out`, flushed; why it could not, or empty when it was
// copied whole. A file that is not there copies as empty; one that is no regular file is
// never read back (the run refuses such results at its start).
std::string copyInto(const std::string& path, std::FILE* out)
{
    const int fd = platform::openForReadingBack(path);
    std::FILE* in = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!in) {
        if (fd >= 0) ::close(fd);
        return errno == ENOENT ? std::string() : platform::failureReason();
    }
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        if (std::fwrite(buffer, 1, n, out) != n) break;
    const int cause = errno;
    const bool failed = std::ferror(in) != 0 || std::ferror(out) != 0;
    std::fclose(in);
    if (failed) return std::strerror(cause);
    if (std::fflush(out) != 0) return std::strerror(errno);
    return {};
}

// The values per line of the parameter file, from its first item. A file that is
// missing gives 0; one whose first item is not a count of zero or more is invalid.
void readParameterCount(RunContext& c)
{
    RFile& prm = c.files[SlotPrm];
    c.nfilprm = 0;
    if (!platform::fileExists(prm.name)) return;
    try {
        StartFile(prm, Encoding::Ansi, Eio::Read, false);
        int n = 0;
        if (ReadOneInteger(prm, n) == 0 && n >= 0) {
            c.nfilprm = n;
            return;
        }
    } catch (const FileOpenError&) {
    }
    EndFile(prm);
    c.parameterFileInvalid = true;
}

void writeBanner(RunContext& c)
{
    if (c.p.IPRN == 0) return;
    StartFile(c.files[SlotLog], Encoding::Utf8, Eio::Write, false);
    c.logMade = true;
    c.log("SOLVER for QUAV 2");
    c.log(versionLine(c.version));
    c.log("");
    c.eval.log = &c.files[SlotLog];
}

// Reads the job, verifies what the run will index with, and checks the layout.
// False when the run has ended.
bool setUp(RunContext& c)
{
    RFile& job = c.files[SlotJob];
    StartFile(job, Encoding::Ansi, Eio::Read, false);
    std::string why;
    const auto readStart = std::chrono::steady_clock::now();
    const int read = datain(job, c.area, c.groups, c.blocks, c.firstFree, c.job, &why);
    c.stats.readSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - readStart).count();
    c.p = RunParameters::from(c.blocks);
    if (c.call.iparm0)
        for (size_t k = 0; k < 100; ++k) c.call.iparm0[k] = c.blocks.i[k];
    if (c.call.rparm0)
        for (size_t k = 0; k < 100; ++k) c.call.rparm0[k] = c.blocks.r[k];
    c.publishJobOffsets();
    c.kmatrx = matrixCapacity(std::max(c.p.nvar, 0), std::max(c.p.nn, 0), c.p.METHOD);

    // A file of the run that leads to a document, or is the job, would be written over:
    // the run ends before it writes anything. Its callers ask first and say why.
    for (const FileSlot slot : {SlotLog, SlotRst, SlotQRst, SlotOut, SlotQOut, SlotQvo, SlotQAsc}) {
        const std::string& name = c.files[slot].name;
        if (platform::documentRefusal(name) != 0 || platform::madeFromRefusal(name, job.name) != 0)
            throw FileOpenError("cannot create " + name + ": " + platform::failureReason());
    }
    writeBanner(c);
    c.eval.logOn = c.p.IPRN != 0;
    c.eval.warnings = c.call.nwrn;
    // Shown, and the run goes on without parameters: no counter changes.
    if (c.parameterFileInvalid) c.log("Parameter file is invalid.");

    const auto unreadable = [&c](const std::string& what) {
        c.log(errorMarker(RunBadJobItem));
        c.log("  " + what);
        c.endWith(RunBadJobItem);
        return false;
    };
    if (read == kReadTooSmall) {
        c.log(errorMarker(RunAreaTooSmall));
        c.log("  " + why);
        c.endWith(RunAreaTooSmall);
        return false;
    }
    if (read != kReadOk) return unreadable(why);
    if (!checkJobTables(c.area, c.p, c.job, &why)) return unreadable(why);
    // A continued run carries on the results and the restart file of the last one, which it
    // reads back: what went into a FIFO or device cannot be, and reading there would wait
    // forever. The restart file is read before the first step, so one that names the
    // program's own output, whose console text is no earlier run's state, is refused here
    // too; the results are read back only at the end, where that copy refuses such a name.
    if (c.p.RESTART > 0 && c.p.TEND > c.p.TSTART) {
        for (const FileSlot slot : {SlotRst, SlotOut, SlotQvo}) {
            const std::string& name = c.files[slot].name;
            if (slot == SlotQvo && c.p.ascii != 1) continue;
            if (slot == SlotRst && platform::ownOpenFile(name) >= 0) {
                c.failureDetail = platform::fileNameOf(name) + " leads to an open file of this program: a continued "
                                  "run reads back its restart file, and never its own output";
                c.failWith(RunNotWritten);
                return false;
            }
            struct stat st {};
            if (::stat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode)) continue;
            c.failureDetail = platform::fileNameOf(name) + " is no regular file: a continued run reads back what "
                              "it carries on, and never a FIFO or device";
            c.failWith(RunNotWritten);
            return false;
        }
    }
    const CodeLimits limits{c.p.nvar, c.p.nsub, c.p.ninp, c.p.ntemp, c.p.ncons, c.p.nsym};
    const auto bytes = std::span<const std::int8_t>(reinterpret_cast<const std::int8_t*>(c.area.bytes.data()),
                                                    c.area.bytes.size())
                           .subspan(size_t(c.job.ipmequ));
    auto code = CompiledCode::build(bytes, c.groups, limits, &why);
    if (!code) return unreadable(why);
    c.code = std::move(*code);

    LayoutCounts counts;
    counts.nvar = c.p.nvar;
    counts.nn = c.p.nn;
    counts.nsub = c.p.nsub;
    counts.kmatrx = c.kmatrx;
    counts.ntemp = c.p.ntemp;
    counts.nsym = c.p.nsym;
    counts.npar = c.nfilprm;
    counts.elementForm = c.p.METHOD == 2;
    Words w = c.firstFree;
    const Words intWords = AssignMemory(w, counts, c.work);
    c.total = satAdd(w, intWords);

    const bool fits = c.total <= c.area.capacity();
    if (fits) {
        // The working arrays start from zero whatever an earlier run left in the area.
        zeroWords(c.area.real.subspan(size_t(c.firstFree), size_t(c.total - c.firstFree)));
        c.publishWorkOffsets();
        c.signalEvent();
    }
    if (c.p.IPRN > 0) {
        c.log("Information: " + std::to_string(c.total / 128 + 1) + " KB used.");
        c.log("");
    }
    if (!fits) {
        if (c.p.IPRN > 0)
            c.log(errorMarker(RunArraysTooLarge) + "  max area: " + std::to_string(c.area.capacity() / 128) + " KB");
        c.endWith(RunArraysTooLarge);
        return false;
    }
    c.eval.restart.rstPath = c.files[SlotRst].name;
    c.flushLog();
    return true;
}

// Opens the scratch result files: continued from the previous results, or fresh with
// their headers and the triangle table. False when the run has ended.
bool openResultFiles(RunContext& c)
{
    const bool ascii = c.p.ascii == 1;
    const bool continuing = c.p.RESTART > 0 && c.p.TEND > c.p.TSTART;
    if (continuing) {
        // A missing earlier file starts the scratch file empty; one that cannot be copied
        // whole ends the run, since appending to a part would put a damaged file in place.
        const auto carryOver = [&c](FileSlot final, FileSlot scratch) {
            removeQuietly(c.files[scratch].name);
            StartFile(c.files[scratch], Encoding::Ansi, Eio::Write, false);
            if (const std::string why = copyInto(c.files[final].name, c.files[scratch].writer); !why.empty()) {
                c.failureDetail = platform::fileNameOf(c.files[final].name) + " could not be copied to " +
                                  platform::fileNameOf(c.files[scratch].name) + " (" + why + ")";
                return false;
            }
            c.markWhole(scratch);
            return true;
        };
        if (!carryOver(SlotOut, SlotQOut) || (ascii && !carryOver(SlotQvo, SlotQAsc))) {
            c.failWith(RunNotWritten);
            return false;
        }
        c.quav2io = std::make_unique<RQuav2io>(c.files[SlotQOut], int(c.files[SlotQOut].mode));
    } else {
        StartFile(c.files[SlotQOut], Encoding::Ansi, Eio::Write, false);
        c.markWhole(SlotQOut);
        if (ascii) {
            StartFile(c.files[SlotQAsc], Encoding::Ansi, Eio::Write, false);
            c.markWhole(SlotQAsc);
        }
        c.quav2io = std::make_unique<RQuav2io>(c.files[SlotQOut], int(c.files[SlotQOut].mode));
        if (!writeResultHeaders(c)) {
            c.failWith(RunNotWritten);
            return false;
        }
        if (c.p.PARMX > 0 && c.p.PARMY > 0) {
            RFile& job = c.files[SlotJob];
            std::vector<int> triangles;
            int count = 0;
            bool ok = ReadOneInteger(job, count) == 0 && count >= 0;
            for (long long k = 0; ok && k < 6LL * count; ++k) {
                int v = 0;
                ok = ReadOneInteger(job, v) == 0;
                triangles.push_back(v);
            }
            if (!ok) {
                c.log(errorMarker(RunBadJobItem));
                c.log("  unreadable item in the triangle table");
                c.endWith(RunBadJobItem);
                return false;
            }
            if (!writeTriangleTable(c, triangles)) {
                c.failWith(RunNotWritten);
                return false;
            }
        }
    }
    flushResultLine(c);
    return true;
}

// Gives the scratch files their final names. Each rename replaces the final file in one
// step, so a final file is never gone while its successor waits. A scratch file that
// cannot take its final name, for whatever reason, ends the run with E0012, and the log
// says where every result of the run is; a result file that did not reach the disk whole
// is never put in place.
//
// The final files are one set: the restart file, the encoded and the plain-text results
// of one and the same run (a continued run appends to the results its restart file
// belongs to). So when a scratch file has gone before the end (another program removed
// it), none of the run's files is put in place: this run's results are lost, and the
// final files stay as the earlier run left them, whole and together, as after any failed
// run; the log says that they are not this run's. One that goes in the moment between
// that look and its own rename stops the renames there: the log then also names the
// final files already this run's.
void finishNormally(RunContext& c)
{
    const auto& name = [&c](FileSlot s) -> const std::string& { return c.files[s].name; };
    const auto shortName = [&](FileSlot s) { return platform::fileNameOf(name(s)); };
    const bool ascii = c.p.ascii == 1;
    c.quav2io.reset();
    for (const FileSlot scratch : {SlotQOut, SlotQAsc}) {
        if ((scratch == SlotQAsc && !ascii) || c.endResultFile(scratch)) continue;
        c.failureDetail = incompleteWrite(c.files[scratch]);
        return c.failWith(RunNotWritten);
    }

    std::vector<std::pair<FileSlot, FileSlot>> moves = {{SlotQRst, SlotRst}, {SlotQOut, SlotOut}};
    if (ascii) moves.emplace_back(SlotQAsc, SlotQvo);

    std::vector<FileSlot> gone;                // scratch files found gone
    std::vector<bool> replaced(moves.size());  // final files this run has put in place
    std::vector<std::string> stranded;         // the log's lines on what is not in place
    for (const auto& [scratch, final] : moves)
        if (!platform::fileExists(name(scratch))) gone.push_back(scratch);
    // One can still go between that look and its rename. Found then, the renames stop, so
    // that as few of this run's files as can be join an earlier run's.
    for (size_t k = 0; gone.empty() && k < moves.size(); ++k) {
        const auto [scratch, final] = moves[k];
        if (c.renameFile(name(scratch), name(final)) == 0) {
            replaced[k] = true;
            continue;
        }
        if (errno == ENOENT) {
            gone.push_back(scratch);
            break;
        }
        const std::string why = platform::failureReason();
        stranded.push_back(shortName(scratch) + " could not replace " + shortName(final) + " (" + why +
                           "): this run's results stay in " + shortName(scratch));
    }
    if (!gone.empty()) {
        for (const FileSlot scratch : gone) {
            // A FIFO or device under the scratch name took the results as they were written;
            // there is no file of them to put in place, though the name is still there.
            struct stat st {};
            const bool stream = ::stat(name(scratch).c_str(), &st) == 0 && !S_ISREG(st.st_mode);
            stranded.push_back(shortName(scratch) +
                               (stream ? " is no regular file: this run's results went into it, and no file of them is kept"
                                       : " is gone: this run's results are lost"));
        }
        std::string earlier, ours, kept;
        int nEarlier = 0, nOurs = 0, nKept = 0;
        const auto add = [](std::string& list, int& n, const std::string& item) {
            list += (list.empty() ? "" : ", ") + item;
            ++n;
        };
        for (size_t k = 0; k < moves.size(); ++k) {
            const auto [scratch, final] = moves[k];
            if (replaced[k]) add(ours, nOurs, shortName(final));
            else if (platform::fileExists(name(final))) add(earlier, nEarlier, shortName(final));
            if (platform::fileExists(name(scratch))) add(kept, nKept, shortName(scratch));
        }
        if (nEarlier > 0)
            stranded.push_back(earlier + (nEarlier == 1 ? " is not this run's: it stays as an earlier run left it"
                                                        : " are not this run's: they stay as an earlier run left them"));
        if (nOurs > 0) stranded.push_back(ours + (nOurs == 1 ? " is this run's" : " are this run's"));
        if (nKept > 0) stranded.push_back("this run's other files stay in " + kept);
    }

    if (c.eval.restart.status == 2) c.log("[Infomation]RESTART function returned RESTART FILE values.");
    else if (c.eval.restart.status == 1) c.log("[Infomation]RESTART function returned ALTERNATE values.");
    if (stranded.empty()) {
        c.log("Job finished normally.");
        return;
    }
    c.log(errorMarker(RunResultsNotInPlace));
    for (const std::string& line : stranded) c.log("  " + line);
    c.endWith(RunResultsNotInPlace);
}

}  // namespace

void runJob(RunContext& c)
{
    setCell(c.call.isolve, RunOk);
    setCell(c.call.nwrn, 0);
    setCell(c.call.nerr, 0);
    c.floating_error = 0;

    c.version = VersionInfo(WhichDLL(kLibraryFileName));
    setCell(c.call.istep, 0);
    setCell(c.call.tstep, 0.0);
    c.floating_error = readSetting();

    const std::string jobPath = c.call.jobPath ? c.call.jobPath : "";
    for (int s = 0; s < FileSlotCount; ++s)
        c.files[size_t(s)].name =
            s == SlotJob ? jobPath : platform::changeExtension(jobPath, kFileExtensions[size_t(s)]);

    if (c.call.iparm0)
        for (size_t k = 0; k < 100; ++k) c.blocks.i[k] = c.call.iparm0[k];
    if (c.call.rparm0)
        for (size_t k = 0; k < 100; ++k) c.blocks.r[k] = c.call.rparm0[k];
    c.p = RunParameters::from(c.blocks);
    c.area = WorkArea(c.call.real, c.call.ints, reinterpret_cast<signed char*>(c.call.bytes),
                      c.call.kpmem ? *c.call.kpmem : 0);

    if (jobPath.empty() || !platform::fileExists(jobPath)) {
        setCell(c.call.isolve, RunNoJobFile);
        bumpCell(c.call.nerr);
        return;
    }

    readParameterCount(c);
    if (!setUp(c)) return;

    if (!openResultFiles(c)) return;
    EndFile(c.files[SlotJob]);
    // Temporaries of a restart file whose run was killed while writing it.
    platform::removeStaleTemporaries(c.files[SlotQRst].name);
    if (c.stopRequested()) return c.closeAll();

    const int r = PrepareInitial(c);
    if (c.stopRequested()) return c.closeAll();
    if (r != 0) return c.failWith(RunInitialPhase + r);

    if (!(c.p.RESTART != 0 && c.t < c.p.TEND)) {
        if (!rstout(c, c.t) || !filout(c, c.t)) return c.failWith(RunNotWritten);
        c.flushLog();
    }
    if (c.t < c.p.TEND && c.p.nout > 0) {
        switch (timeLoop(c)) {
        case LoopEnd::Normal: break;
        case LoopEnd::Stopped: return c.closeAll();
        case LoopEnd::Failed: return;
        }
    }
    finishNormally(c);
    c.closeAll();
}

}  // namespace quav::solver
