// The driver's job file reader and writer.
#include "driver/jobdata.h"
#include "platform/ansi.h"
#include "platform/files.h"
#include "platform/numfmt.h"
#include "solver/jobreader.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <climits>
#include <limits>
#include <stdexcept>

namespace quav::driver {
namespace {

namespace fs = std::filesystem;

// Returns the bytes of a named job file from the test data's jobs folder.
std::string fixture(const std::string& name) { return *platform::readFile(std::string(QUAV_TEST_DATA) + "/jobs/" + name); }

// Replaces only the first match. A pattern that is not found fails the expectation and returns the
// text unchanged, so a case whose pattern no longer matches the fixture is reported instead of
// quietly testing the untouched file.
std::string replaceOnce(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class JobData : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = tmp_.path();
    }
    // Writes in binary mode so "\r\n" line ends and UTF-16 bytes reach the file exactly as given.
    // Returns the full path for `LoadTempFile`.
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    quav::testing::TempFolder tmp_;
    fs::path dir_;
};

// A return of 0 from `LoadTempFile` means the file loaded. `formatJob` must then give back every
// byte of the file, spacing and line ends included.
TEST_F(JobData, TemplatesReadAndWrittenUnchangedGiveTheSameFile)
{
    std::vector<fs::path> files;
    for (const char* name : {"heat1d.DAT", "square2d.DAT", "steady0d.DAT"})
        files.push_back(fs::path(QUAV_TEST_DATA) / "jobs" / name);
    // The job files of the bundled examples, once they have been generated.
    for (const auto& e : fs::directory_iterator(fs::path(QUAV_SOURCE_DIR) / "examples"))
        if (e.path().extension() == ".DAT") files.push_back(e.path());
    for (const auto& path : files) {
        DriverJob job;
        ASSERT_EQ(LoadTempFile(path.string(), job), 0) << path;
        EXPECT_EQ(formatJob(job), *platform::readFile(path.string())) << path;
    }
}

TEST_F(JobData, KeepsWhatItReadsAndFlagsTimeDependence)
{
    DriverJob heat, square, steady;
    ASSERT_EQ(LoadTempFile(write("h.DAT", fixture("heat1d.DAT")), heat), 0);
    ASSERT_EQ(LoadTempFile(write("s.DAT", fixture("square2d.DAT")), square), 0);
    ASSERT_EQ(LoadTempFile(write("z.DAT", fixture("steady0d.DAT")), steady), 0);
    EXPECT_EQ(heat.timeDependent, 1);
    // One output time is not enough: a single entry, equal to TSTART - 1, leaves `timeDependent`
    // at 0.
    EXPECT_EQ(square.timeDependent, 0);  // one output time, TSTART - 1
    EXPECT_EQ(steady.timeDependent, 0);
    EXPECT_EQ(heat.gridCount(), 5);
    EXPECT_EQ(heat.DELT, 1e-2);
    EXPECT_EQ(heat.AUTODELT, 10);
    EXPECT_EQ(heat.integ1, (std::vector<std::vector<int>>{{1, 2, 3, 4, -5}}));  // negated chain end kept
    EXPECT_EQ(heat.lists.size(), 13u);
    ASSERT_EQ(square.triangles.size(), 4u);
    EXPECT_EQ(square.triangles[0], (std::array<int, 6>{1, 2, 5, 2, 4, 0}));
    EXPECT_EQ(steady.code[DriverJob::Initial].size(), 8u);
    EXPECT_EQ(steady.code[DriverJob::Initial][1], -2);

    DriverJob none;
    // Dropping the two output times leaves an empty time grid, which also clears `timeDependent`.
    const std::string noTimes = replaceOnce(fixture("heat1d.DAT"),
                                            "2 /timegrid\r\n  5.00000000000000E-02  1.00000000000000E-01\r\n",
                                            "0 /timegrid\r\n");
    ASSERT_EQ(LoadTempFile(write("n.DAT", noTimes), none), 0);
    EXPECT_EQ(none.timeDependent, 0);
}

// Items are read as a stream: a header line with an extra item and a "/" comment, a real with a D
// or d exponent after blank lines, a node list split over lines with commas and blanks, and the
// whole text as UTF-16LE behind a byte-order mark. All three files must format to the same text.
TEST_F(JobData, ItemsAreAStreamWithDExponentsAndCommentsAfterSlash)
{
    // Header items spread differently, a D exponent, a comment, a UTF-16 file: the same job.
    std::string text = fixture("heat1d.DAT");
    text = replaceOnce(text, "1, 10, 3, 1, 1\r\n", "1, 10, 3, 1, 1, 99 / extra items and a comment\r\n");
    text = replaceOnce(text, "  5.00000000000000E-02  1.00000000000000E-01", "5.0D-02\r\n\r\n 1.0d-1");
    text = replaceOnce(text, "     1     2     3     4    -5", "1,2\r\n3 4,-5");
    DriverJob a, b, c;
    ASSERT_EQ(LoadTempFile(write("a.DAT", fixture("heat1d.DAT")), a), 0);
    ASSERT_EQ(LoadTempFile(write("b.DAT", text), b), 0);
    ASSERT_EQ(LoadTempFile(write("c.DAT", "\xff\xfe" + *platform::convertCharset(text, "UTF-8", "UTF-16LE")), c), 0);
    EXPECT_EQ(formatJob(b), formatJob(a));
    EXPECT_EQ(formatJob(c), formatJob(a));
}

// The header item 7 and the Preset bytes 005 and -005 are read as they stand: `code[Preset]` holds
// {5, -5}. The writer still puts out the third header item as 3 and the Preset block empty, so the
// text equals the unchanged fixture.
TEST_F(JobData, WriterNormalisesPresetAndTheConstantThree)
{
    std::string text = fixture("heat1d.DAT");
    text = replaceOnce(text, "1, 10, 3, 1, 1\r\n", "1, 10, 7, 1, 1\r\n");
    text = replaceOnce(text, "0 /Preset\r\n", "2 /Preset\r\n  005 -005\r\n");
    DriverJob job;
    ASSERT_EQ(LoadTempFile(write("p.DAT", text), job), 0);
    EXPECT_EQ(job.code[DriverJob::Preset], (std::vector<int>{5, -5}));
    EXPECT_EQ(formatJob(job), fixture("heat1d.DAT"));
}

TEST_F(JobData, TriangleSectionFollowsBothSpaceSwitches)
{
    // A 2-D template must carry its triangles.
    const std::string square = fixture("square2d.DAT");
    // The square2d fixture cut just before its triangle section fails with code 2.
    const std::string noTriangles = square.substr(0, square.find("4 /Triangle information"));
    DriverJob job;
    EXPECT_EQ(LoadTempFile(write("s.DAT", noTriangles), job), 2);
    // A 1-D template that carries a triangle section is read without it.
    const std::string heatWithTriangles = fixture("heat1d.DAT") + "1 /Triangle information\r\n     1     2     3     0     0     0\r\n";
    ASSERT_EQ(LoadTempFile(write("h.DAT", heatWithTriangles), job), 0);
    EXPECT_TRUE(job.triangles.empty());
    EXPECT_EQ(formatJob(job), fixture("heat1d.DAT"));
}

// Code 99 is an empty file, 2 is any text that ends early or holds a bad item, and 9 is a file
// that is not there. "1OO" is spelt with the letter O. The huge count must give 2, because the
// file ends before that many items.
TEST_F(JobData, FailuresGiveTheirCodes)
{
    const std::string heat = fixture("heat1d.DAT");
    const struct {
        const char* name;
        std::string text;
        int code;
    } cases[] = {
        {"empty file", "", 99},
        {"ends in the header", heat.substr(0, 40), 2},
        {"ends in the grid", heat.substr(0, heat.find("1 /input")), 2},
        {"ends in the code", heat.substr(0, heat.size() - 20), 2},
        {"not a number", replaceOnce(heat, "0, 100, 2, 1, 1", "0, 1OO, 2, 1, 1"), 2},
        {"empty item", replaceOnce(heat, "0, 100, 2, 1, 1", "0,, 100, 2, 1, 1"), 2},
        {"negative count", replaceOnce(heat, "5 /grid", "-5 /grid"), 2},
        {"negative list length", replaceOnce(heat, "     2     3     3     3     2", "     2    -3     3     3     2"), 2},
        {"huge count in a short file", replaceOnce(heat, "8 /Equation", "2000000000 /Equation"), 2},
    };
    for (const auto& c : cases) {
        DriverJob job;
        EXPECT_EQ(LoadTempFile(write("f.DAT", c.text), job), c.code) << c.name;
    }
    DriverJob job;
    EXPECT_EQ(LoadTempFile((dir_ / "missing.DAT").string(), job), 9);
}

// `SaveTempFile` returns false when the file is written and true when it is not, putting the
// reason in the optional string as "cannot write <path>: <system message>". A successful save
// replaces the earlier contents whole. A failed save onto a folder leaves the folder in place.
TEST_F(JobData, SaveWritesWholeFilesOrReportsFailure)
{
    DriverJob job;
    ASSERT_EQ(LoadTempFile(write("h.DAT", fixture("heat1d.DAT")), job), 0);
    const std::string out = (dir_ / "out.DAT").string();
    write("out.DAT", "old contents");
    EXPECT_FALSE(SaveTempFile(out, job));
    EXPECT_EQ(*platform::readFile(out), fixture("heat1d.DAT"));
    std::string why;
    const std::string nowhere = (dir_ / "no such folder" / "out.DAT").string();
    EXPECT_TRUE(SaveTempFile(nowhere, job, &why));
    EXPECT_EQ(why, "cannot write " + nowhere + ": No such file or directory");
    EXPECT_TRUE(SaveTempFile(dir_.string(), job));  // a folder cannot be replaced by a job file
    EXPECT_TRUE(fs::is_directory(dir_));
}

// The file holds numbers the solver reads back: a value that is not a finite number,
// wherever it stands, fails the write and names the value; no "NAN" or "INF" reaches
// the file, and an earlier file stays as it was.
TEST_F(JobData, ValuesThatAreNotFiniteNumbersAreNeverWritten)
{
    // Each case spoils one value of an otherwise valid job. Names such as "grid x 4" count from 1,
    // so that case changes `x[3]`.
    DriverJob heat;
    ASSERT_EQ(LoadTempFile(write("h.DAT", fixture("heat1d.DAT")), heat), 0);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        std::function<void(DriverJob&)> spoil;
    } cases[] = {
        {"TSTART", [&](DriverJob& j) { j.TSTART = nan; }},
        {"DELT", [&](DriverJob& j) { j.DELT = inf; }},
        {"DELP", [&](DriverJob& j) { j.DELP = -inf; }},
        {"OMEGA", [&](DriverJob& j) { j.OMEGA = -nan; }},
        {"ALPHA", [&](DriverJob& j) { j.ALPHA = nan; }},
        {"EPS", [&](DriverJob& j) { j.EPS = nan; }},
        {"EPSDIF", [&](DriverJob& j) { j.EPSDIF = inf; }},
        {"output time 2", [&](DriverJob& j) { j.times[1] = inf; }},
        {"grid x 4", [&](DriverJob& j) { j.x[3] = -nan; }},
        {"grid y 1", [&](DriverJob& j) { j.y[0] = nan; }},
        {"grid normal x 5", [&](DriverJob& j) { j.nx[4] = inf; }},
        {"grid normal y 2", [&](DriverJob& j) { j.ny[1] = nan; }},
        {"input 1", [&](DriverJob& j) { j.inputs[0] = nan; }},
        {"constant 2", [&](DriverJob& j) { j.constants[1] = -inf; }},
    };
    const std::string out = (dir_ / "out.DAT").string();
    for (const auto& c : cases) {
        write("out.DAT", "earlier job");
        // A fresh copy for each case, so only one value is ever bad.
        DriverJob job = heat;
        c.spoil(job);
        std::string why;
        EXPECT_TRUE(SaveTempFile(out, job, &why)) << c.name;
        EXPECT_EQ(why, "cannot write " + out + ": " + c.name + " is not a finite number");
        // The failed save must not have touched the file.
        EXPECT_EQ(*platform::readFile(out), "earlier job") << c.name;
        // `formatJob` signals the same fault by throwing `std::invalid_argument`.
        EXPECT_THROW(formatJob(job), std::invalid_argument) << c.name;
    }
}

