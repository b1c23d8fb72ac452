#include "document/resulttext.h"

#include "platform/ansi.h"
#include "platform/files.h"
#include "platform/numfmt.h"
#include "tests/document/resulttext_reference.h"
#include "tests/document/testutil.h"
#include "tests/support/environment.h"
#include "tests/support/heappeak.h"
#include "tests/support/unwritable.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <random>

using namespace quav;
using namespace quav::testing;

namespace {

using Names = std::vector<std::string>;

// Variables u, w and sub variable s; coordinate switches t, x, y as given.
Document resultDocument(int t, int x, int y)
{
    Document d;
    d.g.PARMT = t;
    d.g.PARMX = x;
    d.g.PARMY = y;
    d.vnam[0] = {"u", "w"};
    d.vnam[1] = {"s"};
    d.nv[0] = 2;
    d.nv[1] = 1;
    return d;
}

std::string e22(double v) { return platform::format("%22.14E", v); }

// A result file: header, grid lines, an optional triangle block, then steps of
// (time, one value line per point).
std::string resultFile(int xs, int ys, const std::vector<std::pair<double, double>>& points,
                       const std::vector<std::pair<double, std::vector<std::vector<double>>>>& steps,
                       bool triangles = false)
{
    std::string f = platform::format("%d,%d,2,1,%zu\r\n", xs, ys, points.size());
    for (const auto& [x, y] : points) f += e22(x) + "," + e22(y) + ",0\r\n";
    if (triangles) f += "1\r\n   1,   2,   3,   0,   0,   0\r\n";
    for (const auto& [time, rows] : steps) {
        f += e22(time) + "\r\n";
        for (const auto& row : rows) {
            for (double v : row) f += e22(v);
            f += "\r\n";
        }
    }
    return f;
}

std::string build(const Document& d, const Names& sel, const std::string& file, int digits = 6,
                  ResultTextStatus want = ResultTextStatus::Ok)
{
    std::string out;
    EXPECT_EQ(resultText(d, sel, file, digits, out), want);
    return out;
}

const std::string kEnd = " __________";

}  // namespace

TEST(ResultText, TimeOnly)
{
    const Document d = resultDocument(1, 0, 0);
    const std::string file = resultFile(0, 0, {{1, 1}}, {{0.5, {{2, 3, 4}}}, {1.0, {{5, 6, 7}}}});
    EXPECT_EQ(build(d, {"u"}, file), std::string(22, ' ') + "            u" + kEnd + "\r\n" +
                                         "       t=  5.00000E-01  2.00000E+00\r\n" +
                                         "       t=  1.00000E+00  5.00000E+00\r\n");
    // Names match without regard to case; a sub variable follows the variables.
    EXPECT_EQ(build(d, {"W", "s"}, file), std::string(22, ' ') + "            W            s" + kEnd + "\r\n" +
                                              "       t=  5.00000E-01  3.00000E+00  4.00000E+00\r\n" +
                                              "       t=  1.00000E+00  6.00000E+00  7.00000E+00\r\n");
}

