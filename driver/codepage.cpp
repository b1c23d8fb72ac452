#include "driver/codepage.h"

#include "platform/ansi.h"
#include "platform/files.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace quav::driver {

namespace {

constexpr size_t kSampleBytes = 1024;

using Bytes = std::string_view;

unsigned char at(Bytes s, size_t i) { return static_cast<unsigned char>(s[i]); }

bool startsWith(Bytes s, Bytes prefix) { return s.substr(0, prefix.size()) == prefix; }

// UTF-16 turns ASCII text into pairs with one zero byte; 8-bit text has no zero bytes.
int utf16ByZeros(Bytes s)
{
    const size_t pairs = s.size() / 2;
    if (pairs == 0) return 0;
    size_t zeroEven = 0, zeroOdd = 0;
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        zeroEven += at(s, i) == 0;
        zeroOdd += at(s, i + 1) == 0;
    }
    if (zeroOdd * 8 >= pairs && zeroOdd > 3 * zeroEven) return kCpUtf16Le;
    if (zeroEven * 8 >= pairs && zeroEven > 3 * zeroOdd) return kCpUtf16Be;
    return 0;
}

bool hasIso2022Escape(Bytes s)
{
    for (const Bytes esc : {Bytes("\x1b$@"), Bytes("\x1b$B"), Bytes("\x1b(J"), Bytes("\x1b$(D"), Bytes("\x1b(I")})
        if (s.find(esc) != Bytes::npos) return true;
    return false;
}

bool isAscii(Bytes s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Valid UTF-8, allowing the sample to end inside a character.
bool isUtf8Sample(Bytes s)
{
    size_t end = s.size();
    for (size_t back = 1; back <= 3 && back <= s.size(); ++back) {
        const unsigned char c = at(s, s.size() - back);
        if ((c & 0xC0) == 0xC0) {  // a lead byte: drop it when its character is cut off
            const size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
            if (back < len) end = s.size() - back;
            break;
        }
        if ((c & 0xC0) != 0x80) break;
    }
    return platform::isValidUtf8(s.substr(0, end));
}

// Double-byte structure of the sample in one Japanese set: false when some byte above 127
// is not part of a character of the set; counts the characters, the longest run of them
// side by side, and (Shift-JIS) those whose lead byte lies in 0x81..0x9F.
struct Structure {
    bool valid = true;
    size_t pairs = 0;
    size_t longestRun = 0;
    size_t lowLeads = 0;
};

Structure eucStructure(Bytes s)
{
    Structure r;
    size_t run = 0;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = at(s, i);
        if (c < 0x80) {
            run = 0;
            ++i;
            continue;
        }
        const size_t len = c == 0x8F ? 3 : 2;
        if (i + len > s.size()) break;  // cut off at the end of the sample
        const bool ok = c == 0x8E ? (at(s, i + 1) >= 0xA1 && at(s, i + 1) <= 0xDF)
                        : c == 0x8F ? (at(s, i + 1) >= 0xA1 && at(s, i + 1) <= 0xFE && at(s, i + 2) >= 0xA1 &&
                                       at(s, i + 2) <= 0xFE)
                                    : (c >= 0xA1 && c <= 0xFE && at(s, i + 1) >= 0xA1 && at(s, i + 1) <= 0xFE);
        if (!ok) return Structure{false};
        ++r.pairs;
        r.longestRun = std::max(r.longestRun, ++run);
        i += len;
    }
    return r;
}

Structure sjisStructure(Bytes s)
{
    Structure r;
    size_t run = 0;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = at(s, i);
        if (c < 0x80) {
            run = 0;
            ++i;
            continue;
        }
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        if (!lead) return Structure{false};  // half-width kana or no character at all
        if (i + 1 >= s.size()) break;
        const unsigned char t = at(s, i + 1);
        if (t < 0x40 || t == 0x7F || t > 0xFC) return Structure{false};
        ++r.pairs;
        r.lowLeads += c <= 0x9F;
        r.longestRun = std::max(r.longestRun, ++run);
        i += 2;
    }
    return r;
}

int japaneseByStructure(Bytes s)
{
    const Structure euc = eucStructure(s);
    if (euc.valid && euc.longestRun >= 2) return kCpEucJp;
    const Structure sjis = sjisStructure(s);
    if (sjis.valid && sjis.longestRun >= 2 && sjis.lowLeads * 2 >= sjis.pairs) return kCpShiftJis;
    return 0;
}

int codePageOfCharset(std::string_view name)
{
    if (name == "SHIFT_JIS" || name == "CP932") return kCpShiftJis;
    if (name == "EUC-JP") return kCpEucJpAlias;
    if (name == "ISO-2022-JP") return kCpIso2022Jp;
    return 0;
}

const char* iconvName(int codePage)
{
    switch (codePage) {
    case kCpShiftJis: return "CP932";
    case kCpEucJp:
    case kCpEucJpAlias: return "EUC-JP";
    case kCpIso2022Jp: return "ISO-2022-JP";
    case kCpUtf16Le: return "UTF-16LE";
    case kCpUtf16Be: return "UTF-16BE";
    case kCpUtf7: return "UTF-7";
    default: return nullptr;
    }
}

}  // namespace

