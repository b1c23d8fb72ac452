/*
 * Exercises RFile, the text record reader and writer, through its free functions. StartText or
 * StartFile opens a record, ReadOneInteger and ReadOneFloat take one item at a time, DoLineFeed
 * drops the rest of a line, and EndFile closes the record. The parametrized tables pin down how
 * splitCommaText cuts a line and how strictly each item is parsed. The remaining tests cover
 * moves, line ends, end of file, BOM handling, and the results of flushing and closing a writer on
 * a full device.
 */
#include "solver/rfile.h"

#include "platform/numfmt.h"
#include "tests/support/targets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace quav::solver {
namespace {

// The name becomes the test's suffix through the instantiation lambda; items is the exact split
// expected, empty strings included.
struct SplitCase {
    const char* name;
    const char* line;
    std::vector<std::string> items;
};

class CommaText : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommaText, SplitsLikeTheJobWriterExpects) { EXPECT_EQ(splitCommaText(GetParam().line), GetParam().items); }

// Commas delimit, so ",," and a trailing comma each yield an empty item, but a comma followed only
// by blanks yields none; runs of blanks and tabs collapse; quotes protect commas and a doubled
// quote gives one quote mark.
INSTANTIATE_TEST_SUITE_P(
    Table, CommaText,
    ::testing::Values(SplitCase{"Comma", "1,2", {"1", "2"}}, SplitCase{"Blanks", "  1   2 ", {"1", "2"}},
                      SplitCase{"CommaWithBlanks", "1 ,  2", {"1", "2"}},
                      SplitCase{"FixedWidthFields", "  1.0E+00 -2.0E+00", {"1.0E+00", "-2.0E+00"}},
                      SplitCase{"TwoCommas", "1,,2", {"1", "", "2"}},
                      SplitCase{"TrailingComma", "1,2,", {"1", "2", ""}},
                      SplitCase{"CommaThenBlankAtEnd", "1, ", {"1"}},
                      SplitCase{"Tab", "1\t2", {"1", "2"}}, SplitCase{"Empty", "", {}},
                      SplitCase{"OnlyBlanks", "   ", {}}, SplitCase{"Quoted", "\"a, b\" c", {"a, b", "c"}},
                      SplitCase{"DoubledQuote", "\"a\"\"b\"", {"a\"b"}}, SplitCase{"EmptyQuoted", "\"\",1", {"", "1"}},
                      SplitCase{"Utf8StaysInItem", "x\xC3\xA9y 2", {"x\xC3\xA9y", "2"}}),
    [](const auto& row) { return std::string(row.param.name); });

// The results are 0 for a value read, 1 for an item that is not a number of that kind, and 2 when
// no item is left; a value is checked only with result 0.
struct ItemCase {
    const char* name;
    const char* text;
    int intResult;
    int intValue;
    int floatResult;
    double floatValue;
};

class Items : public ::testing::TestWithParam<ItemCase> {};

TEST_P(Items, ReadStrictly)
{
    const ItemCase& c = GetParam();
    RFile f;
    StartText(f, c.text);
    // Starting from -7 means the check on success cannot pass on a value that was already there.
    int i = -7;
    EXPECT_EQ(ReadOneInteger(f, i), c.intResult);
    if (c.intResult == 0) {
        EXPECT_EQ(i, c.intValue);
    }
    // Restarting the text makes the float read see the item from the start, not what the integer
    // read left behind.
    StartText(f, c.text);
    double d = -7;
    EXPECT_EQ(ReadOneFloat(f, d), c.floatResult);
    if (c.floatResult == 0) {
        EXPECT_DOUBLE_EQ(d, c.floatValue);
    }
}