TEST(ResultText, Layouts)
{
    const std::vector<std::pair<double, double>> points{{0.25, -1}, {0.5, 2}};
    const std::string file = resultFile(1, 1, points, {{3, {{1, 2, 3}, {4, 5, 6}}}}, true);
    const std::string v1 = "  1.00000E+00", v4 = "  4.00000E+00";
    const std::string pair1 = "( 2.50000E-01,-1.00000E+00)", pair2 = "( 5.00000E-01, 2.00000E+00)";
    const std::string t3 = "       t=  3.00000E+00";
    const struct {
        const char* name;
        int t, x, y;
        std::string text;
    } cases[] = {
        {"t, x and y", 1, 1, 1, t3 + "     " + "            u" + kEnd + "\r\n" + pair1 + v1 + "\r\n" + pair2 + v4 + "\r\n"},
        {"t and x", 1, 1, 0,
         t3 + "            u" + kEnd + "\r\n" + "       x=  2.50000E-01" + v1 + "\r\n" + "       x=  5.00000E-01" + v4 + "\r\n"},
        {"t and y", 1, 0, 1,
         t3 + "            u" + kEnd + "\r\n" + "       y= -1.00000E+00" + v1 + "\r\n" + "       y=  2.00000E+00" + v4 + "\r\n"},
        {"x and y", 0, 1, 1,
         std::string(27, ' ') + "            u" + kEnd + "\r\n" + pair1 + v1 + "\r\n" + pair2 + v4 + "\r\n"},
        {"x only", 0, 1, 0,
         std::string(22, ' ') + "            u" + kEnd + "\r\n" + "       x=  2.50000E-01" + v1 + "\r\n" + "       x=  5.00000E-01" + v4 + "\r\n"},
        {"no coordinate: the first point of the first step, no line end", 0, 0, 0,
         "            u" + kEnd + "\r\n" + v1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(build(resultDocument(c.t, c.x, c.y), {"u"}, file), c.text);
    }
}

TEST(ResultText, ColumnsStandUnderTheirNames)
{
    const Document d = resultDocument(1, 1, 1);
    const std::string file = resultFile(0, 0, {{1.5, -2.5}}, {{0.125, {{-1e-5, 1e10, 3}}}});
    const std::string text = build(d, {"u", "w", "s"}, file);
    const size_t lf = text.find("\r\n");
    const std::string header = text.substr(0, lf), row = text.substr(lf + 2, text.size() - lf - 4);
    EXPECT_EQ(header.substr(0, 27), "       t=  1.25000E-01     ");
    EXPECT_EQ(row.substr(0, 27), "( 1.50000E+00,-2.50000E+00)");
    EXPECT_EQ(header.size(), 27 + 3 * 13 + kEnd.size());
    EXPECT_EQ(row, "( 1.50000E+00,-2.50000E+00) -1.00000E-05  1.00000E+10  3.00000E+00");
}

TEST(ResultText, SelectionStopsAtAChosenNameThatIsNotThere)
{
    const Document d = resultDocument(1, 0, 0);
    const std::string file = resultFile(0, 0, {{1, 1}}, {{1, {{2, 3, 4}}}});
    EXPECT_EQ(build(d, {"nope", "u"}, file),
              std::string(22, ' ') + "         nope            u" + kEnd + "\r\n" + "       t=  1.00000E+00\r\n");
    // Out of declaration order: w matches, the u after it no longer can.
    EXPECT_EQ(build(d, {"w", "u"}, file),
              std::string(22, ' ') + "            w            u" + kEnd + "\r\n" + "       t=  1.00000E+00  3.00000E+00\r\n");
}

TEST(ResultText, SignificantDigits)
{
    const Document d = resultDocument(1, 0, 0);
    const std::string file = resultFile(0, 0, {{1, 1}}, {{2, {{1.0 / 3, 0, 0}}}});
    const struct {
        int digits;
        std::string row;
    } cases[] = {
        {3, "       t=  2.00E+00  3.33E-01"},
        {1, "       t=   2E+00   3E-01"},
        {0, "       t=   2E+00   3E-01"},     // clamped to 1
        {-4, "       t=   2E+00   3E-01"},
        // The result file carries 15 significant digits.
        {17, "       t=  2.0000000000000000E+00  3.3333333333333298E-01"},
        {40, "       t=  2.0000000000000000E+00  3.3333333333333298E-01"},  // clamped to 17
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        const std::string text = build(d, {"u"}, file, c.digits);
        const size_t lf = text.find("\r\n");
        EXPECT_EQ(text.substr(lf + 2), c.row + "\r\n");
    }
}

// The result file's fifteen digits round the largest double up past it
// (1.79769313486232E+308); the result text reads that as the largest double.
TEST(ResultText, TheLargestDoubleOfTheResultFileReads)
{
    const Document d = resultDocument(1, 0, 0);
    const std::string file = resultFile(0, 0, {{1, 1}}, {{2, {{DBL_MAX, 0, 0}}}});
    ASSERT_NE(file.find(" 1.79769313486232E+308"), std::string::npos);
    const std::string text = build(d, {"u"}, file, 17);
    EXPECT_EQ(text.substr(text.find("\r\n") + 2), "       t=  2.0000000000000000E+00 1.7976931348623157E+308\r\n");
}

TEST(ResultText, FileShapes)
{
    const Document x1 = resultDocument(1, 1, 0);
    const std::string good = resultFile(1, 1, {{0, 0}}, {{1, {{2, 3, 4}}}}, true);
    const std::string t1 = "       t=  1.00000E+00            u" + kEnd + "\r\n       x=  0.00000E+00  2.00000E+00\r\n";
    // The triangle block is skipped by the file's own switches, whatever the document uses.
    EXPECT_EQ(build(x1, {"u"}, good), t1);
    // Blank lines between steps mean nothing.
    const std::string twoSteps = resultFile(1, 0, {{0, 0}}, {{1, {{2, 3, 4}}}});
    EXPECT_EQ(build(x1, {"u"}, twoSteps + "\r\n   \r\n" + twoSteps.substr(twoSteps.find(e22(1)))),
              t1 + t1);
    // A negative value with a three-digit exponent touches the field before it.
    const std::string touching = "1,0,2,1,1\r\n" + e22(0) + "," + e22(0) + ",0\r\n" + e22(1) + "\r\n" + e22(2) +
                                 "-3.00000000000000E+100" + e22(4) + "\r\n";
    EXPECT_EQ(build(x1, {"w", "s"}, touching),
              "       t=  1.00000E+00            w            s" + kEnd +
                  "\r\n       x=  0.00000E+00-3.00000E+100  4.00000E+00\r\n");

    const struct {
        const char* name;
        std::string file;
        ResultTextStatus status;
    } bad[] = {
        {"other document", "1,0,3,1,1\r\n", ResultTextStatus::WrongDocument},
        {"other sub variables", "1,0,2,0,1\r\n", ResultTextStatus::WrongDocument},
        {"empty file", "", ResultTextStatus::InvalidFile},
        {"short header", "1,0,2\r\n", ResultTextStatus::InvalidFile},
        {"header not a number", "1,0,2,1,x\r\n", ResultTextStatus::InvalidFile},
        {"grid line missing", "1,0,2,1,2\r\n" + e22(0) + "," + e22(0) + ",0\r\n", ResultTextStatus::InvalidFile},
        {"grid line short", "1,0,2,1,1\r\n" + e22(0) + "\r\n", ResultTextStatus::InvalidFile},
        {"triangle lines missing", "1,1,2,1,1\r\n" + e22(0) + "," + e22(0) + ",0\r\n3\r\n1\r\n",
         ResultTextStatus::InvalidFile},
        {"step cut short", twoSteps.substr(0, twoSteps.rfind(e22(2))), ResultTextStatus::InvalidFile},
        {"blank line inside a step", twoSteps.substr(0, twoSteps.rfind(e22(2))) + "\r\n" + e22(2) + e22(3) + e22(4) + "\r\n",
         ResultTextStatus::InvalidFile},
        {"value line short", twoSteps.substr(0, twoSteps.rfind(e22(2))) + e22(2) + "\r\n", ResultTextStatus::InvalidFile},
        {"value not a number", twoSteps.substr(0, twoSteps.rfind(e22(2))) + "  nan  1.0  2.0\r\n",
         ResultTextStatus::InvalidFile},
        {"time not a number", "1,0,2,1,1\r\n" + e22(0) + "," + e22(0) + ",0\r\nlater\r\n", ResultTextStatus::InvalidFile},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(build(x1, {"u", "w", "s"}, c.file, 6, c.status), "");
    }
}

TEST(ResultText, WritesTheListingAndStartsTheViewer)
{
    TempFolder tmp;
    RecordingSink sink;
    Document d = resultDocument(1, 0, 0);
    d.g.dir = tmp.dir();
    d.g.name = "heat.QVS";
    const std::string listing = tmp.file("heat.Q$TXT");
    writeBytes(tmp.file("heat.QVO"), resultFile(0, 0, {{1, 1}}, {{0.5, {{2, 3, 4}}}}));
    std::vector<std::string> opened;
    const auto viewer = [&](const std::string& path) {
        opened.push_back(path);
        return 0;
    };
    EXPECT_EQ(ResultTextOut(d, {"u"}, tmp.file("heat.QVO"), 6, viewer), ResultTextStatus::Ok);
    EXPECT_EQ(opened, std::vector<std::string>{listing});
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(readBytes(listing), build(d, {"u"}, readBytes(tmp.file("heat.QVO"))));

    // A result file of another document empties the listing; no viewer.
    writeBytes(tmp.file("other.QVO"), "0,0,5,0,1\r\n");
    EXPECT_EQ(ResultTextOut(d, {"u"}, tmp.file("other.QVO"), 6, viewer), ResultTextStatus::WrongDocument);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"Result file is wrong with this document."});
    EXPECT_EQ(readBytes(listing), "");
    EXPECT_EQ(opened.size(), 1u);

    sink.messages.clear();
    EXPECT_EQ(ResultTextOut(d, {"u"}, tmp.file("missing.Q$ASC"), 6, viewer), ResultTextStatus::InvalidFile);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"invalid file :" + tmp.file("missing.Q$ASC")});
    EXPECT_EQ(opened.size(), 1u);
    // Results that went into a FIFO nobody writes any more: said at once, never waited on.
    sink.messages.clear();
    ASSERT_EQ(::mkfifo(tmp.file("fifo.Q$ASC").c_str(), 0600), 0);
    EXPECT_EQ(ResultTextOut(d, {"u"}, tmp.file("fifo.Q$ASC"), 6, viewer), ResultTextStatus::InvalidFile);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"invalid file :" + tmp.file("fifo.Q$ASC")});
    EXPECT_EQ(opened.size(), 1u);

    // A viewer that cannot be started: the listing is complete all the same.
    sink.messages.clear();
    EXPECT_EQ(ResultTextOut(d, {"u"}, tmp.file("heat.QVO"), 6, [](const std::string&) { return 2; }),
              ResultTextStatus::Ok);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"can not use 'notepad'"});
    EXPECT_EQ(readBytes(listing), build(d, {"u"}, readBytes(tmp.file("heat.QVO"))));

    // The user's viewer is a program started by argument vector: a missing one is a
    // message, not a crash, and a path with shell characters stays one argument.
    sink.messages.clear();
    const EnvironmentGuard missingViewer("VISUAL", "/nonexistent/viewer");
    EXPECT_EQ(ResultTextOut(d, {"u"}, tmp.file("heat.QVO"), 6), ResultTextStatus::Ok);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"can not use 'notepad'"});
}

