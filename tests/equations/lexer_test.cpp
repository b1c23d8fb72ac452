/*
 * Tests three lexer entry points against fixed cases. getToken splits code text into tokens with
 * numeric codes. getLine joins continued script lines into display text and blank-free code.
 * getWord classifies one word against a Document's coordinates, variables and built-ins. getToken
 * and getWord return the position after what they read, or -1 when nothing is left, and the tests
 * check that position as well as the outputs.
 */
#include "equations/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quav;

namespace {

// "token/code token/code ..." for the whole text.
std::string tokens(std::string_view text)
{
    // getToken returns the position after the token, so passing it back in walks the text; a
    // negative return ends the loop, and an empty text yields an empty string.
    std::string out, token;
    int code = 0;
    for (int p = 0; (p = getToken(text, p, token, code)) >= 0;) {
        if (!out.empty()) out += ' ';
        out += token + "/" + std::to_string(code);
    }
    return out;
}

}  // namespace

TEST(Lexer, TokensAndNumerals)
{
    // The cases pin the numeral splits by example: "1E+" gives 1E and +, while "2EX" gives 2 and
    // EX; "1.2.3" gives "1.2." and then 3, and "1E5.3" gives "1E5." and then 3.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"12", "12/1002"},
        {"1.5", "1.5/1003"},
        {".5", ".5/1003"},
        {"1.+a", "1./1003 +/1021 a/1001"},
        {"1.E5", "1.E5/1003"},
        {"2.5D-3", "2.5D-3/1003"},
        {"7e+2", "7e+2/1003"},
        {"2EX", "2/1002 EX/1001"},
        {"1.2.3", "1.2./1003 3/1002"},
        {"12.", "12./1002"},  // a point at the very end stays an integer numeral
        {"1E+", "1E/1002 +/1021"},
        {"1E5.3", "1E5./1003 3/1002"},
        {"x=>y", "x/1001 =>/1029 y/1001"},
        {"a<>b><c", "a/1001 <>/1032 b/1001 ></1032 c/1001"},
        {"a<=b=<c>=d", "a/1001 <=/1031 b/1001 =</1031 c/1001 >=/1029 d/1001"},
        {"a**-b", "a/1001 **/1025 -/1022 b/1001"},
        {"a*b/c^d~e=f<g>h", "a/1001 */1023 b/1001 //1024 c/1001 ^/1026 d/1001 ~/1033 e/1001 "
                            "=/1027 f/1001 </1030 g/1001 >/1028 h/1001"},
        {"_a", "_/1000 a/1001"},
        {"a_1.b", "a_1/1001 ./1000 b/1001"},
        {"(%&|[],)", "(/1000 %/1000 &/1000 |/1000 [/1000 ]/1000 ,/1000 )/1000"},
        {"\xCE\xB1\xCE\xB2\xE2\x82\x81", "\xCE\xB1\xCE\xB2/1001 \xE2\x82\x81/1000"},  // αβ then ₁
        {"\xD9\xA1\xD9\xA2.5", "\xD9\xA1\xD9\xA2.5/1003"},  // Arabic-Indic 12.5
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens(c.text), c.expected) << c.text;

    // Reading from the end of the text returns -1 and resets both outputs, so a stale token or
    // code is not left behind.
    std::string token = "x";
    int code = 0;
    EXPECT_EQ(getToken("ab", 2, token, code), -1);
    EXPECT_EQ(token, "");
    EXPECT_EQ(code, TokenOther);
}

TEST(Lexer, LogicalLines)
{
    const struct {
        // next is getLine's return value, the index after the last line it used, or -1 when index
        // is past the end.
        std::vector<std::string> lines;
        int index;
        int next;
        const char* text;
        const char* code;
    } cases[] = {
        {{"a = b + &", "z", "q"}, 0, 2, "a = b + &\nz", "a=b+z"},
        {{"a = b &", "z"}, 0, 2, "a = b &\nz", "a=bz"},
        {{"a = 1 # note &", "b = 2"}, 0, 1, "a = 1 # note &", "a=1"},
        {{"x", "  ", "y"}, 1, 2, "", ""},
        {{"# only a comment"}, 0, 1, "# only a comment", ""},
        {{"%END IF  \t"}, 0, 1, "%END IF", "%ENDIF"},
        {{"u [ x , 0 ]\t=\xC2\xA0" "1"}, 0, 1, "u [ x , 0 ]\t=\xC2\xA0" "1", "u[x,0]=1"},
        {{"a = b &", "", "c"}, 0, 2, "a = b &", "a=b"},
        // A continuation on the last line ends the statement instead of dropping it.
        {{"q = 1", "a = b &"}, 1, 2, "a = b &", "a=b"},
        {{"a = b +&", "  &"}, 0, 2, "a = b +&\n  &", "a=b+"},
        {{"a"}, 1, -1, "", ""},
        {{}, 0, -1, "", ""},
    };
    for (const auto& c : cases) {
        // Both outputs start as junk, so each case proves that getLine overwrites them, even when
        // it returns -1.
        std::string text = "junk", code = "junk";
        EXPECT_EQ(getLine(c.lines, c.index, text, code), c.next) << c.text;
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(code, c.code) << c.text;
    }
}

