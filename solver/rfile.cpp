#include "solver/rfile.h"

#include "platform/commatext.h"
#include "platform/files.h"
#include "platform/numfmt.h"
#include "platform/paths.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quav::solver {

// Reads lines from a file or from text in memory, one chunk at a time, so that a large
// job file is never held whole.
class LineReader {
public:
    explicit LineReader(std::FILE* file) : file_(file) {}
    explicit LineReader(std::string text) : buf_(std::move(text)) {}
    ~LineReader()
    {
        if (file_) std::fclose(file_);
    }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // True when no further line can be read.
    bool atEnd()
    {
        if (!available()) return true;
        if (afterCR_) {
            afterCR_ = false;
            if (buf_[pos_] == '\n') {
                ++pos_;
                return !available();
            }
        }
        return false;
    }

    // The next line without its line end; false at the end of the file.
    bool nextLine(std::string& line)
    {
        line.clear();
        if (atEnd()) return false;
        for (;;) {
            if (!available()) return true;  // a last line without a line end
            const size_t start = pos_;
            // The line ends at the first LF or CR: the LF found first, then a CR before it.
            const char* from = buf_.data() + pos_;
            const char* to = buf_.data() + buf_.size();
            const void* lf = std::memchr(from, '\n', size_t(to - from));
            if (lf) to = static_cast<const char*>(lf);
            if (const void* cr = std::memchr(from, '\r', size_t(to - from))) to = static_cast<const char*>(cr);
            pos_ += size_t(to - from);
            line.append(buf_, start, pos_ - start);
            if (pos_ < buf_.size()) {
                afterCR_ = buf_[pos_] == '\r';
                ++pos_;
                return true;
            }
        }
    }

private:
    // True when at least one unread character is in the buffer (refilling it if needed).
    bool available()
    {
        if (pos_ < buf_.size()) return true;
        if (!file_) return false;
        buf_.resize(kChunk);
        const size_t n = std::fread(buf_.data(), 1, kChunk, file_);
        buf_.resize(n);
        pos_ = 0;
        return n > 0;
    }

    static constexpr size_t kChunk = 1 << 16;
    std::FILE* file_ = nullptr;
    std::string buf_;
    size_t pos_ = 0;
    bool afterCR_ = false;  // a CR ended the last line: a following LF belongs to it
};

RFile::RFile() = default;
RFile::~RFile() { EndFile(*this); }
namespace {

// A writer on a stream (a FIFO, a device, a pipe that the program's own output leads to)
// hands its bytes over through the gate's stream write: a descriptor shared with whoever
// started the program may have been made non-blocking there, and a log or result file
// written into it must arrive whole rather than end at the first moment the reader lags
// (EAGAIN). The descriptor is the cookie; the stream owns it.
int descriptorOf(void* cookie) { return int(reinterpret_cast<intptr_t>(cookie)); }

ssize_t writeStream(void* cookie, const char* bytes, size_t size)
{
    return platform::writeWhole(descriptorOf(cookie), std::string_view(bytes, size)) ? ssize_t(size) : -1;
}

int seekStream(void* cookie, off64_t* position, int whence)
{
    const off64_t at = ::lseek64(descriptorOf(cookie), *position, whence);
    if (at < 0) return -1;
    *position = at;
    return 0;
}

int closeStream(void* cookie) { return ::close(descriptorOf(cookie)); }

// The FILE a writer writes through: the plain one for a regular file, the waiting one above
// for anything else. Null with errno when it cannot be made (the descriptor stays the caller's).
std::FILE* writerOn(int fd, bool append)
{
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return ::fdopen(fd, append ? "ab" : "wb");
    static const cookie_io_functions_t stream = {nullptr, writeStream, seekStream, closeStream};
    return ::fopencookie(reinterpret_cast<void*>(intptr_t(fd)), "wb", stream);
}

// The items of one line by the comma-text rule; a NUL ends the text, as it ends the string
// the rule was made for. The items are views into f.line.
void splitLine(RFile& f) { platform::splitText(std::string_view(f.line).substr(0, f.line.find('\0')), ',', f.items); }

void clearItems(RFile& f)
{
    f.line.clear();
    splitLine(f);
    f.pos = 0;
}

}  // namespace

// The items are views into the line, which a move may relocate: they are split again.
RFile::RFile(RFile&& o) noexcept
    : name(std::move(o.name)), reader(std::move(o.reader)), writer(o.writer), line(std::move(o.line)), pos(o.pos),
      mode(o.mode), writeError(o.writeError)
{
    o.writer = nullptr;
    splitLine(*this);
    clearItems(o);
}
RFile& RFile::operator=(RFile&& o) noexcept
{
    if (this != &o) {
        EndFile(*this);
        name = std::move(o.name);
        reader = std::move(o.reader);
        writer = o.writer;
        o.writer = nullptr;
        line = std::move(o.line);
        splitLine(*this);
        pos = o.pos;
        mode = o.mode;
        writeError = o.writeError;
        clearItems(o);
    }
    return *this;
}

void StartFile(RFile& f, Encoding encoding, Eio mode, bool append)
{
    EndFile(f);
    f.writeError = 0;
    if (mode == Eio::Write) {
        // Through the file gate: a device or FIFO is written into, a document never.
        const int fd = platform::openForWriting(f.name, append);
        std::FILE* out = fd >= 0 ? writerOn(fd, append) : nullptr;
        if (!out) {
            const std::string why = platform::failureReason();
            if (fd >= 0) ::close(fd);
            throw FileOpenError("cannot create " + f.name + ": " + why);
        }
        // A continued file keeps its mark; only a file that starts empty gets one.
        std::fseek(out, 0, SEEK_END);
        if (encoding == Encoding::Utf8 && std::ftell(out) == 0) std::fputs("\xEF\xBB\xBF", out);
        f.writer = out;
    } else {
        std::FILE* in = std::fopen(f.name.c_str(), "rb");
        if (!in) throw FileOpenError("cannot open " + f.name + ": " + std::strerror(errno));
        f.reader = std::make_unique<LineReader>(in);
    }
    clearItems(f);
    f.mode = mode;
}