namespace {

// A value as the result files hold them: ordinary magnitudes, exact binary ties, the
// far ends of the double range (three-digit exponents, which touch the field before
// them when negative), zeros of both signs.
double randomValue(std::mt19937_64& rng)
{
    std::uniform_real_distribution<double> unit(-1, 1);
    switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
    case 0: return std::ldexp(double(std::uniform_int_distribution<int>(-64, 64)(rng)), -3);  // ties at few digits
    case 1: return unit(rng) * std::pow(10.0, std::uniform_int_distribution<int>(100, 307)(rng));
    case 2: return unit(rng) * std::pow(10.0, -std::uniform_int_distribution<int>(100, 307)(rng));
    case 3: return std::uniform_int_distribution<int>(0, 1)(rng) ? 0.0 : -0.0;
    case 4: return std::uniform_int_distribution<int>(0, 1)(rng) ? DBL_MAX : 4.9406564584124654e-324;
    default: return unit(rng) * std::pow(10.0, std::uniform_int_distribution<int>(-12, 12)(rng));
    }
}

struct Shape {
    int xs, ys;  // the run's switches in the header
    int points, steps;
    std::string eol;
    bool bom = false;
    bool blankLines = false;  // blank lines between steps
};

// A result file of the document of resultDocument (two variables, one sub variable).
std::string randomResultFile(std::mt19937_64& rng, const Shape& shape)
{
    std::string f = shape.bom ? "\xEF\xBB\xBF" : "";
    f += platform::format("%d,%d,2,1,%d", shape.xs, shape.ys, shape.points) + shape.eol;
    for (int i = 0; i < shape.points; ++i) f += e22(randomValue(rng)) + "," + e22(randomValue(rng)) + ",0" + shape.eol;
    if (shape.xs > 0 && shape.ys > 0) f += "1" + shape.eol + "   1,   2,   3,   0,   0,   0" + shape.eol;
    for (int k = 0; k < shape.steps; ++k) {
        if (shape.blankLines && k % 3 == 1) f += shape.eol + "  \t " + shape.eol;
        f += e22(k * 0.125) + shape.eol;
        for (int i = 0; i < shape.points; ++i)
            f += e22(randomValue(rng)) + e22(randomValue(rng)) + e22(randomValue(rng)) + shape.eol;
    }
    return f;
}

