// Lexer of the equation language: logical lines, tokens, numerals and word classes.
//
// A script page is a list of physical lines. getLine joins the lines of one statement (a
// line ending in "&" continues on the next) and strips blanks and "#" comments, giving
// the code text that everything else scans; the language is blind to blanks, so u [x]
// is u[x] and %END IF is %ENDIF. getToken cuts raw tokens, getNumber scans numerals for
// it, and getWord classifies a token against the document's symbol lists and the
// built-in functions. Word classes are the operand classes and operator codes of the
// byte code (equations/bytecode.h), so the compilers emit a word's class as a code byte.
//
// Text is UTF-8; positions are 0-based byte offsets into the code text and -1 means that
// nothing is left. Letters and digits are tested in the Unicode sense; names are compared
// with ASCII letters upper-cased. All functions are pure: they keep no state.
#pragma once

#include "common/document.h"

#include <string>
#include <string_view>
#include <vector>

namespace quav {

// Token codes of getToken.
enum TokenCode : int {
    TokenOther = 1000,      // any other single character
    TokenName = 1001,       // a letter, then letters, digits and "_"
    TokenInteger = 1002,    // numeral without fraction or exponent
    TokenReal = 1003,       // numeral with fraction or exponent
    TokenPlus = 1021,       // +
    TokenMinus = 1022,      // -
    TokenStar = 1023,       // *
    TokenSlash = 1024,      // /
    TokenPower = 1025,      // **
    TokenCaret = 1026,      // ^
    TokenEqual = 1027,      // =
    TokenGreater = 1028,    // >
    TokenGreaterEq = 1029,  // >= or =>
    TokenLess = 1030,       // <
    TokenLessEq = 1031,     // <= or =<
    TokenNotEqual = 1032,   // <> or ><
    TokenTilde = 1033,      // ~
};

// Word classes of getWord that are not operand classes or operators of the byte code.
inline constexpr int kWordPunctuation = 0;  // a TokenOther other than "&" and "|"
inline constexpr int kWordUndeclared = 18;  // undeclared name not followed by "(" (a local)
inline constexpr int kWordCall = 51;        // name followed by "(": a function call

// Reads the logical line that begins at lines[index]: `text` receives the physical lines,
// each followed by LF, with trailing blanks (the last LF included) removed; `code` the
// characters that are neither blanks nor in a "#" comment, without the final "&" of each
// continued line. Returns the index of the first line after the statement, or -1 when
// `index` is past the last line. A "&" on the last line ends the statement there.
int getLine(const std::vector<std::string>& lines, int index, std::string& text,
            std::string& code);

// Cuts the token that begins at `pos`: sets `token` and `code`, returns the position after
// it; at or past the end returns -1 with an empty token and code TokenOther.
int getToken(std::string_view text, int pos, std::string& token, int& code);

// Scans a numeral from `pos` (a digit or a "." before a digit); sets `code` to TokenInteger
// or TokenReal and returns the position after it. The flags are 0 on the outer call.
int getNumber(std::string_view text, int pos, int& code, int inFraction, int inExponent);

// Classifies the word that begins at `pos` against the symbols of `doc`. Returns the
// position after it (after the "(" for a call, after the bracket suffix of u[x] forms),
// or -1 at the end of the text with an empty word and class and number 0. `number` is the
// 1-based index of a symbol, the built-in number of a call (0 for an unknown name), else 0.
int getWord(const Document& doc, std::string_view text, int pos, std::string& word,
            int& wordClass, int& number);

// ASCII case-insensitive equality, the comparison of every name lookup.
bool sameName(std::string_view a, std::string_view b);

}  // namespace quav
