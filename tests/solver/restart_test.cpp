// The restart file: its layout, reading it back, the shift, and the RESTART look-ups.
#include "platform/files.h"
#include "solver/restart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quav::solver::testing {
namespace {

std::string tempPath(const std::string& name)
{
    return ::testing::TempDir() + "restart_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + name;
}

TEST(RestartFile, LayoutWithoutTemporariesOrParameters)
{
    const std::vector<double> u{1.0, -2.0, 1e-98};
    EXPECT_EQ(restartText(0.5, 1, 3, u, {}, {}),
              "QUAV RESTART FILE  5.00000000000000E-01     1     3     0     0\r\n"
              "\r\n"
              "\r\n"
              "  1.00000000000000E+00 -2.00000000000000E+00  0.00000000000000E+00\r\n");
}

TEST(RestartFile, BlocksBreakAfterSixValuesAndOnlyParametersKeepTinyValues)
{
    const std::vector<double> temporaries{1, 2, 3, 4, 5, 6, 1e-98};
    const std::vector<double> parameters{1e-98};
    const std::vector<double> u(8, 2.0);
    const std::string text = restartText(-1.0, 2, 4, u, temporaries, parameters);
    const std::string v = "  1.00000000000000E+00", two = "  2.00000000000000E+00", zero = "  0.00000000000000E+00";
    EXPECT_EQ(text, "QUAV RESTART FILE -1.00000000000000E+00     2     4     7     1\r\n"
                    "  1.00000000000000E+00  2.00000000000000E+00  3.00000000000000E+00  4.00000000000000E+00"
                    "  5.00000000000000E+00  6.00000000000000E+00\r\n" +
                        zero + "\r\n  1.00000000000000E-98\r\n" + two + two + two + two + two + two + "\r\n" + two +
                        two + "\r\n");
}

TEST(RestartFile, ReadsBackWhatItWrote)
{
    const std::string path = tempPath(".RST");
    const std::vector<double> temporaries{1.5, -2.5, 3.5, 4.5, 5.5, 6.5, 7.5};
    const std::vector<double> parameters{0.25, 9.0};
    std::vector<double> u;
    for (int k = 0; k < 10; ++k) u.push_back(k * 1.25 - 3.0);
    ASSERT_TRUE(platform::writeFileAtomic(path, restartText(0.75, 2, 5, u, temporaries, parameters)));

    std::vector<double> u2(10), t2(7), p2(2);
    double t = 0;
    ASSERT_EQ(rstin(path, 0, u2, 2, 5, t2, p2, t), 0);
    EXPECT_EQ(t, 0.75);
    EXPECT_EQ(u2, u);
    EXPECT_EQ(t2, temporaries);
    EXPECT_EQ(p2, parameters);

    // Another problem size, another count of temporaries, a missing file: result 1.
    EXPECT_EQ(rstin(path, 0, u2, 2, 4, t2, p2, t), 1);
    std::vector<double> t3(6);
    EXPECT_EQ(rstin(path, 0, u2, 2, 5, t3, p2, t), 1);
    EXPECT_EQ(rstin(path + "x", 0, u2, 2, 5, t2, p2, t), 1);
    // A restart file that went into a FIFO is not there to read back; nobody writes it.
    const std::string fifo = tempPath(".fifo");
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(rstin(fifo, 0, u2, 2, 5, t2, p2, t), 1);
    std::filesystem::remove(fifo);
    // Nor is a name for an open file of the program, though the file it holds is a whole
    // restart file: what goes there is the program's own output.
    {
        const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        const std::string own = tempPath(".own");
        std::filesystem::remove(own);
        std::filesystem::create_symlink("/proc/self/fd/" + std::to_string(held), own);
        EXPECT_EQ(rstin(own, 0, u2, 2, 5, t2, p2, t), 1);
        ::close(held);
        std::filesystem::remove(own);
    }
    // A title that does not read is a result, not an exception.
    ASSERT_TRUE(platform::writeFileAtomic(path, "QUAV RESTART FILE  garbage\r\n1\r\n"));
    EXPECT_EQ(rstin(path, 0, u2, 2, 5, t2, p2, t), 1);
    // A value that does not read.
    std::string text = restartText(0.75, 2, 5, u, temporaries, parameters);
    text.replace(text.rfind("E+00"), 4, "E+0x");
    ASSERT_TRUE(platform::writeFileAtomic(path, text));
    EXPECT_EQ(rstin(path, 0, u2, 2, 5, t2, p2, t), 1);
}

TEST(RestartFile, SixDigitCountsReadBack)
{
    // 100,000 nodes fill the six-character field; the title is read by column.
    const std::string path = tempPath(".RST");
    const std::vector<double> u(100000, 1.0);
    ASSERT_TRUE(platform::writeFileAtomic(path, restartText(2.0, 1, 100000, u, {}, {})));
    std::vector<double> u2(100000, 0.0);
    double t = 0;
    ASSERT_EQ(rstin(path, 0, u2, 1, 100000, {}, {}, t), 0);
    EXPECT_EQ(t, 2.0);
    EXPECT_EQ(u2, u);
}

struct ShiftCase {
    int shift;
    std::vector<double> expected;  // node values after the shift, nvar = 2 (k, 10 k)
};

TEST(RestartFile, ShiftMovesWholeNodes)
{
    const std::string path = tempPath(".RST");
    const std::vector<double> u{0, 0, 1, 10, 2, 20, 3, 30};
    ASSERT_TRUE(platform::writeFileAtomic(path, restartText(1.0, 2, 4, u, {}, {})));
    const ShiftCase cases[] = {
        {-1, {1, 10, 2, 20, 3, 30, 3, 30}},
        {1, {0, 0, 0, 0, 1, 10, 2, 20}},
        {2, {0, 0, 1, 10, 0, 0, 1, 10}},
        {4, u},
        {-4, u},
        {0, u},
    };
    for (const auto& c : cases) {
        std::vector<double> out(8);
        double t = 0;
        ASSERT_EQ(rstin(path, c.shift, out, 2, 4, {}, {}, t), 0);
        EXPECT_EQ(out, c.expected) << c.shift;
    }
}

TEST(RestartFile, LookUpsReadTheFileOnce)
{
    const std::string path = tempPath(".RST");
    ASSERT_TRUE(platform::writeFileAtomic(path, restartText(1.0, 2, 3, std::vector<double>{1, 2, 3, 4, 5, 6}, std::vector<double>{7.0}, {})));
    RestartState st;
    st.rstPath = path;
    EXPECT_EQ(GetFromRestartFile(st, 2, 1, 2, 3, 1, 0, -1.0), 4.0);
    EXPECT_EQ(st.status, 2);
    std::filesystem::remove(path);
    EXPECT_EQ(GetFromRestartFile(st, 1, 2, 2, 3, 1, 0, -1.0), 5.0);  // from the cache

    RestartState missing;
    missing.rstPath = path;
    EXPECT_EQ(GetFromRestartFile(missing, 1, 0, 2, 3, 1, 0, -1.0), -1.0);
    EXPECT_EQ(missing.status, 1);

    ASSERT_TRUE(platform::writeFileAtomic(path, restartText(1.0, 2, 3, std::vector<double>{1, 2, 3, 4, 5, 6}, {}, {})));
    RestartState otherCounts;
    otherCounts.rstPath = path;
    EXPECT_EQ(GetFromRestartFile(otherCounts, 1, 0, 2, 3, 1, 0, -1.0), -1.0);  // one temporary expected
    EXPECT_EQ(otherCounts.status, -1);
}

}  // namespace
}  // namespace quav::solver::testing