// The listing of the result file `bytes` is the reference's byte for byte, in memory and,
// with `written`, written to a file, with the same status.
void expectAsReference(const Document& d, const Names& sel, const std::string& bytes, int digits, bool written = true)
{
    const std::string text = platform::ansiToUtf8(bytes);
    std::string got, want;
    const ResultTextStatus status = reference::resultText(d, sel, text, digits, want);
    EXPECT_EQ(resultText(d, sel, text, digits, got), status);
    EXPECT_TRUE(got == want) << "in memory: " << got.size() << " bytes against " << want.size();
    if (!written) return;

    const TempFolder tmp;
    Document placed = d;
    placed.g.dir = tmp.dir();
    placed.g.name = "run.QVS";
    writeBytes(tmp.file("run.Q$ASC"), bytes);
    EXPECT_EQ(reference::writeResultText(placed, sel, tmp.file("run.Q$ASC"), tmp.file("want.Q$TXT"), digits), status);
    Progress progress;
    EXPECT_EQ(writeResultText(resultTextJob(placed, sel, tmp.file("run.Q$ASC"), digits), progress), status);
    EXPECT_TRUE(readBytes(tmp.file("run.Q$TXT")) == readBytes(tmp.file("want.Q$TXT"))) << "written";
}

}  // namespace

