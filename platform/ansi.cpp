/*
 * Converts text between byte encodings. ansiToUtf8 keeps valid UTF-8, dropping a leading BOM, and
 * otherwise decodes each byte as Windows-1252: bytes 0x80–0x9F go through a table and higher bytes
 * keep their value as a code point. convertCharset wraps iconv in 4096-byte chunks. utf8Upper
 * decodes each sequence, maps it with a C.UTF-8 locale created once, and re-encodes it through
 * appendUtf8.
 */
#include "platform/ansi.h"

#include <cerrno>
#include <iconv.h>
#include <locale.h>
#include <wctype.h>

namespace quav::platform {

bool isValidUtf8(std::string_view s)
{
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        unsigned cp;
        // The lead byte sets the length: 110xxxxx gives 2, 1110xxxx gives 3 and 11110xxx gives 4.
        // A stray continuation byte, or a lead of 0xF8 or above, is rejected.
        if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
        else return false;
        // A sequence cut off by the end of the text is rejected.
        if (i + size_t(len) > n) return false;
        for (int k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += size_t(len);
    }
    return true;
}

namespace {

// Code points of bytes 0x80..0x9F in Windows-1252; undefined bytes keep their own value.
constexpr unsigned short kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The bytes of the shortest UTF-8 form of `cp`.
size_t utf8Length(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

// Appends `cp` in `len` bytes (1 to 4); `len` may exceed the shortest form.
void appendUtf8(std::string& out, char32_t cp, size_t len)
{
    if (len == 1) {
        out += char(cp);
        return;
    }
    static constexpr unsigned char kLead[5] = {0, 0, 0xC0, 0xE0, 0xF0};
    // For U+20AC in 3 bytes, the lead is 0xE0 | 0x2 = 0xE2, followed by 0x82 and 0xAC.
    out += char(kLead[len] | (cp >> (6 * (len - 1))));
    for (size_t k = len - 1; k-- > 0;) out += char(0x80 | ((cp >> (6 * k)) & 0x3F));
}

}  // namespace

std::string cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) out += ch;
        else if (c < 0xA0) appendUtf8(out, kHigh1252[c - 0x80], utf8Length(kHigh1252[c - 0x80]));
        else appendUtf8(out, c, utf8Length(c));
    }
    return out;
}

std::string ansiToUtf8(std::string_view bytes)
{
    // The BOM is removed before validation, so a file holding only a BOM yields an empty string.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (isValidUtf8(bytes)) return std::string(bytes);
    return cp1252ToUtf8(bytes);
}

std::optional<std::string> convertCharset(std::string_view bytes, const char* from, const char* to)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    // The input is copied because iconv advances a non-const char pointer.
    std::string in(bytes);
    char* inp = in.data();
    size_t inLeft = in.size();
    char buf[4096];
    bool ok = true;
    while (inLeft > 0) {
        char* outp = buf;
        size_t outLeft = sizeof buf;
        const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        out.append(buf, sizeof buf - outLeft);
        // E2BIG only means the 4096-byte buffer filled; it is appended and the loop continues. Any
        // other error fails the whole conversion.
        if (r == size_t(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    if (ok) {
        char* outp = buf;
        size_t outLeft = sizeof buf;
        // The call with null input flushes any final shift sequence of a stateful target encoding.
        iconv(cd, nullptr, nullptr, &outp, &outLeft);
        out.append(buf, sizeof buf - outLeft);
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    return out;
}

std::string asciiUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

std::string utf8Upper(std::string_view text, bool keepByteLength)
{
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += (c >= 'a' && c <= 'z') ? char(c - 32) : char(c);
            ++i;
            continue;
        }
        // Unlike isValidUtf8, this decoding does not reject overlong forms or surrogates.
        const size_t len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = len != 0 && i + len <= text.size();
        char32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; valid && k < len; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + k]);
            valid = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Only the offending byte is copied. Any continuation bytes after it have a length of 0
        // and are then copied one by one.
        if (!valid) {
            out += char(c);
            ++i;
            continue;
        }
        const char32_t up = utf8 ? char32_t(towupper_l(wint_t(cp), utf8)) : cp;
        if (!keepByteLength) appendUtf8(out, up, utf8Length(up));
        else appendUtf8(out, utf8Length(up) == len ? up : cp, len);
        i += len;
    }
    return out;
}

}  // namespace quav::platform
