// The equation lexer. Numerals follow the rules of the system's Fortran heritage: an
// exponent may be written with E or D in either case, "1." and ".5" are numerals, and a
// second point ends a numeral (1.2.3 is the numeral "1.2." and then 3); what does not
// convert to a number is left for the expression compiler to reject. Positions are byte
// offsets; multi-byte UTF-8 characters are always stepped over whole.
#include "equations/lexer.h"

#include "equations/bytecode.h"
#include "equations/unicodeclass.h"
#include "platform/ansi.h"

#include <array>

namespace quav {

using equations::decodeUtf8;
using equations::digitValue;
using equations::isBlank;
using equations::isLetter;

namespace {

int size(std::string_view text) { return static_cast<int>(text.size()); }

// Positions outside the text answer false, so callers may probe pos + 1 past the end without a
// check; a digit of any script counts, as digitValue decides.
bool isDigitAt(std::string_view text, int pos)
{
    if (pos < 0 || pos >= size(text)) return false;
    int n = 0;
    return digitValue(decodeUtf8(text, std::size_t(pos), n)) >= 0;
}

// Position after the run of decimal digits that starts at `pos`.
int skipDigits(std::string_view text, int pos)
{
    while (pos < size(text)) {
        int n = 0;
        if (digitValue(decodeUtf8(text, std::size_t(pos), n)) < 0) break;
        // n is the byte length of the decoded character, so a multi-byte digit is stepped over
        // whole.
        pos += n;
    }
    return pos;
}

bool isExponentLetter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// Drops trailing bytes up to 0x20, among them the LF that getLine appends after every line; UTF-8
// lead and continuation bytes are at least 0x80, so a multi-byte character is never cut.
void trimRight(std::string& s)
{
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.pop_back();
}

}  // namespace

// Only ASCII letters fold, and texts of different byte lengths never match: "Abc" equals "aBC" but
// not "Abc ".
bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// Reads one statement starting at line `index`: `text` gets the raw lines joined by LF, and `code`
// gets the same with blanks and comments removed. Returns the index of the first line after the
// statement, or -1 when `index` is out of range.
int getLine(const std::vector<std::string>& lines, int index, std::string& text, std::string& code)
{
    text.clear();
    code.clear();
    const int count = static_cast<int>(lines.size());
    if (index < 0 || index >= count) return -1;
    for (;;) {
        const std::string& line = lines[std::size_t(index)];
        text += line;
        text += '\n';
        for (std::size_t p = 0; p < line.size();) {
            // '#' ends only this physical line; a continued line is read again from its start.
            if (line[p] == '#') break;
            int n = 0;
            const char32_t c = decodeUtf8(line, p, n);
            if (!isBlank(c)) code.append(line, p, std::size_t(n));
            p += std::size_t(n);
        }
        ++index;
        // The '&' test looks at the code after blanks and comments are gone, so "a + & # note"
        // still continues onto the next line.
        if (code.empty() || code.back() != '&') break;
        code.pop_back();
        // A continuation on the last line continues into nothing: the statement ends here.
        if (index >= count) break;
    }
    trimRight(text);
    return index;
}

// inFraction says a point was already read and inExponent that an exponent letter was. Returns the
// end offset and sets code to TokenReal or TokenInteger.
int getNumber(std::string_view text, int pos, int& code, int inFraction, int inExponent)
{
    const int last = size(text) - 1;
    const int q = skipDigits(text, pos);
    int end = q;
    if (q <= last) {
        const char ch = text[std::size_t(q)];
        if (isExponentLetter(ch)) {
            // An exponent letter counts only once and never as the last character: in "1E5E3" the
            // numeral is "1E5" and "E3" is lexed next as a name, and a final "1E" gives "1" and
            // then "E".
            if (!inExponent && q != last) {
                const char next = text[std::size_t(q) + 1];
                // The recursion sets both flags, so a later point only closes the numeral: "1E5.2"
                // gives "1E5." and then "2".
                if (isDigitAt(text, q + 1)) {
                    end = getNumber(text, q + 1, code, 1, 1);
                    code = TokenReal;
                    return end;
                }
                // "1E+x" becomes "1E+" because the recursion at q + 2 reads no digits, which
                // leaves the numeral for numeralValue to refuse; a letter followed by anything
                // else is not part of the numeral, so "2ex" gives "2" and then the name "ex".
                if (next == '+' || next == '-') {
                    if (q + 1 == last) {
                        end = q + 1;  // the letter belongs to the numeral, the sign does not
                    } else {
                        end = getNumber(text, q + 2, code, 1, 1);
                        code = TokenReal;
                        return end;
                    }
                }
            }
        } else if (ch == '.') {
            // A second point, a point after an exponent, or a point as the final character is
            // taken as the numeral's last byte and ends it.
            if (inFraction || inExponent || q == last) {
                end = q + 1;
            } else {
                end = getNumber(text, q + 1, code, 1, 0);
                code = TokenReal;
                return end;
            }
        }
    }
    // Reached when neither a point nor an exponent continued the digits at this level.
    code = inFraction ? TokenReal : TokenInteger;
    return end;
}

// Reads one token at `pos`: a name (a letter, then letters, digits or '_'), a numeral (a digit, or
// '.' before a digit), or an operator character. Returns the end offset, or -1 at or past the end.
int getToken(std::string_view text, int pos, std::string& token, int& code)
{
    token.clear();
    code = TokenOther;
    if (pos < 0 || pos >= size(text)) return -1;
    int n = 0;
    const char32_t ch = decodeUtf8(text, std::size_t(pos), n);
    // `next` is a raw byte and is only compared with ASCII characters, so a multi-byte character
    // after the current one never matches.
    const char next = pos + 1 < size(text) ? text[std::size_t(pos) + 1] : '\0';
    int end = pos + n;
    if (isLetter(ch)) {
        while (end < size(text)) {
            int m = 0;
            const char32_t c = decodeUtf8(text, std::size_t(end), m);
            if (!isLetter(c) && digitValue(c) < 0 && c != U'_') break;
            end += m;
        }
        code = TokenName;
    } else if (digitValue(ch) >= 0 || (ch == U'.' && isDigitAt(text, pos + 1))) {
        end = getNumber(text, pos, code, 0, 0);
    } else {
        switch (ch) {
        case U'*':
            code = next == '*' ? TokenPower : TokenStar;
            break;
        case U'<':
            // Two-character comparisons are accepted in either order: "<=" and "=<" are LessEq,
            // "<>" and "><" are NotEqual, and ">=" and "=>" are GreaterEq.
            code = next == '=' ? TokenLessEq : next == '>' ? TokenNotEqual : TokenLess;
            break;
        case U'=':
            code = next == '>' ? TokenGreaterEq : next == '<' ? TokenLessEq : TokenEqual;
            break;
        case U'>':
            code = next == '=' ? TokenGreaterEq : next == '<' ? TokenNotEqual : TokenGreater;
            break;
        case U'+': code = TokenPlus; break;
        case U'-': code = TokenMinus; break;
        case U'/': code = TokenSlash; break;
        case U'^': code = TokenCaret; break;
        case U'~': code = TokenTilde; break;
        // Any other character, such as "(", "," or "&", stays TokenOther and keeps its full UTF-8
        // length.
        default: break;
        }
        // Only the two-character codes advance by 2; every single-character operator uses the
        // decoded length.
        if (code == TokenPower || code == TokenLessEq || code == TokenNotEqual ||
            code == TokenGreaterEq)
            end = pos + 2;
    }
    token.assign(text.substr(std::size_t(pos), std::size_t(end - pos)));
    return end;
}

namespace {

bool textAt(std::string_view text, int pos, std::string_view s)
{
    // Compares ignoring ASCII case, and answers false when the text ends before `s` does.
    return pos + size(s) <= size(text) && sameName(text.substr(std::size_t(pos), s.size()), s);
}

// Classifies the bracket suffix of a state variable that begins at `pos`: sets the class
// and appends the suffix, in the declared spelling of the coordinate names, to `word`.
int bracketForm(const Document& doc, std::string_view text, int pos, std::string& word,
                int& wordClass)
{
    // Without '[' nothing is appended, and the class stays State.
    if (pos >= size(text) || text[std::size_t(pos)] != '[') return pos;
    const std::string& t = doc.coordName[0];
    const std::string& x = doc.coordName[1];
    const std::string& y = doc.coordName[2];
    const bool useT = doc.g.PARMT != 0, useX = doc.g.PARMX != 0, useY = doc.g.PARMY != 0;
    using namespace bytecode;
    struct Form {
        std::string suffix;
        int cls;
    };
    // At most 11 slots are filled: when x and y are both used, the mixed form is added in both
    // blocks.
    std::array<Form, 12> forms;
    int n = 0;
    const auto mixed = [&] { forms[std::size_t(n++)] = {"[" + x + "," + y + "]", StateXY}; };
    if (useX) {
        forms[std::size_t(n++)] = {"[" + x + "]", StateX};
        forms[std::size_t(n++)] = {"[" + x + ",0]", StateX0};
        forms[std::size_t(n++)] = {"[" + x + ",1]", StateX1};
        forms[std::size_t(n++)] = {"[" + x + ",2]", StateX2};
        if (useY) mixed();
    }
    if (useY) {
        forms[std::size_t(n++)] = {"[" + y + "]", StateY};
        forms[std::size_t(n++)] = {"[" + y + ",0]", StateY0};
        forms[std::size_t(n++)] = {"[" + y + ",1]", StateY1};
        forms[std::size_t(n++)] = {"[" + y + ",2]", StateY2};
        if (useX) mixed();
    }
    if (useT) forms[std::size_t(n++)] = {"[" + t + "]", StateT};
    // The first match wins. An unmatched '[' is left in place, so the next token is "[", which the
    // expression compiler rejects as ExprBadCharacter.
    for (int i = 0; i < n; ++i) {
        const Form& f = forms[std::size_t(i)];
        if (textAt(text, pos, f.suffix)) {
            wordClass = f.cls;
            word += f.suffix;
            return pos + size(f.suffix);
        }
    }
    return pos;
}

// Returns a number counted from 1, or 0 when the name is absent.
int indexIn(const std::vector<std::string>& names, std::string_view name)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (sameName(names[i], name)) return static_cast<int>(i) + 1;
    return 0;
}

}  // namespace