// The streamed listing against the listing as it was built before it was streamed, on
// random files of every layout, line end and selection, and on those files cut short or
// spoiled.
TEST(ResultText, StreamedListingIsTheWholeFileListingByteForByte)
{
    std::mt19937_64 rng(43);
    const std::vector<Names> selections = {{"u"}, {"u", "w", "s"}, {"W", "S"}, {"s"}, {"nope", "u"}, {}};
    const struct {
        const char* name;
        Shape shape;
    } shapes[] = {
        {"x and y, CR LF", {1, 1, 12, 4, "\r\n"}},
        {"x, LF, blank lines", {1, 0, 10, 7, "\n", false, true}},
        {"y, CR", {0, 1, 9, 4, "\r"}},
        {"time only, byte-order mark", {0, 0, 1, 9, "\r\n", true}},
        {"two points without coordinates, CR, blank lines", {0, 0, 2, 6, "\r", false, true}},
    };
    for (const auto& [name, shape] : shapes) {
        const std::string file = randomResultFile(rng, shape);
        for (int t = 0; t <= 1; ++t) {
            for (int layout = 0; layout < 4; ++layout) {
                const Document d = resultDocument(t, layout & 1, layout >> 1);
                // The files are read and written alike in every layout; once a shape is enough.
                const bool written = t == 1 && layout == 3;
                for (const Names& sel : selections) {
                    for (const int digits : {1, 6, 15, 17}) {
                        SCOPED_TRACE(::testing::Message() << name << ", t " << t << ", layout " << layout << ", "
                                                          << sel.size() << " names, " << digits << " digits");
                        expectAsReference(d, sel, file, digits, written && sel.size() == 3 && digits == 6);
                    }
                }
                // Cut short anywhere, or with a value spoiled.
                for (int k = 0; k < 4; ++k) {
                    SCOPED_TRACE(::testing::Message() << name << ", t " << t << ", layout " << layout << ", damage " << k);
                    const size_t at = std::uniform_int_distribution<size_t>(0, file.size() - 1)(rng);
                    expectAsReference(d, {"u", "s"}, file.substr(0, at), 6, written);
                    std::string spoiled = file;
                    spoiled[at] = "x,-\"\xE9"[k];
                    expectAsReference(d, {"u", "s"}, spoiled, 6, written);
                }
            }
        }
    }
}

// A file of some megabytes: lines that cross the pieces the file is read in, a CR LF
// split between two pieces, a blank line longer than a piece.
TEST(ResultText, StreamedListingOfALargeFileIsTheWholeFileListing)
{
    std::mt19937_64 rng(5);
    for (const std::string eol : {"\r\n", "\r"}) {
        SCOPED_TRACE(eol.size());
        const Shape shape{1, 1, 3000, 4, eol};
        std::string file = randomResultFile(rng, shape);
        // Between the first and the second step: a blank line whose line end starts at the
        // last byte of the first megabyte, then one of a megabyte and a half.
        const size_t second = file.find(eol + e22(0.125) + eol) + eol.size();
        const size_t mb = size_t(1) << 20;
        ASSERT_LT(second, mb - 100);
        file.insert(second, std::string(mb - 1 - second, ' ') + eol + std::string(3 * mb / 2, ' ') + eol);
        ASSERT_EQ(file.substr(mb - 1, eol.size()), eol);
        expectAsReference(resultDocument(1, 1, 1), {"u", "w", "s"}, file, eol.size() == 2 ? 6 : 17);
    }
}