namespace {

Document wordDocument(int parmt, int parmx, int parmy)
{
    Document doc;
    doc.g.PARMT = parmt;
    doc.g.PARMX = parmx;
    doc.g.PARMY = parmy;
    doc.coordName = {"Time", "r", "z"};
    // The state variables r and max, the sub variable U and the temporary z share names with a
    // coordinate, a built-in and the state variable u, so each case shows which lookup wins.
    doc.vnam[0] = {"u", "w", "r", "max"};
    doc.vnam[1] = {"s1", "U"};
    doc.vnam[2] = {"k"};
    doc.vnam[3] = {"tmp", "z"};
    return doc;
}

struct WordCase {
    // Each case gives getWord's expected results: the word in its declared spelling, its class and
    // number, and the position after it.
    const char* text;
    int parmt, parmx, parmy;
    const char* word;
    int cls;
    int number;
    int end;
};

}  // namespace

TEST(Lexer, WordClassesAndLookupOrder)
{
    const WordCase cases[] = {
        // Coordinates come first while their flag is set; otherwise the symbol is found.
        {"TIME", 1, 1, 1, "TIME", 15, 0, 4},
        {"r", 1, 1, 0, "r", 16, 0, 1},
        {"r", 1, 0, 1, "r", 1, 3, 1},
        {"z", 0, 1, 1, "z", 17, 0, 1},
        {"z", 0, 1, 0, "z", 13, 2, 1},
        // State variables before sub variables; lists by 1-based index.
        {"U", 0, 0, 0, "U", 1, 1, 1},
        {"S1", 0, 0, 0, "S1", 11, 1, 2},
        {"K", 0, 0, 0, "K", 12, 1, 1},
        {"tmp+1", 0, 0, 0, "tmp", 13, 1, 3},
        // A declared symbol named like a built-in is the symbol.
        {"MAX(a,b)", 0, 0, 0, "MAX", 1, 4, 3},
        {"MIN(a,b)", 0, 0, 0, "MIN", 51, 8, 4},
        {"min", 0, 0, 0, "min", 18, 0, 3},
        {"FOO(x)", 0, 0, 0, "FOO", 51, 0, 4},
        {"atan2(", 0, 0, 0, "atan2", 51, 19, 6},
        // Bracket forms, built from the declared coordinate names, in their spelling.
        {"u[r]", 0, 1, 0, "u[r]", 3, 1, 4},
        {"u[R,0]", 0, 1, 0, "u[r,0]", 4, 1, 6},
        {"w[r,1]", 0, 1, 1, "w[r,1]", 5, 2, 6},
        {"u[r,2]", 0, 1, 1, "u[r,2]", 6, 1, 6},
        {"u[z]", 0, 1, 1, "u[z]", 7, 1, 4},
        {"u[z,0]", 0, 0, 1, "u[z,0]", 8, 1, 6},
        {"u[z,1]", 0, 0, 1, "u[z,1]", 9, 1, 6},
        {"u[z,2]", 0, 0, 1, "u[z,2]", 10, 1, 6},
        {"u[r,z]", 0, 1, 1, "u[r,z]", 20, 1, 6},
        {"u[time]", 1, 0, 0, "u[Time]", 2, 1, 7},
        {"u[z,r]", 0, 1, 1, "u", 1, 1, 1},        // y before x is no form
        {"u[r]", 0, 0, 1, "u", 1, 1, 1},          // x not in use
        {"u[Time,0]", 1, 0, 0, "u", 1, 1, 1},     // no numbered t forms
        {"u[r,z]", 0, 1, 0, "u", 1, 1, 1},        // mixed form needs both
        // Operators and punctuation.
        {"+", 0, 0, 0, "+", 31, 0, 1},
        {"-", 0, 0, 0, "-", 32, 0, 1},
        {"*", 0, 0, 0, "*", 33, 0, 1},
        {"/", 0, 0, 0, "/", 34, 0, 1},
        {"**", 0, 0, 0, "**", 35, 0, 2},
        {"^", 0, 0, 0, "^", 36, 0, 1},
        {">", 0, 0, 0, ">", 37, 0, 1},
        {"=>", 0, 0, 0, "=>", 38, 0, 2},
        {"=", 0, 0, 0, "=", 39, 0, 1},
        {"=<", 0, 0, 0, "=<", 40, 0, 2},
        {"<", 0, 0, 0, "<", 41, 0, 1},
        {"~", 0, 0, 0, "~", 42, 0, 1},
        {"&", 0, 0, 0, "&", 43, 0, 1},
        {"|", 0, 0, 0, "|", 44, 0, 1},
        {"><", 0, 0, 0, "><", 45, 0, 2},
        {"(", 0, 0, 0, "(", 0, 0, 1},
        {"1.5e3", 0, 0, 0, "1.5e3", 14, 0, 5},
        {"", 0, 0, 0, "", 0, 0, -1},
    };
    // A new document per case applies that case's coordinate flags.
    for (const WordCase& c : cases) {
        const Document doc = wordDocument(c.parmt, c.parmx, c.parmy);
        std::string word;
        int cls = -1, number = -1;
        // getWord matches case-insensitively but returns the declared spelling, so u[R,0] gives
        // u[r,0] and u[time] gives u[Time]. A bracket form that is not allowed falls back to the
        // bare name u, ending at position 1.
        EXPECT_EQ(getWord(doc, c.text, 0, word, cls, number), c.end) << c.text;
        EXPECT_EQ(word, c.word) << c.text;
        EXPECT_EQ(cls, c.cls) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
    }
}
