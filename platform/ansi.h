// The "ANSI code page" of this platform: the locale's character set, which is UTF-8.
//
// Text in memory is UTF-8. Files the system writes "in the ANSI code page" are written in
// UTF-8 without a byte-order mark. A file that is not valid UTF-8 is an older 8-bit
// document and is read as Windows-1252, byte for byte: the five bytes that Windows-1252
// leaves undefined map to the C1 controls of the same value, so no byte is ever lost.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quav::platform {

bool isValidUtf8(std::string_view bytes);

// Windows-1252 bytes to UTF-8 (lossless, see above).
std::string cp1252ToUtf8(std::string_view bytes);

// Bytes read from a file in the ANSI code page: valid UTF-8 is kept (a leading BOM
// removed), anything else is decoded as Windows-1252.
std::string ansiToUtf8(std::string_view bytes);

// Converts between two character sets known to iconv; nullopt when iconv refuses.
std::optional<std::string> convertCharset(std::string_view bytes, const char* from, const char* to);

// Upper-cases ASCII letters only, so byte positions never shift.
std::string asciiUpper(std::string_view text);

}  // namespace quav::platform
