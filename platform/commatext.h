// Comma text: the way the system's text files cut a line into fields, and the quoting
// that protects a text from it.
//
// A text is cut at one delimiter or at a run of blanks and control characters (every byte
// of code 32 or less, NUL included), blanks around a delimiter belonging to it. Leading
// blanks are skipped; a delimiter at the start gives an empty first field, two delimiters
// with only blanks between them enclose an empty field, and a delimiter that is the very
// last byte of the text adds an empty last field (one followed by blanks adds none: trim
// the text first where trailing blanks are not to count). A field that begins with a
// double quote runs to the matching double quote, a doubled double quote inside standing
// for one, and may hold blanks and delimiters; the quotes are not part of the field.
// Bytes of 128 and above (UTF-8 sequences) are ordinary characters. With the delimiter
// ',' this is comma-text splitting; with ' ' it cuts at blanks only (keyword splitting).
//
// The splitter works in one pass without allocating for ordinary fields: the fields are
// views into the text, and only a quoted field with a doubled quote inside gets a string
// of its own. Loading a large mesh or job splits hundreds of thousands of rows, so this
// matters.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace quav::platform {

// The fields of one split text. Views point into the text that was split (which must
// outlive them) or into storage owned here; splitting again discards the old fields.
class SplitFields {
public:
    size_t size() const { return fields_.size(); }
    bool empty() const { return fields_.empty(); }
    std::string_view operator[](size_t i) const { return fields_[i]; }
    std::vector<std::string> strings() const { return {fields_.begin(), fields_.end()}; }

private:
    friend void splitText(std::string_view text, char delimiter, SplitFields& out);
    std::vector<std::string_view> fields_;
    std::deque<std::string> unquoted_;  // a deque never moves its elements
};

// Splits `text` at `delimiter` (',' or ' ') into `out`.
void splitText(std::string_view text, char delimiter, SplitFields& out);
// The same into separate strings, replacing what `out` held.
void splitText(std::string_view text, char delimiter, std::vector<std::string>& out);

// `s` in the form that comma text reads back as the one field `s`: two double quotes for
// an empty string; `s` between double quotes, inner double quotes doubled, when it holds
// a blank, a control character, a double quote or a comma; otherwise `s` unchanged.
std::string DQuotedStr(std::string_view s);

// True for the bytes that trimming and splitting treat as blanks (code 32 or less).
inline bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// `s` without leading and trailing blanks and control characters.
std::string_view trimBlanks(std::string_view s);
// `s` without trailing blanks and control characters.
std::string_view trimRightBlanks(std::string_view s);

}  // namespace quav::platform
