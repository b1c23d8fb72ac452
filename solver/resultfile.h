// The encoded result file (".OUT"): a printable base-94 stream cut into 78-character lines.
//
// A digit d (0 .. 93) is the character d + 32, so the digits run from blank to "}". The
// stream is cut into lines of exactly 78 characters, each ended by CR LF; a flush fills
// the rest of the current line with "p" (digit 80, never the first digit of an item, so a
// reader skips it between items) and writes it. Items:
//   integer, n digits (n <= 8, |v| < 94^n): header n + 63 (+ 8 when negative), then the
//     digits of |v| least significant first;
//   real, m mantissa and e exponent digits (m <= 8, e <= 2): with E the decimal exponent
//     of the "%21.14E" printout and b = E + 1, so that |x| / 10^b lies in [0.1, 1): header
//     e + 4m - 5 (+ 32 when negative, + 2 when b < 0); m mantissa digits of |x| / 10^b in
//     base 94, most significant first, truncated; e digits of |b|, least significant
//     first. b <= -94^e encodes 0; b >= 94^e (or a value that is not finite) cannot be
//     encoded.
// The files write reals with m = 6, e = 1 (8 digits) and integers with 1 to 3 digits.
//
// RQuav2io writes through an RFile opened for writing (it does not own it), or reads
// through one opened for reading (GETB and QVDECD, the reading side of the format).
#pragma once

#include "solver/rfile.h"

#include <string>
#include <string_view>
#include <vector>

namespace quav::solver {

inline constexpr int kLineDigits = 78;
inline constexpr int kFillDigit = 80;  // "p"

// Appends v as "%22.14E" does in the C locale (exponent of at least two digits, blank
// padding to 22 characters), without going through printf.
void appendE22(std::string& out, double v);
// Appends v as "%*d" does with `width`, without going through printf.
void appendInt(std::string& out, int v, int width);

// The digits of one item, or the reason it cannot be written: 0 fits, 1 widths too
// large, 2 the value does not fit. Nothing is appended on an error.
int encodeInteger(int value, int n, std::vector<int>& digits);
int encodeReal(double x, int m, int e, std::vector<int>& digits);
// The same appended as the characters of the file (digit + 32).
int encodeInteger(int value, int n, std::string& chars);
int encodeReal(double x, int m, int e, std::string& chars);

class RQuav2io {
public:
    // mode 0 reads from owner, any other value writes to it. owner outlives the object.
    RQuav2io(RFile& owner, int mode);
    ~RQuav2io();
    RQuav2io(const RQuav2io&) = delete;
    RQuav2io& operator=(const RQuav2io&) = delete;

    // d in 0 .. 93 adds a digit (writing a full line first); anything else flushes.
    void PUTB(int d);
    // Writes an integer item; error 0, 1 (n > 8) or 2 (|value| >= 94^n).
    void GIENCD(int value, int n, int& error);
    // Writes a real item; error 0, 1 (m > 8 or e > 2) or 2 (it cannot be encoded).
    void GRENCD(double x, int m, int e, int& error);
    // Writes digits already encoded, as digits or as the characters of the file.
    void put(const std::vector<int>& digits);
    void put(std::string_view chars);

    // Reading: rewind = 1 goes back to the start of the file; otherwise d becomes the
    // next digit, or -1 at the end of the file.
    void GETB(int& d, int rewind);
    // Reads the next item: kind 1 integer (into integer), 0 real (into real); error 0, or
    // 1 at the end of the file.
    void QVDECD(int& integer, double& real, int& kind, int& error);
    void QVOPEN();
    void QVCLOS() { open_ = 0; }

    bool isOpen() const { return open_ != 0; }
    // False once a line could not be written.
    bool good() const { return good_; }

private:
    void writeLine();

    std::string line_;
    int pos_ = 0;
    RFile* owner_;
    int mode_;
    int open_ = 1;
    bool good_ = true;
};

}  // namespace quav::solver