// A job with a number that fills its fixed-width field wherever such a field stands:
// negative reals with a three-digit exponent in every block of reals (output times, the
// four grid blocks, inputs, constants; the header's stand behind commas), attributes of
// ten digits and more, and six-digit grid numbers in the node lists and triangles of a
// grid of 100,001 points. Reals are fifteen-digit decimals, so they read back exactly.
DriverJob jobOfFullFields()
{
    DriverJob j;
    j.RESTART = 0, j.LMAX = 100, j.IPRT = 2, j.IPRN = 1, j.asciiOutput = 1;
    j.TSTART = -4e-100, j.DELT = 1e-101, j.DELP = -1e-300;
    j.OMEGA = 1, j.ALPHA = -2.5e-250, j.EPS = 1e-6, j.EPSDIF = -1e-200;
    j.nvar = 1, j.nsub = 0, j.ntemp = 0, j.nsym = 1;
    j.MISES = 1, j.AUTODELT = 10, j.METHOD = 1, j.IFIL = 1;
    j.PARMX = 1, j.PARMY = 1;
    j.times = {-3e-100, -2.5e-100, -1e-100};
    // 100001 nodes make node numbers reach six digits: the last node is 100001.
    const int n = 100001;
    for (int i = 0; i < n; ++i) {
        j.x.push_back(i % 2 ? -1.5e100 : -1e-120);
        j.y.push_back(i % 3 ? -2.25e-200 : 1e-300);
        j.nx.push_back(i % 2 ? -1e-310 : -1e-120);
        j.ny.push_back(-1.5e-100);
        // INT_MIN and -1234567890 take eleven characters and INT_MAX ten. Every other node gets a
        // one-digit attribute.
        j.attributes.push_back(i == 0 ? INT_MIN : i == 1 ? -1234567890 : i == 2 ? INT_MAX : i % 7);
        const int self = i + 1;
        // Each node's list is itself followed by its neighbours: nodes 1 and 100001 have one
        // neighbour, the rest two, so `lists` holds 2 + 2 + 3 × 99999 entries.
        const std::vector<int> list = i == 0       ? std::vector<int>{self, self + 1}
                                      : i == n - 1 ? std::vector<int>{self, self - 1}
                                                   : std::vector<int>{self, self - 1, self + 1};
        j.listLengths.push_back(int(list.size()));
        j.lists.insert(j.lists.end(), list.begin(), list.end());
    }
    j.inputs = {1.0, -1e-120, -1e-310, -2.5e250};
    j.constants = {-9.87654321e-200, -1e-300, 3.0};
    // The last entry of the chain is negated, as in the heat fixture.
    j.integ1 = {{1, 99999, 100000, -100001}};
    j.integ2 = {{99999, 100000, 100001}};
    j.code[DriverJob::Equation] = {-100, 123, 0, -1};
    j.triangles = {{99999, 100000, 100001, 123456, 0, 100000}, {100000, 100001, 99999, 0, 1, 0}};
    j.timeDependent = 1;
    return j;
}

