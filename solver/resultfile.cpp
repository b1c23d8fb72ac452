#include "solver/resultfile.h"

#include "platform/numfmt.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace quav::solver {

namespace {

// 94^n for n = 0 .. 8.
constexpr std::int64_t power94(int n)
{
    constexpr std::array<std::int64_t, 9> powers = [] {
        std::array<std::int64_t, 9> p{};
        p[0] = 1;
        for (size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 94;
        return p;
    }();
    return powers[size_t(n)];
}

// Fifteen significant digits of a finite a > 0 as "%.14E" rounds them, and the decimal
// exponent, from one long double product a * 10^n (10^n exact in 64 bits for |n| <= 27):
// the product is within a relative 2^-64 of the exact one, so its rounding to an integer
// is the exact one's unless the exact value lies within 1e-3 of a half (a tie or nearly).
// False for those and for exponents outside -13 .. 41: the caller then asks to_chars, which
// is exact everywhere but some ten times slower. Result files and restart files write
// every value of every node at every step, so this is on the path of every time step.
bool fifteenDigits(double a, std::uint64_t& digits, int& exponent)
{
    static const auto powers = [] {
        std::array<long double, 28> p{};
        p[0] = 1.0L;
        for (size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10.0L;
        return p;
    }();
    constexpr long double kLow = 1e14L, kHigh = 1e15L, kMargin = 1e-3L;
    // a * 10^(14 - e), or false when 10^(14 - e) is not exact.
    const auto scaled = [&](int e, long double& s) {
        const int n = 14 - e;
        if (n < -27 || n > 27) return false;
        s = n >= 0 ? static_cast<long double>(a) * powers[size_t(n)] : static_cast<long double>(a) / powers[size_t(-n)];
        return true;
    };
    // The exponent puts the product in [10^14, 10^15). A product that crosses back over the
    // boundary when the exponent moves sits on it to within its error; both exponents then
    // print the same (10^14 at the higher one, the lower one rounding up to it).
    int e = int(std::floor(std::log10(a)));
    long double s = 0;
    if (!scaled(e, s)) return false;
    for (int attempt = 0; attempt < 4 && (s < kLow || s >= kHigh); ++attempt) {
        const int step = s < kLow ? -1 : 1;
        if (!scaled(e + step, s)) return false;
        e += step;
        if ((step < 0 && s >= kHigh) || (step > 0 && s < kLow)) break;
    }
    if (s < kLow - 0.5L || s >= kHigh + 0.5L) return false;
    const long double whole = std::floor(s), fraction = s - whole;
    if (std::fabs(fraction - 0.5L) < kMargin) return false;
    std::uint64_t d = std::uint64_t(whole) + (fraction > 0.5L ? 1 : 0);
    if (d == 1000000000000000ULL) {  // rounded up to the next power of ten
        d = 100000000000000ULL;
        ++e;
    }
    if (d < 100000000000000ULL || d >= 1000000000000000ULL) return false;
    digits = d;
    exponent = e;
    return true;
}

// The decimal exponent of x in its "%21.14E" printout: the shortest correctly rounded
// 15-digit form, which std::to_chars gives exactly as printf does.
int printedExponent(double x)
{
    std::uint64_t digits = 0;
    int exponent = 0;
    if (x != 0.0 && std::isfinite(x) && fifteenDigits(std::fabs(x), digits, exponent)) return exponent;
    char text[40];
    const auto r = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, 14);
    *r.ptr = '\0';
    const char* e = std::strchr(text, 'e');
    return e ? std::atoi(e + 1) : 0;
}

}  // namespace

void appendE22(std::string& out, double v)
{
    std::uint64_t digits = 0;
    int exponent = 0;
    if (v == 0.0 || (std::isfinite(v) && fifteenDigits(std::fabs(v), digits, exponent))) {
        // "d.ddddddddddddddE+xx", the exponent in two digits or three, padded to 22.
        char text[24];
        char* p = text + sizeof text;
        const int magnitude = exponent < 0 ? -exponent : exponent;
        int shown = magnitude;
        do {
            *--p = char('0' + shown % 10);
            shown /= 10;
        } while (shown > 0);
        if (magnitude < 10) *--p = '0';
        *--p = exponent < 0 ? '-' : '+';
        *--p = 'E';
        for (int k = 0; k < 14; ++k) {
            *--p = char('0' + digits % 10);
            digits /= 10;
        }
        *--p = '.';
        *--p = char('0' + digits);
        if (std::signbit(v)) *--p = '-';
        const size_t n = size_t(text + sizeof text - p);
        if (n < 22) out.append(22 - n, ' ');
        out.append(p, n);
        return;
    }
    char text[40];
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 14);
    if (r.ec != std::errc() || !std::isfinite(v)) {
        out += platform::format("%22.14E", v);
        return;
    }
    const size_t n = size_t(r.ptr - text);
    if (n < 22) out.append(22 - n, ' ');
    for (size_t k = 0; k < n; ++k) out += text[k] == 'e' ? 'E' : text[k];
}

