/*
 * Tests the reader and number fields of the document file format. The helper records() opens a
 * text in a DocReader and calls read1block until it stops returning 0, copying each keyword and
 * body into a Record. The Read1Block tests cover how lines become records and blocks, line
 * endings, blank handling and the errors for a file cut short. The NumberFields tests cover strict
 * parsing of integer and real fields, and writing reals exactly as "%22.14E" prints them. They
 * also check that the largest double survives a round trip and that a field filling its width gets
 * a separating blank.
 */
#include "document/docfile.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

using namespace quav;
using Lines = std::vector<std::string>;

namespace {

// One record, copied out of the reused BlockBody so that the next read1block call cannot change
// it.
struct Record {
    std::string keyword;
    Lines body;
};

// Every record of `text`, read with read1block.
std::vector<Record> records(const std::string& text)
{
    DocReader reader;
    reader.openText(text);
    std::vector<Record> out;
    std::string keyword;
    BlockBody body;
    // A return of 0 means one record was read; end of file gives -1 and ends the loop.
    // DocumentCutError and DocumentFormatError propagate to the test.
    while (read1block(reader, keyword, body) == 0) {
        Record r{keyword, {}};
        for (size_t i = 0; i < body.size(); ++i) r.body.emplace_back(body[i]);
        out.push_back(r);
    }
    return out;
}

// Reference formatting for appendE22; the widest output, such as "-1.00000000000000E+100", is 22
// characters, well inside 64.
std::string printfE22(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%22.14E", v);
    return buf;
}

}  // namespace

TEST(Read1Block, OneLineRecordsAndBlocks)
{
    const auto r = records(
        "$DELT   1.00000000000000E+00\r\n"
        "$LMAX 5 7\r\n"
        "$VARATTR\r\n"
        "u\r\n"
        "v\r\n"
        "$END\r\n"
        "$DOMAIN\r\n"
        "   a = b   \r\n"
        "\r\n"
        "  $END  \r\n"
        "$ASSUME\r\n"
        "$END");
    // Five records: $DELT and $LMAX are one-line records, $VARATTR, $DOMAIN and $ASSUME are blocks
    // closed by "$END", and the last "$END" has no line end.
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].keyword, "$DELT");
    EXPECT_EQ(r[0].body, Lines{"1.00000000000000E+00"});
    EXPECT_EQ(r[1].body, Lines{"5"});
    EXPECT_EQ(r[2].keyword, "$VARATTR");
    EXPECT_EQ(r[2].body, (Lines{"u", "v"}));
    // Leading blanks stay, trailing ones go, empty lines are body lines, and an "$END"
    // with blanks around it still ends the block.
    EXPECT_EQ(r[3].body, (Lines{"   a = b", ""}));
    EXPECT_EQ(r[4].keyword, "$ASSUME");
    // "$ASSUME" followed at once by "$END" gives an empty body.
    EXPECT_TRUE(r[4].body.empty());
}

TEST(Read1Block, AScriptLineReadingEndClosesItsBlock)
{
    // The stray "$END" after "$LMAX" is a block of its own, which the file then ends inside.
    const auto r = records("$DOMAIN\na\n $END\n$LMAX 3\n$END\nb\n$END\n");
    // Traced: $DOMAIN ends at " $END"; "$LMAX 3" is one line; the next "$END" opens a block named
    // "$END" whose body "b" runs to the final "$END".
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].body, Lines{"a"});
    EXPECT_EQ(r[1].keyword, "$LMAX");
    EXPECT_EQ(r[2].keyword, "$END");
    EXPECT_EQ(r[2].body, Lines{"b"});
    // Without the trailing "b" and "$END", that "$END" block reaches end of file, so the file
    // counts as cut.
    EXPECT_THROW(records("$DOMAIN\na\n $END\n$LMAX 3\n$END\n"), DocumentCutError);
}