// What the solver's reader takes from a job text.
struct SolverReadBack {
    // `words` is one buffer that `WorkArea` sees at once as doubles, ints and signed chars.
    // `datain` fills `groups`, `blocks` and the table offsets `o` from the text, and
    // `RunParameters::from` takes the run's values from `blocks`.
    explicit SolverReadBack(const std::string& text) : words(text.size() + 1000, 0.0)
    {
        auto* base = words.data();
        area = solver::WorkArea(base, reinterpret_cast<int*>(base), reinterpret_cast<signed char*>(base),
                                solver::Words(words.size()));
        solver::StartText(file, text);
        result = solver::datain(file, area, groups, blocks, firstFree, o, &why);
        p = solver::RunParameters::from(blocks);
    }
    // `at` is an offset from `o` counted in doubles into `words`, while `ints` counts in ints of
    // the same buffer.
    std::vector<double> reals(int at, size_t n) const
    {
        return std::vector<double>(words.begin() + at, words.begin() + at + long(n));
    }
    std::vector<int> ints(int at, size_t n) const
    {
        return std::vector<int>(area.ints.begin() + at, area.ints.begin() + at + long(n));
    }

    std::vector<double> words;  // every item takes two characters at least: room enough
    solver::WorkArea area;
    solver::RFile file;
    std::array<int, 6> groups{};
    solver::ParamBlocks blocks;
    solver::Words firstFree = 0;
    solver::JobOffsets o;
    solver::RunParameters p;
    std::string why;
    int result = -1;
};