std::string TextEncoding::decode(std::string_view bytes, bool* cutCharacter) const
{
    if (cutCharacter) *cutCharacter = false;
    const char* name = iconvName(codePage);
    if (!name) return platform::ansiToUtf8(bytes);
    if (codePage == kCpUtf16Le && startsWith(bytes, "\xff\xfe")) bytes.remove_prefix(2);
    if (codePage == kCpUtf16Be && startsWith(bytes, "\xfe\xff")) bytes.remove_prefix(2);
    // A lone last byte is half a character: the converter would refuse the whole text for
    // it and leave the file to be read as 8-bit bytes, which is no description at all.
    const bool cut = (codePage == kCpUtf16Le || codePage == kCpUtf16Be) && bytes.size() % 2 == 1;
    if (auto text = platform::convertCharset(cut ? bytes.substr(0, bytes.size() - 1) : bytes, name, "UTF-8")) {
        if (cutCharacter) *cutCharacter = cut;
        return *text;
    }
    return platform::ansiToUtf8(bytes);
}

CDetectCodepage::CDetectCodepage() : detector_(uchardet_new()) {}

CDetectCodepage::~CDetectCodepage()
{
    if (detector_) uchardet_delete(detector_);
}

int CDetectCodepage::DetectCodepage(const char* bytes, size_t length)
{
    if (!detector_) return -1;
    const Bytes s(bytes, length);
    if (startsWith(s, "\xef\xbb\xbf")) return kCpUtf8;
    if (startsWith(s, "\xff\xfe")) return kCpUtf16Le;
    if (startsWith(s, "\xfe\xff")) return kCpUtf16Be;
    if (const int cp = utf16ByZeros(s)) return cp;
    if (hasIso2022Escape(s)) return kCpIso2022Jp;
    if (isAscii(s)) return defaultCodepage_;  // US-ASCII reads as the default code page
    if (isUtf8Sample(s)) return kCpUtf8;

    uchardet_reset(detector_);
    int cp = 0;
    if (uchardet_handle_data(detector_, bytes, length) == 0) {
        uchardet_data_end(detector_);
        cp = codePageOfCharset(uchardet_get_charset(detector_));
    }
    if (cp == 0) cp = japaneseByStructure(s);
    if (cp == kCpEucJpAlias) cp = kCpEucJp;
    return cp != 0 ? cp : defaultCodepage_;
}

TextEncoding CDetectCodepage::encodingOf(std::string_view bytes)
{
    if (bytes.empty()) throw std::range_error("empty file");
    const int cp = DetectCodepage(bytes.data(), std::min(bytes.size(), kSampleBytes));
    return TextEncoding{cp < 0 ? defaultCodepage_ : cp};
}

TextEncoding CDetectCodepage::DetectEncoding(const std::string& path)
{
    const auto bytes = platform::readFile(path);
    if (!bytes) throw std::runtime_error("cannot read " + path);
    return encodingOf(*bytes);
}

TextFile readFirstLine(const std::string& path)
{
    constexpr size_t kHeadBytes = 65536;
    TextFile f;
    const auto head = platform::fileExists(path) ? platform::readFilePrefix(path, kHeadBytes) : std::nullopt;
    if (!head) return f;
    if (head->empty()) {
        f.status = TextFile::Empty;
        return f;
    }
    // The sample of the detection lies inside the head, so the answer is the whole file's.
    CDetectCodepage detector;
    const TextEncoding encoding = detector.encodingOf(*head);
    Bytes line(*head);
    if (iconvName(encoding.codePage) == nullptr) {
        // The decoder keeps valid UTF-8 and reads other bytes as Windows-1252, after a UTF-8
        // byte-order mark: ASCII comes out as it is either way.
        if (startsWith(line, "\xEF\xBB\xBF")) line.remove_prefix(3);
        const size_t end = line.find_first_of("\r\n");
        const bool whole = end != Bytes::npos || head->size() < kHeadBytes;
        line = line.substr(0, end);
        if (whole && isAscii(line)) {
            f.status = TextFile::Ok;
            f.codePage = encoding.codePage;
            f.text = std::string(line);
            return f;
        }
    }
    f = readTextFile(path);
    if (f.status != TextFile::Ok) return f;
    auto lines = platform::splitLines(f.text);
    if (lines.empty()) {
        // Bytes that decode to no text at all (a byte-order mark alone).
        f.status = TextFile::Empty;
        f.text.clear();
    } else {
        f.text = std::move(lines.front());
    }
    return f;
}

TextFile readTextFile(const std::string& path)
{
    TextFile f;
    const auto bytes = platform::fileExists(path) ? platform::readFile(path) : std::nullopt;
    if (!bytes) return f;
    if (bytes->empty()) {
        f.status = TextFile::Empty;
        return f;
    }
    CDetectCodepage detector;
    const TextEncoding encoding = detector.encodingOf(*bytes);
    f.status = TextFile::Ok;
    f.codePage = encoding.codePage;
    f.text = encoding.decode(*bytes, &f.unreadableLastLine);
    return f;
}

std::string noTextReason(const std::string& path)
{
    const auto cannotOpen = [&path](int cause) { return "cannot open " + path + ": " + std::strerror(cause); };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return cannotOpen(errno);
    if (S_ISDIR(st.st_mode)) return cannotOpen(EISDIR);
    // Opening a FIFO would let a writer that waits for a reader go on.
    if (!S_ISREG(st.st_mode)) return path + " is no regular file";
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return cannotOpen(errno);
    ::close(fd);
    if (st.st_size == 0) return path + " is empty";
    return readFirstLine(path).status == TextFile::Empty ? path + " holds no text" : std::string();
}

}  // namespace quav::driver
