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
    std::string digits = sci.substr(0, 1) + sci.substr(2, e - 2);
    const int exponent = std::atoi(sci.c_str() + e + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = value < 0 ? "-" : "";
    if (std::fabs(value) >= 0.00001 && exponent < 15) {
        if (exponent >= 0) {
            std::string whole = digits.substr(0, std::min(digits.size(), size_t(exponent) + 1));
            whole.append(size_t(exponent) + 1 - whole.size(), '0');
            out += whole;
            if (digits.size() > size_t(exponent) + 1) out += "." + digits.substr(size_t(exponent) + 1);
        } else {
            out += "0." + std::string(size_t(-exponent - 1), '0') + digits;
        }
        return out;
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(exponent);
    return out;
}

}  // namespace quav
