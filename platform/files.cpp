#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quav::platform {

std::optional<std::string> readFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    // One allocation for a regular file: a large mesh document is tens of megabytes, and
    // growing a string chunk by chunk costs more than parsing it. One byte more than the
    // file holds, so that the read seeing its end needs no growth.
    std::string out(S_ISREG(st.st_mode) ? size_t(st.st_size) + 1 : size_t(65536), '\0');
    size_t done = 0;
    bool ok = true;
    for (;;) {
        if (done == out.size()) out.resize(out.size() * 2);  // the file grew meanwhile, or is no regular file
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        done += size_t(n);
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    out.resize(done);
    return out;
}

bool writeFileAtomic(const std::string& path, std::string_view bytes)
{
    return writeFileAtomicStatus(path, bytes) == WriteStatus::ok;
}

WriteStatus writeFileAtomicStatus(const std::string& path, std::string_view bytes, DiskSync sync)
{
    std::string tmp = path + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return WriteStatus::cannotCreate;
    bool ok = true;
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (ok && left > 0) {
        const ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            ok = false;
        } else {
            p += w;
            left -= size_t(w);
        }
    }
    // Keep the permissions an ordinary new file would get (mkstemp makes it 0600).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st;
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~mask);
    if (ok) ok = ::fchmod(fd, mode) == 0;
    if (ok && sync == DiskSync::wait) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok ? WriteStatus::ok : WriteStatus::writeFailed;
}

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.emplace_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

bool fileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace quav::platform
