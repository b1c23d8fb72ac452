/*
 * Computes the table-driven CRC-32 of a file block by block and writes a checksum as short base-94
 * text.
 */
#include "document/crc32.h"

#include "platform/files.h"

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace quav {

void TCrc32::make_crc_table()
{
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t v = n;
        for (int k = 0; k < 8; ++k) v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
        table_[n] = v;
    }
    tableMade_ = true;
}

uint32_t TCrc32::update_crc(const unsigned char* buffer, size_t length)
{
    if (!tableMade_) make_crc_table();
    // Inverting on entry and on exit lets each call continue from the previous result, as the
    // block loop in GetFileCRC32 does.
    uint32_t v = ~crc;
    for (size_t i = 0; i < length; ++i) v = table_[(v ^ buffer[i]) & 0xFF] ^ (v >> 8);
    return ~v;
}

std::optional<uint32_t> TCrc32::GetFileCRC32(const std::string& path)
{
    // The fingerprint of a file of our own (results): a FIFO or device is not read back.
    const int fd = platform::openForReadingBack(path);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(fd >= 0 ? ::fdopen(fd, "rb") : nullptr, &std::fclose);
    if (!f) {
        if (fd >= 0) ::close(fd);
        return std::nullopt;
    }
    // Reset first, so a second file starts from zero and not from the last file's checksum.
    crc = 0;
    unsigned char block[1024];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f.get())) > 0) crc = update_crc(block, n);
    // A read error partway through gives no checksum rather than the checksum of part of the file.
    if (std::ferror(f.get())) return std::nullopt;
    return crc;
}

std::optional<std::string> TCrc32::GetFileCRC32Str(const std::string& path)
{
    const auto value = GetFileCRC32(path);
    if (!value) return std::nullopt;
    return crcText(*value);
}

std::string TCrc32::crcText(uint32_t crc)
{
    std::string text;
    while (crc > 0) {
        // Least significant digit first: 100 gives code 38 and then code 33, the text "&!".
        text += char(crc % 94 + 32);
        crc /= 94;
    }
    return text;
}

}  // namespace quav
