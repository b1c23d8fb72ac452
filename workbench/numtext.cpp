/*
 * Formats a double as the general 15-digit text: "%.14e" does the rounding to 15 significant
 * digits, the digit string and the decimal exponent are taken out of that text, trailing zeros are
 * dropped, and the digits are then laid out in fixed notation or as mantissa, "E" and exponent.
 */
#include "workbench/numtext.h"

#include "platform/numfmt.h"

#include <cmath>
#include <cstdlib>

namespace quav {

std::string floatToStr(double value)
{
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0.0) return "0";

    // "d.dddddddddddddde±X": the 15 significant digits after rounding, and the exponent.
    const std::string sci = platform::format("%.14e", std::fabs(value));
    const size_t e = sci.find('e');
    // The leading digit joined to the 14 after the point: "1.50000000000000e+20" gives
    // "150000000000000", trimmed below to "15" and shown as "1.5E20".
    std::string digits = sci.substr(0, 1) + sci.substr(2, e - 2);
    // atoi reads the sign as well, so "e-06" gives -6 and "e+20" gives 20.
    const int exponent = std::atoi(sci.c_str() + e + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out;
    if (value < 0) out.push_back('-');
    // Exponent 15 already goes scientific: 1e15 becomes "1E15".
    if (std::fabs(value) >= 0.00001 && exponent < 15) {
        if (exponent >= 0) {
            const size_t whole = size_t(exponent) + 1;  // digits before the point
            // Missing places are filled with zeros: 1500 has digits "15" and exponent 3, so four
            // places give "1500".
            for (size_t i = 0; i < whole; ++i) out.push_back(i < digits.size() ? digits[i] : '0');
            if (digits.size() > whole) {
                out.push_back('.');
                out.append(digits, whole, std::string::npos);
            }
        } else {
            out.append("0.");
            // 0.00125 has exponent -3: "0." and two zeros, then "125".
            out.append(size_t(-exponent - 1), '0');
            out.append(digits);
        }
        return out;
    }
    out.push_back(digits[0]);
    if (digits.size() > 1) {
        out.push_back('.');
        out.append(digits, 1, std::string::npos);
    }
    out.push_back('E');
    out.append(std::to_string(exponent));
    return out;
}

}  // namespace quav
