// Character classes of the equation lexer over UTF-8 text.
//
// Identifiers start with any Unicode letter and numerals are made of any Unicode decimal
// digits, so these tests work on code points; positions in the lexer stay byte offsets.
#pragma once

#include <cstddef>
#include <string_view>

namespace quav::equations {

// Returned by decodeUtf8 for a byte that starts no valid sequence.
inline constexpr char32_t kNotAChar = 0xFFFFFFFF;

// The code point that starts at text[pos] (pos < size) and its length in bytes (1 .. 4).
// A malformed or cut-off sequence gives kNotAChar and length 1.
char32_t decodeUtf8(std::string_view text, std::size_t pos, int& length);

bool isLetter(char32_t c);
// 0 .. 9 for a decimal digit of any script, -1 for anything else.
int digitValue(char32_t c);
// ASCII controls and space, and the Unicode blanks (no-break space, ideographic space, ...).
bool isBlank(char32_t c);

}  // namespace quav::equations