TEST(Read1Block, AcceptsEveryLineEndAndStopsAtTheEndOfTheFile)
{
    // A lone "\r" and a lone "\n" each end a line.
    const auto r = records("$A\rx\ry\n$END\r$B 1\n$C\nlast\n$END");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].body, (Lines{"x", "y"}));
    EXPECT_EQ(r[1].body, Lines{"1"});
    EXPECT_EQ(r[2].body, Lines{"last"});
    // The file ends inside a block, however far in: it was cut short, and the block is named.
    for (const std::string cut : {"$C", "$C\n", "$C\nlast\n", "$C\nlast\n$EN", "$C\nlast\n END x\n"}) {
        try {
            records("$B 1\n" + cut);
            ADD_FAILURE() << cut << " was read";
        } catch (const DocumentCutError& e) {
            EXPECT_EQ(e.keyword(), "$C");
            EXPECT_EQ(std::string(e.what()), "the file ends inside its \"$C\" record");
        }
    }
}

TEST(Read1Block, EndOfFileLeavesTheArgumentsAndABlankKeywordLineFails)
{
    DocReader reader;
    reader.openText("$A 1\n");
    std::string keyword;
    BlockBody body;
    ASSERT_EQ(read1block(reader, keyword, body), 0);
    // At end of file, keyword and body keep the previous record.
    EXPECT_EQ(read1block(reader, keyword, body), -1);
    EXPECT_EQ(keyword, "$A");
    EXPECT_EQ(body.text(), "1");

    reader.openText("$A 1\n  \n$B 2\n");
    ASSERT_EQ(read1block(reader, keyword, body), 0);
    // A blank-only line where a keyword is expected throws.
    EXPECT_THROW(read1block(reader, keyword, body), DocumentFormatError);
}

TEST(Read1Block, BodyTextJoinsLinesWithCrLf)
{
    DocReader reader;
    reader.openText("$A\nx\ny\n$END\n");
    std::string keyword;
    BlockBody body;
    ASSERT_EQ(read1block(reader, keyword, body), 0);
    // Lines are joined with "\r\n" and no separator is added after the last one.
    EXPECT_EQ(body.text(), "x\r\ny");
}

TEST(NumberFields, StrictParsing)
{
    EXPECT_EQ(parseIntField("  42 "), 42);
    EXPECT_EQ(parseIntField("-7"), -7);
    EXPECT_EQ(parseIntField("+7"), 7);
    // The 32-bit bounds are accepted, and one past either bound is rejected below.
    EXPECT_EQ(parseIntField("-2147483648"), INT32_MIN);
    EXPECT_EQ(parseIntField("2147483647"), INT32_MAX);
    for (const char* bad : {"", " ", "1.0", "2147483648", "-2147483649", "12a", "0x10", "+", "- 1"})
        EXPECT_THROW(parseIntField(bad), DocumentFormatError) << bad;

    EXPECT_EQ(parseRealField("  1.00000000000000E+00"), 1.0);
    EXPECT_EQ(parseRealField("-2.5e-3"), -2.5e-3);
    EXPECT_EQ(parseRealField("+.5"), 0.5);
    EXPECT_EQ(parseRealField("3."), 3.0);
    EXPECT_EQ(parseRealField("7"), 7.0);
    EXPECT_EQ(parseRealField("4.94065645841247E-324"), 4.94065645841247E-324);
    // Underflow reads as zero, while overflow such as "1E+400" below is an error.
    EXPECT_EQ(parseRealField("1E-400"), 0.0);
    for (const char* bad : {"", "1,5", "inf", "nan", "0x1p3", "1e", "--1", "+-1", "1.0.0", "1E+400"})
        EXPECT_THROW(parseRealField(bad), DocumentFormatError) << bad;
}

// "%22.14E" rounds the largest double up, past it: such a text reads as the largest double,
// so every value the writer wrote reads back; a text beyond that rounding stays an error.
TEST(NumberFields, TheLargestDoubleAsTheWriterRoundsItReadsBack)
{
    std::string written;
    appendE22(written, DBL_MAX);
    // This text exceeds DBL_MAX (1.7976931348623157E+308) but still parses as DBL_MAX.
    EXPECT_EQ(written, " 1.79769313486232E+308");
    EXPECT_EQ(parseRealField(written), DBL_MAX);
    written.clear();
    appendE22(written, -DBL_MAX);
    EXPECT_EQ(parseRealField(written), -DBL_MAX);
    EXPECT_EQ(parseRealField("1.7976931348623157E+308"), DBL_MAX);
    EXPECT_EQ(parseRealField("179769313486232E+294"), DBL_MAX);
    EXPECT_EQ(parseRealField("1.797693134862320E+308"), DBL_MAX);
    // Texts above the rounded "1.79769313486232E+308" are rejected.
    for (const char* bad : {"1.79769313486233E+308", "1.7976931348624E+308", "1.8E+308", "1E+309", "-1E+309"})
        EXPECT_THROW(parseRealField(bad), DocumentFormatError) << bad;
}

