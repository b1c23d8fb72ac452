#include "platform/numfmt.h"

#include <cerrno>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace quav::platform {

namespace {

locale_t cLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Switches the calling thread to the C locale for the lifetime of the object.
class CLocaleScope {
public:
    CLocaleScope() : old_(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(old_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t old_;
};

// The writers' fifteen significant digits ("%22.14E") round the largest double up past
// it, to 1.79769313486232E+308, so a file the system wrote could hold a number that a
// plain conversion refuses. A text of an overflowing value reads as the largest double
// when it lies within that rounding; anything farther out (1E+309) stays out of range.
// The comparison runs in long double, which reaches beyond the double range.
std::optional<double> largestWithinRounding(const std::string& s, double overflowed)
{
    static_assert(LDBL_MAX_EXP > DBL_MAX_EXP, "the rounding test needs a long double wider than double");
    static const long double bound = strtold_l("1.79769313486232E+308", nullptr, cLocale());
    const long double wide = strtold_l(s.c_str(), nullptr, cLocale());
    if (!(std::fabs(wide) <= bound)) return std::nullopt;
    return std::copysign(DBL_MAX, overflowed);
}

std::string_view trim(std::string_view s)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string vformat(const char* fmt, va_list args)
{
    CLocaleScope scope;
    char buf[256];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, copy);
    va_end(copy);
    if (n < 0) return {};
    if (size_t(n) < sizeof buf) return std::string(buf, size_t(n));
    std::string out(size_t(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(size_t(n));
    return out;
}

std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string s = vformat(fmt, args);
    va_end(args);
    return s;
}

double strtodC(const char* text, char** end) { return strtod_l(text, end, cLocale()); }

std::optional<double> parseDouble(std::string_view text)
{
    const std::string s(trim(text));
    if (s.empty()) return std::nullopt;
    // Decimal forms only: digits, sign, point and exponent.
    bool digit = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') return std::nullopt;
    }
    if (!digit) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double v = strtodC(s.c_str(), &end);
    if (end != s.c_str() + s.size()) return std::nullopt;
    if (errno == ERANGE && (v == HUGE_VAL || v == -HUGE_VAL)) return largestWithinRounding(s, v);
    return v;
}

std::optional<int> parseInt(std::string_view text)
{
    const std::string s(trim(text));
    if (s.empty()) return std::nullopt;
    size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (i == s.size()) return std::nullopt;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return std::nullopt;
    return int(v);
}

void appendIntField(std::string& out, long long v, int width)
{
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    const int n = int(end - buf);
    if (n >= width) out += ' ';
    else out.append(size_t(width - n), ' ');
    out.append(buf, size_t(n));
}

namespace {

// "%.14E" of a finite value: std::to_chars rounds exactly as printf does (correctly,
// ties to even) and never looks at the locale; only the exponent letter differs.
int formatE14(char* buf, size_t size, double v)
{
    const auto [end, ec] = std::to_chars(buf, buf + size, v, std::chars_format::scientific, 14);
    const int n = int(end - buf);
    for (int i = 0; i < n; ++i)
        if (buf[i] == 'e') buf[i] = 'E';
    return n;
}

void appendReal(std::string& out, double v, bool keepApart)
{
    if (!std::isfinite(v)) {
        const std::string s = format("%22.14E", v);
        if (keepApart && s.size() >= 22) out += ' ';
        out += s;
        return;
    }
    char buf[48];
    const int n = formatE14(buf, sizeof buf, v);
    if (n >= 22) {
        if (keepApart) out += ' ';
    } else {
        out.append(size_t(22 - n), ' ');
    }
    out.append(buf, size_t(n));
}

}  // namespace

void appendRealField(std::string& out, double v) { appendReal(out, v, true); }

void appendE22(std::string& out, double v) { appendReal(out, v, false); }

}  // namespace quav::platform
