// Code-page detection and decoding of hand-written descriptions and job files.
#include "driver/codepage.h"
#include "platform/ansi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quav::driver {
namespace {

namespace fs = std::filesystem;

// A description as a Japanese user would write it (UTF-8 here, converted per case).
const std::string kJapanese =
    "$QVDRIVER\r\n"
    "$TEMPLATE \xe7\x86\xb1\xe4\xbc\x9d\xe5\xb0\x8e\xe3\x81\xae\xe4\xbe\x8b\xe9\xa1\x8c/"
    "\xe7\x86\xb1\xe4\xbc\x9d\xe5\xb0\x8e\xe6\x96\xb9\xe7\xa8\x8b\xe5\xbc\x8f.DAT\r\n"  // 熱伝導の例題/熱伝導方程式.DAT
    "$DESTINATION \xe8\xa8\x88\xe7\xae\x97\xe7\xb5\x90\xe6\x9e\x9c/"
    "\xe6\x99\x82\xe9\x96\x93\xe5\x88\xbb\xe3\x81\xbf\xe3\x82\x92\xe5\x8d\x8a\xe5\x88\x86\xe3\x81\xab"
    "\xe3\x81\x97\xe3\x81\x9f\xe8\xa8\x88\xe7\xae\x97.DAT\r\n"  // 計算結果/時間刻みを半分にした計算.DAT
    "$COMMENT\r\n"
    "\xe3\x81\x93\xe3\x81\xae\xe8\xa8\x98\xe8\xbf\xb0\xe3\x81\xaf\xe4\xb8\x80\xe6\xac\xa1\xe5\x85\x83"
    "\xe3\x81\xae\xe7\x86\xb1\xe4\xbc\x9d\xe5\xb0\x8e\xe5\x95\x8f\xe9\xa1\x8c\xe3\x81\xae\xe6\x99\x82"
    "\xe9\x96\x93\xe5\x88\xbb\xe3\x81\xbf\xe3\x82\x92\xe5\xa4\x89\xe6\x9b\xb4\xe3\x81\x97\xe3\x81\xa6"
    "\xe5\x86\x8d\xe8\xa8\x88\xe7\xae\x97\xe3\x81\x99\xe3\x82\x8b\xe3\x81\x9f\xe3\x82\x81\xe3\x81\xae"
    "\xe3\x82\x82\xe3\x81\xae\xe3\x81\xa7\xe3\x81\x99\xe3\x80\x82\r\n"  // この記述は一次元の…ためのものです。
    "$END\r\n"
    "$DELT 0.005\r\n";

// Only a template path with three kanji: too short for a statistical guess.
const std::string kShortJapanese = "$QVDRIVER\n$TEMPLATE \xe7\x86\xb1\xe4\xbc\x9d\xe5\xb0\x8e/heat1d.DAT\n";

std::string convert(const std::string& utf8, const char* to)
{
    auto out = platform::convertCharset(utf8, "UTF-8", to);
    EXPECT_TRUE(out.has_value()) << to;
    return out.value_or("");
}

TEST(DetectCodepage, FindsEachEncodingAndDecodesItBack)
{
    const struct {
        const char* name;
        std::string bytes;
        int codePage;
        std::string text;  // what decoding gives
    } cases[] = {
        {"UTF-8", kJapanese, kCpUtf8, kJapanese},
        {"UTF-8 with BOM", "\xef\xbb\xbf" + kJapanese, kCpUtf8, kJapanese},
        {"UTF-16 LE with BOM", "\xff\xfe" + convert(kJapanese, "UTF-16LE"), kCpUtf16Le, kJapanese},
        {"UTF-16 BE with BOM", "\xfe\xff" + convert(kJapanese, "UTF-16BE"), kCpUtf16Be, kJapanese},
        {"UTF-16 LE without BOM", convert(kJapanese, "UTF-16LE"), kCpUtf16Le, kJapanese},
        {"UTF-16 BE without BOM", convert(kJapanese, "UTF-16BE"), kCpUtf16Be, kJapanese},
        {"Shift-JIS", convert(kJapanese, "CP932"), kCpShiftJis, kJapanese},
        {"EUC-JP, never 51932", convert(kJapanese, "EUC-JP"), kCpEucJp, kJapanese},
        {"ISO-2022-JP", convert(kJapanese, "ISO-2022-JP"), kCpIso2022Jp, kJapanese},
        {"short Shift-JIS", convert(kShortJapanese, "CP932"), kCpShiftJis, kShortJapanese},
        {"short EUC-JP", convert(kShortJapanese, "EUC-JP"), kCpEucJp, kShortJapanese},
        {"ASCII reads in the default code page", "$QVDRIVER\r\n$TEMPLATE a.DAT\r\n", kCpUtf8,
         "$QVDRIVER\r\n$TEMPLATE a.DAT\r\n"},
        // Western 8-bit text is not mistaken for Japanese and keeps every byte.
        {"Windows-1252", "$TEMPLATE caf\xe9/r\xe9sum\xe9 \x93na\xefve\x94 it\x92s.DAT\n", kCpUtf8,
         "$TEMPLATE caf\xc3\xa9/r\xc3\xa9sum\xc3\xa9 \xe2\x80\x9cna\xc3\xafve\xe2\x80\x9d it\xe2\x80\x99s.DAT\n"},
        {"Windows-1252 accents side by side", "Gr\xf6\xdf" "e \xe9l\xe8ve\n", kCpUtf8,
         "Gr\xc3\xb6\xc3\x9f" "e \xc3\xa9l\xc3\xa8ve\n"},
    };
    CDetectCodepage detector;
    for (const auto& c : cases) {
        const TextEncoding e = detector.encodingOf(c.bytes);
        EXPECT_EQ(e.codePage, c.codePage) << c.name;
        EXPECT_EQ(e.decode(c.bytes), c.text) << c.name;
    }
}

// UTF-16 text of an odd byte count ends in half a character: the rest decodes, and the
// decoder says that a byte is left over, rather than reading the whole file as 8-bit text.
TEST(DetectCodepage, Utf16WithAnOddByteCountDecodesAllButItsLastByte)
{
    const std::string text = "$QVDRIVER\r\n$TEMPLATE tpl.DAT\r\n";
    const struct {
        const char* name;
        std::string bytes;
        int codePage;
    } cases[] = {
        {"LE without BOM", convert(text, "UTF-16LE") + '\0', kCpUtf16Le},
        {"BE without BOM", convert(text, "UTF-16BE") + 'A', kCpUtf16Be},
        {"LE with BOM", "\xff\xfe" + convert(text, "UTF-16LE") + '\0', kCpUtf16Le},
        {"BE with BOM", "\xfe\xff" + convert(text, "UTF-16BE") + '\0', kCpUtf16Be},
    };
    CDetectCodepage detector;
    for (const auto& c : cases) {
        const TextEncoding e = detector.encodingOf(c.bytes);
        EXPECT_EQ(e.codePage, c.codePage) << c.name;
        bool cut = false;
        EXPECT_EQ(e.decode(c.bytes, &cut), text) << c.name;
        EXPECT_TRUE(cut) << c.name;
        EXPECT_EQ(e.decode(c.bytes.substr(0, c.bytes.size() - 1), &cut), text) << c.name;
        EXPECT_FALSE(cut) << c.name;
    }
    // Eight-bit text of an odd count is whole.
    bool cut = true;
    EXPECT_EQ(detector.encodingOf("abc").decode("abc", &cut), "abc");
    EXPECT_FALSE(cut);
}

TEST(DetectCodepage, JudgesByTheFirst1024BytesOnly)
{
    // ASCII for the first 1024 bytes, Shift-JIS after: the default code page, and the
    // Shift-JIS bytes that are not UTF-8 are read byte for byte as Windows-1252.
    std::string bytes = "$QVDRIVER\n" + std::string(1014, ' ');
    ASSERT_EQ(bytes.size(), 1024u);
    bytes += convert(kJapanese, "CP932");
    CDetectCodepage detector;
    EXPECT_EQ(detector.encodingOf(bytes).codePage, detector.defaultCodepage());
    // The other way round: Shift-JIS first, decided by the start.
    const std::string sjis = convert(kJapanese, "CP932");
    EXPECT_EQ(detector.encodingOf(sjis + std::string(2000, 'a')).codePage, kCpShiftJis);
}

TEST(DetectCodepage, SampleCutInsideACharacterIsStillUtf8)
{
    std::string bytes = std::string(1023, 'a') + "\xe7\x86\xb1";  // the kanji starts at byte 1023
    CDetectCodepage detector;
    EXPECT_EQ(detector.DetectCodepage(bytes.data(), 1024), kCpUtf8);
    EXPECT_EQ(detector.DetectCodepage(bytes.data(), 1025), kCpUtf8);
}

TEST(DetectEncoding, EmptyFileIsARangeErrorAndReadTextFileSaysWhy)
{
    const fs::path dir = fs::path(::testing::TempDir()) / "codepage_files";
    fs::create_directories(dir);
    const std::string empty = (dir / "empty.QVD").string();
    std::ofstream(empty).close();
    CDetectCodepage detector;
    EXPECT_THROW(detector.DetectEncoding(empty), std::range_error);
    EXPECT_EQ(readTextFile(empty).status, TextFile::Empty);
    EXPECT_EQ(readTextFile((dir / "missing.QVD").string()).status, TextFile::Missing);
    EXPECT_EQ(readTextFile(dir.string()).status, TextFile::Missing);  // a folder is no file

    const std::string sjis = (dir / "sjis.QVD").string();
    std::ofstream(sjis, std::ios::binary) << convert(kJapanese, "CP932");
    const TextFile f = readTextFile(sjis);
    EXPECT_EQ(f.status, TextFile::Ok);
    EXPECT_EQ(f.codePage, kCpShiftJis);
    EXPECT_EQ(f.text, kJapanese);
    EXPECT_EQ(detector.DetectEncoding(sjis).codePage, kCpShiftJis);
    EXPECT_FALSE(f.unreadableLastLine);

    const std::string odd = (dir / "odd.QVD").string();
    std::ofstream(odd, std::ios::binary) << convert("$QVDRIVER\r\n", "UTF-16LE") + '\0';
    const TextFile g = readTextFile(odd);
    EXPECT_EQ(g.text, "$QVDRIVER\r\n");
    EXPECT_TRUE(g.unreadableLastLine);
}

}  // namespace
}  // namespace quav::driver
