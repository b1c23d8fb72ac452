#include "platform/commatext.h"

namespace quav::platform {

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

namespace {

// The one pass of the splitter: calls field(raw, doubled) for every field in order, where
// `raw` is the field's text as it stands between its quotes (or unquoted) and `doubled`
// says a doubled double quote inside still has to be made one.
template <class Field>
void eachField(std::string_view s, char delimiter, Field field)
{
    const size_t n = s.size();
    size_t p = 0;
    while (p < n && isBlank(s[p])) ++p;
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
            field(s.substr(begin, q - begin), doubled);
            p = q < n ? q + 1 : n;
        } else {
            const size_t begin = p;
            while (p < n && !isBlank(s[p]) && s[p] != delimiter) ++p;
            field(s.substr(begin, p - begin), false);
        }
        while (p < n && isBlank(s[p])) ++p;
        if (p < n && s[p] == delimiter) {
            if (p + 1 == n) field(std::string_view(), false);  // a delimiter at the very end
            ++p;
            while (p < n && isBlank(s[p])) ++p;
        }
    }
}

// A quoted field's text with each doubled double quote made one.
std::string undoubled(std::string_view raw)
{
    std::string text;
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        text += raw[i];
        if (raw[i] == '"') ++i;  // the second quote of a pair
    }
    return text;
}

}  // namespace

void splitText(std::string_view text, char delimiter, SplitFields& out)
{
    out.fields_.clear();
    out.unquoted_.clear();
    eachField(text, delimiter, [&out](std::string_view raw, bool doubled) {
        if (doubled)
            out.fields_.push_back(out.unquoted_.emplace_back(undoubled(raw)));
        else
            out.fields_.push_back(raw);
    });
}

void splitText(std::string_view text, char delimiter, std::vector<std::string>& out)
{
    out.clear();
    eachField(text, delimiter, [&out](std::string_view raw, bool doubled) {
        if (doubled)
            out.push_back(undoubled(raw));
        else
            out.emplace_back(raw);
    });
}

std::string DQuotedStr(std::string_view s)
{
    if (s.empty()) return "\"\"";
    bool quote = false;
    for (char c : s) {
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

}  // namespace quav::platform
