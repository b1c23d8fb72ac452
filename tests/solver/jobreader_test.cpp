/*
 * Tests the job reader: each test reads a job fixture, often with one textual edit, into a zeroed
 * work area and checks what datain placed there. The checks cover the parameter blocks, the
 * section offsets, the code group bounds and the first free word. readJob is the shared path: it
 * wraps the text in an RFile, calls datain on the area's aliased views and gathers the result and
 * message into a Read. Malformed text must fail the read with kReadBadItem or kReadTooSmall and an
 * exact message. Tables that name missing nodes read fine and are refused only by checkJobTables.
 * Further tests cover AssignMemory's layout, saturation of huge counts, zeroWords and
 * RunParameters' clamping.
 */
#include "jobdata.h"
#include "solver/jobreader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quav::solver::testing {
namespace {

// A zeroed work area of n words.
struct Area {
    // The vector is zero-filled, so words datain does not write stay 0.0; Area(0) gives an empty
    // vector.
    explicit Area(Words n) : words(size_t(n), 0.0)
    {
        auto* base = words.data();
        // All three views alias the same storage, so integer offsets count ints (two per word) and
        // byte offsets count bytes (eight per word), as ipireg 50 = word 25 and ipmequ 336 = word
        // 42 show below.
        view = WorkArea(base, reinterpret_cast<int*>(base), reinterpret_cast<signed char*>(base), n);
    }
    std::vector<double> words;
    WorkArea view;
};

struct Read {
    int result = -1;
    std::string why;
    ParamBlocks blocks;
    JobOffsets o;
    std::array<int, 6> groups{};
    Words firstFree = -1;
};

Read readJob(const std::string& text, Area& area)
{
    Read r;
    RFile f;
    StartText(f, text);
    // datain fills groups, blocks, firstFree and the offsets, and writes its failure reason
    // through the last pointer.
    r.result = datain(f, area.view, r.groups, r.blocks, r.firstFree, r.o, &r.why);
    return r;
}

TEST(JobReader, PlacesEverySectionOfTheHeatJob)
{
    Area area(1000);
    const Read r = readJob(jobFixture("heat1d.DAT"), area);
    ASSERT_EQ(r.result, kReadOk) << r.why;
    const auto& i = r.blocks.i;
    EXPECT_EQ(i[islot::RESTART], 0);
    EXPECT_EQ(i[islot::LMAX], 100);
    EXPECT_EQ(i[islot::IPRN], 1);
    EXPECT_EQ(i[islot::ascii], 1);
    EXPECT_EQ(i[islot::nvar], 1);
    EXPECT_EQ(i[islot::nsub], 1);
    EXPECT_EQ(i[islot::nsym], 1);
    EXPECT_EQ(i[islot::AUTODELT], 10);
    EXPECT_EQ(i[islot::item3], 3);
    EXPECT_EQ(i[islot::METHOD], 1);
    EXPECT_EQ(i[islot::PARMX], 1);
    EXPECT_EQ(i[islot::nout], 2);
    EXPECT_EQ(i[islot::nn], 5);
    EXPECT_EQ(i[islot::ninp], 1);
    EXPECT_EQ(i[islot::ncons], 2);
    EXPECT_EQ(r.blocks.r[rslot::DELT], 0.01);
    EXPECT_EQ(r.blocks.r[rslot::ALPHA], 0.5);
    EXPECT_EQ(r.blocks.r[rslot::TEND], 0.1);

    // Reals: 2 times, 4 x 5 grid values, 1 input, 2 constants = 25 words.
    EXPECT_EQ(r.o.iptime, 0);
    // Each grid array holds 5 values, one per node, so x, y and the two normal arrays start 5
    // words apart.
    EXPECT_EQ(r.o.ipx, 2);
    EXPECT_EQ(r.o.ipy, 7);
    EXPECT_EQ(r.o.ipnrmx, 12);
    EXPECT_EQ(r.o.ipnrmy, 17);
    EXPECT_EQ(r.o.ipinp, 22);
    EXPECT_EQ(r.o.ipcons, 23);
    // Integers from word 25: attributes, lengths, starts (5 each), 13 list items, one
    // boundary table of 5 items: 34 integers = 17 words.
    EXPECT_EQ(r.o.ipireg, 50);
    // Integer sections are in int units: 5 attributes, 5 lengths and 5 starts, then the 13 list
    // items up to 78.
    EXPECT_EQ(r.o.ipmcon, 55);
    EXPECT_EQ(r.o.ipixcn, 60);
    EXPECT_EQ(r.o.ipmpjt, 65);
    EXPECT_EQ(r.o.ipgdp1, 78);
    // ipgdp1 holds the entry count 5 of the one boundary table, so its items run from 79 to 84 and
    // the empty second table starts and ends at 84.
    EXPECT_EQ(r.o.ipgrid1, 79);
    EXPECT_EQ(r.o.ipgdp2, 84);
    EXPECT_EQ(r.o.ipgrid2, 84);
    // Code from word 42: 37 bytes = 5 words.
    EXPECT_EQ(r.o.ipmequ, 336);
    // Cumulative byte offsets of the five code groups; a repeated value (8, 8) is an empty group,
    // and 37 is the total code length. 336 + 37 = 373 bytes rounds up to word 47, the first free
    // word.
    EXPECT_EQ(r.groups, (std::array<int, 6>{0, 8, 8, 16, 29, 37}));
    EXPECT_EQ(r.firstFree, 47);

    const auto& v = area.view;
    // Word 1 is the second output time, right after iptime 0.
    EXPECT_EQ(v.real[1], 0.1);
    EXPECT_EQ(v.real[r.o.ipx + 4], 1.0);
    // signbit is true for a negative value and for -0.0, so a normal written as -0 keeps its sign.
    EXPECT_TRUE(std::signbit(v.real[r.o.ipnrmx]));
    EXPECT_EQ(v.real[r.o.ipcons], 3.14159265358979);
    EXPECT_EQ(std::vector<int>(&v.ints[size_t(r.o.ipireg)], &v.ints[size_t(r.o.ipireg) + 5]),
              (std::vector<int>{1, 0, 0, 0, 2}));
    // Node list starts are running sums of the lengths 2, 3, 3, 3, 2, giving 0, 2, 5, 8, 11.
    EXPECT_EQ(std::vector<int>(&v.ints[size_t(r.o.ipixcn)], &v.ints[size_t(r.o.ipixcn) + 5]),
              (std::vector<int>{0, 2, 5, 8, 11}));
    // Node 3's list starts at item 5, and its first item is the node itself.
    EXPECT_EQ(v.ints[size_t(r.o.ipmpjt + 5)], 3);  // node 3's own number
    EXPECT_EQ(v.ints[size_t(r.o.ipgdp1)], 5);
    EXPECT_EQ(v.ints[size_t(r.o.ipgrid1 + 4)], -5);
    // Code bytes are read as signed values, so negative bytes survive.
    EXPECT_EQ(v.bytes[size_t(r.o.ipmequ + 36)], -2);
    EXPECT_EQ(v.bytes[size_t(r.o.ipmequ + 16)], 1);

    RunParameters p = RunParameters::from(r.blocks);
    // The unedited fixture also passes the table check.
    EXPECT_TRUE(checkJobTables(area.view, p, r.o));
}

TEST(JobReader, JobEndingOneWordBeforeTheCapacityFits)
{
    // The heat job ends at word 47: it needs a capacity of 48.
    Area fits(48);
    EXPECT_EQ(readJob(jobFixture("heat1d.DAT"), fits).result, kReadOk);
    Area tight(47);
    const Read r = readJob(jobFixture("heat1d.DAT"), tight);
    EXPECT_EQ(r.result, kReadTooSmall);
    // The code groups are placed last, so running out of room is reported for the last group.
    EXPECT_EQ(r.why, "the work area is too small for the code group Equation");
    Area tiny(3);
    EXPECT_EQ(readJob(jobFixture("heat1d.DAT"), tiny).result, kReadTooSmall);
    // Capacities far below the need, even zero words, give the same failure code.
    Area none(0);
    EXPECT_EQ(readJob(jobFixture("heat1d.DAT"), none).result, kReadTooSmall);
}

struct MethodCase {
    int method, parmx, parmy, expected;
};

TEST(JobReader, ChoosesTheMethodFromTheCoordinates)
{
    // Rows are {METHOD, PARMX, PARMY, expected}: METHOD 0 becomes 1 with x only and 2 with x and
    // y; METHOD 2 with no coordinates becomes 1; METHOD 1 with both stays 1.
    const std::vector<MethodCase> cases{{0, 1, 0, 1}, {0, 1, 1, 2}, {2, 0, 0, 1}, {2, 1, 0, 2}, {1, 1, 1, 1}};
    for (const MethodCase& c : cases) {
        std::string text = jobFixture("steady0d.DAT");
        text = edited(text, "1, 0, 3, 1, 1\r\n0, 0\r\n",
                      "1, 0, 3, " + std::to_string(c.method) + ", 1\r\n" + std::to_string(c.parmx) + ", " +
                          std::to_string(c.parmy) + "\r\n");
        Area area(100);
        const Read r = readJob(text, area);
        ASSERT_EQ(r.result, kReadOk) << r.why;
        EXPECT_EQ(r.blocks.i[islot::METHOD], c.expected) << c.method << " " << c.parmx << " " << c.parmy;
    }
}

TEST(JobReader, ExtraHeaderItemsAreIgnored)
{
    const std::string text = edited(jobFixture("steady0d.DAT"), "1, 0, 0, 0\r\n", "1, 0, 0, 0, 77, 88\r\n");
    Area area(100);
    const Read r = readJob(text, area);
    ASSERT_EQ(r.result, kReadOk) << r.why;
    EXPECT_EQ(r.blocks.i[islot::nvar], 1);
    EXPECT_EQ(r.blocks.i[islot::MISES], 1);
}

struct BadJob {
    const char* name;
    const char* file;
    const char* from;
    const char* to;
    const char* why;
};

// Each row gives the fixture, the text to replace, its replacement and the exact expected message.
class UnreadableJob : public ::testing::TestWithParam<BadJob> {};

TEST_P(UnreadableJob, IsAReadFailure)
{
    const BadJob& c = GetParam();
    Area area(1000);
    const Read r = readJob(edited(jobFixture(c.file), c.from, c.to), area);
    EXPECT_EQ(r.result, kReadBadItem);
    EXPECT_EQ(r.why, c.why);
}

// The lambda names each instance after its row, so a failure shows which bad job it was.
INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableJob,
    ::testing::Values(
        BadJob{"NegativeVariables", "steady0d.DAT", "1, 0, 0, 0\r\n", "-1, 0, 0, 0\r\n",
               "negative count in header line 4"},
        BadJob{"NoOutputTime", "steady0d.DAT", "1 /timegrid\r\n -1.00000000000000E+00\r\n", "0 /timegrid\r\n",
               "a job needs at least one output time"},
        BadJob{"NegativeOutputTimes", "steady0d.DAT", "1 /timegrid", "-1 /timegrid",
               "negative count in the output times"},
        BadJob{"NegativeNodes", "steady0d.DAT", "1 /grid", "-2 /grid", "negative count in the grid"},
        BadJob{"NegativeInputs", "steady0d.DAT", "0 /input", "-1 /input", "negative count in the inputs"},
        BadJob{"NegativeListLength", "heat1d.DAT", "     2     3     3     3     2",
               "     2     3    -3     3     2", "negative count in the node list lengths"},
        BadJob{"NegativeTables", "steady0d.DAT", "0 /Integral1", "-1 /Integral1",
               "negative count in the boundary integration tables"},
        BadJob{"NegativeEntry", "heat1d.DAT", "1 /Integral1\r\n5\r\n", "1 /Integral1\r\n-5\r\n",
               "negative count in the boundary integration tables"},
        BadJob{"NegativeGroup", "steady0d.DAT", "0 /Preset", "-8 /Preset",
               "negative count in the code group Preset"},
        BadJob{"RealForInteger", "steady0d.DAT", "1, 0, 3, 1, 1", "1, 0, 3.0, 1, 1",
               "unreadable item in header line 5"},
        BadJob{"MissingValue", "steady0d.DAT", "1 /constant\r\n  2.00000000000000E+00", "1 /constant\r\n,",
               "unreadable item in the constants"},
        BadJob{"CodeByteTooLarge", "steady0d.DAT", "  121", "  124",
               "code byte 124 out of range in the code group Initial at byte 6"},
        BadJob{"CodeByteTooSmall", "steady0d.DAT", " -002  032", " -101  032",
               "code byte -101 out of range in the code group Initial at byte 4"},
        BadJob{"Truncated", "steady0d.DAT", "  014 -002  032  121  019 -002", "  014",
               "unreadable item in the code group Initial"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(JobReader, StoresCodeBytesAsSignedBytes)
{
    Area area(100);
    const Read r = readJob(edited(jobFixture("steady0d.DAT"), "  001 -002", "  001 -005"), area);
    ASSERT_EQ(r.result, kReadOk) << r.why;
    // The text value -5 is stored as its two's complement byte 0xFB.
    EXPECT_EQ(static_cast<unsigned char>(area.view.bytes[size_t(r.o.ipmequ + 1)]), 0xFB);
}

TEST(JobReader, JobWithoutNodesStillReadsTheIntegerSections)
{
    const std::string text = edited(jobFixture("steady0d.DAT"),
                                    "1 /grid\r\n  1.00000000000000E+00\r\n  1.00000000000000E+00\r\n"
                                    "  0.00000000000000E+00\r\n  0.00000000000000E+00\r\n",
                                    "0 /grid\r\n");
    // The second edit removes three integer lines, so the job has no nodes and no table items.
    const std::string noTables = edited(text, "         0\r\n     1\r\n     1\r\n", "");
    Area area(100);
    const Read r = readJob(noTables, area);
    ASSERT_EQ(r.result, kReadOk) << r.why;
    EXPECT_EQ(r.blocks.i[islot::nn], 0);
    // With no nodes the attribute section is empty, so the next section starts where it would
    // have.
    EXPECT_EQ(r.o.ipireg, r.o.ipmcon);
    EXPECT_EQ(r.groups[5], 8);
}

struct TableFault {
    const char* name;
    const char* from;
    const char* to;
    const char* why;
};

TEST(JobReader, TablesNamingNoNodeAreRefused)
{
    // Each fault reads successfully; only checkJobTables refuses it, with a message naming the
    // list or item.
    const std::vector<TableFault> faults{
        {"NeighbourBeyond", "     3     2     4\r\n", "     3     2     6\r\n", "node list of node 3 names node 6"},
        {"NeighbourZero", "     5     4\r\n", "     5     0\r\n", "node list of node 5 names node 0"},
        // The same 13 list items, all given to node 2.
        {"EmptyList", "     2     3     3     3     2\r\n", "     0     5     3     3     2\r\n",
         "node 1 has an empty node list"},
        {"BoundaryZero", "     1     2     3     4    -5", "     1     2     0     4    -5",
         "boundary integration table item 3 names node 0"},
        {"BoundaryBeyond", "     1     2     3     4    -5", "     1     2     3     4    -6",
         "boundary integration table item 5 names node -6"}};
    for (const TableFault& f : faults) {
        Area area(1000);
        const Read r = readJob(edited(jobFixture("heat1d.DAT"), f.from, f.to), area);
        ASSERT_EQ(r.result, kReadOk) << f.name << ": " << r.why;
        std::string why;
        EXPECT_FALSE(checkJobTables(area.view, RunParameters::from(r.blocks), r.o, &why)) << f.name;
        EXPECT_EQ(why, f.why) << f.name;
    }
    Area area(1000);
    // The same check covers the area integration table of a 2D fixture; item 11 is the changed
    // entry.
    const Read r = readJob(edited(jobFixture("square2d.DAT"), "    3     4     5     4     1     5",
                                  "    3     4     5     4    -1     5"),
                           area);
    ASSERT_EQ(r.result, kReadOk) << r.why;
    std::string why;
    EXPECT_FALSE(checkJobTables(area.view, RunParameters::from(r.blocks), r.o, &why));
    EXPECT_EQ(why, "area integration table item 11 names node -1");
}

TEST(WorkLayout, DifferenceFormLeavesElementArraysEmpty)
{
    LayoutCounts c;
    c.nvar = 2;
    c.nn = 3;
    c.nsub = 1;
    c.ntemp = 4;
    c.nsym = 5;
    c.npar = 6;
    // For nvar 2, nn 3 and last argument 1 the matrix holds 120 entries; with 2 it holds 240.
    c.kmatrx = matrixCapacity(2, 3, 1);
    EXPECT_EQ(c.kmatrx, 120);
    WorkOffsets o;
    Words w = 10;
    // AssignMemory places the real arrays from w onward, moves w to their end and returns the
    // integer arrays' size in words.
    const Words ints = AssignMemory(w, c, o);
    EXPECT_EQ(o.ipphi0, 10);
    EXPECT_EQ(o.ipphi1, 16);
    EXPECT_EQ(o.ipsphi, 28);
    EXPECT_EQ(o.ipcfx, 34);
    EXPECT_EQ(o.ipdfdp, 34 + 5 * 18);
    EXPECT_EQ(o.ipf, o.ipdfdp + 120);
    EXPECT_EQ(o.iptemp, o.ipphi + 7 * 2);
    EXPECT_EQ(o.ipvar, o.iptemp + 4);
    EXPECT_EQ(o.ipfd2, o.ipfd + 6);
    EXPECT_EQ(o.ipprm, o.ipfd2);  // no element-form values
    EXPECT_EQ(o.iperro, o.ipprm + 6);
    EXPECT_EQ(o.ipp3xx, o.iperro + 2);
    EXPECT_EQ(o.ipp3yy, o.ipp3xx);
    EXPECT_EQ(o.ipp3xy, o.ipp3xx);
    EXPECT_EQ(w, o.ipp3xy);
    // Integer arrays start at twice the real end, using the same int-over-double aliasing as the
    // work area.
    EXPECT_EQ(o.ipncon, 2 * w);
    EXPECT_EQ(o.ipixcf, o.ipncon + 3);
    EXPECT_EQ(o.ipirow, o.ipixcf + 18);
    EXPECT_EQ(o.ipjcol, o.ipirow + 120);
    // 21 ints plus 2 × 120 for row and column indices, rounded up to whole words: (261 + 1) / 2 =
    // 131.
    EXPECT_EQ(ints, (7 * 3 + 2 * 120 + 1) / 2);

    c.elementForm = true;
    c.kmatrx = matrixCapacity(2, 3, 2);
    EXPECT_EQ(c.kmatrx, 240);
    Words w2 = 10;
    AssignMemory(w2, c, o);
    // In element form, 2 values (nvar) come before ipprm and each of the three p3 arrays gets 6
    // (nvar × nn).
    EXPECT_EQ(o.ipprm, o.ipfd2 + 2);
    EXPECT_EQ(o.ipp3yy, o.ipp3xx + 6);
    EXPECT_EQ(w2, o.ipp3xy + 6);
}

TEST(WorkLayout, HugeCountsSaturateInsteadOfWrapping)
{
    LayoutCounts c;
    c.nvar = 2000000000;
    c.nn = 2000000000;
    // Counts near two billion saturate at kHugeWords rather than wrapping.
    c.kmatrx = matrixCapacity(c.nvar, c.nn, 2);
    EXPECT_EQ(c.kmatrx, kHugeWords);
    WorkOffsets o;
    Words w = 0;
    const Words ints = AssignMemory(w, c, o);
    EXPECT_GE(w, kHugeWords);
    // The saturated total stays above kMaxWords, so it can be refused as too large, and offsets
    // stay positive.
    EXPECT_GT(satAdd(w, ints), kMaxWords);
    EXPECT_GT(o.ipphi1, 0);
}

TEST(WorkLayout, ZeroWordsClearsEveryWordWhateverThePages)
{
    // Three pages and a bit: a clean page, a page with one value, a page with -0.0 only,
    // and a short tail with a value.
    std::vector<double> words(3 * 512 + 7, 0.0);
    words[512 + 100] = 3.5;
    // A -0.0 must become +0.0: the loop below checks the sign bit as well as the value.
    words[2 * 512 + 511] = -0.0;
    // NaN compares unequal to zero, so it must be overwritten too.
    words[3 * 512 + 6] = NAN;
    zeroWords(words);
    for (size_t i = 0; i < words.size(); ++i) ASSERT_FALSE(std::signbit(words[i]) || words[i] != 0.0) << i;
    // An empty span must be accepted.
    zeroWords({});  // nothing to do
}

TEST(RunParameters, IntervalBelowOneIsOne)
{
    ParamBlocks b;
    // RunParameters raises an IFIL of zero or below to 1 and keeps larger values.
    b.i[islot::IFIL] = 0;
    EXPECT_EQ(RunParameters::from(b).IFIL, 1);
    b.i[islot::IFIL] = -3;
    EXPECT_EQ(RunParameters::from(b).IFIL, 1);
    b.i[islot::IFIL] = 4;
    EXPECT_EQ(RunParameters::from(b).IFIL, 4);
}

}  // namespace
}  // namespace quav::solver::testing