// A long run's result file is never held whole: the listing is streamed through pieces
// of the files, so the heap grows by a few megabytes whatever the size of the file (it
// grew by three times the file when the whole text was read, split and listed at once).
TEST(ResultText, WritingALargeListingHoldsNoWholeFile)
{
    if (!HeapPeak::available()) GTEST_SKIP() << "the heap is counted by the address sanitizer's allocator";
    const TempFolder tmp;
    RecordingSink sink;
    Document d = resultDocument(1, 1, 1);
    d.g.dir = tmp.dir();
    d.g.name = "long.QVS";
    std::mt19937_64 rng(7);
    const int points = 4000, steps = 40;
    std::string file = platform::format("1,1,2,1,%d\r\n", points);
    for (int i = 0; i < points; ++i) file += e22(i * 1e-3) + "," + e22(-i * 1e-3) + ",0\r\n";
    file += "1\r\n   1,   2,   3,   0,   0,   0\r\n";
    std::string values;
    for (int i = 0; i < points; ++i)
        values += e22(randomValue(rng)) + e22(randomValue(rng)) + e22(randomValue(rng)) + "\r\n";
    for (int k = 0; k < steps; ++k) file += e22(k * 0.5) + "\r\n" + values;
    writeBytes(tmp.file("long.Q$ASC"), file);
    ASSERT_GT(file.size(), size_t(10) << 20);
    std::vector<std::string> opened;
    const auto viewer = [&opened](const std::string& path) {
        opened.push_back(path);
        return 0;
    };

    long long peak = 0;
    {
        const HeapPeak heap;
        ASSERT_EQ(ResultTextOut(d, {"u", "w", "s"}, tmp.file("long.Q$ASC"), 6, viewer), ResultTextStatus::Ok);
        peak = heap.peak();
    }
    EXPECT_LT(peak, 4 << 20) << "bytes held at most, for a file of " << file.size();
    EXPECT_EQ(opened, std::vector<std::string>{tmp.file("long.Q$TXT")});
    EXPECT_TRUE(sink.messages.empty());
    // Per step a header line of 27 + 3 * 13 + 11 characters and a row of 27 + 3 * 13 a point.
    EXPECT_EQ(std::filesystem::file_size(tmp.file("long.Q$TXT")), size_t(steps) * (79 + size_t(points) * 68));
}

// Stopped by the user: an empty listing, no message, no viewer. A listing that cannot be
// written: the old one stays, and the message names the result file, as for a result
// file that cannot be read.
TEST(ResultText, AStoppedOrUnwritableListingIsNotShown)
{
    const TempFolder tmp;
    RecordingSink sink;
    Document d = resultDocument(1, 0, 0);
    d.g.dir = tmp.dir() + "work/";
    d.g.name = "heat.QVS";
    const std::string results = tmp.file("work/heat.QVO"), listing = tmp.file("work/heat.Q$TXT");
    writeBytes(results, resultFile(0, 0, {{1, 1}}, {{0.5, {{2, 3, 4}}}}));
    writeBytes(listing, "older listing");
    std::vector<std::string> opened;
    const auto viewer = [&opened](const std::string& path) {
        opened.push_back(path);
        return 0;
    };

    Progress stopped;
    stopped.cancel = true;
    const auto stop = [&stopped](const ResultTextJob& job) { return writeResultText(job, stopped); };
    EXPECT_EQ(ResultTextOut(d, {"u"}, results, 6, viewer, stop), ResultTextStatus::Cancelled);
    EXPECT_EQ(readBytes(listing), "");
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.file("work")), {}), 2) << "a temporary is left";

    writeBytes(listing, "older listing");
    const std::string refusal = makeUnwritable(tmp.file("work"));
    if (refusal.empty()) GTEST_SKIP() << "this user writes into any folder";
    EXPECT_EQ(ResultTextOut(d, {"u"}, results, 6, viewer), ResultTextStatus::InvalidFile);
    makeWritable(tmp.file("work"));
    EXPECT_EQ(sink.messages, std::vector<std::string>{"invalid file :" + results});
    EXPECT_EQ(readBytes(listing), "older listing");
    EXPECT_TRUE(opened.empty());
}
