// Numbers as the windows show them: the general 15-digit text.
#pragma once

#include <string>

namespace quav {

// `value` with up to 15 significant digits, trailing zeros and a bare decimal point
// removed, "." as the decimal point whatever the locale. Fixed notation while the value
// is at least 0.00001 in size and has at most 15 digits before the point, otherwise
// scientific with an "E" and an exponent without leading zeros or "+" ("1E-6", "1.5E20").
// "NAN", "INF" and "-INF" for the values that are no numbers.
std::string floatToStr(double value);

}  // namespace quav
