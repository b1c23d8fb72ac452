/*
 * Reads a document file into memory, serves it line by line, and parses its keyword records and
 * numeric fields. A record is either a keyword with its value on the same line, or a keyword line
 * followed by body lines up to "$END". read1block takes one record per call from the reader that
 * open or openText set up.
 */
#include "document/docfile.h"

#include "common/document.h"
#include "document/commatext.h"
#include "platform/ansi.h"
#include "platform/files.h"
#include "platform/numfmt.h"

#include <charconv>
#include <cmath>
#include <climits>
#include <cstring>

namespace quav {

DocumentCutError::DocumentCutError(const std::string& keyword)
    : DocumentFormatError("the file ends inside its \"" + keyword + "\" record"),
      keyword_(keyword)
{
}

bool DocReader::open(const std::string& path)
{
    // Only a regular file is a document (a pipe could keep the reader waiting).
    if (!platform::fileExists(path)) return false;
    std::optional<std::string> read = platform::readFile(path);
    if (!read) return false;
    std::string bytes = std::move(*read);
    // Valid UTF-8 is kept as it is; any other bytes are taken as cp1252 and converted.
    if (platform::isValidUtf8(bytes)) {
        openText(std::move(bytes));
        // A byte-order mark is no part of the first line.
        if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
    } else {
        openText(platform::cp1252ToUtf8(bytes));
    }
    return true;
}

void DocReader::openText(std::string text)
{
    text_ = std::move(text);
    pos_ = 0;
    // Forgets the remembered LF position, which belonged to the previous text.
    nextLf_ = kUnknown;
}

std::string_view DocReader::readLine()
{
    if (atEnd()) return {};
    const size_t begin = pos_;
    const char* const data = text_.data();
    const size_t size = text_.size();
    // memchr runs many bytes at a time. The next LF is remembered, so that a file of
    // lone CR line ends is not searched to its end once for every line.
    if (nextLf_ == kUnknown || nextLf_ < begin) {
        const void* lf = std::memchr(data + begin, '\n', size - begin);
        nextLf_ = lf ? size_t(static_cast<const char*>(lf) - data) : size;
    }
    size_t end = nextLf_;
    // A CR before the next LF ends the line there, so LF, CRLF and lone CR line ends all work;
    // "a\r\nb" gives "a" and then "b".
    if (const void* cr = std::memchr(data + begin, '\r', end - begin)) end = size_t(static_cast<const char*>(cr) - data);
    pos_ = end;
    if (pos_ < text_.size()) {
        // A CRLF pair is stepped over as one line end.
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
    }
    return std::string_view(text_).substr(begin, end - begin);
}

std::string BlockBody::text() const
{
    if (oneLine_) return value_;
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) out += "\r\n";
        out += lines_[i];
    }
    return out;
}

int read1block(DocReader& reader, std::string& keyword, BlockBody& body)
{
    // Returns -1 at the end of the text and 0 after a record; a second field on the keyword line
    // makes a one-line record that holds just that field.
    if (reader.atEnd()) return -1;
    SplitFields fields;
    splitFields(reader.readLine(), ' ', fields);
    if (fields.empty()) throw DocumentFormatError("a keyword line without a keyword");
    keyword = fields[0];
    body.lines_.clear();
    if (fields.size() >= 2) {
        body.oneLine_ = true;
        body.value_ = fields[1];
        return 0;
    }
    body.oneLine_ = false;
    body.value_.clear();
    for (;;) {
        if (reader.atEnd()) throw DocumentCutError(keyword);
        const std::string_view line = reader.readLine();
        // Body lines lose their trailing blanks but keep their leading ones; reaching the end of
        // the text before "$END" throws DocumentCutError.
        if (trimBlanks(line) == "$END") return 0;
        body.lines_.push_back(trimRightBlanks(line));
    }
}

std::string_view scriptLineText(std::string_view line)
{
    constexpr size_t kMax = size_t(kMaxScriptLineLength);
    if (line.size() <= kMax) return line;
    size_t chars = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const bool continuation = (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80;
        // Counts characters by the UTF-8 bytes that start one, and cuts just before the character
        // past the limit.
        if (!continuation && chars++ == kMax) return line.substr(0, i);
    }
    return line;
}

int parseIntField(std::string_view field)
{
    const std::string_view s = trimBlanks(field);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) throw DocumentFormatError("a value that is not an integer");
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') throw DocumentFormatError("a value that is not an integer");
        v = v * 10 + (s[i] - '0');
        // The bound admits 2147483648 so that "-2147483648" can be read; the range is checked
        // again after the sign, so "2147483648" alone is rejected.
        if (v > 2147483648LL) throw DocumentFormatError("an integer out of range");
    }
    if (negative) v = -v;
    if (v > INT_MAX || v < INT_MIN) throw DocumentFormatError("an integer out of range");
    return int(v);
}

double parseRealField(std::string_view field)
{
    std::string_view s = trimBlanks(field);
    // Decimal forms only: no "inf", "nan" or hexadecimal.
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'))
            throw DocumentFormatError("a value that is not a number");
    }
    std::string_view digits = s;
    // from_chars takes no leading '+', so a single one is dropped; "+-1" keeps it and goes to the
    // slower parser.
    if (!digits.empty() && digits.front() == '+' && digits.size() > 1 && digits[1] != '-' && digits[1] != '+')
        digits.remove_prefix(1);
    double v = 0.0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec == std::errc() && end == digits.data() + digits.size()) return v;
    // The rare forms (and values beyond the double range) take the careful way.
    if (const auto slow = platform::parseDouble(s)) return *slow;
    throw DocumentFormatError("a value that is not a number");
}

double realAsSaved(double v)
{
    // Gives the value that saving and reading back would give, by formatting it with appendE22 and
    // parsing the result; non-finite values are returned unchanged, without the round trip.
    if (!std::isfinite(v)) return v;
    std::string field;
    appendE22(field, v);
    return parseRealField(field);
}

}  // namespace quav
