#include "solver/resultfile.h"

#include "platform/numfmt.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace quav::solver {

namespace {

std::int64_t power94(int n)
{
    std::int64_t p = 1;
    for (int k = 0; k < n; ++k) p *= 94;
    return p;
}

// The decimal exponent of x in its "%21.14E" printout: the shortest correctly rounded
// 15-digit form, which std::to_chars gives exactly as printf does.
int printedExponent(double x)
{
    char text[40];
    const auto r = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, 14);
    *r.ptr = '\0';
    const char* e = std::strchr(text, 'e');
    return e ? std::atoi(e + 1) : 0;
}

}  // namespace

void appendE22(std::string& out, double v)
{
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

int encodeInteger(int value, int n, std::vector<int>& digits)
{
    if (n < 1 || n > 8) return 1;
    std::int64_t v = value < 0 ? -std::int64_t(value) : std::int64_t(value);
    if (v >= power94(n)) return 2;
    digits.push_back(n + 63 + (value < 0 ? 8 : 0));
    for (int k = 0; k < n; ++k) {
        digits.push_back(int(v % 94));
        v /= 94;
    }
    return 0;
}

int encodeReal(double x, int m, int e, std::vector<int>& digits)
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
    digits.push_back(e + 4 * m - 5 + (x < 0 ? 32 : 0) + (b < 0 ? 2 : 0));
    double r = zero ? 0.0 : std::fabs(x) / std::pow(10.0, b);
    for (int k = 0; k < m; ++k) {
        r *= 94.0;
        const double d = std::floor(r);
        r -= d;
        digits.push_back(d < 0 ? 0 : d > 93 ? 93 : int(d));
    }
    int ab = b < 0 ? -b : b;
    for (int k = 0; k < e; ++k) {
        digits.push_back(ab % 94);
        ab /= 94;
    }
    return 0;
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