void StartText(RFile& f, std::string text)
{
    EndFile(f);
    f.reader = std::make_unique<LineReader>(std::move(text));
    clearItems(f);
    f.mode = Eio::Read;
}

bool EndFile(RFile& f)
{
    bool ok = true;
    if (f.writer) {
        // The error flag keeps a failure of any earlier write; fclose reports the last flush.
        ok = std::ferror(f.writer) == 0;
        if (std::fclose(f.writer) != 0) {
            if (f.writeError == 0) f.writeError = errno;
            ok = false;
        }
        f.writer = nullptr;
    }
    f.reader.reset();
    clearItems(f);
    return ok;
}

void DoLineFeed(RFile& f) { f.pos = f.items.size(); }

bool ReadLine(RFile& f, std::string& line)
{
    clearItems(f);
    line.clear();
    return f.reader && f.reader->nextLine(line);
}

std::vector<std::string> splitCommaText(std::string_view line)
{
    std::vector<std::string> items;
    platform::splitText(line.substr(0, line.find('\0')), ',', items);
    return items;
}

namespace {

bool hasBlank(std::string_view item)
{
    return item.empty() ||
           std::any_of(item.begin(), item.end(), [](char c) { return (unsigned char)c <= ' '; });
}

enum class ItemKind { Integer, Real };

// Steps 2 to 5 of a read: fetches lines until one has items. False at the end of the file.
bool fetchLine(RFile& f, ItemKind kind)
{
    if (!f.reader) return false;
    while (f.pos >= f.items.size()) {
        if (!f.reader->nextLine(f.line)) {
            clearItems(f);
            return false;
        }
        const size_t slash = f.line.find('/');
        if (slash != std::string::npos) f.line.resize(slash);
        if (kind == ItemKind::Real) {
            // Upper case, and D for the exponent read as E.
            static const auto upper = [] {
                std::array<char, 256> t{};
                for (int b = 0; b < 256; ++b) {
                    char c = char(b);
                    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
                    if (c == 'D') c = 'E';
                    t[size_t(b)] = c;
                }
                return t;
            }();
            for (char& c : f.line) c = upper[static_cast<unsigned char>(c)];
        }
        splitLine(f);
        f.pos = 0;
    }
    return true;
}

}  // namespace

// A job file holds millions of items, so both parsers read the common forms directly (a
// sign and digits; digits, point, exponent) and leave anything else to the general
// parsers of numfmt, whose answers they give in every case.
bool parseIntegerItem(std::string_view item, int& value)
{
    if (hasBlank(item)) return false;
    const size_t sign = item[0] == '-' || item[0] == '+' ? 1 : 0;
    if (item.size() > sign && item.size() - sign <= 9) {
        int v = 0;
        bool digits = true;
        for (size_t k = sign; k < item.size() && digits; ++k) {
            digits = item[k] >= '0' && item[k] <= '9';
            v = v * 10 + (item[k] - '0');
        }
        if (digits) {
            value = item[0] == '-' ? -v : v;
            return true;
        }
    }
    const auto v = platform::parseInt(item);
    if (!v) return false;
    value = *v;
    return true;
}

bool parseRealItem(std::string_view item, double& value)
{
    if (hasBlank(item)) return false;
    // from_chars rounds as strtod does; it takes no leading '+', and on overflow or
    // underflow it leaves the answer to the general parser.
    if (item[0] != '+') {
        double v = 0;
        const auto r = std::from_chars(item.data(), item.data() + item.size(), v);
        if (r.ec == std::errc() && r.ptr == item.data() + item.size() &&
            std::all_of(item.begin(), item.end(), [](char c) {
                return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
            })) {
            value = v;
            return true;
        }
    }
    const auto v = platform::parseDouble(item);
    if (!v) return false;
    value = *v;
    return true;
}

int ReadOneInteger(RFile& f, int& value)
{
    if (f.pos >= f.items.size() && !fetchLine(f, ItemKind::Integer)) return 2;
    return parseIntegerItem(f.items[f.pos++], value) ? 0 : 1;
}

int ReadOneFloat(RFile& f, double& value)
{
    if (f.pos >= f.items.size() && !fetchLine(f, ItemKind::Real)) return 2;
    return parseRealItem(f.items[f.pos++], value) ? 0 : 1;
}

bool WriteText(RFile& f, std::string_view text)
{
    if (!f.writer) return false;
    if (std::fwrite(text.data(), 1, text.size(), f.writer) == text.size()) return true;
    if (f.writeError == 0) f.writeError = errno;
    return false;
}

bool FlushFile(RFile& f)
{
    if (!f.writer) return false;
    if (std::fflush(f.writer) == 0) return true;
    if (f.writeError == 0) f.writeError = errno;
    return false;
}

std::string incompleteWrite(const RFile& f)
{
    std::string text = platform::fileNameOf(f.name) + " could not be written completely";
    if (f.writeError != 0) text += std::string(" (") + std::strerror(f.writeError) + ")";
    return text;
}

bool WriteLine(RFile& f, std::string_view text) { return WriteText(f, text) && WriteText(f, "\r\n"); }

}  // namespace quav::solver
