/*
 * Checks the platform helpers one at a time: number formatting and parsing that ignore the process
 * locale, line splitting, atomic file writes, conversion of legacy bytes and upper-casing of
 * UTF-8, path names, a typed settings store, named locks and run events, and version markers. The
 * lock tests use fork to take the same name from a second process, and a pipe makes the parent
 * wait until the child holds the lock. Lock and event names carry the process id, so test runs
 * that overlap do not share a name.
 */
#include "platform/ansi.h"
#include "platform/files.h"
#include "platform/namedevent.h"
#include "platform/namedlock.h"
#include "platform/numfmt.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/version.h"

#include "tests/support/files.h"
#include "tests/support/locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quav::platform;

namespace {

using quav::testing::TempFolder;

TEST(NumFmt, FormatsInTheCLocaleWhateverTheProcessLocale)
{
    TempFolder tmp;
    {
        // A locale with a decimal comma, checked to be in force.
        quav::testing::TestLocale comma("de_DE.UTF-8", tmp.dir());
        QUAV_REQUIRE_LOCALE(comma);
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        // Proves that the process locale really writes a decimal comma, so the checks below show
        // that format and parseDouble ignore it.
        ASSERT_STREQ(probe, "1,5");
        EXPECT_EQ(format("%22.14E", 1.0), "  1.00000000000000E+00");
        EXPECT_EQ(format("%g", -2.5), "-2.5");
        EXPECT_EQ(parseDouble("1.5"), 1.5);
        EXPECT_EQ(parseDouble("1,5"), std::nullopt);
    }
    // Outside the comma locale, a 300-character result comes back whole rather than cut to a fixed
    // buffer.
    EXPECT_EQ(format("%s", std::string(300, 'x').c_str()).size(), 300u);
}

TEST(NumFmt, StrictParsing)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {{" 1.25E+02 ", 125.0}, {"-0.5", -0.5}, {"3", 3.0}, {"0x10", std::nullopt},
                 {"inf", std::nullopt}, {"nan", std::nullopt},   {"1.2.3", std::nullopt},
                 {"", std::nullopt},    {"1e999", std::nullopt}, {"12abc", std::nullopt}};
    // Blanks around the number are allowed. Hex, infinity, NaN, a value that overflows (1e999), a
    // second point and trailing letters are all refused.
    for (const auto& c : cases) EXPECT_EQ(parseDouble(c.text), c.value) << c.text;

    // Trailing CR and LF count as blanks. 2147483647 is the largest int, so one more is refused,
    // as are a fraction and a lone sign.
    EXPECT_EQ(parseInt(" -42\r\n"), -42);
    EXPECT_EQ(parseInt("2147483647"), 2147483647);
    EXPECT_EQ(parseInt("2147483648"), std::nullopt);
    EXPECT_EQ(parseInt("1.0"), std::nullopt);
    EXPECT_EQ(parseInt("-"), std::nullopt);
}