TEST_F(JobData, FieldsThatFillTheirWidthReadBack)
{
    const DriverJob job = jobOfFullFields();
    const std::string text = formatJob(job);
    // One blank before a value that fills its field; the rest as printf writes it.
    const auto e22 = [](double v) { return platform::format("%22.14E", v); };
    EXPECT_NE(text.find("\r\n4 /input\r\n" + e22(1.0) + " " + e22(-1e-120) + " " + e22(-1e-310) + " " +
                        e22(-2.5e250) + "\r\n3 /constant\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\r\n3 /timegrid\r\n " + e22(-3e-100) + " " + e22(-2.5e-100) + " " + e22(-1e-100) + "\r\n"),
              std::string::npos);
    // Attributes take fields of ten: "         3" is nine blanks and a digit. The three values of
    // ten or eleven characters each get one blank in front.
    EXPECT_NE(text.find("\r\n -2147483648 -1234567890 2147483647         3         4"), std::string::npos);
    // Node list entries take fields of six. Node 100000 lists itself and 99999 and 100001; the
    // last node lists itself and 100000.
    EXPECT_NE(text.find("\r\n 100000 99999 100001\r\n 100001 100000\r\n"), std::string::npos);
    // Triangle entries also take fields of six, so 123456 fills its field and gets one blank in
    // front.
    EXPECT_NE(text.find("\r\n 99999 100000 100001 123456     0 100000\r\n"), std::string::npos);

    // The driver's reader: the same job, and so the same text again.
    DriverJob back;
    // `JobLoadOk` is the success code checked as 0 elsewhere.
    ASSERT_EQ(LoadTempFile(write("full.DAT", text), back), JobLoadOk);
    EXPECT_EQ(std::tie(back.TSTART, back.DELT, back.DELP, back.OMEGA, back.ALPHA, back.EPS, back.EPSDIF),
              std::tie(job.TSTART, job.DELT, job.DELP, job.OMEGA, job.ALPHA, job.EPS, job.EPSDIF));
    EXPECT_EQ(back.times, job.times);
    EXPECT_EQ(back.x, job.x);
    EXPECT_EQ(back.y, job.y);
    EXPECT_EQ(back.nx, job.nx);
    EXPECT_EQ(back.ny, job.ny);
    EXPECT_EQ(back.inputs, job.inputs);
    EXPECT_EQ(back.constants, job.constants);
    EXPECT_EQ(back.attributes, job.attributes);
    EXPECT_EQ(back.listLengths, job.listLengths);
    EXPECT_EQ(back.lists, job.lists);
    EXPECT_EQ(back.integ1, job.integ1);
    EXPECT_EQ(back.integ2, job.integ2);
    EXPECT_EQ(back.code, job.code);
    EXPECT_EQ(back.triangles, job.triangles);

    // The solver's reader, the triangles after the code as a run reads them.
    SolverReadBack r(text);
    ASSERT_EQ(r.result, solver::kReadOk) << r.why;
    // Checks the tables `datain` placed against the run parameters and offsets before any table is
    // read back.
    EXPECT_TRUE(solver::checkJobTables(r.area, r.p, r.o, &r.why)) << r.why;
    EXPECT_EQ(std::tie(r.p.TSTART, r.p.DELT, r.p.DELP, r.p.OMEGA, r.p.ALPHA, r.p.EPS, r.p.EPSDIF),
              std::tie(job.TSTART, job.DELT, job.DELP, job.OMEGA, job.ALPHA, job.EPS, job.EPSDIF));
    const size_t n = job.x.size();
    ASSERT_EQ(r.p.nn, int(n));
    EXPECT_EQ(r.reals(r.o.iptime, job.times.size()), job.times);
    // TEND comes from the last output time.
    EXPECT_EQ(r.p.TEND, job.times.back());
    EXPECT_EQ(r.reals(r.o.ipx, n), job.x);
    EXPECT_EQ(r.reals(r.o.ipy, n), job.y);
    EXPECT_EQ(r.reals(r.o.ipnrmx, n), job.nx);
    EXPECT_EQ(r.reals(r.o.ipnrmy, n), job.ny);
    EXPECT_EQ(r.reals(r.o.ipinp, job.inputs.size()), job.inputs);
    EXPECT_EQ(r.reals(r.o.ipcons, job.constants.size()), job.constants);
    EXPECT_EQ(r.ints(r.o.ipireg, n), job.attributes);
    EXPECT_EQ(r.ints(r.o.ipmcon, n), job.listLengths);
    EXPECT_EQ(r.ints(r.o.ipmpjt, job.lists.size()), job.lists);
    EXPECT_EQ(r.ints(r.o.ipgrid1, job.integ1[0].size()), job.integ1[0]);
    EXPECT_EQ(r.ints(r.o.ipgrid2, job.integ2[0].size()), job.integ2[0]);
    int count = -1;
    // The file is left just after the code, so the next integer is the triangle count, followed by
    // six integers for each triangle.
    ASSERT_EQ(solver::ReadOneInteger(r.file, count), 0);
    ASSERT_EQ(count, int(job.triangles.size()));
    for (const auto& t : job.triangles) {
        std::array<int, 6> read{};
        for (int& v : read) ASSERT_EQ(solver::ReadOneInteger(r.file, v), 0);
        EXPECT_EQ(read, t);
    }
}

