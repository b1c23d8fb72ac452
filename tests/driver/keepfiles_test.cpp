// The batch programs never write over a file they were not asked to make for that very
// output: the job file, the description, its template, the document and what the user
// has protected stay byte for byte, with their links, and the program says why it stops.
#include "platform/files.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The user and group id that rows marked ordinaryUser run under when the test itself runs as root.
constexpr uid_t kNobody = 65534;

// Reads the heat job fixture afresh for each plant, so every row's job file starts from the same
// bytes.
std::string jobFixture() { return *quav::platform::readFile(std::string(QUAV_TEST_DATA) + "/jobs/heat1d.DAT"); }
std::string example(const char* name)
{
    // Examples are read from the source tree. Rows that plant two documents use two different
    // examples, so a swap between the two would show.
    return *quav::platform::readFile(std::string(QUAV_SOURCE_DIR) + "/examples/" + name);
}

// Lists only the folder's own entries, without descending into subfolders. Files a program makes
// inside run/ or sub/ never count as new names; only run and sub themselves are listed.
std::set<std::string> namesIn(const fs::path& dir)
{
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// What a name is: a link's target, or a file's bytes.
std::string state(const fs::path& path)
{
    std::error_code ec;
    // A link is compared by its target text, not by what it leads to. This is why rows list a
    // link's target among the kept names as well. It is also why a loop of links can still be
    // compared at all.
    if (fs::is_symlink(path, ec)) return "link to " + fs::read_symlink(path, ec).string();
    return quav::platform::readFile(path.string()).value_or("<none>");
}

// One refusal case: the files to plant, the program and its arguments, what stderr must contain,
// which names must stay unchanged, and which new names may appear.
struct Row {
    std::string name;
    std::function<void(const fs::path&)> plant;  // the files of the row, in its folder
    const char* program;                         // "qvdriver" or "qvs2dat"
    std::vector<std::string> args;
    std::vector<std::string> kept;  // names that must stay as planted
    std::vector<std::string> said;  // lines of stderr, "@" standing for the folder
    // These are inserted into the set of names taken before the run. Naming a file that already
    // exists adds nothing, so no new name at all is allowed in that case.
    std::vector<std::string> made;  // the only new names (a summary, a compile's listings)
    bool ordinaryUser = false;      // run as "nobody" when the test runs as root
};

void write(const fs::path& path, const std::string& bytes) { quav::testing::writeBytes(path, bytes); }
// Replaces every permission bit with read-only for all. Root ignores these bits, so every row that
// calls this also sets ordinaryUser.
void readOnly(const fs::path& path)
{
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}
// The target is stored as relative text, so it resolves from the link's own folder. Note that the
// target comes first in std::filesystem's argument order.
void link(const fs::path& dir, const std::string& name, const std::string& to) { fs::create_symlink(to, dir / name); }

// A description of the heat job written to `destination`.
std::string description(const std::string& templatePath, const std::string& destination)
{
    // For example, description("heat.DAT", "v.DAT") gives "$QVDRIVER\n$TEMPLATE
    // heat.DAT\n$DESTINATION v.DAT\n".
    return "$QVDRIVER\n$TEMPLATE " + templatePath + "\n$DESTINATION " + destination + "\n";
}

std::vector<Row> rows()
{
    std::vector<Row> out;
    // A job file whose own run would write its log, results, restart file or summary
    // over it, or rename its scratch files over it, or remove it.
    for (const std::string ext : {".LOG", ".OUT", ".RST", ".QVO", ".ERR", ".Q$OUT", ".Q$ASC", ".Q$RST"}) {
        // For ".OUT" this plants job.OUT and runs qvdriver on it. stderr must then name
        // <folder>/job.OUT as the job file. job.ERR, the summary, is the only name allowed to
        // appear.
        Row r{"job file job" + ext, [ext](const fs::path& d) { write(d / ("job" + ext), jobFixture()); }, "qvdriver",
              {"job" + ext}, {"job" + ext},
              {"Job file would be overwritten by its own run!", "the run writes @/job" + ext + ", which is the job file"},
              {"job.ERR"}};
        // With ".ERR" the summary name is the job file itself. The summary is refused too, and
        // code 66 is reported. Because job.ERR already exists, listing it as made permits no new
        // name.
        if (ext == ".ERR") {
            r.said.push_back("Summary file not written: it would replace @/job.ERR");
            r.said.push_back("return code : 66,      0 error(s),      0 warning(s)");
        }
        out.push_back(r);
    }
    // heat.LOG keeps the state "link to heat.DAT". Replacing the link with a file of its own would
    // fail this row, and so would writing through it into heat.DAT.
    out.push_back({"job file whose log is a link to it",
                   [](const fs::path& d) {
                       write(d / "heat.DAT", jobFixture());
                       link(d, "heat.LOG", "heat.DAT");
                   },
                   "qvdriver", {"heat.DAT"}, {"heat.DAT", "heat.LOG"},
                   {"the run writes @/heat.LOG, which is the job file"}, {"heat.ERR"}});
    // Both names share one file, so any write through heat.LOG would change heat.DAT's bytes. That
    // is why only heat.DAT needs to be kept.
    out.push_back({"job file whose log is a hard link of it",
                   [](const fs::path& d) {
                       write(d / "heat.DAT", jobFixture());
                       fs::create_hard_link(d / "heat.DAT", d / "heat.LOG");
                   },
                   "qvdriver", {"heat.DAT"}, {"heat.DAT"},
                   {"the run writes @/heat.LOG, which is the job file"}, {"heat.ERR"}});

    // A refused description, or its template, named like the description's summary.
    out.push_back({"description d.ERR refused",
                   [](const fs::path& d) { write(d / "d.ERR", description("missing.DAT", "v.DAT")); }, "qvdriver",
                   {"d.ERR"}, {"d.ERR"},
                   {"Error in QVDFile (code:57)", "Summary file not written: it would replace @/d.ERR",
                    "return code : 57,      0 error(s),      0 warning(s)"},
                   {}});
    // The template d.ERR exists but is not referenced as a job, and the destination ends in .QVS.
    // The description is refused with code 59. Its summary, d.QVD's d.ERR, would land on the
    // template, so it is not written.
    out.push_back({"template named like the summary of its refused description",
                   [](const fs::path& d) {
                       write(d / "d.ERR", jobFixture());
                       write(d / "d.QVD", description("d.ERR", "v.QVS"));
                   },
                   "qvdriver", {"d.QVD"}, {"d.ERR"},
                   {"Error in QVDFile (code:59)", "Summary file not written: it would replace @/d.ERR"}, {}});

    // qvs2dat's job file in the place of a document.
    const auto document = [](const fs::path& d) { write(d / "self.QVS", example("heat1d.QVS")); };
    // The same name is given as both the document and the OUT.
    out.push_back({"qvs2dat OUT is the document", document, "qvs2dat", {"self.QVS", "self.QVS"}, {"self.QVS"},
                   {"qvs2dat: @/self.QVS is a document: the job file is not written over it"}, {}});
    // sub is a real folder here, so the kernel and the text agree that sub/../self.QVS is
    // self.QVS. sub is planted before the names are taken, so it does not count as new.
    out.push_back({"qvs2dat OUT is the document spelled otherwise",
                   [document](const fs::path& d) {
                       document(d);
                       fs::create_directory(d / "sub");
                   },
                   "qvs2dat", {"self.QVS", "sub/../self.QVS"}, {"self.QVS"},
                   {"qvs2dat: @/self.QVS is a document: the job file is not written over it"}, {}});
    // stderr names the link out.DAT rather than its target. The link, its target and the compiled
    // document all stay unchanged.
    out.push_back({"qvs2dat OUT is a link to another document",
                   [document](const fs::path& d) {
                       document(d);
                       write(d / "other.QVS", example("poisson2d.QVS"));
                       link(d, "out.DAT", "other.QVS");
                   },
                   "qvs2dat", {"self.QVS", "out.DAT"}, {"self.QVS", "other.QVS", "out.DAT"},
                   {"qvs2dat: @/out.DAT is a document: the job file is not written over it"}, {}});
    out.push_back({"qvs2dat OUT is the document spelled ./",
                   document, "qvs2dat", {"self.QVS", "./self.QVS"}, {"self.QVS"},
                   {"qvs2dat: @/self.QVS is a document: the job file is not written over it"}, {}});
    // The hard link shares the document's bytes, so writing the job through out.DAT would change
    // self.QVS as well.
    out.push_back({"qvs2dat OUT is a hard link of the document",
                   [document](const fs::path& d) {
                       document(d);
                       fs::create_hard_link(d / "self.QVS", d / "out.DAT");
                   },
                   "qvs2dat", {"self.QVS", "out.DAT"}, {"self.QVS", "out.DAT"},
                   {"qvs2dat: @/out.DAT is a document: the job file is not written over it"}, {}});
    // The document by another name is a file its job's run writes: reached through a link
    // named like a document, or a hard link named like the run's log.
    out.push_back({"qvs2dat on a link to a document named like its job's log",
                   [](const fs::path& d) {
                       // Here the document's only real file is doc.LOG, reached through doc.QVS.
                       // The log that the job's run would write lands on that file.
                       write(d / "doc.LOG", example("heat1d.QVS"));
                       link(d, "doc.QVS", "doc.LOG");
                   },
                   "qvs2dat", {"doc.QVS"}, {"doc.QVS", "doc.LOG"},
                   {"qvs2dat: @/doc.QVS: the run of its job would write @/doc.LOG over the document"}, {}});
    out.push_back({"qvs2dat on a document with a hard link named like its job's log",
                   [](const fs::path& d) {
                       write(d / "doc.QVS", example("heat1d.QVS"));
                       fs::create_hard_link(d / "doc.QVS", d / "doc.LOG");
                   },
                   "qvs2dat", {"doc.QVS"}, {"doc.QVS", "doc.LOG"},
                   {"qvs2dat: @/doc.QVS: the run of its job would write @/doc.LOG over the document"}, {}});
    // The compile's own error listing for x would be x.Q$ERR, which is the document. No listing is
    // allowed to appear, so the refusal must come before the compile starts.
    out.push_back({"qvs2dat on a document named like its own error listing",
                   [](const fs::path& d) { write(d / "x.Q$ERR", example("heat1d.QVS")); }, "qvs2dat",
                   {"x.Q$ERR", "x.DAT"}, {"x.Q$ERR"},
                   {"qvs2dat: @/x.Q$ERR: the compile run would write @/x.Q$ERR over the document"}, {}});
    out.push_back({"qvs2dat on a document named like its own symbol list",
                   [](const fs::path& d) { write(d / "x.Q$SYM", example("heat1d.QVS")); }, "qvs2dat",
                   {"x.Q$SYM", "x.DAT"}, {"x.Q$SYM"},
                   {"qvs2dat: @/x.Q$SYM: the compile run would write @/x.Q$SYM over the document"}, {}});

    // A document named like a file its job's run writes or removes beside the job.
    for (const std::string ext : {".LOG", ".ERR"}) {
        // For ".LOG" this plants a.LOG with no OUT given. stderr must say that the run of its job
        // would write <folder>/a.LOG over the document.
        out.push_back({"qvs2dat on a document named like its job's " + ext,
                       [ext](const fs::path& d) { write(d / ("a" + ext), example("heat1d.QVS")); }, "qvs2dat",
                       {"a" + ext}, {"a" + ext},
                       {"qvs2dat: @/a" + ext + ": the run of its job would write @/a" + ext + " over the document"},
                       {}});
    }
    // This is the same clash with an explicit OUT, b.DAT, whose run would log to b.LOG.
    out.push_back({"qvs2dat on a document named like the log of the job it is compiled to",
                   [](const fs::path& d) { write(d / "b.LOG", example("heat1d.QVS")); }, "qvs2dat",
                   {"b.LOG", "b.DAT"}, {"b.LOG"},
                   {"qvs2dat: @/b.LOG: the run of its job would write @/b.LOG over the document"}, {}});

    // Files their user may not write.
    out.push_back({"resave over a read-only document",
                   [document](const fs::path& d) {
                       document(d);
                       write(d / "keep.QVS", example("poisson2d.QVS"));
                       // This row runs as the ordinary user, the eighth field being true, because
                       // root would write past the read-only bits.
                       readOnly(d / "keep.QVS");
                   },
                   "qvs2dat", {"--resave", "self.QVS", "keep.QVS"}, {"keep.QVS"},
                   {"qvs2dat: cannot write @/keep.QVS: Permission denied"}, {}, true});
    // Unlike the resave row, the compile runs first here. Its listings self.Q$SYM and self.Q$ERR
    // are the allowed new names; only the job file's write is refused.
    out.push_back({"qvs2dat job over a read-only file",
                   [document](const fs::path& d) {
                       document(d);
                       write(d / "out.DAT", "an earlier job\r\n");
                       readOnly(d / "out.DAT");
                   },
                   "qvs2dat", {"self.QVS", "out.DAT"}, {"out.DAT"},
                   {"(E) File I/O error : cannot write @/out.DAT: Permission denied"}, {"self.Q$SYM", "self.Q$ERR"},
                   true});
    out.push_back({"description's destination read-only",
                   [](const fs::path& d) {
                       write(d / "heat.DAT", jobFixture());
                       write(d / "d.QVD", description("heat.DAT", "v.DAT"));
                       write(d / "v.DAT", "an earlier job\r\n");
                       // The summary d.ERR is still written, so it is the one allowed new name.
                       readOnly(d / "v.DAT");
                   },
                   "qvdriver", {"d.QVD"}, {"v.DAT"},
                   {"Job file can not be written!", "cannot write @/v.DAT: Permission denied"}, {"d.ERR"}, true});

    // Loops of links, and chains longer than the kernel follows.
    const auto loop = [document](const fs::path& d) {
        // g.QVS and g2.QVS point at each other, so opening either one fails with ELOOP. Both are
        // kept as links with their original targets.
        document(d);
        link(d, "g.QVS", "g2.QVS");
        link(d, "g2.QVS", "g.QVS");
    };
    out.push_back({"resave through a loop of links", loop, "qvs2dat", {"--resave", "self.QVS", "g.QVS"},
                   {"g.QVS", "g2.QVS"}, {"qvs2dat: cannot write @/g.QVS: Too many levels of symbolic links"}, {}});
    out.push_back({"resave through a chain of 41 links",
                   [document](const fs::path& d) {
                       document(d);
                       write(d / "end.QVS", example("poisson2d.QVS"));
                       // k runs from 0 to 40, giving 41 links. c0 leads to c1, and so on, until
                       // c40 leads to end.QVS. Opening c0 must follow one link more than Linux
                       // allows, so the row expects ELOOP. Only the two ends and the first step
                       // are checked.
                       for (int k = 0; k <= 40; ++k)
                           link(d, "c" + std::to_string(k) + ".QVS", k == 40 ? "end.QVS" : "c" + std::to_string(k + 1) + ".QVS");
                   },
                   "qvs2dat", {"--resave", "self.QVS", "c0.QVS"}, {"c0.QVS", "c1.QVS", "end.QVS"},
                   {"qvs2dat: cannot write @/c0.QVS: Too many levels of symbolic links"}, {}});
    // The compile's listings are allowed here, as in the read-only job row. Only writing through
    // the loop is refused.
    out.push_back({"qvs2dat job through a loop of links",
                   [document](const fs::path& d) {
                       document(d);
                       link(d, "out.DAT", "o2.DAT");
                       link(d, "o2.DAT", "out.DAT");
                   },
                   "qvs2dat", {"self.QVS", "out.DAT"}, {"out.DAT", "o2.DAT"},
                   {"(E) File I/O error : cannot write @/out.DAT: Too many levels of symbolic links"},
                   {"self.Q$SYM", "self.Q$ERR"}});
    out.push_back({"description's destination a loop of links",
                   [](const fs::path& d) {
                       write(d / "heat.DAT", jobFixture());
                       write(d / "d.QVD", description("heat.DAT", "l.DAT"));
                       link(d, "l.DAT", "l2.DAT");
                       link(d, "l2.DAT", "l.DAT");
                   },
                   "qvdriver", {"d.QVD"}, {"l.DAT", "l2.DAT"},
                   {"Job file can not be written!", "cannot write @/l.DAT: Too many levels of symbolic links"},
                   {"d.ERR"}});
    return out;
}

// Every row is refused with exit status 1, says why on stderr, and leaves what it keeps
// as it was: no run starts, no file is written over.
TEST(KeptFiles, NoProgramWritesOverAFileItDidNotMakeForThat)
{
    // One temporary folder holds every row's folder and the shared stderr file.
    const quav::testing::TempFolder tmp;
    const bool root = ::geteuid() == 0;
    if (root) {
        // The rows of an ordinary user reach their folders through these.
        fs::permissions(tmp.path().parent_path(), fs::perms::owner_all | fs::perms::others_exec);
        fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_exec);
    }
    std::string notRun;  // rows that cannot run here
    int number = 0;
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        // Numbering the folders row1, row2, and so on keeps rows from seeing each other's files.
        const fs::path dir = tmp.path() / ("row" + std::to_string(++number));
        fs::create_directories(dir / "run");
        // The runtime folder is private to its owner, as the XDG base directory rules ask. It is
        // made before the names are taken, so "run" never counts as new.
        fs::permissions(dir / "run", fs::perms::owner_all);
        row.plant(dir);
        quav::testing::ProcessOptions options = quav::testing::withoutDisplay(dir.string(), (dir / "run").string());
        options.environment["XDG_RUNTIME_DIR"] = (dir / "run").string();
        // stderr is kept outside the row folder, so it never shows up as a new name there.
        options.stderrFile = (tmp.path() / "stderr").string();
        if (row.ordinaryUser && root) {
            // lchown changes the owner of the links themselves, not their targets. The iterator
            // does not yield dir itself, so the next line chowns the folder separately; that also
            // covers run/.
            for (const auto& e : fs::recursive_directory_iterator(dir))
                ASSERT_EQ(::lchown(e.path().c_str(), kNobody, kNobody), 0);
            ASSERT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
            options.user = {kNobody, kNobody};
            // The probe runs as "nobody" without capturing stderr. "test -w" answers whether that
            // user can write in the row folder. If it cannot, the row is recorded and the rest
            // still run.
            quav::testing::ProcessOptions probe = options;
            probe.stderrFile.clear();
            if (quav::testing::runProgram("/usr/bin/test", {"-w", dir.string()}, probe) != 0) {
                notRun += row.name + ": \"nobody\" cannot reach the test folder; ";
                continue;
            }
            if (!quav::testing::canStartAs(std::string(QUAV_BIN_DIR) + "/" + row.program, {kNobody, kNobody})) {
                notRun += row.name + ": \"nobody\" cannot reach the programs of this build; ";
                continue;
            }
        }
        // The kept states are read after any chown, and state() ignores owners, so the change of
        // owner is never taken for a change.
        std::vector<std::string> before;
        for (const std::string& name : row.kept) before.push_back(state(dir / name));
        std::set<std::string> names = namesIn(dir);

        const int status =
            quav::testing::runProgram(std::string(QUAV_BIN_DIR) + "/" + row.program, row.args, options);
        const std::string err = quav::testing::readBytes(tmp.path() / "stderr");
        // Every row must exit with 1. The captured stderr is printed when it does not.
        EXPECT_EQ(status, 1) << err;
        // The canonical folder is used because the programs print resolved names. This matters
        // even when the temporary folder sits behind a link.
        const std::string folder = fs::canonical(dir).string();
        for (std::string line : row.said) {
            // The search resumes after the inserted folder text, so an "@" inside the folder path
            // is never replaced again. For example, "@/job.LOG" with folder /t/row1 becomes
            // "/t/row1/job.LOG".
            for (size_t at = line.find('@'); at != std::string::npos; at = line.find('@', at + folder.size()))
                line.replace(at, 1, folder);
            // Each expected line must appear followed by a newline, anywhere in stderr. The order
            // of the lines is not checked.
            EXPECT_NE(err.find(line + "\n"), std::string::npos) << "missing: " << line << "\nin:\n" << err;
        }
        for (size_t k = 0; k < row.kept.size(); ++k) EXPECT_EQ(state(dir / row.kept[k]), before[k]) << row.kept[k];
        // Refused before its work: no run, no job file, no temporary.
        names.insert(row.made.begin(), row.made.end());
        // Any name beyond those present before the run and those in made fails here. That includes
        // a job file, a temporary file or a renamed scratch file.
        EXPECT_EQ(namesIn(dir), names);
    }
    // The skip comes only after every row has been tried, so failures already recorded still
    // count. The message lists each row that could not run and why.
    if (!notRun.empty()) GTEST_SKIP() << "not run: " << notRun;
}

}  // namespace