void appendInt(std::string& out, int v, int width)
{
    char text[16];
    const auto r = std::to_chars(text, text + sizeof text, v);
    const int n = int(r.ptr - text);
    if (n < width) out.append(size_t(width - n), ' ');
    out.append(text, size_t(n));
}

namespace {

// The encoders, writing each digit through `put`.
template <class Put>
int encodeIntegerWith(int value, int n, Put&& put)
{
    if (n < 1 || n > 8) return 1;
    std::int64_t v = value < 0 ? -std::int64_t(value) : std::int64_t(value);
    if (v >= power94(n)) return 2;
    put(n + 63 + (value < 0 ? 8 : 0));
    for (int k = 0; k < n; ++k) {
        put(int(v % 94));
        v /= 94;
    }
    return 0;
}

// 10^b as std::pow(10.0, b) gives it, from a table over the range of doubles.
double powerOfTen(int b)
{
    constexpr int kLimit = 400;
    static const std::vector<double> powers = [] {
        std::vector<double> p(2 * kLimit + 1);
        for (int k = -kLimit; k <= kLimit; ++k) p[size_t(k + kLimit)] = std::pow(10.0, k);
        return p;
    }();
    return b > -kLimit && b < kLimit ? powers[size_t(b + kLimit)] : std::pow(10.0, b);
}

template <class Put>
int encodeRealWith(double x, int m, int e, Put&& put)
{
    if (m < 1 || m > 8 || e < 1 || e > 2) return 1;
    if (!std::isfinite(x)) return 2;
    int b = printedExponent(x) + 1;
    const std::int64_t limit = power94(e);
    bool zero = false;
    if (b <= -limit) {
        b = 0;
        zero = true;
    } else if (b >= limit) {
        return 2;
    }
    put(e + 4 * m - 5 + (x < 0 ? 32 : 0) + (b < 0 ? 2 : 0));
    double r = zero ? 0.0 : std::fabs(x) / powerOfTen(b);
    for (int k = 0; k < m; ++k) {
        r *= 94.0;
        const double d = std::floor(r);
        r -= d;
        put(d < 0 ? 0 : d > 93 ? 93 : int(d));
    }
    int ab = b < 0 ? -b : b;
    for (int k = 0; k < e; ++k) {
        put(ab % 94);
        ab /= 94;
    }
    return 0;
}

}  // namespace

int encodeInteger(int value, int n, std::vector<int>& digits)
{
    return encodeIntegerWith(value, n, [&digits](int d) { digits.push_back(d); });
}

int encodeReal(double x, int m, int e, std::vector<int>& digits)
{
    return encodeRealWith(x, m, e, [&digits](int d) { digits.push_back(d); });
}

int encodeInteger(int value, int n, std::string& chars)
{
    return encodeIntegerWith(value, n, [&chars](int d) { chars.push_back(char(d + 32)); });
}

int encodeReal(double x, int m, int e, std::string& chars)
{
    return encodeRealWith(x, m, e, [&chars](int d) { chars.push_back(char(d + 32)); });
}

