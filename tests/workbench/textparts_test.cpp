// The parts the own text viewer shows a large file in: together they are the whole
// file's text as it was shown at once, line for line.
#include "workbench/textparts.h"

#include "platform/ansi.h"
#include "platform/files.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <random>

using namespace quav;
using namespace quav::testing;

namespace {

// The text the viewer showed when it took the file at once.
std::string wholeText(const std::string& bytes)
{
    std::string text;
    const std::vector<std::string> lines = platform::splitLines(platform::ansiToUtf8(bytes));
    for (size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\n" : "") + lines[i];
    return text;
}

// The parts of `bytes` hold its lines in order, each part at least one, and read back
// as the whole text.
void expectWhole(const std::string& bytes, std::uint64_t partBytes)
{
    const TempFolder tmp;
    const std::string path = tmp.file("list.Q$TXT");
    writeBytes(path, bytes);
    const std::optional<TextParts> parts = textParts(path, partBytes);
    ASSERT_TRUE(parts.has_value());
    const size_t lines = platform::splitLines(platform::ansiToUtf8(bytes)).size();
    EXPECT_EQ(parts->lines, lines);
    ASSERT_FALSE(parts->parts.empty());
    std::string joined;
    std::uint64_t next = 0, line = 0;
    for (size_t k = 0; k < parts->parts.size(); ++k) {
        const TextParts::Part& p = parts->parts[k];
        EXPECT_EQ(p.begin, next);
        EXPECT_EQ(p.firstLine, line);
        EXPECT_TRUE(p.lines > 0 || lines == 0);
        // A part is cut at the first line start past its size.
        if (k + 1 < parts->parts.size()) {
            EXPECT_GE(p.end - p.begin, partBytes);
        }
        next = p.end;
        line += p.lines;
        const std::optional<std::string> text = partText(path, *parts, k);
        ASSERT_TRUE(text.has_value());
        joined += (k > 0 ? "\n" : "") + *text;
    }
    EXPECT_EQ(next, bytes.size());
    EXPECT_EQ(line, lines);
    EXPECT_TRUE(joined == wholeText(bytes)) << joined.size() << " characters against " << wholeText(bytes).size();
}

}  // namespace

TEST(TextParts, PartsReadBackAsTheWholeText)
{
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"one line without a line end", "abc"},
        {"CR LF", "a\r\nb\r\n"},
        {"LF, empty lines", "a\n\n\nb\n"},
        {"CR, empty lines", "a\r\r\rb"},
        {"LF CR is two line ends", "a\n\rb\n\r"},
        {"byte-order mark", "\xEF\xBB\xBFu\r\nv\r\n"},
        {"only a byte-order mark", "\xEF\xBB\xBF"},
        {"UTF-8 names", "       \xC3\xA9t\xC3\xA9=  1.00000E+00\r\n   \xE2\x82\xAC\r\n"},
        {"Windows-1252", "caf\xE9\r\nna\xEFve\r\n"},
        {"Windows-1252 after a byte-order mark", "\xEF\xBB\xBF\xE9\r\n"},
    };
    for (const auto& c : cases) {
        for (const std::uint64_t partBytes : {std::uint64_t(1), std::uint64_t(3), kTextPartBytes}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", parts of " << partBytes);
            expectWhole(c.bytes, partBytes);
        }
    }
    // Random lines of every kind of line end, some not UTF-8.
    std::mt19937 rng(11);
    const std::string pieces[] = {"\r\n", "\n", "\r", " 1.00000E+00", "x", "\xC3\xA9", "\xE9", "  "};
    for (int round = 0; round < 40; ++round) {
        std::string bytes;
        const int n = std::uniform_int_distribution<int>(0, 200)(rng);
        for (int i = 0; i < n; ++i) {
            const int k = std::uniform_int_distribution<int>(0, round % 2 == 0 ? 5 : 7)(rng);
            bytes += pieces[k];
        }
        SCOPED_TRACE(round);
        expectWhole(bytes, std::uniform_int_distribution<std::uint64_t>(1, 64)(rng));
    }
}

// Lines across the pieces the file is read in: a CR LF whose LF starts the second
// megabyte, a character of several bytes across the two.
TEST(TextParts, LinesAcrossThePiecesTheFileIsReadIn)
{
    const size_t mb = size_t(1) << 20;
    for (const std::string& end : {std::string("\r\n"), std::string("\xC3\xA9\n")}) {
        SCOPED_TRACE(end.size());
        std::string bytes = std::string(mb - 1, 'a') + end + std::string(2000, 'b') + "\r" + "tail";
        expectWhole(bytes, 1000);
        expectWhole(bytes, kTextPartBytes);
    }
}