TEST(Files, SplitLinesAcceptsEveryLineEnd)
{
    // CRLF, LF and CR each end one line. A final line end adds no empty line, an empty line in the
    // middle is kept, and empty text gives no lines at all.
    EXPECT_EQ(splitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(splitLines("a\r\n"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(splitLines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(splitLines("").empty());
}

TEST(Files, AtomicWriteReplacesOrLeavesTheOldFile)
{
    const TempFolder tmp;
    const std::string dir = tmp.dir();
    const std::string path = dir + "doc.txt";
    ASSERT_TRUE(writeFileAtomic(path, "old"));
    // The second write replaces the first whole.
    ASSERT_TRUE(writeFileAtomic(path, "new"));
    EXPECT_EQ(readFile(path), "new");
    // A folder that does not exist: failure, nothing written.
    EXPECT_FALSE(writeFileAtomic(dir + "missing/doc.txt", "x"));
    // readFile gives an empty result for a file that is not there, and the failed write left none
    // behind.
    EXPECT_FALSE(readFile(dir + "missing/doc.txt"));
}

TEST(Ansi, LegacyBytesAreNeverLost)
{
    // A lone 0xE4 and the overlong two-byte form are refused; proper two-byte UTF-8 is accepted.
    EXPECT_TRUE(isValidUtf8("plain \xC3\xA4"));
    EXPECT_FALSE(isValidUtf8("\xE4"));
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));  // overlong
    // A leading UTF-8 byte-order mark is dropped; single legacy bytes become their UTF-8 forms of
    // two or three bytes.
    EXPECT_EQ(ansiToUtf8("\xEF\xBB\xBFok"), "ok");
    EXPECT_EQ(ansiToUtf8("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(ansiToUtf8("\x80"), "\xE2\x82\xAC");
    // Undefined Windows-1252 bytes survive as the C1 control of the same value.
    const std::string back = *convertCharset(ansiToUtf8("\x81\x8D\x8F\x90\x9D"), "UTF-8", "ISO-8859-1");
    EXPECT_EQ(back, "\x81\x8D\x8F\x90\x9D");
    // Only ASCII letters change; the bytes of a multi-byte character are left as they are.
    EXPECT_EQ(asciiUpper("a\xC3\xA4z"), "A\xC3\xA4Z");
}

TEST(Ansi, Utf8UpperKeepsOrShortensTheBytes)
{
    // With keepByteLength, a character whose upper case has a different byte length is left alone;
    // without it, the long s becomes one-byte "S" and the overlong form becomes "/". Bytes that
    // are not UTF-8, and cut-off sequences, pass through unchanged in both modes.
    const struct {
        const char* text;
        const char* kept;      // keepByteLength
        const char* shortest;  // without
    } cases[] = {
        {"a\xC3\xA4z", "A\xC3\x84Z", "A\xC3\x84Z"},  // a umlaut, two bytes
        {"\xE1\xBC\x80", "\xE1\xBC\x88", "\xE1\xBC\x88"},  // Greek alpha with psili, three
        {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80", "\xF0\x90\x90\x80"},  // Deseret, four
        {"\xC5\xBF", "\xC5\xBF", "S"},  // long s: its upper case is one byte
        {"\xC0\xAF", "\xC0\xAF", "/"},  // overlong slash
        {"x\xFFy\xC3", "X\xFFY\xC3", "X\xFFY\xC3"},  // not UTF-8, cut off
        {"\xC3(", "\xC3(", "\xC3("},  // lead without continuation
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8Upper(c.text, true), c.kept) << c.text;
        EXPECT_EQ(utf8Upper(c.text, false), c.shortest) << c.text;
    }
}

TEST(Paths, Names)
{
    // A "/" is put in only where the folder does not already end with one.
    EXPECT_EQ(joinPath("/a/", "b.qvs"), "/a/b.qvs");
    EXPECT_EQ(joinPath("/a", "b.qvs"), "/a/b.qvs");
    // folderOf keeps its closing "/", and neither call changes the case of the extension.
    EXPECT_EQ(folderOf("/a/b/c.QVS"), "/a/b/");
    EXPECT_EQ(fileNameOf("/a/b/c.QVS"), "c.QVS");
    // Only the last name is looked at, so the dot in "a.b" is never taken as an extension; a name
    // with no extension gets one added.
    EXPECT_EQ(changeExtension("/a.b/c.QVS", ".Q$DAT"), "/a.b/c.Q$DAT");
    EXPECT_EQ(changeExtension("/a.b/c", ".LOG"), "/a.b/c.LOG");
    EXPECT_EQ(extensionOf("/a.b/c"), "");
    // Only checks that the result is absolute, since what /tmp resolves to differs from system to
    // system.
    EXPECT_EQ(canonicalPath("/tmp/../tmp/./x//y.qvs").substr(0, 1), "/");
    // Past a missing folder the kernel opens nothing: the ".." is not taken back as text.
    EXPECT_EQ(canonicalPath("/nonexistent/a/../b.qvs"), "/nonexistent/a/../b.qvs");
    // "." and doubled slashes are dropped as text even past a missing folder, unlike "..".
    EXPECT_EQ(canonicalPath("/nonexistent/./a//b.qvs"), "/nonexistent/a/b.qvs");
}

TEST(Settings, TypedValuesRoundTrip)
{
    const TempFolder tmp;
    // The "sub" folder does not exist yet: load succeeds with nothing stored, and save has to
    // create the path.
    const std::string path = tmp.file("sub/QUAV2.conf");
    {
        Settings s(path);
        ASSERT_TRUE(s.load());
        s.writeDword("WindowLeft", 193);
        s.writeString("FloatingError", "1.0E-10");
        // A backslash and a newline in a string must both survive the save and load.
        s.writeString("Font", "a\\b\nc");
        ASSERT_TRUE(s.save());
    }
    Settings s(path);
    ASSERT_TRUE(s.load());
    EXPECT_EQ(s.readDword("WindowLeft"), 193u);
    EXPECT_EQ(s.readString("FloatingError"), "1.0E-10");
    EXPECT_EQ(s.readString("Font"), "a\\b\nc");
    // Types are kept apart, as the registry keeps them.
    EXPECT_FALSE(s.readString("WindowLeft"));
    EXPECT_FALSE(s.readDword("FloatingError"));
    EXPECT_FALSE(s.readDword("Missing"));
}

TEST(NamedLock, SecondHolderRefusedInThisAndAnotherProcess)
{
    // The name holds slashes and upper case, and the process id keeps separate runs apart.
    const std::string name = "MS_MTX_/TMP/LOCKTEST-" + std::to_string(::getpid());
    NamedLock first = NamedLock::acquire(name);
    ASSERT_TRUE(first.held());
    EXPECT_FALSE(NamedLock::acquire(name).held());

    const pid_t child = ::fork();
    // The child reports through its exit status whether it got the lock; _exit skips the exit
    // handlers that the child shares with the test process.
    if (child == 0) _exit(NamedLock::acquire(name).held() ? 1 : 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "another process obtained a held lock";

    first.release();
    // After release, a new taker gets the lock at once.
    EXPECT_TRUE(NamedLock::acquire(name).held());
}

TEST(NamedLock, ReleasedWhenTheHolderEnds)
{
    const std::string name = "MS_MTX_/TMP/LOCKEXIT-" + std::to_string(::getpid());
    // The pipe makes the parent wait until the child has tried to take the lock.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        NamedLock l = NamedLock::acquire(name);
        char c = l.held() ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        ::pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_FALSE(NamedLock::acquire(name).held());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // SIGKILL gives the child no chance to release, so this shows the lock is freed when the
    // holding process ends.
    EXPECT_TRUE(NamedLock::acquire(name).held());
}

TEST(RunEvent, SignalsAndRefusesASecondEventOfTheSameName)
{
    const std::string name = "/TMP/JOB-" + std::to_string(::getpid()) + ".Q$DAT";
    auto ev = RunEvent::create(name);
    ASSERT_TRUE(ev);
    // While the first event lives, a second event of the same name is refused.
    EXPECT_FALSE(RunEvent::create(name));
    EXPECT_FALSE(ev->wait(std::chrono::milliseconds(1)));
    // Setting the event from another thread wakes the wait in this one.
    std::thread t([&] { quavSetRunEvent(ev.get()); });
    EXPECT_TRUE(ev->wait(std::chrono::seconds(10)));
    t.join();
    // The event stays set until reset clears it.
    ev->reset();
    EXPECT_FALSE(ev->wait(std::chrono::milliseconds(1)));
    // Destroying the event frees its name for a new one.
    ev.reset();
    EXPECT_TRUE(RunEvent::create(name));
}

TEST(Version, MarkerAndText)
{
    // The marker read from the program's own file matches the number built into it, and a file
    // that is not there gives kNoVersion.
    EXPECT_EQ(versionNumber(programPath()), ownVersionNumber());
    EXPECT_LT(ownVersionNumber(), 2050000);
    EXPECT_EQ(versionNumber("/nonexistent"), kNoVersion);
    // kNoVersion prints as 99.99.99(build99).
    EXPECT_EQ(versionText(2040200), "2.4.2(build00)");
    EXPECT_EQ(versionText(kNoVersion), "99.99.99(build99)");
}

}  // namespace