RQuav2io::RQuav2io(RFile& owner, int mode) : line_(size_t(kLineDigits), 'p'), owner_(&owner), mode_(mode)
{
    if (mode_ == 0) QVOPEN();
}

RQuav2io::~RQuav2io() { open_ = 0; }

void RQuav2io::writeLine()
{
    if (!WriteLine(*owner_, line_)) good_ = false;
}

void RQuav2io::PUTB(int d)
{
    if (unsigned(d) <= 93u) {
        if (pos_ == kLineDigits) {
            writeLine();
            pos_ = 0;
        }
        line_[size_t(pos_++)] = char(d + 32);
        return;
    }
    if (pos_ > 0) {
        for (int k = pos_; k < kLineDigits; ++k) line_[size_t(k)] = 'p';
        writeLine();
        pos_ = 0;
    }
}

void RQuav2io::put(const std::vector<int>& digits)
{
    for (const int d : digits) PUTB(d);
}

void RQuav2io::put(std::string_view chars)
{
    while (!chars.empty()) {
        if (pos_ == kLineDigits) {
            writeLine();
            pos_ = 0;
        }
        const size_t n = std::min(chars.size(), size_t(kLineDigits - pos_));
        std::copy_n(chars.data(), n, line_.begin() + pos_);
        pos_ += int(n);
        chars.remove_prefix(n);
    }
}

void RQuav2io::GIENCD(int value, int n, int& error)
{
    std::vector<int> digits;
    error = encodeInteger(value, n, digits);
    if (error == 0) put(digits);
}

void RQuav2io::GRENCD(double x, int m, int e, int& error)
{
    std::vector<int> digits;
    error = encodeReal(x, m, e, digits);
    if (error == 0) put(digits);
}

void RQuav2io::QVOPEN()
{
    if (mode_ == 0) {
        try {
            StartFile(*owner_, Encoding::Ansi, Eio::Read, false);
        } catch (const FileOpenError&) {
            good_ = false;
        }
        pos_ = 0;
    }
    open_ = 1;
}

void RQuav2io::GETB(int& d, int rewind)
{
    if (rewind == 1) {
        QVOPEN();
        return;
    }
    pos_ = pos_ % kLineDigits + 1;
    if (pos_ == 1) {
        std::string text;
        if (!ReadLine(*owner_, text)) {
            pos_ = 0;
            d = -1;
            return;
        }
        // A short line reads as if filled.
        text.resize(size_t(kLineDigits), 'p');
        line_ = text;
    }
    d = (unsigned char)line_[size_t(pos_ - 1)] - 32;
}

void RQuav2io::QVDECD(int& integer, double& real, int& kind, int& error)
{
    error = 1;
    int h = kFillDigit;
    while (h == kFillDigit) {
        GETB(h, 0);
        if (h < 0) return;
    }
    const auto next = [this](int& d) {
        GETB(d, 0);
        return d >= 0;
    };
    if (h > 63) {
        kind = 1;
        const int n = h % 8 + 1;
        std::int64_t v = 0, w = 1;
        for (int k = 0; k < n; ++k, w *= 94) {
            int d = 0;
            if (!next(d)) return;
            v += d * w;
        }
        if (h >= 72) v = -v;
        integer = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int(v);
    } else {
        kind = 0;
        const int m = (h % 32) / 4 + 1;
        double mantissa = 0.0, w = 1.0 / 94.0;
        for (int k = 0; k < m; ++k, w /= 94.0) {
            int d = 0;
            if (!next(d)) return;
            mantissa += d * w;
        }
        const int e = h % 2 + 1;
        int exponent = 0, we = 1;
        for (int k = 0; k < e; ++k, we *= 94) {
            int d = 0;
            if (!next(d)) return;
            exponent += d * we;
        }
        if (h % 4 >= 2) exponent = -exponent;
        real = (h > 31 ? -mantissa : mantissa) * std::pow(10.0, exponent);
    }
    error = 0;
}

}  // namespace quav::solver
