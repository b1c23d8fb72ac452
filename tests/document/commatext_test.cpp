/*
 * Table-driven checks of how the document's lines are split into fields. commaTextSplit separates
 * at commas or runs of blanks and groups quoted text, and keywordSplit cuts only at blanks.
 * DQuotedStr must quote a field so that splitting gives the same field back.
 */
#include "document/commatext.h"

#include <gtest/gtest.h>

using namespace quav;
using Fields = std::vector<std::string>;

namespace {

// One row of a table; its name is streamed into each failure so the failing row can be told apart.
struct SplitCase {
    const char* name;
    std::string line;
    Fields fields;
};

}  // namespace

TEST(CommaText, SplitsRowsLikeTheDocumentReader)
{
    // Blanks next to a comma belong to it, so an empty field comes only from a comma with nothing
    // but blanks before the next comma or the line end. A line of blanks alone yields no field.
    const SplitCase cases[] = {
        {"plain", "a,b", {"a", "b"}},
        {"blanksAroundCommaBelongToIt", "  a , b  ", {"a", "b"}},
        {"blankRunSeparates", "a   b\tc", {"a", "b", "c"}},
        {"fixedWidthReals", "  1.00000000000000E+00 -2.50000000000000E-03",
         {"1.00000000000000E+00", "-2.50000000000000E-03"}},
        {"emptyBetweenCommas", "a,,b", {"a", "", "b"}},
        {"emptyBetweenCommasWithBlanks", "a , , b", {"a", "", "b"}},
        {"leadingComma", ",a", {"", "a"}},
        {"trailingComma", "a,", {"a", ""}},
        {"trailingCommaAfterBlank", "1.0 ,", {"1.0", ""}},
        {"trailingCommaThenBlanks", "0,  ", {"0", ""}},
        {"empty", "", {}},
        {"onlyBlanks", " \t\r ", {}},
        {"quotedHoldsCommaAndBlank", "\"a, b\",c", {"a, b", "c"}},
        {"doubledQuote", "\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"emptyQuoted", "\"\"", {""}},
        {"emptyQuotedThenField", "\"\",x", {"", "x"}},
        {"textAfterClosingQuote", "\"ab\"cd", {"ab", "cd"}},
        {"unterminatedQuoteTakesTheRest", "x,\"open end", {"x", "open end"}},
        {"quoteInsideFieldIsPlain", "a\"b", {"a\"b"}},
        {"utf8IsNoBlank", "\xC3\xA9t\xC3\xA9,\xE2\x82\xAC", {"\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC"}},
        {"coordinate", "1,x", {"1", "x"}},
        {"coordinateWithoutName", "0,", {"0", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(commaTextSplit(c.line), c.fields) << c.name;
}

TEST(CommaText, KeywordSplittingCutsOnlyAtBlanks)
{
    // Commas stay inside a value here, so "$PARMX 0," passes "0," on, which commaTextSplit turns
    // into "0" and an empty name.
    const SplitCase cases[] = {
        {"oneLineReal", "$DELT   1.00000000000000E+00", {"$DELT", "1.00000000000000E+00"}},
        {"commaStaysInValue", "$PARMX 1,x", {"$PARMX", "1,x"}},
        {"emptyName", "$PARMX 0,", {"$PARMX", "0,"}},
        {"extraFields", "$LMAX 5 7", {"$LMAX", "5", "7"}},
        {"blockKeyword", "  $VARATTR \t", {"$VARATTR"}},
        {"quoted", "$X \"a b\" c", {"$X", "a b", "c"}},
        {"commasAreNoSeparators", "a,,b", {"a,,b"}},
        {"blank", "   ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(keywordSplit(c.line), c.fields) << c.name;
}

TEST(CommaText, DQuotedStrGivesOneFieldBack)
{
    // Only text that would split differently is quoted: plain words stay bare, while empty text,
    // blanks, tabs, commas and quotes get quotes, with each inner quote doubled.
    const struct {
        std::string text;
        std::string quoted;
    } cases[] = {
        {"", "\"\""},
        {"Graph1", "Graph1"},
        {"two words", "\"two words\""},
        {"a\"b", "\"a\"\"b\""},
        {"a,b", "\"a,b\""},
        {"\ttab", "\"\ttab\""},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"\"", "\"\"\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DQuotedStr(c.text), c.quoted) << c.text;
        // Splitting the quoted text must give it back as one field, also when another field
        // follows after a comma.
        EXPECT_EQ(commaTextSplit(DQuotedStr(c.text)), Fields{c.text}) << c.text;
        EXPECT_EQ(commaTextSplit(DQuotedStr(c.text) + ",1"), (Fields{c.text, "1"})) << c.text;
    }
}
