// Which character set a hand-written text file uses.
//
// Job descriptions and template job files may come from any editor: Japanese ones
// (Shift-JIS, EUC-JP, ISO-2022-JP), Unicode ones (UTF-8, UTF-16 with or without a
// byte-order mark) or plain ASCII. The detector answers with a Windows code-page number,
// the numbers the rest of the system's files speak of: 932 Shift-JIS, 20932 EUC-JP,
// 50220 ISO-2022-JP, 1200 UTF-16 LE, 1201 UTF-16 BE, 65000 UTF-7, 65001 UTF-8, and the
// default code page (this platform's ANSI code page, UTF-8) for ASCII and for anything
// it does not recognise.
//
// Detection looks at the first 1024 bytes at most. Exact evidence decides first: a
// byte-order mark, the zero bytes that UTF-16 gives ASCII text, ISO-2022-JP escape
// sequences, pure ASCII, valid UTF-8. Only then is libuchardet asked; when it names a
// Japanese set that is the answer. Short Japanese samples often get a Western guess from
// it, so a structural check follows: the sample is EUC-JP or Shift-JIS when every byte
// above 127 belongs to a double-byte character of that set and two such characters stand
// side by side somewhere (Western text has its accented letters one at a time); for
// Shift-JIS most of them must also have a lead byte of 0x81..0x9F, where Japanese text
// has its kana and first-level kanji.
//
// Decoding turns the whole file into UTF-8 through iconv, after dropping a byte-order
// mark of the detected set. The default code page keeps valid UTF-8 and reads anything
// else as Windows-1252 byte for byte; a file that does not convert in the detected set
// is read that way too, so no byte is ever lost.
#pragma once

#include <string>
#include <string_view>

struct uchardet;  // libuchardet's detector

namespace quav::driver {

inline constexpr int kCpShiftJis = 932;
inline constexpr int kCpEucJp = 20932;
inline constexpr int kCpEucJpAlias = 51932;
inline constexpr int kCpIso2022Jp = 50220;
inline constexpr int kCpUtf16Le = 1200;
inline constexpr int kCpUtf16Be = 1201;
inline constexpr int kCpUtf7 = 65000;
inline constexpr int kCpUtf8 = 65001;
inline constexpr int kCpAscii = 20127;

// The text encoding a reader opens a file with.
struct TextEncoding {
    int codePage = kCpUtf8;
    // The bytes of a whole file as UTF-8 (a byte-order mark of this encoding removed).
    // UTF-16 text of an odd number of bytes ends inside a character: the text is that of
    // the bytes before the last one, and `cutCharacter` (when given) tells so.
    std::string decode(std::string_view bytes, bool* cutCharacter = nullptr) const;
};

class CDetectCodepage {
public:
    CDetectCodepage();
    virtual ~CDetectCodepage();
    CDetectCodepage(const CDetectCodepage&) = delete;
    CDetectCodepage& operator=(const CDetectCodepage&) = delete;

    // The code page of the sample; -1 when the detector could not be created.
    int DetectCodepage(const char* bytes, size_t length);

    // The encoding of the file at `path`, judged by its first 1024 bytes. Throws
    // std::range_error when the file is empty and std::runtime_error when it cannot be read.
    TextEncoding DetectEncoding(const std::string& path);
    // The same for bytes already read.
    TextEncoding encodingOf(std::string_view bytes);

    // The code page taken for ASCII and whatever is not recognised.
    int defaultCodepage() const { return defaultCodepage_; }

private:
    ::uchardet* detector_ = nullptr;
    int defaultCodepage_ = kCpUtf8;
};

// A text file read whole through the detector.
struct TextFile {
    enum Status { Ok, Missing, Empty } status = Missing;
    std::string text;  // UTF-8
    int codePage = kCpUtf8;
    // The file ends inside a character (the odd last byte of UTF-16 text): after `text`
    // comes one more line, which cannot be read.
    bool unreadableLastLine = false;
};
TextFile readTextFile(const std::string& path);

// The first line of the file (up to its first CR or LF) as readTextFile would give it, in
// `text`. A job file runs to hundreds of megabytes and its first line is plain ASCII, which
// reads the same whatever the rest of the file makes of the decoding: such a line is taken
// from the file's first 64 KB alone; the file is read whole only when that line is not
// ASCII, has no end within that start, or the detected set needs a converter. Status empty
// also for a file whose bytes decode to no text.
TextFile readFirstLine(const std::string& path);

// Why the file at `path` gives readTextFile no text, for a refusal's message: "cannot open
// PATH: " and the system's reason (missing, a folder, not readable), "PATH is no regular
// file" (a FIFO or device, which is never opened for this), "PATH is empty", or "PATH holds
// no text" (a byte-order mark alone); empty when none of these holds.
std::string noTextReason(const std::string& path);

}  // namespace quav::driver
