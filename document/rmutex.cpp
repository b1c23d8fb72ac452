#include "document/rmutex.h"

#include "platform/paths.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace quav {

namespace {

// Upper-cases UTF-8 text letter by letter with the case mapping of C.UTF-8 (the whole
// of Unicode, independent of the user's locale). Bytes that are not valid UTF-8 stay.
std::string upperCase(const std::string& text)
{
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + size_t(len) > text.size()) {
            out += text[i++];
            continue;
        }
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool valid = true;
        for (int k = 1; k < len; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + size_t(k)]);
            if ((d & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!valid) {
            out += text[i++];
            continue;
        }
        if (len == 1) {
            out += (c >= 'a' && c <= 'z') ? char(c - 32) : char(c);
            ++i;
            continue;
        }
        char32_t up = utf8 ? char32_t(towupper_l(wint_t(cp), utf8)) : cp;
        // Keep the byte length, so that a mapping into another length never shifts text.
        const int upLen = up < 0x80 ? 1 : up < 0x800 ? 2 : up < 0x10000 ? 3 : 4;
        if (upLen != len) up = cp;
        if (len == 2) {
            out += char(0xC0 | (up >> 6));
        } else if (len == 3) {
            out += char(0xE0 | (up >> 12));
            out += char(0x80 | ((up >> 6) & 0x3F));
        } else {
            out += char(0xF0 | (up >> 18));
            out += char(0x80 | ((up >> 12) & 0x3F));
            out += char(0x80 | ((up >> 6) & 0x3F));
        }
        if (len >= 2) out += char(0x80 | (up & 0x3F));
        i += size_t(len);
    }
    return out;
}

}  // namespace

std::string RMutex::mutexName(const std::string& path)
{
    std::string full = path;
    for (char& c : full)
        if (c == '\\') c = '/';
    full = platform::canonicalPath(full);
    return "MS_MTX_" + upperCase(full);
}

RMutex::Handle RMutex::Inquire(const std::string& path) const
{
    return platform::NamedLock::acquire(mutexName(path));
}

void RMutex::CatchDocumentFile(Handle handle) { handle_ = std::move(handle); }

void RMutex::ReleaseDocumentFile() { handle_.release(); }

}  // namespace quav
