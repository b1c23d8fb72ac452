#include "workbench/textparts.h"

#include "platform/ansi.h"
#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quav {

namespace {

constexpr size_t kPiece = size_t(1) << 20;  // the file is read in pieces of this size

// Whether a file is valid UTF-8, told a piece at a time. A piece is checked up to its
// last ASCII byte, which no UTF-8 sequence holds; the bytes after it wait for the next.
class Utf8Check {
public:
    void add(const char* p, size_t n)
    {
        if (!valid_) return;
        size_t last = n;
        while (last > 0 && static_cast<unsigned char>(p[last - 1]) >= 0x80) --last;
        if (last == 0) {
            held_.append(p, n);
            return;
        }
        held_.append(p, last);
        valid_ = platform::isValidUtf8(held_);
        held_.assign(p + last, n - last);
    }
    bool valid() const { return valid_ && platform::isValidUtf8(held_); }

private:
    bool valid_ = true;
    std::string held_;  // bytes not yet checked
};

bool readAt(int fd, std::uint64_t offset, char* out, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, out + done, n - done, off_t(offset + done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += size_t(r);
    }
    return true;
}

}  // namespace

std::optional<TextParts> textParts(const std::string& path, std::uint64_t partBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    TextParts out;
    TextParts::Part part;
    Utf8Check utf8;
    std::string piece(kPiece, '\0');
    std::uint64_t at = 0;         // the file offset of the piece
    bool lineStarts = true;       // the next byte starts a line
    bool afterCr = false;         // the last byte was a CR, whose LF would belong to it
    bool first = true;
    const auto startLine = [&](std::uint64_t offset) {
        if (part.lines > 0 && offset - part.begin >= partBytes) {
            part.end = offset;
            out.parts.push_back(part);
            part = {offset, offset, out.lines, 0};
        }
        ++part.lines;
        ++out.lines;
    };
    for (;;) {
        ssize_t n = 0;
        do n = ::read(fd, piece.data(), piece.size());
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        const char* b = piece.data();
        const size_t len = size_t(n);
        size_t i = 0;
        if (first) {
            first = false;
            // The text starts after a byte-order mark; the first part keeps it in its range.
            out.byteOrderMark = len >= 3 && std::memcmp(b, "\xEF\xBB\xBF", 3) == 0;
            if (out.byteOrderMark) i = 3;
            utf8.add(b + i, len - i);
        } else {
            utf8.add(b, len);
        }
        while (i < len) {
            if (afterCr) {
                afterCr = false;
                if (b[i] == '\n') {
                    ++i;
                    continue;
                }
            }
            if (lineStarts) {
                startLine(at + i);
                lineStarts = false;
            }
            const char* e = platform::lineEnd(b + i, b + len);
            if (e == b + len) break;
            lineStarts = true;
            afterCr = *e == '\r';
            i = size_t(e - b) + 1;
        }
        at += len;
    }
    ::close(fd);
    part.end = at;
    out.parts.push_back(part);
    out.utf8 = utf8.valid();
    return out;
}

std::optional<std::string> partText(const std::string& path, const TextParts& parts, size_t k)
{
    if (k >= parts.parts.size()) return std::nullopt;
    const TextParts::Part& part = parts.parts[k];
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes(size_t(part.end - part.begin), '\0');
    const bool read = readAt(fd, part.begin, bytes.data(), bytes.size());
    ::close(fd);
    if (!read) return std::nullopt;
    if (part.begin == 0 && parts.byteOrderMark && bytes.size() >= 3) bytes.erase(0, 3);
    if (!parts.utf8) bytes = platform::cp1252ToUtf8(bytes);
    // Every line end made an LF, and none after the last line.
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            text += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            text += c;
        }
    }
    if (!text.empty() && text.back() == '\n' && !bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
        text.pop_back();
    return text;
}

}  // namespace quav
