// printf-style formatting and strict number parsing, always in the C locale.
//
// Qt sets the process locale from the environment, which would turn "1.5" into "1,5"
// in some locales; every number the system writes or reads in a file goes through here.
#pragma once

#include <cstdarg>
#include <optional>
#include <string>
#include <string_view>

namespace quav::platform {

// Like snprintf, into a std::string, with "." as the decimal point whatever the locale.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vformat(const char* fmt, va_list args);

// Strict parsers: the whole text (after trimming blanks, tabs, CR and LF at both ends)
// must be one number. parseDouble accepts decimal forms only: no hex, inf or nan. A
// value beyond the double range is refused, except a text within the rounding of the
// fifteen-digit form of the largest double (1.79769313486232E+308, as "%22.14E" writes
// it), which reads as the largest double, so that every number the system wrote reads
// back. parseInt refuses values outside int32.
std::optional<double> parseDouble(std::string_view text);
std::optional<int> parseInt(std::string_view text);

// Like strtod in the C locale on a NUL-terminated string: sets *end past the number.
double strtodC(const char* text, char** end);

// Fixed-width fields side by side, as the rows of the document and of the job file hold
// them: each field's padding tells it from the one before. A value that fills its whole
// width gets one blank in front of it, so that two values never merge into one item;
// every other value keeps the exact printf form, so the rows of the values that never
// fill their width are written as they always were. Formatted without printf, for files
// of millions of fields.
//
// Appends `v` as "%<width>d", or with one blank in front when it fills the width.
void appendIntField(std::string& out, long long v, int width);
// Appends `v` as "%22.14E", or with one blank in front when it fills the width (a
// negative value with a three-digit exponent).
void appendRealField(std::string& out, double v);
// Appends `v` exactly as "%22.14E" formats it (for fields behind a comma or a keyword).
void appendE22(std::string& out, double v);

}  // namespace quav::platform
