// The two ways a line of a document file is cut into fields, and the quoting that
// protects a text from them.
//
// Keyword splitting cuts a keyword line at runs of blanks and control characters (every
// byte of code 32 or less). Comma-text splitting cuts a row at one comma or at a run of
// blanks and control characters, blanks around a comma belonging to the separator; a
// comma at the start of the row gives an empty first field, two commas with only blanks
// between them enclose an empty field, and a comma at the very end adds an empty last
// field. In both, a field that begins with a double quote runs to the matching double
// quote, a doubled double quote inside standing for one, and may hold blanks and commas;
// the quotes are not part of the field. Leading and trailing blanks of the line are
// ignored. Bytes of 128 and above (UTF-8 sequences) are ordinary characters.
//
// The splitter works in one pass without allocating for ordinary fields: the fields are
// views into the line, and only a quoted field with a doubled quote inside gets a string
// of its own. Loading a large mesh splits hundreds of thousands of rows, so this matters.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace quav {

// The fields of one split line. Views point into the line that was split (which must
// outlive them) or into storage owned here; splitting again discards the old fields.
class SplitFields {
public:
    size_t size() const { return fields_.size(); }
    bool empty() const { return fields_.empty(); }
    std::string_view operator[](size_t i) const { return fields_[i]; }
    std::vector<std::string> strings() const { return {fields_.begin(), fields_.end()}; }

private:
    friend void splitFields(std::string_view line, char delimiter, SplitFields& out);
    std::vector<std::string_view> fields_;
    std::deque<std::string> unquoted_;  // a deque never moves its elements
};

// Splits `line` with `delimiter` ',' (comma text) or ' ' (keyword splitting) into `out`.
void splitFields(std::string_view line, char delimiter, SplitFields& out);

// Comma-text splitting of a row into separate strings.
std::vector<std::string> commaTextSplit(std::string_view line);
// Keyword splitting of a keyword line into separate strings.
std::vector<std::string> keywordSplit(std::string_view line);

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

}  // namespace quav
