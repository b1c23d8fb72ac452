// Job descriptions: classification, result codes and the overrides they apply.
#include "driver/qvdfile.h"
#include "platform/ansi.h"
#include "platform/files.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

namespace quav::driver {
namespace {

namespace fs = std::filesystem;

// Returns the bytes of a file under QUAV_TEST_DATA/jobs; the result of platform::readFile is
// dereferenced at once, so every fixture named here is expected to exist.
std::string fixture(const std::string& name) { return *platform::readFile(std::string(QUAV_TEST_DATA) + "/jobs/" + name); }

// Each test gets its own temporary folder, dir_, filled with the four templates by SetUp;
// descriptions are written beside them, so the relative template and destination names in them
// resolve inside dir_.
class Qvd : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = tmp_.path();
        // heat.DAT: 1-D along x, time-dependent, two inputs; square.DAT: 2-D steady;
        // point.DAT: no space coordinate, steady; line.DAT: 1-D along y, time-dependent.
        std::string heat = fixture("heat1d.DAT");
        // The fixture declares one input of 0.5; swapping that count line and value for a count of
        // 2 with values 0.5 and 0.7 gives heat.DAT two inputs, which the input-block tests
        // override one at a time.
        const std::string oneInput = "1 /input\r\n  5.00000000000000E-01";
        heat.replace(heat.find(oneInput), oneInput.size(), "2 /input\r\n 5.0E-01 7.0E-01");
        write("heat.DAT", heat);
        write("square.DAT", fixture("square2d.DAT"));
        write("point.DAT", fixture("steady0d.DAT"));
        std::string line = fixture("heat1d.DAT");
        // find takes the first "1, 0" line, so only that pair becomes "0, 1"; this is what turns
        // the heat fixture's axis from x to y for line.DAT.
        line.replace(line.find("1, 0\r\n"), 6, "0, 1\r\n");
        write("line.DAT", line);
    }
    // Creates missing parent folders so names such as "jobs/variant.QVD" work, writes in binary so
    // CRLF and UTF-16 bytes reach the disk unchanged, and overwrites any earlier file of that
    // name, which the case loops rely on when they reuse one name.
    std::string write(const std::string& name, const std::string& bytes)
    {
        const fs::path path = dir_ / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // Loads "$QVDRIVER" + `body` from desc.QVD.
    int load(const std::string& body, JobDescription& d) { return LoadQVDFile(write("desc.QVD", "$QVDRIVER\n" + body), d); }
    // For cases where only the result code matters; the loaded description is thrown away.
    int load(const std::string& body)
    {
        JobDescription d;
        return load(body, d);
    }
    // tmp_ owns the folder for the fixture's lifetime; dir_ is copied from its path in SetUp.
    quav::testing::TempFolder tmp_;
    fs::path dir_;
};

// CheckQVDFileType gives 1 for a description, 0 for another readable file and -1 for a file it
// cannot classify; the keyword is matched without regard to case, after leading blanks and a UTF-8
// byte-order mark, but any character after it or a blank line before it makes the file not a
// description.
TEST_F(Qvd, ClassifiesByTheFirstLine)
{
    const struct {
        const char* bytes;
        int type;
    } cases[] = {
        {"$QVDRIVER\n$TEMPLATE a.DAT\n", 1},
        {"  $qvDriver \t\r\n", 1},
        {"\xef\xbb\xbf$QVDRIVER\r\n", 1},
        {"$QVDRIVER2\n", 0},
        {"0, 100, 2, 1, 1\r\n", 0},
        {"\n$QVDRIVER\n", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckQVDFileType(write("c.QVD", c.bytes)), c.type) << c.bytes;
    // An empty file, a missing file and a folder all give -1.
    EXPECT_EQ(CheckQVDFileType(write("empty.QVD", "")), -1);
    EXPECT_EQ(CheckQVDFileType((dir_ / "missing.QVD").string()), -1);
    EXPECT_EQ(CheckQVDFileType(dir_.string()), -1);
    // A UTF-16BE description with no byte-order mark is still recognised from its first line.
    const std::string utf16 = *platform::convertCharset("$qvdriver\r\n$TEMPLATE a.DAT\r\n", "UTF-8", "UTF-16BE");
    EXPECT_EQ(CheckQVDFileType(write("u.QVD", utf16)), 1);
    // A UTF-16LE byte-order mark with nothing after it gives -1, like the empty file.
    EXPECT_EQ(CheckQVDFileType(write("bom.QVD", "\xff\xfe")), -1);
}

// A job file is hundreds of megabytes and only its start is read; the answer must be the
// one the whole file gives, whatever lies beyond the start.
TEST_F(Qvd, ClassifiesLargeFilesByTheFirstLineAlone)
{
    const std::string bulk(200000, 'x');
    // The two bytes at the end are not valid UTF-8, so a decoder looking at the whole file would
    // choose Windows-1252; placing them 200000 bytes away checks that the answer depends only on
    // the first line.
    const std::string latin1Tail = "\n" + bulk + "\xe9\xe8\n";  // not UTF-8: the whole file reads as Windows-1252
    const struct {
        const char* name;
        std::string bytes;
        int type;
    } cases[] = {
        {"description, then a large non-UTF-8 tail", "$QVDRIVER" + latin1Tail, 1},
        {"job file, then a large non-UTF-8 tail", "0, 100, 2, 1, 1" + latin1Tail, 0},
        {"first line longer than the start read", "$QVDRIVER" + std::string(100000, ' ') + "\n", 1},
        {"first line longer than the start read, no line end", "$QVDRIVER" + std::string(100000, ' '), 1},
        {"non-ASCII first line", "$QVDRIVER\xe9\n" + bulk, 0},
    };
    // Trailing blanks after the keyword, with or without a line end, still give 1; a non-ASCII
    // byte straight after the keyword gives 0.
    for (const auto& c : cases) EXPECT_EQ(CheckQVDFileType(write("big.QVD", c.bytes)), c.type) << c.name;
}

TEST_F(Qvd, ResultCodes)
{
    // Every case starts from a valid template and destination, so each one changes a single thing.
    const std::string t = "$TEMPLATE heat.DAT\n$DESTINATION out.DAT\n";
    // Five data lines: key points 0 and 1, point attributes 1 and 2, interval attribute 0, 4
    // divisions, bias 0; $END is left off so the cases can close it or not.
    const std::string grid = "$GRID\n0 1\n1 2\n0\n4\n0\n";
    // Codes seen below: 0 loaded, 1 unusable line, 2 time block of one value, 3 grid not closed, 4
    // grid on a template not 1-D, 5 time keyword on a steady template, 6 no template line, 7
    // template missing or not a job, 8 no destination (reported even over a bad line), 9
    // destination that would overwrite the template, the description, a document or a run file; a
    // lower-case job.out is accepted.
    const struct {
        const char* name;
        std::string body;
        int code;
    } cases[] = {
        {"plain", t, 0},
        {"value does not convert", t + "$DELT 1.0x\n", 1},
        {"value missing", t + "$LMAX\n", 1},
        {"integer given as real", t + "$LMAX 2.5\n", 1},
        {"empty line", t + "\n$DELT 0.1\n", 1},
        {"input number past the inputs", t + "$INPUT\n3,1.0\n$END\n", 1},
        {"input number zero", t + "$INPUT\n0,1.0\n$END\n", 1},
        {"input line without value", t + "$INPUT\n1\n$END\n", 1},
        {"time block runs into the end", t + "$TIME\n0\n10\n", 1},
        {"time value does not convert", t + "$TIME\n0\nten\n$END\n", 1},
        {"output times going back", t + "$TIME\n0\n0.1\n0.05\n$END\n", 1},
        {"end time before the start", t + "$TIME\n0\n-1\n$END\n", 1},
        {"end time at the start", t + "$TIME\n0.5\n0.5\n$END\n", 0},
        {"end time at the start, an output time before it", t + "$TIME\n0\n-1\n0\n$END\n", 0},
        {"equal output times", t + "$TIME\n0\n0.05\n0.05\n0.1\n$END\n", 0},
        {"an output time before the start, later ones after it", t + "$TIME\n0\n-1\n0.1\n$END\n", 0},
        {"skipped block runs into the end", t + "$NOTES\nsome words\n", 1},
        {"grid of one key point", t + "$GRID\n0\n1\n\n\n\n$END\n", 1},
        {"grid with a negative division", t + "$GRID\n0 1 2\n1 0 2\n0 0\n4 -1\n0 0\n$END\n", 1},
        {"grid of two points", t + "$GRID\n0 1\n1 2\n0\n1\n0\n$END\n", 1},
        {"grid line too short", t + "$GRID\n0 1 2\n1 0 2\n0 0\n4\n0 0\n$END\n", 1},
        {"grid runs into the end", t + "$GRID\n0 1\n1 2\n", 1},
        {"time block of one value", t + "$TIME\n0\n$END\n", 2},
        {"grid not closed", t + grid + "0\n$END\n", 3},
        {"grid without its end line", t + grid, 3},
        {"grid on a 2-D template", "$TEMPLATE square.DAT\n$DESTINATION out.DAT\n" + grid + "$END\n", 4},
        {"grid without space coordinate", "$TEMPLATE point.DAT\n$DESTINATION out.DAT\n" + grid + "$END\n", 4},
        {"step on a steady template", "$TEMPLATE square.DAT\n$DESTINATION out.DAT\n$DELT 0.1\n", 5},
        {"time block as last line of a steady template", "$TEMPLATE square.DAT\n$DESTINATION out.DAT\n$TIME", 5},
        {"output interval on a steady template", "$TEMPLATE point.DAT\n$DESTINATION out.DAT\n$OUTPUTINTERVAL 2\n", 5},
        {"auto step on a steady template", "$TEMPLATE point.DAT\n$DESTINATION out.DAT\n$autodelt 2\n", 5},
        {"no template line", "$DESTINATION out.DAT\n", 6},
        {"template without path", "$TEMPLATE\n$DESTINATION out.DAT\n", 6},
        {"nothing after the header", "", 6},
        {"template missing", "$TEMPLATE nothing.DAT\n$DESTINATION out.DAT\n", 7},
        {"template is a description", "$TEMPLATE desc.QVD\n$DESTINATION out.DAT\n", 7},
        {"no destination", "$TEMPLATE heat.DAT\n$DELT 0.1\n", 8},
        {"bad line and no destination", "$TEMPLATE heat.DAT\n$DELT x\n", 8},
        {"destination is the template", "$TEMPLATE heat.DAT\n$DESTINATION ./heat.DAT\n", 9},
        {"destination is the description", "$TEMPLATE heat.DAT\n$DESTINATION desc.QVD\n", 9},
        {"later destination is the template", t + "$DESTINATION " + dir_.string() + "/heat.DAT\n", 9},
        {"destination is a document", "$TEMPLATE heat.DAT\n$DESTINATION doc.qvs\n", 9},
        {"destination is a link to a document", "$TEMPLATE heat.DAT\n$DESTINATION doclink.DAT\n", 9},
        {"destination is the run's encoded results", "$TEMPLATE heat.DAT\n$DESTINATION job.OUT\n", 9},
        {"destination is the run's log", "$TEMPLATE heat.DAT\n$DESTINATION job.LOG\n", 9},
        {"destination is the run's summary", "$TEMPLATE heat.DAT\n$DESTINATION job.ERR\n", 9},
        {"destination is the run's parameter file", "$TEMPLATE heat.DAT\n$DESTINATION job.PRM\n", 9},
        {"destination is a scratch name", "$TEMPLATE heat.DAT\n$DESTINATION job.Q$ASC\n", 9},
        {"run's restart file would be the template", "$TEMPLATE heat.RST\n$DESTINATION heat.DAT\n", 9},
        {"destination only spelt like a run file", "$TEMPLATE heat.DAT\n$DESTINATION job.out\n", 0},
    };
    // heat.RST exists so the restart case gets past the missing-template check and fails with 9
    // for clashing with heat.DAT's run files instead of 7.
    write("heat.RST", fixture("heat1d.DAT"));
    write("doc.qvs", "$QUAV 2040200\r\n");
    // The link lets the loader be checked for following a destination to the document it points
    // at.
    std::filesystem::create_symlink(dir_ / "doc.qvs", dir_ / "doclink.DAT");
    for (const auto& c : cases) EXPECT_EQ(load(c.body), c.code) << c.name;
    write("empty.DAT", "");
    // An empty template file gives 7, the same code as a missing one.
    EXPECT_EQ(load("$TEMPLATE empty.DAT\n$DESTINATION out.DAT\n"), 7);
}

TEST_F(Qvd, KeywordsOverrideTheTemplate)
{
    JobDescription d;
    // Keywords are matched in any case ($template, $end), the last occurrence of a keyword wins,
    // and an unknown keyword standing alone skips everything up to its $end, which hides the bad
    // $DELT and the empty line.
    ASSERT_EQ(load("$template heat.DAT\n"
                   "$DESTINATION sub/out.DAT\n"
                   "$RESTART 1\n$METHOD 2\n$LMAX 40\n$IPRT 3\n$IPRN 0\n$DELP 1e-7\n$DELT 0.002\n"
                   "$OMEGA 0.9\n$ALPHA 0.75\n$EPS 1e-9\n$EPSDIF 0.05\n$OUTPUTINTERVAL 5\n$ASCIIOUTPUT 0\n"
                   "$MANUALCLOSE 1\n$AUTODELT 0\n"
                   "$EPS 1e-8\n"                         // a later line overrides
                   "$UNKNOWN 12\n"                       // an unknown keyword with a value is ignored
                   "$COMMENT\n$DELT nonsense\n\n$end\n"  // an unknown keyword alone hides its block
                   "\"$LMAX\", 41\n",                    // items may be quoted and separated by commas
                   d),
              0);
    const DriverJob& j = d.job;
    // Both paths come back absolute under dir_; the destination's sub folder was never created by
    // the test.
    EXPECT_EQ(d.templatePath, (dir_ / "heat.DAT").string());
    EXPECT_EQ(d.destination, (dir_ / "sub" / "out.DAT").string());
    EXPECT_EQ(d.manualClose, 1);
    EXPECT_EQ(j.RESTART, 1);
    EXPECT_EQ(j.METHOD, 2);
    // 41 comes from the quoted, comma-separated line at the end, not from the earlier $LMAX 40.
    EXPECT_EQ(j.LMAX, 41);
    EXPECT_EQ(j.IPRT, 3);
    EXPECT_EQ(j.IPRN, 0);
    EXPECT_EQ(j.DELP, 1e-7);
    EXPECT_EQ(j.DELT, 0.002);
    EXPECT_EQ(j.OMEGA, 0.9);
    EXPECT_EQ(j.ALPHA, 0.75);
    EXPECT_EQ(j.EPS, 1e-8);
    EXPECT_EQ(j.EPSDIF, 0.05);
    // $OUTPUTINTERVAL is stored in IFIL.
    EXPECT_EQ(j.IFIL, 5);
    EXPECT_EQ(j.asciiOutput, 0);
    EXPECT_EQ(j.AUTODELT, 0);
    // Everything else as the template had it.
    DriverJob heat;
    // Fields no keyword touched are compared with a fresh load of the same template.
    ASSERT_EQ(LoadTempFile((dir_ / "heat.DAT").string(), heat), 0);
    EXPECT_EQ(j.times, heat.times);
    EXPECT_EQ(j.x, heat.x);
    EXPECT_EQ(j.code, heat.code);
    EXPECT_EQ(j.inputs, heat.inputs);
}

TEST_F(Qvd, PathsAreTakenFromTheDescriptionsFolder)
{
    const std::string desc = write("jobs/variant.QVD", "$QVDRIVER\n$TEMPLATE ../heat.DAT\n$DESTINATION out/v.DAT\n");
    const fs::path elsewhere = dir_ / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path cwd = fs::current_path();
    // The working folder is moved away so a path resolved against it would not match dir_.
    fs::current_path(elsewhere);
    JobDescription d;
    const int code = LoadQVDFile(desc, d);
    // Restored before any ASSERT, since a failing ASSERT returns early and would leave the process
    // in the other folder.
    fs::current_path(cwd);
    ASSERT_EQ(code, 0);
    // The expected path has no "jobs/.." in it, so the loader's result is normalised, not just
    // joined.
    EXPECT_EQ(d.templatePath, (dir_ / "heat.DAT").string());
    EXPECT_EQ(d.destination, (dir_ / "jobs" / "out" / "v.DAT").string());
}

TEST_F(Qvd, TimeAndInputBlocks)
{
    JobDescription d;
    // The first $TIME value is TSTART and the rest are output times; an $INPUT line "n,value" sets
    // the n-th input counting from 1, so 2,3.5 replaces 0.7 and leaves {0.5, 3.5}.
    ASSERT_EQ(load("$TEMPLATE heat.DAT\n$DESTINATION o.DAT\n$TIME\n0\n10\n20\n$End\n$INPUT\n2,3.5\n$END\n", d), 0);
    EXPECT_EQ(d.job.TSTART, 0.0);
    EXPECT_EQ(d.job.times, (std::vector<double>{10.0, 20.0}));
    EXPECT_EQ(d.job.inputs, (std::vector<double>{0.5, 3.5}));
}

TEST_F(Qvd, ShiftJisDescriptionFindsItsJapaneseFolders)
{
    // 熱伝導/例題.DAT as template, 結果/計算.DAT as destination.
    const std::string folder = "\xe7\x86\xb1\xe4\xbc\x9d\xe5\xb0\x8e";
    const std::string name = "\xe4\xbe\x8b\xe9\xa1\x8c.DAT";
    write(folder + "/" + name, fixture("heat1d.DAT"));
    const std::string utf8 = "$QVDRIVER\r\n$TEMPLATE " + folder + "/" + name +
                             "\r\n$DESTINATION \xe7\xb5\x90\xe6\x9e\x9c/\xe8\xa8\x88\xe7\xae\x97.DAT\r\n";
    // Converted to CP932, the description must be decoded back to UTF-8 by the loader before its
    // names can match the folders written to disk.
    const std::string sjis = *platform::convertCharset(utf8, "UTF-8", "CP932");
    JobDescription d;
    ASSERT_EQ(LoadQVDFile(write("sjis.QVD", sjis), d), 0);
    EXPECT_EQ(d.templatePath, (dir_ / folder / name).string());
    EXPECT_EQ(d.destination, dir_.string() + "/\xe7\xb5\x90\xe6\x9e\x9c/\xe8\xa8\x88\xe7\xae\x97.DAT");
}

TEST_F(Qvd, GridFromFiveLines)
{
    JobDescription d;
    // Key points 0 and 1 with 4 even divisions give steps of 0.25; the end points take the point
    // attributes 1 and 2, the inner points the interval attribute 0.
    ASSERT_EQ(load("$TEMPLATE heat.DAT\n$DESTINATION o.DAT\n$GRID\n0 1\n1 2\n0\n4\n0\n$END\n", d), 0);
    const DriverJob& j = d.job;
    EXPECT_EQ(j.x, (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
    // A line along x keeps y at 0 with normal (0, 1).
    EXPECT_EQ(j.y, std::vector<double>(5, 0.0));
    EXPECT_EQ(j.nx, std::vector<double>(5, 0.0));
    EXPECT_EQ(j.ny, std::vector<double>(5, 1.0));
    EXPECT_EQ(j.attributes, (std::vector<int>{1, 0, 0, 0, 2}));
    EXPECT_EQ(j.listLengths, std::vector<int>(5, 3));
    // Three entries per point: its own number, then its two neighbours in ascending order; the end
    // points use their two nearest, so point 5 lists 5, 3, 4.
    EXPECT_EQ(j.lists, (std::vector<int>{1, 2, 3, 2, 1, 3, 3, 2, 4, 4, 3, 5, 5, 3, 4}));
    // The boundary table is kept because points 1 to 5 all still exist.
    EXPECT_EQ(j.integ1, (std::vector<std::vector<int>>{{1, 2, 3, 4, -5}}));  // still names grid points
    // The new job file carries the new grid and reads back to the same job.
    const std::string out = (dir_ / "o.DAT").string();
    // SaveTempFile returns false on success.
    ASSERT_FALSE(SaveTempFile(out, j));
    DriverJob back;
    ASSERT_EQ(LoadTempFile(out, back), 0);
    // Comparing formatJob text checks every field of the round trip at once.
    EXPECT_EQ(formatJob(back), formatJob(j));
}

TEST_F(Qvd, GridAlongYWithGradingAndItemsBeyondTheNeededCount)
{
    JobDescription d;
    // Key points 0, 1, 3 with 2 and 1 divisions give four points; the 99s past the needed counts
    // are ignored.
    ASSERT_EQ(load("$TEMPLATE line.DAT\n$DESTINATION o.DAT\n$GRID\n0 1 3\n7 8 9\n4 5 99\n2 1 99\n0.5 0\n$END\n", d), 0);
    const DriverJob& j = d.job;
    // Interval 1 graded with bias 0.5: u = 1/2 lies at (1.5 * 0.5) / (0 * 0.5 + 1) = 0.75.
    EXPECT_EQ(j.y, (std::vector<double>{0, 0.75, 1, 3}));
    EXPECT_EQ(j.x, std::vector<double>(4, 0.0));
    // Along y the normal is (-1, 0).
    EXPECT_EQ(j.nx, std::vector<double>(4, -1.0));
    EXPECT_EQ(j.ny, std::vector<double>(4, 0.0));
    // The point at 0.75 takes interval 1's attribute 4; the others take the key points' 7, 8 and
    // 9.
    EXPECT_EQ(j.attributes, (std::vector<int>{7, 4, 8, 9}));
    // With four points the last lists 4, 2, 3, its two nearest in ascending order.
    EXPECT_EQ(j.lists, (std::vector<int>{1, 2, 3, 2, 1, 3, 3, 2, 4, 4, 2, 3}));
    // The template's boundary table names points 4 and 5; 5 is gone, so the table is emptied.
    EXPECT_EQ(j.integ1, (std::vector<std::vector<int>>{{}}));
}

// A grid follows the rules of the figure's segments. One that breaks them is refused as
// a line of the description that cannot be used, before anything is built from it: a
// bias of 5 folds the grid back past its key points (…, 5.4E+15, …), one of -1 divides
// zero by zero, repeated key points put two grid points at one place.
TEST_F(Qvd, GridsThatBreakTheFiguresRulesAreRefused)
{
    const std::string t = "$TEMPLATE heat.DAT\n$DESTINATION out.DAT\n";
    const struct {
        const char* name;
        const char* grid;  // the five data lines
        int code;
    } cases[] = {
        {"bias 5", "0 0.5 1\n1 0 1\n0 0\n10 10\n5 0\n", 1},
        {"bias -1", "0 0.5 1\n1 0 1\n0 0\n10 10\n-1 0\n", 1},
        {"bias 1", "0 1\n1 2\n0\n4\n1\n", 1},
        {"bias just below -1", "0 1\n1 2\n0\n4\n-1.0000001\n", 1},
        {"repeated key point", "0 0.5 0.5 1\n1 0 0 2\n0 0 0\n4 4 4\n0 0 0\n", 1},
        {"key points going back", "0 1 0.5\n1 0 2\n0 0\n4 4\n0 0\n", 1},
        {"repeated key point going down", "1 0.5 0.5 0\n1 0 0 2\n0 0 0\n4 4 4\n0 0 0\n", 1},
        {"key points going down, then up", "1 0 0.5\n1 0 2\n0 0\n4 4\n0 0\n", 1},
        {"key points all the other way", "1 0\n1 2\n0\n4\n0\n", 0},
        {"interval without divisions", "0 0.5 1\n1 0 2\n0 0\n10 0\n0 0\n", 1},
        {"grid points that round onto one another", "1 1.0000000000000002\n1 2\n0\n4\n0\n", 1},
        {"key points too far apart for a double", "-1.7E+308 1.7E+308\n1 2\n0\n4\n0\n", 1},
        {"bias close to 1", "0 1\n1 2\n0\n4\n0.999\n", 0},
        {"bias close to -1", "0 1\n1 2\n0\n4\n-0.999\n", 0},
        {"negative key points", "-2 -1\n1 2\n0\n4\n0\n", 0},
    };
    for (const auto& c : cases) {
        JobDescription d;
        // A refused grid gives code 1, as for any unusable line: bias 1 or below -1, zero
        // divisions, key points that repeat, turn back or round onto one another, or span beyond a
        // double.
        EXPECT_EQ(load(t + "$GRID\n" + c.grid + "$END\n", d), c.code) << c.name;
        if (c.code != 0) {
            // A refused grid leaves heat.DAT's own grid, 0 to 1 in quarters.
            EXPECT_EQ(d.job.x, (std::vector<double>{0, 0.25, 0.5, 0.75, 1})) << c.name;  // the template's grid
            continue;
        }
        // What is accepted runs strictly forward from the first key point to the last.
        ASSERT_GE(d.job.x.size(), 3u) << c.name;
        for (size_t k = 1; k < d.job.x.size(); ++k) EXPECT_LT(d.job.x[k - 1], d.job.x[k]) << c.name << " " << k;
    }
}

// Key points listed downwards give the grid of the same key points listed upwards, each
// interval graded the same from the same end: the same job, so the same run.
TEST_F(Qvd, GridDownwardsIsTheGridUpwards)
{
    // Reversing a grid reverses every line and negates the biases: down biases 0.5, -0.25 become
    // up 0.25, -0.5, and 0.5, 0 become 0, -0.5.
    const std::string t = "$TEMPLATE heat.DAT\n$DESTINATION out.DAT\n$GRID\n";
    const struct {
        const char* name;
        const char* down;
        const char* up;
    } cases[] = {
        {"even spacing", "1 0.5 0\n1 0 2\n0 0\n10 10\n0 0\n", "0 0.5 1\n2 0 1\n0 0\n10 10\n0 0\n"},
        {"graded intervals of their own attributes", "1 0.5 -2\n1 5 2\n3 4\n4 6\n0.5 -0.25\n",
         "-2 0.5 1\n2 5 1\n4 3\n6 4\n0.25 -0.5\n"},
        {"items beyond the needed count", "3 2 1\n7 8 9\n4 5 99\n2 1 99\n0.5 0 99\n", "1 2 3\n9 8 7\n5 4\n1 2\n0 -0.5\n"},
    };
    for (const auto& c : cases) {
        JobDescription down, up;
        ASSERT_EQ(load(t + c.down + "$END\n", down), 0) << c.name;
        ASSERT_EQ(load(t + c.up + "$END\n", up), 0) << c.name;
        // Equal formatted text means both descriptions produced one and the same job.
        EXPECT_EQ(formatJob(down.job), formatJob(up.job)) << c.name;
    }
}

// A UTF-16 description without byte-order mark whose byte count is odd: its last byte is
// half a character. It is still a description, and that byte is a line that cannot be
// read; a description of an even count loads.
TEST_F(Qvd, Utf16DescriptionCutInsideItsLastCharacter)
{
    const std::string body = "$QVDRIVER\r\n$TEMPLATE heat.DAT\r\n$DESTINATION out.DAT\r\n$DELT 5.0E-03\r\n";
    // convertCharset output to UTF-16LE or UTF-16BE here carries no byte-order mark, so the loader
    // has to detect the byte order itself.
    for (const char* set : {"UTF-16LE", "UTF-16BE"}) {
        const std::string whole = *platform::convertCharset(body, "UTF-8", set);
        EXPECT_EQ(CheckQVDFileType(write("even.QVD", whole)), FileDescription) << set;
        JobDescription d;
        EXPECT_EQ(LoadQVDFile(write("even.QVD", whole), d), DescriptionOk) << set;
        EXPECT_EQ(d.job.DELT, 5.0e-3) << set;
        // One extra zero byte leaves half a character: the file still classifies as a description,
        // but loading reports a bad line.
        EXPECT_EQ(CheckQVDFileType(write("odd.QVD", whole + '\0')), FileDescription) << set;
        EXPECT_EQ(LoadQVDFile(write("odd.QVD", whole + '\0'), d), DescriptionBadLine) << set;
        // Cut inside its last line.
        EXPECT_EQ(LoadQVDFile(write("cut.QVD", whole.substr(0, whole.size() - 5)), d), DescriptionBadLine) << set;
    }
    // The file as it was found, with its template beside it.
    write("tpl.DAT", fixture("heat1d.DAT"));
    const std::string found = fixture("u16le_odd.QVD");
    // The fixture must have an odd size, or the test checks nothing.
    ASSERT_EQ(found.size() % 2, 1u);
    EXPECT_EQ(CheckQVDFileType(write("u16le_odd.QVD", found)), FileDescription);
    JobDescription d;
    EXPECT_EQ(LoadQVDFile((dir_ / "u16le_odd.QVD").string(), d), DescriptionBadLine);
    // Without a destination the code is the one for that; with the half character in
    // place of the template line, the one for a missing template line.
    const auto utf16 = [](const std::string& text) { return *platform::convertCharset(text, "UTF-8", "UTF-16LE"); };
    // A half character after the template line still leaves the destination missing, and that code
    // is the one returned.
    EXPECT_EQ(LoadQVDFile(write("nodest.QVD", utf16("$QVDRIVER\r\n$TEMPLATE heat.DAT\r\n") + 'x'), d),
              DescriptionNoDestination);
    // A half character in the template line's place counts as no template line.
    EXPECT_EQ(LoadQVDFile(write("tcut.QVD", utf16("$QVDRIVER\r\n") + '$'), d), DescriptionNoTemplate);
}

// Scans only the top level of the examples folder, and the ".QVD" comparison is case-sensitive.
TEST(BundledDescriptions, LoadAgainstTheirExampleJobs)
{
    int seen = 0;
    for (const auto& e : fs::directory_iterator(fs::path(QUAV_SOURCE_DIR) / "examples")) {
        if (e.path().extension() != ".QVD") continue;
        ++seen;
        const std::string path = e.path().string();
        EXPECT_EQ(CheckQVDFileType(path), 1) << path;
        JobDescription d;
        const int code = LoadQVDFile(path, d);
        // Until an example's job file has been generated its template is missing (7).
        EXPECT_EQ(code, fs::exists(d.templatePath) ? 0 : 7) << path;
        if (code == 0) {
            // A loaded example writes its job beside its description.
            EXPECT_EQ(fs::path(d.destination).parent_path(), e.path().parent_path()) << path;
        }
    }
    // Requires at least two examples, so an empty folder cannot pass vacuously.
    EXPECT_GE(seen, 2);
}

TEST(CreateGridData, RefusesWhatWouldNameMissingPoints)
{
    DriverJob job;
    job.PARMX = 1;
    // A one-point x makes any change to it visible after a refused call.
    job.x = {5.0};
    const struct {
        const char* name;
        int n;
        std::vector<int> divisions;
    } cases[] = {
        {"one key point", 1, {}},
        {"negative division", 3, {4, -1}},
        {"two points in all", 2, {1}},
        {"no divisions at all", 3, {0, 0}},
        {"an interval without divisions", 3, {2, 0}},
        {"more divisions than a job can hold", 3, {2000000000, 2000000000}},
    };
    // The arguments are key points, point attributes, interval attributes, divisions and biases;
    // the divisions double as interval attributes. Two divisions of 2000000000 add to more than an
    // int holds.
    for (const auto& c : cases) {
        std::vector<double> p;
        for (int k = 0; k < c.n; ++k) p.push_back(k);
        const std::vector<int> attr(p.size(), 0);
        const std::vector<double> bias(c.divisions.size(), 0.0);
        // Each refusal returns 1 and leaves job.x as it was.
        EXPECT_EQ(CreateGridData(job, c.n, p, attr, c.divisions, c.divisions, bias), 1) << c.name;
        EXPECT_EQ(job.x, std::vector<double>{5.0}) << c.name;
    }
    const std::vector<int> none(3, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        std::vector<double> p, biases;
    } unusable[] = {
        {"key point that is not a number", {0, nan, 2}, {0, 0}},
        {"infinite first key point", {-inf, 1, 2}, {0, 0}},
        {"bias that is not a number", {0, 1, 2}, {0, nan}},
        {"repeated key point", {0, 1, 1}, {0, 0}},
    };
    for (const auto& c : unusable) {
        EXPECT_EQ(CreateGridData(job, 3, c.p, none, none, {2, 2}, c.biases), 1) << c.name;
        EXPECT_EQ(job.x, std::vector<double>{5.0}) << c.name;
    }
    // Key points 0, 1, 2 with 2 and 1 divisions give 0, 0.5, 1, 2.
    EXPECT_EQ(CreateGridData(job, 3, {0, 1, 2}, none, none, {2, 1}, {0, 0}), 0);
    EXPECT_EQ(job.x, (std::vector<double>{0, 0.5, 1, 2}));
}

}  // namespace
}  // namespace quav::driver
