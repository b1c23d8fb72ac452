// The general 15-digit text of numbers.
#include "workbench/numtext.h"

#include <gtest/gtest.h>

#include <limits>

namespace quav {
namespace {

// Each case pairs a double with the exact text floatToStr must give. The pairs mark both edges of
// fixed notation: 123456789012345 stays fixed while 1e15 becomes 1E15, and 0.00001 stays fixed
// while 0.0000099 becomes 9.9E-6. 1/3 shows that fifteen significant digits are kept.
TEST(FloatToStr, GeneralFifteenDigitText)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {1.0, "1"},
        {-2.5, "-2.5"},
        {1000.0, "1000"},
        {0.1, "0.1"},
        {1e-8, "1E-8"},
        {0.00001, "0.00001"},
        {0.000012345, "0.000012345"},
        {0.0000099, "9.9E-6"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1.5e20, "1.5E20"},
        {1.0 / 3.0, "0.333333333333333"},
        {3.14159265358979, "3.14159265358979"},
        {-1.25e-300, "-1.25E-300"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    };
    // Streaming c.text into the assertion names the failing case in its message.
    for (const auto& c : cases) EXPECT_EQ(floatToStr(c.value), c.text) << c.text;
}

}  // namespace
}  // namespace quav