TEST(JobFormat, BlocksBreakAtTheirLineLengths)
{
    DriverJob job;
    // Eleven output times of 1.0, none of which fills its 22-character field, so no extra blanks:
    // ten make a line of 220 characters and the eleventh a line of 22.
    job.times = std::vector<double>(11, 1.0);
    job.code[DriverJob::Assume] = std::vector<int>(21, -5);
    job.code[DriverJob::Assume][0] = 5;
    const std::string text = formatJob(job);
    // 11 times: one line of ten, one of one.
    const size_t times = text.find("11 /timegrid\r\n") + 14;
    const size_t firstEnd = text.find("\r\n", times);
    EXPECT_EQ(firstEnd - times, 220u);
    EXPECT_EQ(text.find("\r\n", firstEnd + 2) - (firstEnd + 2), 22u);
    // A byte of 5 is "  005", of -5 " -005"; 21 bytes give a line of twenty and one of one.
    const size_t code = text.find("21 /Assume\r\n") + 12;
    EXPECT_EQ(text.substr(code, 10), "  005 -005");
    const size_t codeEnd = text.find("\r\n", code);
    EXPECT_EQ(codeEnd - code, 100u);
    EXPECT_EQ(text.substr(codeEnd + 2, 7), " -005\r\n");
    // No grid: no node tables; empty tables write their count only.
    EXPECT_NE(text.find("0 /grid\r\n0 /input\r\n0 /constant\r\n0 /Integral1\r\n0 /Integral2\r\n"), std::string::npos);
}

}  // namespace
}  // namespace quav::driver
