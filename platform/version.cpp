/*
 * Reads version information: versionNumber scans a file's bytes for the marker, ownVersionNumber
 * returns the number fixed at build time, and versionText turns either into text.
 */
#include "platform/version.h"

#include "platform/files.h"
#include "platform/numfmt.h"

#include <climits>
#include <cstring>
#include <unistd.h>

#ifndef QUAV_VERSION_NUMBER
#error "QUAV_VERSION_NUMBER must be defined by the build"
#endif

namespace quav::platform {

namespace {
// Split in two so that the search pattern itself never matches inside this file's code.
constexpr char kMarkerHead[] = "QUAV-VERS";
constexpr char kMarkerTail[] = "ION:";
}  // namespace

int versionNumber(const std::string& path)
{
    const auto bytes = readFile(path);
    if (!bytes) return kNoVersion;
    const std::string marker = std::string(kMarkerHead) + kMarkerTail;
    size_t pos = bytes->find(marker);
    // Each occurrence is tried in turn; the number is capped at nine digits so it always fits an
    // int, and it counts only when a ';' follows directly, so "QUAV-VERSION:2040200;" gives
    // 2040200.
    while (pos != std::string::npos) {
        size_t i = pos + marker.size();
        long long v = 0;
        size_t digits = 0;
        while (i < bytes->size() && (*bytes)[i] >= '0' && (*bytes)[i] <= '9' && digits < 9) {
            v = v * 10 + ((*bytes)[i] - '0');
            ++i;
            ++digits;
        }
        if (digits > 0 && i < bytes->size() && (*bytes)[i] == ';') return int(v);
        pos = bytes->find(marker, pos + 1);
    }
    return kNoVersion;
}

int ownVersionNumber() { return QUAV_VERSION_NUMBER; }

std::string versionText(int n)
{
    // For example, 1020305 gives "1.2.3(build05)".
    return format("%d.%d.%d(build%02d)", n / 1000000, n / 10000 % 100, n / 100 % 100, n % 100);
}

std::string programPath()
{
    char buf[PATH_MAX];
    // readlink does not terminate the text, so its returned length builds the string; failure
    // yields an empty path.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, size_t(n));
}

}  // namespace quav::platform
