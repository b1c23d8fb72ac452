// The document file as a sequence of records: the reader that hands them out one by one,
// and the number fields of their rows in both directions.
//
// A record is a keyword line, trimmed and cut by keyword splitting. With two or more
// fields it is a one-line record whose value is field 1; with the keyword alone it opens
// a block whose body runs to the first line that reads "$END" after trimming. Body lines
// lose their trailing blanks and control characters and keep their leading ones.
//
// The reader holds the whole file as UTF-8 text (a file that is not valid UTF-8 is an
// older 8-bit document and is read as Windows-1252) and accepts LF, CR LF and CR line
// ends. Body lines are views into that text, so reading a block copies nothing.
//
// Rows are written as fixed-width fields side by side ("%6d", "%12d", "%3d",
// "%22.14E"), each field's padding separating it from the one before. A value that
// fills its whole width gets one blank in front of it, so two values never merge; every
// other value keeps the exact printf form. Numbers are always written and read with "."
// as the decimal point, whatever the locale.
#pragma once

#include "platform/numfmt.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quav {

// A malformed document: a keyword line without fields, a value that does not convert,
// a row with a missing field, a count the file cannot hold or an index out of range.
// Thrown inside the document layer only; its edges turn it into result code 99.
class DocumentFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A document cut short: its file ends inside the record `keyword` (a block without its
// closing line, a count of lines the file no longer holds). what() says which, as "the
// file ends inside its "$GRID_POINT" record".
class DocumentCutError : public DocumentFormatError {
public:
    explicit DocumentCutError(const std::string& keyword);
    const std::string& keyword() const { return keyword_; }

private:
    std::string keyword_;
};

// A cursor over the lines of one document file.
class DocReader {
public:
    DocReader() = default;
    DocReader(const DocReader&) = delete;  // lines handed out point into text_
    DocReader& operator=(const DocReader&) = delete;

    // Reads the whole file. False when it cannot be read.
    bool open(const std::string& path);
    // Reads from `text` (UTF-8) instead of a file.
    void openText(std::string text);

    bool atEnd() const { return pos_ >= text_.size(); }
    // The next line without its line end; an empty line at the end of the file.
    // The view stays valid as long as the reader.
    std::string_view readLine();

private:
    std::string text_;
    size_t pos_ = 0;
    static constexpr size_t kUnknown = size_t(-1);
    size_t nextLf_ = kUnknown;  // the next LF at or after pos_ (or the text's size) once searched
};

// The value lines of one record (the record body): for a one-line record exactly one
// line, its value; for a block the body lines.
class BlockBody {
public:
    size_t size() const { return oneLine_ ? 1 : lines_.size(); }
    bool empty() const { return size() == 0; }
    std::string_view operator[](size_t i) const { return oneLine_ ? std::string_view(value_) : lines_[i]; }
    // The lines joined by CR LF, without a line end after the last one.
    std::string text() const;

private:
    friend int read1block(DocReader& reader, std::string& keyword, BlockBody& body);
    bool oneLine_ = false;
    std::string value_;
    std::vector<std::string_view> lines_;  // views into the reader's text
};

// Reads the next record: 0 with its keyword and body, or -1 (nothing changed) when the
// reader stands at the end of the file. A keyword line without a field throws
// DocumentFormatError; a block that the file ends inside, before its "$END" line, throws
// DocumentCutError: the writer closes every block, so such a file was cut short.
int read1block(DocReader& reader, std::string& keyword, BlockBody& body);

// `line` cut to the 4096 characters (not bytes) that a script page holds of a line.
std::string_view scriptLineText(std::string_view line);

// Strict conversions of one field (blanks around it allowed); they throw
// DocumentFormatError when the field is not a decimal number or does not fit. A real
// within the rounding of the fifteen-digit form of the largest double (as "%22.14E"
// writes it, 1.79769313486232E+308) reads as the largest double.
int parseIntField(std::string_view field);
double parseRealField(std::string_view field);

// `v` as a saved document holds it: the number that its "%22.14E" field reads back as
// (fifteen significant digits; the largest double stays itself). A value that is no
// number stays as it is. A check of a dialog or of the property grid judges a value in
// this form, since that is what the loader will judge and what a run of the saved
// document will use: a bias of 0.9999999999999999 is held as 1.
double realAsSaved(double v);

// The fields of the rows: one rule for the document and for both writers of the job file.
using platform::appendE22;
using platform::appendIntField;
using platform::appendRealField;

}  // namespace quav
