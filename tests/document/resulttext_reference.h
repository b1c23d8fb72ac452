// The result text as it was built before it was streamed: the whole result file read,
// decoded and split into lines, the whole listing built in memory and written at once.
// Kept as the reference the streaming writer is compared with (differential test) and
// measured against (bench/resulttext_bench.cpp). Do not change it.
#pragma once

#include "common/document.h"
#include "document/commatext.h"
#include "document/resulttext.h"
#include "platform/ansi.h"
#include "platform/files.h"
#include "platform/numfmt.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::reference {

namespace detail {

struct InvalidFile {};

// The lines of the result file, handed out one by one.
class Lines {
public:
    explicit Lines(std::string_view text) : lines_(platform::splitLines(text)) {}
    bool atEnd() const { return next_ >= lines_.size(); }
    const std::string& next()
    {
        if (atEnd()) throw InvalidFile{};
        return lines_[next_++];
    }

private:
    std::vector<std::string> lines_;
    size_t next_ = 0;
};

// The items of one line by the comma-text rule, touching value fields split apart.
inline std::vector<std::string_view> items(std::string_view line, SplitFields& fields)
{
    splitFields(line, ',', fields);
    std::vector<std::string_view> out;
    out.reserve(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        std::string_view f = fields[i];
        size_t start = 0;
        for (size_t k = 1; k < f.size(); ++k) {
            const bool sign = f[k] == '+' || f[k] == '-';
            if (sign && f[k - 1] >= '0' && f[k - 1] <= '9') {
                out.push_back(f.substr(start, k - start));
                start = k;
            }
        }
        out.push_back(f.substr(start));
    }
    return out;
}

inline int intItem(const std::vector<std::string_view>& it, size_t i)
{
    if (i >= it.size()) throw InvalidFile{};
    const std::optional<int> v = platform::parseInt(it[i]);
    if (!v) throw InvalidFile{};
    return *v;
}

inline double realItem(const std::vector<std::string_view>& it, size_t i)
{
    if (i >= it.size()) throw InvalidFile{};
    const std::optional<double> v = platform::parseDouble(it[i]);
    if (!v) throw InvalidFile{};
    return *v;
}

inline bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && platform::asciiUpper(a) == platform::asciiUpper(b);
}

// Characters (code points) of UTF-8 text.
inline size_t characters(std::string_view s)
{
    return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

class Listing {
public:
    Listing(const Document& doc, const std::vector<std::string>& SelVars, int d, std::string& out)
        : doc_(doc), sel_(SelVars), d_(d), out_(out)
    {
    }

    void blanks(int n) { out_.append(size_t(std::max(n, 0)), ' '); }
    void rightAligned(std::string_view s, int width)
    {
        blanks(width - int(characters(s)));
        out_ += s;
    }
    void value(double v) { out_ += platform::format("%*.*E", d_ + 7, d_ - 1, v); }
    void label(std::string_view name, double v)
    {
        rightAligned(name, 8);
        out_ += '=';
        value(v);
    }
    void pair(double x, double y)
    {
        out_ += '(';
        out_ += platform::format("%*.*E", d_ + 6, d_ - 1, x);
        out_ += ',';
        out_ += platform::format("%*.*E", d_ + 6, d_ - 1, y);
        out_ += ')';
    }
    void names()
    {
        for (const std::string& name : sel_) rightAligned(name, d_ + 7);
        out_ += " __________";
    }
    void endLine() { out_ += "\r\n"; }

    // The chosen values of one grid point's value line: the names are matched in order
    // against the variables, then the sub variables; a chosen name that does not turn
    // up stops all later matches.
    void selected(std::string_view line)
    {
        if (trimBlanks(line).empty()) throw InvalidFile{};
        const std::vector<std::string_view> it = items(line, fields_);
        size_t j = 0;
        const auto pick = [&](const std::vector<std::string>& names, int count, int offset) {
            const int n = std::min(count, int(names.size()));
            for (int k = 0; k < n; ++k) {
                if (j < sel_.size() && sameName(sel_[j], names[size_t(k)])) {
                    value(realItem(it, size_t(offset + k)));
                    ++j;
                }
            }
        };
        pick(doc_.vnam[0], doc_.nv[0], 0);
        pick(doc_.vnam[1], doc_.nv[1], doc_.nv[0]);
    }

    SplitFields fields_;

private:
    const Document& doc_;
    const std::vector<std::string>& sel_;
    int d_;
    std::string& out_;
};

}  // namespace detail

