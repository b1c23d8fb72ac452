/*
 * Checks the job writer from three sides: outputTimes, which turns the control data into a list of
 * output times; jobFileText, whose CR LF lines are compared field by field; and TempFileOut, which
 * puts that text into a file. Most tests take a document from jobdocs.h, change one thing, write
 * it, split the text with jobLines and cut out one block with section. Each block is then compared
 * with strings built from e22, the 22-column real field. Grid points, triangles and table items
 * appear in the job renumbered: internal point 3 becomes job point 1, and triangle indices become
 * 1-based.
 */
#include "document/jobfile.h"

#include "platform/numfmt.h"
#include "tests/document/jobdocs.h"
#include "tests/document/testutil.h"
#include "tests/support/unwritable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

using namespace quav;
using namespace quav::testing;

namespace {

// Uses EXPECT rather than ASSERT, so a failed write is reported with its reason, but the caller
// still gets whatever text came back and goes on comparing.
std::string jobOf(const Document& doc)
{
    std::string text, why;
    EXPECT_EQ(jobFileText(doc, text, &why), JobOk) << why;
    return text;
}

// The lines of a job text (which must end every line with CR LF).
std::vector<std::string> jobLines(const std::string& text)
{
    // Each CR LF closes one line and is dropped, and the loop moves start past it. Bytes after the
    // last CR LF leave start short of the end. For the text a, CR, LF, b the result is {"a"}, with
    // start 3 against size 4, which fails. Empty text yields no lines and passes.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "text after the last line end";
    return lines;
}

// The lines that follow the count line "<n> <label>".
std::vector<std::string> section(const std::vector<std::string>& lines, const std::string& countLine, size_t n)
{
    // Takes the first line equal to countLine and returns up to n lines after it, or fewer if the
    // text ends first. Callers can therefore ask for one line past a block to see what follows it,
    // such as the next count line. A missing count line records a failure and yields an empty
    // list.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == countLine)
            return std::vector<std::string>(lines.begin() + long(i) + 1,
                                            lines.begin() + long(std::min(lines.size(), i + 1 + n)));
    ADD_FAILURE() << "no line " << countLine;
    return {};
}

// One real in the job's fixed format: 22 columns, 14 digits after the point, exponent form. Values
// in a block are joined with no separator, so each expected line is a plain concatenation of these
// fields.
std::string e22(double v) { return platform::format("%22.14E", v); }

// Every caller expects outputTimes to succeed; the inputs that must fail are in
// TooManyTimesIsAnErrorNotAnEndlessLoop.
std::vector<double> timesOf(const RControlData& g)
{
    std::vector<double> t;
    std::string why;
    EXPECT_TRUE(outputTimes(g, t, &why)) << why;
    return t;
}

}  // namespace