// Text after a slash is a label. D or d exponents and real forms are reals only. Hex, inf, nan and
// out-of-range values fail both readers, and so do an empty item before a comma and a quoted
// blank.
INSTANTIATE_TEST_SUITE_P(Table, Items,
                         ::testing::Values(ItemCase{"CountWithLabel", "3 /timegrid", 0, 3, 0, 3.0},
                                           ItemCase{"ExponentD", "1.5D+02", 1, 0, 0, 150.0},
                                           ItemCase{"ExponentLowerD", "1.5d-3", 1, 0, 0, 0.0015},
                                           ItemCase{"ExponentE", "-2.50000000000000E-01", 1, 0, 0, -0.25},
                                           ItemCase{"RealIsNoInteger", "1.0", 1, 0, 0, 1.0},
                                           ItemCase{"SignedInteger", "+12", 0, 12, 0, 12.0},
                                           ItemCase{"SmallestInteger", "-2147483648", 0, -2147483647 - 1, 0,
                                                    -2147483648.0},
                                           ItemCase{"IntegerOverflow", "2147483648", 1, 0, 0, 2147483648.0},
                                           ItemCase{"Hex", "0x10", 1, 0, 1, 0},
                                           ItemCase{"DelphiHex", "$10", 1, 0, 1, 0},
                                           ItemCase{"Infinity", "inf", 1, 0, 1, 0},
                                           ItemCase{"NotANumber", "nan", 1, 0, 1, 0},
                                           ItemCase{"RealOverflow", "1E400", 1, 0, 1, 0},
                                           ItemCase{"EmptyItem", ",5", 1, 0, 1, 0},
                                           ItemCase{"QuotedBlank", "\" 5\"", 1, 0, 1, 0},
                                           ItemCase{"CommentOnly", "/ nothing here", 2, 0, 2, 0},
                                           ItemCase{"EmptyFile", "", 2, 0, 2, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

// The item parsers read the common forms themselves; for every item they must answer as
// the general parsers of numfmt do, bit for bit.
TEST(RFile, ItemParsersAnswerAsTheGeneralParsers)
{
    // Hand-picked edges: bare signs, leading zeros, both int limits and one past them, a
    // subnormal, exponents with no digits, and malformed dots.
    std::vector<std::string> items{"0",     "-0",   "+0",       "007",   "-", "+",    "2147483647", "-2147483648",
                                   "2147483648", "99999999999", "1.",  ".5", "-.5",  "5.e3",       "1e",  "1e+",
                                   "1e-400", "1e400", "4.9e-324", "2.2250738585072011e-308", "-0.0", "+1.5", "1-2",
                                   "--1",   "1.5E+02", "1.5e-02", "12a", "e5",   ".",          "1..2", "0.1e1.5"};
    // A fixed seed repeats the same 20000 strings on each run. The alphabet holds only characters
    // that occur in numbers, so most strings are near-misses.
    std::mt19937 rng(3);
    const char alphabet[] = "0123456789+-.eE";
    for (int k = 0; k < 20000; ++k) {
        std::string s;
        const int n = 1 + int(rng() % 12);
        // sizeof counts the terminating NUL, hence the minus one.
        for (int j = 0; j < n; ++j) s += alphabet[rng() % (sizeof alphabet - 1)];
        items.push_back(s);
    }
    for (const std::string& item : items) {
        int i = 0;
        const auto general = platform::parseInt(item);
        EXPECT_EQ(parseIntegerItem(item, i), general.has_value()) << item;
        if (general) {
            EXPECT_EQ(i, *general) << item;
        }
        double d = 0;
        const auto real = platform::parseDouble(item);
        EXPECT_EQ(parseRealItem(item, d), real.has_value()) << item;
        if (real) {
            // memcmp rather than == so that -0.0 against 0.0 fails; the bits must match exactly.
            EXPECT_EQ(std::memcmp(&d, &*real, sizeof d), 0) << item;
        }
    }
}

// The items are views into the record's line: a record moved in the middle of a line
// keeps handing out the rest of it.
TEST(RFile, MovedRecordKeepsItsLine)
{
    RFile f;
    StartText(f, "1, 22, 333\r\n4");
    int v = 0;
    ASSERT_EQ(ReadOneInteger(f, v), 0);
    // The move happens after "1" was read; g must carry on with 22, 333 and then 4 on the next
    // line.
    RFile g(std::move(f));
    std::vector<int> rest;
    while (ReadOneInteger(g, v) == 0) rest.push_back(v);
    EXPECT_EQ(rest, (std::vector<int>{22, 333, 4}));
    RFile h;
    StartText(g, "5, 6");
    ASSERT_EQ(ReadOneInteger(g, v), 0);
    // Move assignment mid-line: h takes g's state after "5", so its next item is 6.
    h = std::move(g);
    ASSERT_EQ(ReadOneInteger(h, v), 0);
    EXPECT_EQ(v, 6);
}

// The loop stops at the first non-zero result, whether a bad item or the end of the text.
std::vector<int> readAll(RFile& f)
{
    std::vector<int> out;
    int v = 0;
    while (ReadOneInteger(f, v) == 0) out.push_back(v);
    return out;
}

TEST(RFile, ItemsRunAcrossLinesAndSkipEmptyOnes)
{
    RFile f;
    // Empty, blank-only and slash-led lines give no items, and "five" after the slash on its line
    // is never read.
    StartText(f, "1, 2\r\n\r\n   \r\n/ comment\r\n3 4 / five\r\n6");
    EXPECT_EQ(readAll(f), (std::vector<int>{1, 2, 3, 4, 6}));
}

TEST(RFile, AcceptsEveryLineEnd)
{
    RFile f;
    // \n, \r and \r\n each end a line; "\r\r" makes an empty line between 4 and 5, which is
    // skipped.
    StartText(f, "1\n2\r3\r\n4\r\r5");
    EXPECT_EQ(readAll(f), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(RFile, LineFeedDropsTheRestOfTheLine)
{
    RFile f;
    StartText(f, "1 2 3\n4 5\n6");
    int v = 0;
    ASSERT_EQ(ReadOneInteger(f, v), 0);
    // Drops "2 3", the rest of the current line.
    DoLineFeed(f);
    ASSERT_EQ(ReadOneInteger(f, v), 0);
    EXPECT_EQ(v, 4);
    ASSERT_EQ(ReadOneInteger(f, v), 0);
    EXPECT_EQ(v, 5);
    DoLineFeed(f);  // after the last item of a line: nothing more is dropped
    ASSERT_EQ(ReadOneInteger(f, v), 0);
    EXPECT_EQ(v, 6);
}

TEST(RFile, BadItemIsConsumed)
{
    RFile f;
    StartText(f, "x 7");
    int v = 0;
    // The failed "x" is consumed, so the next call reads 7 instead of failing on "x" again.
    EXPECT_EQ(ReadOneInteger(f, v), 1);
    EXPECT_EQ(ReadOneInteger(f, v), 0);
    EXPECT_EQ(v, 7);
}

TEST(RFile, EndOfFileKeepsTheRecordOpen)
{
    RFile f;
    StartText(f, "1");
    int v = 0;
    ASSERT_EQ(ReadOneInteger(f, v), 0);
    // End of file keeps answering 2 and leaves the record open until EndFile; a second EndFile is
    // allowed.
    EXPECT_EQ(ReadOneInteger(f, v), 2);
    EXPECT_EQ(ReadOneInteger(f, v), 2);
    EXPECT_TRUE(f.isOpen());
    EndFile(f);
    EXPECT_FALSE(f.isOpen());
    EndFile(f);
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RFile, ClosingAWriterSaysWhetherItsTextReachedTheFile)
{
    // The full device takes the open and the buffered writes, and fails the flush at the
    // close as a full disk does.
    const quav::testing::TempFolder tmp;
    RFile full;
    // The writer's name is a node planted in the temp folder for /dev/full.
    full.name = quav::testing::plantDevice(tmp.path(), "full", "/dev/full", S_IFCHR, 1, 7);
    StartFile(full, Encoding::Ansi, Eio::Write, false);
    EXPECT_TRUE(WriteLine(full, "the last record"));
    // The buffered line fails at the close, yet the file is closed. incompleteWrite names the base
    // name and the system's reason.
    EXPECT_FALSE(EndFile(full));
    EXPECT_FALSE(full.isOpen());
    EXPECT_EQ(incompleteWrite(full), "full could not be written completely (No space left on device)");
    EXPECT_TRUE(EndFile(full));  // nothing left to close

    RFile fine;
    fine.name = ::testing::TempDir() + "rfile_close.txt";
    StartFile(fine, Encoding::Ansi, Eio::Write, false);
    EXPECT_TRUE(WriteLine(fine, "x"));
    EXPECT_TRUE(EndFile(fine));
    // With no failure recorded, the message still builds from the base name, just without a
    // reason.
    EXPECT_EQ(incompleteWrite(fine), "rfile_close.txt could not be written completely");
    RFile reader;
    StartText(reader, "1");
    EXPECT_TRUE(EndFile(reader));
}

TEST(RFile, ReadsAFileInChunksAndWritesWithLineBreaks)
{
    const std::string path = ::testing::TempDir() + "rfile_roundtrip.txt";
    RFile w;
    w.name = path;
    StartFile(w, Encoding::Utf8, Eio::Write, false);
    // A Utf8 writer starts a new file with the byte-order mark, and WriteLine ends each line with
    // \r\n.
    std::string expected = "\xEF\xBB\xBF";
    for (int k = 0; k < 20000; ++k) {
        ASSERT_TRUE(WriteLine(w, std::to_string(k) + ",  " + std::to_string(-k)));
        expected += std::to_string(k) + ",  " + std::to_string(-k) + "\r\n";
    }
    EndFile(w);
    EXPECT_EQ(fileText(path), expected);

    // Appending continues the file without a second byte-order mark.
    StartFile(w, Encoding::Utf8, Eio::Write, true);
    WriteText(w, "tail");
    EndFile(w);
    EXPECT_EQ(fileText(path), expected + "tail");

    // The mark is part of the first item: the reader never skips it.
    RFile r;
    r.name = path;
    // Read as Ansi, the mark stays glued to the first "0", so the first read returns 1.
    StartFile(r, Encoding::Ansi, Eio::Read, false);
    int v = 0;
    EXPECT_EQ(ReadOneInteger(r, v), 1);
    long long sum = 0, count = 0;
    while (ReadOneInteger(r, v) == 0) {
        sum += v;
        ++count;
    }
    // Each of the 20000 lines gives 2 items, 40000 in all, less the marked first one: 39999. Each
    // line adds k and -k, so the sum is 0. "tail" fails and ends the loop.
    EXPECT_EQ(count, 2 * 20000 - 1);  // the mark took the first "0"; "tail" ends it
    EXPECT_EQ(sum, 0);
}

// A flush hands a writer's text to the file while it stays open; one that the disk
// refuses says so, with the reason.
TEST(RFile, FlushHandsTheTextToTheFileNow)
{
    RFile log;
    log.name = ::testing::TempDir() + "rfile_log.txt";
    StartFile(log, Encoding::Utf8, Eio::Write, false);
    ASSERT_TRUE(WriteLine(log, "SOLVER for QUAV 2"));
    // The text is in the file while it is still open: the mark, then the line with its \r\n.
    EXPECT_TRUE(FlushFile(log));
    EXPECT_EQ(fileText(log.name), "\xEF\xBB\xBFSOLVER for QUAV 2\r\n");
    EXPECT_TRUE(EndFile(log));

    const quav::testing::TempFolder tmp;
    RFile full;
    full.name = quav::testing::plantDevice(tmp.path(), "full", "/dev/full", S_IFCHR, 1, 7);
    StartFile(full, Encoding::Ansi, Eio::Write, false);
    ASSERT_TRUE(WriteLine(full, "a line"));
    // The refused flush records the reason at once; the close then also fails, and a flush with
    // nothing open returns false.
    EXPECT_FALSE(FlushFile(full));
    EXPECT_EQ(incompleteWrite(full), "full could not be written completely (No space left on device)");
    EXPECT_FALSE(EndFile(full));
    EXPECT_FALSE(FlushFile(full));  // nothing open
}

TEST(RFile, OpeningAMissingFileThrowsWithTheReason)
{
    RFile f;
    f.name = ::testing::TempDir() + "no/such/file";
    // Both modes must throw FileOpenError whose message ends with the full name and the system's
    // reason, and f is left closed.
    for (const Eio mode : {Eio::Read, Eio::Write}) {
        try {
            StartFile(f, Encoding::Ansi, mode, false);
            ADD_FAILURE() << "opened";
        } catch (const FileOpenError& e) {
            EXPECT_TRUE(std::string(e.what()).ends_with(f.name + ": No such file or directory")) << e.what();
        }
    }
    EXPECT_FALSE(f.isOpen());
}

}  // namespace
}  // namespace quav::solver