using namespace detail;

inline ResultTextStatus resultText(const Document& doc, const std::vector<std::string>& SelVars,
                            std::string_view resultFile, int digits, std::string& out)
{
    const int d = std::clamp(digits, kMinSignificantDigits, kMaxSignificantDigits);
    out.clear();
    Listing w(doc, SelVars, d, out);
    try {
        Lines lines(resultFile);
        const std::vector<std::string_view> head = items(lines.next(), w.fields_);
        const int xSwitch = intItem(head, 0), ySwitch = intItem(head, 1);
        if (intItem(head, 2) != doc.nv[0] || intItem(head, 3) != doc.nv[1]) {
            out.clear();
            return ResultTextStatus::WrongDocument;
        }
        const int n = intItem(head, 4);
        if (n < 0) throw InvalidFile{};
        std::vector<double> xs, ys;
        for (int i = 0; i < n; ++i) {
            const std::vector<std::string_view> it = items(lines.next(), w.fields_);
            xs.push_back(realItem(it, 0));
            ys.push_back(realItem(it, 1));
        }
        if (xSwitch > 0 && ySwitch > 0) {
            const int triangles = intItem(items(lines.next(), w.fields_), 0);
            for (int i = 0; i < triangles; ++i) lines.next();
        }

        const RControlData& g = doc.g;
        const bool t = g.PARMT != 0, x = g.PARMX != 0, y = g.PARMY != 0;
        const std::string& tName = doc.coordName[0];
        const std::string& used = x ? doc.coordName[1] : doc.coordName[2];
        if (!t && !x && !y) {
            w.names();
            w.endLine();
        }
        for (bool first = true;; first = false) {
            // Blank lines between steps carry no meaning.
            std::string_view timeLine;
            while (timeLine.empty() && !lines.atEnd()) timeLine = trimBlanks(lines.next());
            if (timeLine.empty()) break;
            const double time = realItem(items(timeLine, w.fields_), 0);

            if (!t && !x && !y) {
                if (n > 0) w.selected(lines.next());
                return ResultTextStatus::Ok;  // the text ends without a line end
            }
            if (t && !x && !y) {
                if (first) {
                    w.blanks(d + 16);
                    w.names();
                    w.endLine();
                }
                w.label(tName, time);
                for (int i = 0; i < n; ++i) {
                    const std::string& line = lines.next();
                    if (i == 0) w.selected(line);
                    else if (trimBlanks(line).empty()) throw InvalidFile{};
                }
                w.endLine();
                continue;
            }
            if (t) {
                w.label(tName, time);
                if (x && y) w.blanks(d - 1);
            } else {
                w.blanks(x && y ? 2 * d + 15 : d + 16);
            }
            w.names();
            w.endLine();
            for (int i = 0; i < n; ++i) {
                if (x && y) w.pair(xs[size_t(i)], ys[size_t(i)]);
                else w.label(used, x ? xs[size_t(i)] : ys[size_t(i)]);
                w.selected(lines.next());
                w.endLine();
            }
        }
    } catch (const InvalidFile&) {
        out.clear();
        return ResultTextStatus::InvalidFile;
    }
    return ResultTextStatus::Ok;
}

// The file half of the old ResultTextOut, without its messages and viewer: the listing of
// `path` written atomically to `outPath` (an empty file when the result file proved wrong).
inline ResultTextStatus writeResultText(const Document& doc, const std::vector<std::string>& SelVars,
                                        const std::string& path, const std::string& outPath, int digits)
{
    std::string text;
    ResultTextStatus status = ResultTextStatus::InvalidFile;
    if (const std::optional<std::string> bytes = platform::readFile(path))
        status = reference::resultText(doc, SelVars, platform::ansiToUtf8(*bytes), digits, text);
    const bool written = platform::writeFileAtomic(outPath, status == ResultTextStatus::Ok ? text : std::string());
    return status == ResultTextStatus::Ok && !written ? ResultTextStatus::InvalidFile : status;
}

}  // namespace quav::reference
