/*
 * Checks TCrc32 file checksums against a bit-by-bit CRC-32 and checks their base-94 text form. It
 * also checks that missing files, directories and FIFOs are refused, and how update_crc continues
 * a running value.
 */
#include "document/crc32.h"

#include "tests/document/testutil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quav;
using namespace quav::testing;

namespace {

// The CRC-32 bit by bit, independent of the table.
uint32_t bitwiseCrc(const std::string& bytes)
{
    // Starts from all ones, shifts each byte through the reflected polynomial and complements at
    // the end, so empty input gives 0.
    uint32_t v = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        v ^= b;
        for (int k = 0; k < 8; ++k) v = (v >> 1) ^ ((v & 1) ? 0xEDB88320u : 0);
    }
    return ~v;
}

}  // namespace

TEST(TCrc32, FileChecksumsAndTheirTextForm)
{
    TempFolder tmp;
    std::string block1025;
    // The char conversion wraps, so the bytes run through varied values. The two block cases take
    // the first 1024 bytes and all 1025, one byte past that.
    for (int i = 0; i < 1025; ++i) block1025 += char(i * 7 + 3);
    const struct {
        const char* name;
        std::string bytes;
        uint32_t crc;
    } cases[] = {
        {"abc", "abc", 0x352441C2u},
        {"check", "123456789", 0xCBF43926u},
        {"empty", "", 0u},
        {"one block", block1025.substr(0, 1024), bitwiseCrc(block1025.substr(0, 1024))},
        {"two blocks", block1025, bitwiseCrc(block1025)},
    };
    TCrc32 crc;
    for (const auto& c : cases) {
        writeBytes(tmp.file("f"), c.bytes);
        EXPECT_EQ(crc.GetFileCRC32(tmp.file("f")), c.crc) << c.name;
        EXPECT_EQ(crc.GetFileCRC32Str(tmp.file("f")), TCrc32::crcText(c.crc)) << c.name;
    }
    writeBytes(tmp.file("abc"), "abc");
    EXPECT_EQ(crc.GetFileCRC32Str(tmp.file("abc")), std::string("*nGG+"));
    EXPECT_EQ(crc.GetFileCRC32(tmp.file("missing")), std::nullopt);
    EXPECT_EQ(crc.GetFileCRC32Str(tmp.dir()), std::nullopt);
    // Results that went into a FIFO are no file to fingerprint: refused, never waited on.
    ASSERT_EQ(::mkfifo(tmp.file("fifo").c_str(), 0600), 0);
    EXPECT_EQ(crc.GetFileCRC32(tmp.file("fifo")), std::nullopt);
}

TEST(TCrc32, TextFormIsBase94LeastSignificantFirst)
{
    // Digit d is the character 32 + d, and 0 gives no digits. 94 is digit 0 then digit 1, so a
    // blank followed by "!". 0xFFFFFFFF lies between 94^4 and 94^5, so it takes five digits.
    EXPECT_EQ(TCrc32::crcText(0), "");
    EXPECT_EQ(TCrc32::crcText(1), "!");
    EXPECT_EQ(TCrc32::crcText(93), "}");
    EXPECT_EQ(TCrc32::crcText(94), " !");
    EXPECT_EQ(TCrc32::crcText(0xFFFFFFFFu).size(), 5u);
}

TEST(TCrc32, UpdateContinuesFromTheRunningChecksum)
{
    TCrc32 crc;
    const std::string text = "The quick brown fox";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    crc.crc = 0;
    // Seeded with 0, the member takes the value of the first nine bytes. Passing the rest from
    // there must give the checksum of the whole text.
    crc.crc = crc.update_crc(bytes, 9);
    const uint32_t before = crc.crc;
    const uint32_t whole = crc.update_crc(bytes + 9, text.size() - 9);
    EXPECT_EQ(crc.crc, before);  // update_crc does not change the member
    EXPECT_EQ(whole, bitwiseCrc(text));
}
