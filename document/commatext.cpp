/*
 * Trims blanks, cuts a line into fields at a delimiter while unquoting quoted fields, and quotes a
 * text back when it needs it. Each field is a view into the trimmed line, or into a string kept in
 * the same SplitFields when doubled quotes had to be collapsed.
 */
#include "document/commatext.h"

namespace quav {

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    return trimRightBlanks(s);
}

std::string_view trimRightBlanks(std::string_view s)
{
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

void splitFields(std::string_view line, char delimiter, SplitFields& out)
{
    out.fields_.clear();
    out.unquoted_.clear();
    const std::string_view s = trimBlanks(line);
    const size_t n = s.size();
    size_t p = 0;
    while (p < n) {
        if (s[p] == '"') {
            // A quoted field runs to the first quote that is not doubled, or to the end.
            const size_t begin = p + 1;
            size_t q = begin;
            bool doubled = false;
            while (q < n) {
                if (s[q] == '"') {
                    if (q + 1 < n && s[q + 1] == '"') {
                        doubled = true;
                        q += 2;
                        continue;
                    }
                    break;
                }
                ++q;
            }
            const std::string_view raw = s.substr(begin, q - begin);
            if (doubled) {
                std::string text;
                text.reserve(raw.size());
                for (size_t i = 0; i < raw.size(); ++i) {
                    text += raw[i];
                    if (raw[i] == '"') ++i;  // the second quote of a pair
                }
                // Collapsing the pairs needs new text, so the text is stored in unquoted_ and the
                // field views it; `"a""b",c` gives a"b and c.
                out.fields_.push_back(out.unquoted_.emplace_back(std::move(text)));
            } else {
                out.fields_.push_back(raw);
            }
            // An unclosed quote takes the rest of the line as its field.
            p = q < n ? q + 1 : n;
        } else {
            const size_t begin = p;
            while (p < n && !isBlank(s[p]) && s[p] != delimiter) ++p;
            out.fields_.push_back(s.substr(begin, p - begin));
        }
        while (p < n && isBlank(s[p])) ++p;
        if (p < n && s[p] == delimiter) {
            // Without this, "a," would give only one field; with it, the fields are "a" and an
            // empty one.
            if (p + 1 == n) out.fields_.emplace_back();  // a delimiter at the very end
            ++p;
            while (p < n && isBlank(s[p])) ++p;
        }
    }
}

std::vector<std::string> commaTextSplit(std::string_view line)
{
    SplitFields f;
    splitFields(line, ',', f);
    return f.strings();
}

std::vector<std::string> keywordSplit(std::string_view line)
{
    SplitFields f;
    splitFields(line, ' ', f);
    return f.strings();
}

std::string DQuotedStr(std::string_view s)
{
    if (s.empty()) return "\"\"";
    bool quote = false;
    for (char c : s) {
        // Text holding a blank, a quote or a comma would split differently when read back, so it
        // is enclosed in quotes with each quote doubled; say hi becomes "say hi".
        if (isBlank(c) || c == '"' || c == ',') {
            quote = true;
            break;
        }
    }
    if (!quote) return std::string(s);
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    for (char c : s) {
        out += c;
        if (c == '"') out += '"';
    }
    out += '"';
    return out;
}

}  // namespace quav
