// CRC-32 of a file (the IEEE 802.3 checksum, reflected polynomial 0xEDB88320) and its
// short printable text form, by which the plot hand-off names the result file it drew.
//
// The text form writes the checksum in base 94, least significant digit first, digit d
// as the character of code d + 32 (blank to "}"); a 32-bit checksum takes at most five
// characters and 0 gives the empty text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quav {

class TCrc32 {
public:
    TCrc32() { make_crc_table(); }

    // Fills the lookup table.
    void make_crc_table();

    // The checksum `crc` continued over `length` bytes of `buffer`; `crc` itself is not
    // changed.
    uint32_t update_crc(const unsigned char* buffer, size_t length);

    // The CRC-32 of the whole file at `path`, read in blocks of 1024 bytes; 0 for an
    // empty file; nullopt when the file cannot be opened or read.
    std::optional<uint32_t> GetFileCRC32(const std::string& path);
    // The text form of GetFileCRC32(path).
    std::optional<std::string> GetFileCRC32Str(const std::string& path);

    // The text form of `crc`.
    static std::string crcText(uint32_t crc);

    uint32_t crc = 0;  // running checksum of the file being read

private:
    std::array<uint32_t, 256> table_{};
    bool tableMade_ = false;
};

}  // namespace quav