TEST(OutputTimes, GridsOfTheControlData)
{
    // A steady problem (PARMT 0) yields the single time TSTART - 1, whatever the interval or list:
    // 0 gives -1 and 5 gives 4. Otherwise regular multiples of TGRID_A are merged with the listed
    // times, and TEND closes the list. With interval 4 and listed 5, 3, 5, 7 from 0 to 10 the
    // result is 4, 5, 7, 8, 10, because 3 and the second 5 are not after the last time taken. A
    // listed time beyond the end stops the list, so the 5 after 11 is never reached.
    const struct {
        const char* name;
        int PARMT;
        double TSTART, TEND, TGRID_A;
        std::vector<double> listed;
        std::vector<double> times;
    } cases[] = {
        {"steady problem", 0, 0.0, 10.0, 3.0, {4.5}, {-1.0}},
        {"steady problem from 5", 0, 5.0, 10.0, -1.0, {}, {4.0}},
        {"no interval, no listed times", 1, 0.0, 10.0, -1.0, {}, {10.0}},
        {"listed time at or beyond the end drops", 1, 0.0, 10.0, 3.0, {4.5, 12.0}, {3, 4.5, 6, 9, 10}},
        {"listed times stop at the first beyond the end", 1, 0.0, 10.0, -1.0, {2, 11, 5}, {2, 10}},
        {"interval dividing the range", 1, 0.0, 1.0, 0.25, {}, {0.25, 0.5, 0.75, 1.0}},
        {"listed time equal to a regular one is written once", 1, 0.0, 10.0, 3.0, {6.0}, {3, 6, 9, 10}},
        {"listed times at or before the start are skipped", 1, 1.0, 10.0, -1.0, {-2.0, 1.0, 5.0}, {5, 10}},
        {"listed times not after the last taken are skipped", 1, 0.0, 10.0, 4.0, {5.0, 3.0, 5.0, 7.0}, {4, 5, 7, 8, 10}},
        {"regular times from a negative start", 1, -1.0, 1.0, 0.5, {}, {-0.5, 0.0, 0.5, 1.0}},
        {"end before the start", 1, 5.0, 1.0, -1.0, {3.0}, {1.0}},
        {"exactly the bound", 1, 0.0, 1e6, 1.0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RControlData g;
        g.PARMT = c.PARMT;
        g.TSTART = c.TSTART;
        g.TEND = c.TEND;
        g.TGRID_A = c.TGRID_A;
        g.TGRID_B = c.listed;
        const std::vector<double> t = timesOf(g);
        // An empty expected list marks the bound case, where the range divided by the interval
        // gives exactly kMaxOutputTimes times; this must be accepted, not refused.
        if (c.times.empty()) {  // the bound case: 1,000,000 times 1 .. 1e6
            ASSERT_EQ(t.size(), size_t(kMaxOutputTimes));
            EXPECT_EQ(t.front(), 1.0);
            EXPECT_EQ(t.back(), 1e6);
        } else {
            EXPECT_EQ(t, c.times);
        }
        // In every case the times must be strictly increasing, so no time is written twice.
        for (size_t i = 1; i < t.size(); ++i) ASSERT_LT(t[i - 1], t[i]) << "at " << i;
    }
}

TEST(OutputTimes, RegularTimesAreMultiplesNotSums)
{
    RControlData g;
    g.PARMT = 1;
    g.TSTART = 0.0;
    g.TEND = 1.0;
    g.TGRID_A = 0.1;
    const std::vector<double> t = timesOf(g);
    ASSERT_EQ(t.size(), 10u);
    // Each regular time must equal the product of k and the interval, computed directly. Adding
    // 0.1 again and again drifts from these products in the last bits for some k, and that drift
    // would fail this exact comparison. The tenth time is TEND itself.
    for (int k = 1; k < 10; ++k) EXPECT_EQ(t[size_t(k - 1)], 0.0 + k * 0.1);
    EXPECT_EQ(t.back(), 1.0);
}

TEST(OutputTimes, TooManyTimesIsAnErrorNotAnEndlessLoop)
{
    // Each case would produce more than kMaxOutputTimes times, and the reason must name the bound
    // 1000000. From 0 to 1e6 + 1 with interval 1 there are 1e6 regular times plus the end. With
    // interval 2 up to 2e6, the 1e6 regular times gain three listed ones that fall between them.
    // At 1e20, adding 1e-3 leaves the double unchanged, and an infinite end has no last time, so a
    // loop that only stepped forward would never stop.
    const struct {
        const char* name;
        double TSTART, TEND, TGRID_A;
        std::vector<double> listed;
    } cases[] = {
        {"interval far too small", 0.0, 1.0, 1e-9, {}},
        {"one time over the bound", 0.0, 1e6 + 1, 1.0, {}},
        {"interval lost against a huge start", 1e20, 2e20, 1e-3, {}},
        {"listed times push the grid over the bound", 0.0, 2e6, 2.0, {0.5, 1.5, 2.5}},
        {"infinite end", 0.0, std::numeric_limits<double>::infinity(), 1.0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RControlData g;
        g.PARMT = 1;
        g.TSTART = c.TSTART;
        g.TEND = c.TEND;
        g.TGRID_A = c.TGRID_A;
        g.TGRID_B = c.listed;
        std::vector<double> t;
        std::string why;
        EXPECT_FALSE(outputTimes(g, t, &why));
        EXPECT_NE(why.find("1000000"), std::string::npos) << why;
    }
}

TEST(JobFile, HeaderLinesAndTheOrderOfTheSections)
{
    Document d = squareDocument();
    // nv[3] is set to 7 so that it stands out as the last item of the fourth header line, after
    // the three counts of 1.
    d.nv[3] = 7;
    d.g.RESTART = 1;
    d.g.IPRT = 12;
    d.g.IPRN = 0;
    d.g.EPS = 1e-7;
    const std::vector<std::string> lines = jobLines(jobOf(d));
    ASSERT_GE(lines.size(), 6u);
    // The header is six lines before the first section. Integers are joined by a comma and a
    // space, reals are e22 fields, and values set above such as LMAX 50, IPRT 12, DELT 0.1, ALPHA
    // 0.5 and EPS 1e-7 show at fixed positions.
    EXPECT_EQ(lines[0], "1, 50, 12, 0, 1");
    EXPECT_EQ(lines[1], e22(0.0) + ", " + e22(0.1) + ", " + e22(1e-8));
    EXPECT_EQ(lines[2], e22(1.0) + ", " + e22(0.5) + ", " + e22(1e-7) + ", " + e22(0.01));
    EXPECT_EQ(lines[3], "1, 1, 1, 7");
    EXPECT_EQ(lines[4], "1, 5, 3, 2, 4");
    EXPECT_EQ(lines[5], "1, 1");

    // Every count line has the form "<n> /label", so the text from the slash on names the section.
    // The list fixes the order of all twelve, and the Preset count line is written even though its
    // page is empty.
    std::vector<std::string> labels;
    for (const std::string& l : lines)
        if (const size_t slash = l.find(" /"); slash != std::string::npos) labels.push_back(l.substr(slash + 1));
    EXPECT_EQ(labels, (std::vector<std::string>{"/timegrid", "/grid", "/input", "/constant", "/Integral1",
                                                "/Integral2", "/Assume", "/Preset", "/Sub Variable", "/Initial",
                                                "/Equation", "/Triangle information"}));

    // Clearing autoStep changes only the second item of the fifth header line, from 1 to 0.
    d.g.autoStep = false;
    EXPECT_EQ(jobLines(jobOf(d))[4], "1, 0, 3, 2, 4");
}

TEST(JobFile, SquareSections)
{
    Document d = squareDocument();
    // Code bytes are written as signed fields of width 5 with at least three digits, so 5 becomes
    // "  005" while -128 fills its field as " -128".
    d.equcode[Assume] = {5, -5, 127, -128};
    d.ncv.constants = {2.5};
    const std::vector<std::string> lines = jobLines(jobOf(d));
    EXPECT_EQ(section(lines, "5 /timegrid", 1),
              (std::vector<std::string>{e22(3) + e22(4.5) + e22(6) + e22(9) + e22(10)}));
    const double r = 0.70710678118654757;
    // x, y, nx and ny are written as four blocks over the five job points, without the three
    // enclosing entries; the centre comes last, with a zero normal.
    EXPECT_EQ(section(lines, "5 /grid", 4),
              (std::vector<std::string>{e22(0) + e22(1) + e22(1) + e22(0) + e22(0.5),
                                        e22(0) + e22(0) + e22(1) + e22(1) + e22(0.5),
                                        e22(-r) + e22(r) + e22(r) + e22(-r) + e22(0),
                                        e22(-r) + e22(-r) + e22(r) + e22(r) + e22(0)}));
    // The selected data set is the second one.
    EXPECT_EQ(section(lines, "1 /input", 1), (std::vector<std::string>{e22(2.0)}));
    // After the constant 2.5 come the attributes in 10-column fields, then one count per point
    // covering its own number plus its neighbours, then each point's row. Job point 1 (internal 3)
    // has neighbours 4, 7, 6, written as 1 2 5 4 after subtracting 2. Only the first three rows
    // are requested.
    EXPECT_EQ(section(lines, "1 /constant", 6),
              (std::vector<std::string>{e22(2.5), "         1         1         1         1         0",
                                        "     4     4     4     4     5", "     1     2     5     4",
                                        "     2     3     5     1", "     3     4     5     2"}));
    // Table items lose 2 like point numbers but keep their sign, so 3, 4, -5 become 1, 2, -3. Each
    // table is written as its item count, then one line of items.
    EXPECT_EQ(section(lines, "1 /Integral1", 2), (std::vector<std::string>{"3", "     1     2    -3"}));
    EXPECT_EQ(section(lines, "1 /Integral2", 2),
              (std::vector<std::string>{"12", "     1     2     5     2     3     5     3     4     5     4     1     5"}));
    // Asking for two lines shows that the Assume block ends after its four bytes and the next
    // page's count line follows at once.
    EXPECT_EQ(section(lines, "4 /Assume", 2), (std::vector<std::string>{"  005 -005  127 -128", "0 /Preset"}));
    // Vertices are renumbered like points, and neighbour indices become 1-based with -1 written as
    // 0. So triangle(3, 4, 7, 1, 3, -1) becomes 1 2 5 2 4 0. This block ends the job.
    EXPECT_EQ(section(lines, "4 /Triangle information", 5),
              (std::vector<std::string>{"     1     2     5     2     4     0", "     2     3     5     3     1     0",
                                        "     3     4     5     4     2     0", "     4     1     5     1     3     0"}));
    EXPECT_EQ(lines.back(), "     4     1     5     1     3     0");
}

TEST(JobFile, ItemsPerLine)
{
    const struct {
        const char* name;
        int count;
        std::vector<size_t> lineLengths;  // of the value lines that follow a grid block's count
    } cases[] = {
        {"10 grid points fill one line", 10, {10 * 22}},
        {"11 grid points take two", 11, {10 * 22, 22}},
        {"20 grid points take exactly two", 20, {10 * 22, 10 * 22}},
    };
    // For each count, 10 reals of 22 columns fill a line and the last line takes what remains. The
    // y block then starts on a new line even when the x block ends mid-line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document d = lineDocument();
        d.GP = enclosingPoints();
        for (int i = 0; i < c.count; ++i) d.GP.push_back(gridPoint(i, 0, 0, 1, 0, {}));
        const std::vector<std::string> lines = jobLines(jobOf(d));
        const std::vector<std::string> xs = section(lines, std::to_string(c.count) + " /grid", c.lineLengths.size() + 1);
        ASSERT_EQ(xs.size(), c.lineLengths.size() + 1);
        for (size_t i = 0; i < c.lineLengths.size(); ++i) EXPECT_EQ(xs[i].size(), c.lineLengths[i]);
        EXPECT_EQ(xs.back().size(), xs.front().size()) << "the y block starts on a line of its own";
    }

    // Bytes: 20 a line, 21 give a line of 20 and a line of 1; 30 attributes a line.
    Document d = steadyDocument();
    // With 21 bytes, 20 fields of 5 columns fill a 100-column line, the 21st stands alone, and the
    // Equation count line follows immediately.
    d.equcode[Initial].assign(21, 5);
    d.equcode[Initial][20] = -5;
    const std::vector<std::string> code = section(jobLines(jobOf(d)), "21 /Initial", 3);
    std::string twenty;
    for (int i = 0; i < 20; ++i) twenty += "  005";
    EXPECT_EQ(code, (std::vector<std::string>{twenty, " -005", "0 /Equation"}));

    Document many = lineDocument();
    many.GP = enclosingPoints();
    for (int i = 0; i < 31; ++i) many.GP.push_back(gridPoint(i, 0, 0, 1, 7, {}));
    // With 31 points, the attributes fill 30 fields of 10 columns (300) and the 31st moves to a
    // new line. The counts fill 30 fields of 6 columns (180), and the last point, having no
    // neighbours, counts only itself as 1.
    const std::vector<std::string> attr = section(jobLines(jobOf(many)), "0 /constant", 4);
    EXPECT_EQ(attr[0].size(), 300u);
    EXPECT_EQ(attr[1], "         7");
    EXPECT_EQ(attr[2].size(), 180u);
    EXPECT_EQ(attr[3], "     1");
}

TEST(JobFile, ProblemWithoutSpaceCoordinatesHasOneStandAlonePoint)
{
    Document d = steadyDocument();
    // A mesh left over from an earlier problem is neither written nor touched.
    d.GP = squareDocument().GP;
    d.CT = squareDocument().CT;
    // The job describes one point: the steady output time -1, coordinates 1, 1, normal 0, 0,
    // attribute 0, a count of 1, and a row naming only itself. No tables or triangles are written.
    const std::vector<std::string> lines = jobLines(jobOf(d));
    EXPECT_EQ(section(lines, "1 /timegrid", 1), (std::vector<std::string>{e22(-1.0)}));
    EXPECT_EQ(section(lines, "1 /grid", 4), (std::vector<std::string>{e22(1), e22(1), e22(0), e22(0)}));
    EXPECT_EQ(section(lines, "0 /input", 1), (std::vector<std::string>{"0 /constant"}));
    EXPECT_EQ(section(lines, "0 /constant", 4),
              (std::vector<std::string>{"         0", "     1", "     1", "0 /Integral1"}));
    EXPECT_EQ(lines.back(), "0 /Equation");
}

TEST(JobFile, LineGridHasNoTriangleBlock)
{
    // The line document sets no y coordinate, so the fifth header line reads "1, 0" and there is
    // no triangle block. The end points carry attributes 1 and 2, and every point counts two
    // neighbours plus itself. Point 1's neighbours 4 and 5 become 2 and 3.
    const std::vector<std::string> lines = jobLines(jobOf(lineDocument()));
    EXPECT_EQ(lines[5], "1, 0");
    EXPECT_EQ(section(lines, "5 /grid", 1), (std::vector<std::string>{e22(0) + e22(0.25) + e22(0.5) + e22(0.75) + e22(1)}));
    EXPECT_EQ(section(lines, "0 /constant", 7),
              (std::vector<std::string>{"         1         0         0         0         2",
                                        "     3     3     3     3     3", "     1     2     3", "     2     1     3",
                                        "     3     2     4", "     4     3     5", "     5     3     4"}));
    EXPECT_EQ(lines.back(), "0 /Equation");
}

TEST(JobFile, NoInputsLeaveTheDataSetsAlone)
{
    Document d = steadyDocument();
    // With no inputs, the out-of-range set index is never used, so the write must succeed.
    d.ncv.selectedSet = 5;  // no such set, but there is nothing to take from it
    const std::vector<std::string> lines = jobLines(jobOf(d));
    EXPECT_EQ(section(lines, "0 /input", 1), (std::vector<std::string>{"0 /constant"}));
}

TEST(JobFile, WideFieldsNeverMerge)
{
    Document d = lineDocument();
    d.GP = enclosingPoints();
    // 100001 points give job numbers up to 100001, which fill a six-column field, and -1.5e100
    // fills all 22 columns of a real. The expected text has a space between such full fields. "
    // 100000 99999" is job point 100000 (i = 99999) with its neighbour, and "100000100001" must
    // appear nowhere. The attribute -1234567890 is 11 characters in a 10-column field and also
    // keeps a leading space.
    const int n = 100001;
    d.GP.reserve(size_t(n) + 3);
    for (int i = 0; i < n; ++i) {
        const int self = i + 3;
        d.GP.push_back(gridPoint(i % 2 ? -1.5e100 : 0.0, 0, 0, 1, i == 0 ? -1234567890 : 0,
                                 {i == 0 ? self + 1 : self - 1}));
    }
    const std::vector<std::string> lines = jobLines(jobOf(d));
    const std::vector<std::string> xs = section(lines, "100001 /grid", 1);
    EXPECT_EQ(xs[0].substr(0, 45), e22(0) + " " + e22(-1.5e100));
    const std::vector<std::string> tables = section(lines, "0 /constant", 1);
    EXPECT_EQ(tables[0].substr(0, 22), " -1234567890         0");
    bool found = false;
    for (const std::string& l : lines) {
        if (l == " 100000 99999") found = true;
        ASSERT_EQ(l.find("100000100001"), std::string::npos);
    }
    EXPECT_TRUE(found);
    EXPECT_NE(std::find(lines.begin(), lines.end(), " 100001 100000"), lines.end());
}

TEST(JobFile, DocumentsThatCannotMakeACorrectJob)
{
    // Each edit breaks one rule of the square document, and the write must be refused with a
    // reason containing the given words. Reasons count from 1 in job terms, so GP[5] is grid point
    // 3, CT[2] is triangle 3, and selectedSet 2 is data set 3. A chain end is a negative item, so
    // 0 and -8 name no job point. With PARMX and PARMY cleared, the square's integration tables
    // are refused as stale.
    const struct {
        const char* name;
        void (*edit)(Document&);
        const char* reason;
    } cases[] = {
        {"space coordinate without a mesh", [](Document& d) { d.GP.clear(); }, "no mesh"},
        {"space coordinate with only the enclosing points", [](Document& d) { d.GP.resize(3); }, "no mesh"},
        {"line grid without grid points", [](Document& d) { d.g.PARMY = 0, d.GP.clear(), d.CT.clear(); }, "no mesh"},
        {"two-dimensional mesh without triangles", [](Document& d) { d.CT.clear(); }, "no triangles"},
        {"boundary item beyond the grid", [](Document& d) { d.Integ1[0].items[1] = 8; }, "boundary integration table 1"},
        {"boundary item naming an enclosing point", [](Document& d) { d.Integ1[0].items[0] = 2; }, "bottom"},
        {"boundary chain end 0", [](Document& d) { d.Integ1[0].items[2] = 0; }, "names no grid point"},
        {"boundary chain end beyond the grid", [](Document& d) { d.Integ1[0].items[2] = -8; }, "names no grid point"},
        {"area item negative", [](Document& d) { d.Integ2[0].items[4] = -5; }, "area integration table 1"},
        {"area item beyond the grid", [](Document& d) { d.Integ2[0].items[4] = 99; }, "area"},
        {"neighbour beyond the grid", [](Document& d) { d.GP[5].nbrs[1] = 8; }, "grid point 3 lists"},
        {"neighbour naming an enclosing point", [](Document& d) { d.GP[3].nbrs[0] = 0; }, "neighbour"},
        {"triangle vertex beyond the grid", [](Document& d) { d.CT[2].v[1] = 8; }, "triangle 3"},
        {"triangle neighbour beyond the triangles", [](Document& d) { d.CT[1].nbr[2] = 4; }, "triangle 2"},
        {"selected data set missing", [](Document& d) { d.ncv.selectedSet = 2; }, "input data set 3"},
        {"selected data set short", [](Document& d) { d.ncv.rows[1].clear(); }, "fewer values"},
        {"too many output times", [](Document& d) { d.g.TGRID_A = 1e-6; }, "output times"},
        {"stale tables of a problem without space coordinates",
         [](Document& d) { d.g.PARMX = d.g.PARMY = 0; }, "integration table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document d = squareDocument();
        c.edit(d);
        std::string text, why;
        EXPECT_EQ(jobFileText(d, text, &why), JobWriteFailed);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;

        // The same document must also fail through TempFileOut, which removes the old job at that
        // path and leaves the folder empty, so no out-of-date job remains.
        TempFolder tmp;
        writeBytes(tmp.file("job.DAT"), "an old job\r\n");
        why.clear();
        EXPECT_EQ(TempFileOut(d, tmp.file("job.DAT"), &why), JobWriteFailed);
        EXPECT_FALSE(why.empty());
        EXPECT_FALSE(std::filesystem::exists(tmp.file("job.DAT"))) << "an old job must not outlive a failed write";
        EXPECT_TRUE(std::filesystem::is_empty(tmp.dir())) << "no partial or temporary file";
    }
}

TEST(JobFile, WritesAtomicallyAndReportsAFileThatCannotBeCreated)
{
    TempFolder tmp;
    const Document d = squareDocument();
    // A successful write replaces the old job with exactly jobFileText's bytes and leaves a single
    // entry in the folder, so no temporary file remains.
    writeBytes(tmp.file("job.DAT"), "an old job\r\n");
    std::string why;
    ASSERT_EQ(TempFileOut(d, tmp.file("job.DAT"), &why), JobOk) << why;
    EXPECT_EQ(readBytes(tmp.file("job.DAT")), jobOf(d));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.dir()), {}), 1);

    // The reason joins the path with the system's error text.
    EXPECT_EQ(TempFileOut(d, tmp.file("missing/job.DAT"), &why), JobCannotCreate);
    EXPECT_EQ(why, "cannot write " + tmp.file("missing/job.DAT") + ": No such file or directory");

    // A folder where the job should be: refused before anything is made, and kept.
    std::filesystem::create_directory(tmp.file("dir.DAT"));
    // A directory at the target path is refused with the system's "Is a directory" text and is
    // kept; the two entries left are job.DAT and that directory.
    EXPECT_EQ(TempFileOut(d, tmp.file("dir.DAT"), &why), JobCannotCreate);
    EXPECT_EQ(why, "cannot write " + tmp.file("dir.DAT") + ": Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(tmp.file("dir.DAT")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.dir()), {}), 2) << "no temporary file";

    // A folder that takes no new file, for root too.
    std::filesystem::create_directory(tmp.file("ro"));
    // makeUnwritable returns an empty result where no such folder can be made, and the test is
    // then skipped.
    if (makeUnwritable(tmp.file("ro")).empty()) GTEST_SKIP() << "no way to make a folder unwritable here";
    EXPECT_EQ(TempFileOut(d, tmp.file("ro/job.DAT")), JobCannotCreate);
    // The folder is made writable again once the check is done.
    makeWritable(tmp.file("ro"));
}