int getWord(const Document& doc, std::string_view text, int pos, std::string& word,
            int& wordClass, int& number)
{
    using namespace bytecode;
    word.clear();
    wordClass = 0;
    number = 0;
    int code = 0;
    const int end = getToken(text, pos, word, code);
    if (end < 0) return -1;
    switch (code) {
    case TokenOther:
        // "&" and "|" become the And and Or operators; every other lone character is punctuation.
        wordClass = word == "&" ? And : word == "|" ? Or : kWordPunctuation;
        return end;
    case TokenInteger:
    case TokenReal:
        wordClass = Constant;
        return end;
    case TokenName:
        break;
    default: {
        static constexpr std::array<int, 13> kOperatorOfToken{
            Add, Subtract, Multiply, Divide, Power, IntPower, Equal,
            Greater, GreaterEq, Less, LessEq, NotEqual, RoundEqual};
        // The index is code minus TokenPlus, so each operator token's offset from TokenPlus
        // selects its operator in this table.
        wordClass = kOperatorOfToken[std::size_t(code - TokenPlus)];
        return end;
    }
    }

    // A coordinate name is recognised only while that coordinate is in use, and it then takes
    // precedence over every variable list.
    if (doc.g.PARMT && sameName(word, doc.coordName[0])) {
        wordClass = Time;
        return end;
    }
    if (doc.g.PARMX && sameName(word, doc.coordName[1])) {
        wordClass = CoordX;
        return end;
    }
    if (doc.g.PARMY && sameName(word, doc.coordName[2])) {
        wordClass = CoordY;
        return end;
    }
    if ((number = indexIn(doc.vnam[0], word)) != 0) {
        wordClass = State;
        return bracketForm(doc, text, end, word, wordClass);
    }
    static constexpr std::array<int, 3> kListClass{Sub, Input, Temporary};
    for (std::size_t k = 1; k <= 3; ++k) {
        if ((number = indexIn(doc.vnam[k], word)) != 0) {
            wordClass = kListClass[k - 1];
            return end;
        }
    }
    // An unlisted name becomes a local unless "(" follows it directly. A call also consumes the
    // "(", so the call entry that fortran pushes serves as its opening barrier, and an unknown
    // built-in number 0 is reported there as ExprIncomplete.
    if (end >= size(text) || text[std::size_t(end)] != '(') {
        wordClass = kWordUndeclared;
        return end;
    }
    wordClass = kWordCall;
    number = builtinNumber(platform::asciiUpper(word));
    return end + 1;
}

}  // namespace quav
