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

// Upper-cases UTF-8 text letter by letter with the case mapping of C.UTF-8, which covers
// all of Unicode and does not depend on the user's locale, so every program of the user
// maps a name alike. A byte that does not start a UTF-8 sequence stays as it is. With
// `keepByteLength` a letter whose upper case takes another number of bytes stays too (and
// every sequence keeps its bytes' count), so byte positions never shift; without it the
// upper case is written in its shortest form.
std::string utf8Upper(std::string_view text, bool keepByteLength);

}  // namespace quav::platform