// The value a saved document holds: its fifteen-digit field read back.
TEST(NumberFields, AValueAsSavedIsItsFieldReadBack)
{
    // Each row pairs a value with what it becomes after being written with 15 significant digits
    // and read back. For example, 0.9999999999999999 prints as 1.00000000000000E+00 and so holds
    // 1.0.
    const struct {
        const char* name;
        double value;
        double held;
    } rows[] = {
        {"a sixteenth digit below 1 rounds onto it", 0.9999999999999999, 1.0},
        {"and above -1", -0.9999999999999999, -1.0},
        {"fifteen digits stay", 0.999999999999999, 0.999999999999999},
        {"a time beside 0.1", 0.1000000000000001, 0.1},
        {"the largest double stays itself", DBL_MAX, DBL_MAX},
        {"the most negative one", -DBL_MAX, -DBL_MAX},
        {"the smallest double", 4.9406564584124654e-324, 4.9406564584124654e-324},
        {"a power below the normal doubles", 1e-320, 9.99988867182683e-321},
        {"zero", 0.0, 0.0},
        {"infinity is no field; it stays", HUGE_VAL, HUGE_VAL},
    };
    for (const auto& r : rows) EXPECT_EQ(realAsSaved(r.value), r.held) << r.name;
    // NaN passes through as NaN.
    EXPECT_TRUE(std::isnan(realAsSaved(std::nan(""))));
}

TEST(NumberFields, RealsAreWrittenExactlyAsPrintfWouldWriteThem)
{
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.1, 1e-8, 1000.0, 1e35, -1e100, 1e-300,
                                  DBL_MAX, -DBL_MAX, DBL_MIN, 4.9406564584124654e-324,
                                  // ties at the fifteenth digit round to even
                                  100000000000000.5, 100000000000001.5, 0.125, 2.5e-15};
    // A fixed seed makes the random values the same on every run.
    std::mt19937_64 rng(20240200);
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = rng();
        double v;
        // Random bit patterns reach every exponent and subnormals; non-finite ones are dropped
        // here and tested separately below.
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v)) values.push_back(v);
    }
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // Magnitudes are scaled by 10 to the power -20 through 19, from i % 40 - 20.
    for (int i = 0; i < 5000; ++i) values.push_back(unit(rng) * std::pow(10.0, i % 40 - 20));
    for (double v : values) {
        std::string s;
        appendE22(s, v);
        ASSERT_EQ(s, printfE22(v)) << v;
    }
    for (double v : {HUGE_VAL, -HUGE_VAL}) {
        std::string s;
        appendE22(s, v);
        EXPECT_EQ(s, printfE22(v));
    }
}

TEST(NumberFields, AValueFillingItsWidthGetsABlankInFront)
{
    const struct {
        long long value;
        int width;
        const char* text;
    } ints[] = {
        {99999, 6, " 99999"}, {100000, 6, " 100000"}, {-9999, 6, " -9999"}, {-10000, 6, " -10000"},
        {-1, 3, " -1"},       {99, 3, " 99"},         {100, 3, " 100"},     {-10, 3, " -10"},
        {0, 12, "           0"}, {-2147483648LL, 12, " -2147483648"},
    };
    for (const auto& c : ints) {
        std::string s;
        // A value that uses the whole width gets a leading blank, so the field grows by one. For
        // example, 100000 at width 6 gives " 100000", which is 7 characters.
        appendIntField(s, c.value, c.width);
        EXPECT_EQ(s, c.text) << c.value;
    }
    std::string wide;
    appendRealField(wide, -1e100);
    // -1e100 fills all 22 characters, so appendRealField puts a blank in front; appendE22 does
    // not.
    EXPECT_EQ(wide, " -1.00000000000000E+100");
    std::string exact;
    appendE22(exact, -1e100);
    EXPECT_EQ(exact, "-1.00000000000000E+100");
    std::string normal;
    appendRealField(normal, 1e100);
    // A value shorter than 22 characters is written just as printf writes it.
    EXPECT_EQ(normal, printfE22(1e100));
}
