// The base-94 result encoding: items, lines, flushes and reading back.
#include "solver/resultfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace quav::solver::testing {
namespace {

std::string chars(const std::vector<int>& digits)
{
    std::string s;
    for (const int d : digits) s += char(d + 32);
    return s;
}

struct IntegerCase {
    int value, n;
    int error;
    const char* text;
};

TEST(ResultEncoding, Integers)
{
    const IntegerCase cases[] = {
        {5, 1, 0, "`%"},        {100, 2, 0, "a&!"},      {-7, 1, 0, "h'"},  {0, 3, 0, "b   "},
        {93, 1, 0, "`}"},       {94, 1, 2, ""},          {-94, 1, 2, ""},   {830583, 3, 0, "b}}}"},
        {830584, 3, 2, ""},     {1, 9, 1, ""},           {1, 0, 1, ""},     {-2147483647 - 1, 5, 0, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<int> digits;
        EXPECT_EQ(encodeInteger(c.value, c.n, digits), c.error) << c.value << "/" << c.n;
        if (c.error != 0) {
            EXPECT_TRUE(digits.empty());
        } else if (c.text) {
            EXPECT_EQ(chars(digits), c.text) << c.value;
        }
    }
}

struct RealCase {
    double x;
    int m, e;
    int error;
    const char* text;
};

TEST(ResultEncoding, Reals)
{
    const RealCase cases[] = {
        {1.0, 6, 1, 0, "4)EXEXE!"},
        {-2.5, 6, 1, 0, "T7O    !"},
        {0.0, 6, 1, 0, "4      !"},
        {1e92, 6, 1, 0, nullptr},    // b = 93
        {1e93, 6, 1, 2, ""},          // b = 94 does not fit one digit
        {1e-95, 6, 1, 0, "4       "},  // b = -94 encodes 0, with exponent 0
        {INFINITY, 6, 1, 2, ""},
        {NAN, 6, 1, 2, ""},
        {1.0, 9, 1, 1, ""},
        {1.0, 6, 3, 1, ""},
    };
    for (const auto& c : cases) {
        std::vector<int> digits;
        EXPECT_EQ(encodeReal(c.x, c.m, c.e, digits), c.error) << c.x;
        if (c.error != 0) {
            EXPECT_TRUE(digits.empty()) << c.x;
        } else if (c.text) {
            EXPECT_EQ(chars(digits), c.text) << c.x;
        }
    }
}

// appendE22 formats without printf, exactly as printf's "%22.14E": every value of every
// node goes through it at every step. Values of every size, both signs, powers of ten
// and their neighbours, and values on and around the ties of the fifteenth digit.
TEST(ResultText, E22IsPrintfsFormatForEveryKindOfValue)
{
    std::vector<double> values{0.0, -0.0, 1.0, -1.0, 0.5, 1e-300, 5e-324, 1.7976931348623157e308, 2.5, 123456.0};
    std::mt19937_64 rng(5);
    for (int k = 0; k < 40000; ++k) {
        std::uint64_t b = rng();
        double v;
        std::memcpy(&v, &b, sizeof v);
        if (std::isfinite(v)) values.push_back(v);
    }
    std::uniform_real_distribution<double> exponent(-20.0, 50.0), sign(-1.0, 1.0);
    for (int k = 0; k < 40000; ++k) values.push_back(std::copysign(std::pow(10.0, exponent(rng)), sign(rng)));
    for (int e = -20; e <= 50; ++e) {
        const double p = std::pow(10.0, e);
        for (const double v : {p, std::nextafter(p, 0.0), std::nextafter(p, INFINITY), 9.999999999999995 * p,
                               9.9999999999999949 * p, 9.9999999999999951 * p, 0.99999999999999995 * p})
            values.push_back(v);
    }
    // Sixteen-digit decimals ending in 5, halfway between two fifteen-digit ones, and the
    // doubles on either side of them.
    std::uniform_int_distribution<std::uint64_t> mantissa(100000000000000ULL, 999999999999999ULL);
    std::uniform_int_distribution<int> power(-15, 45);
    for (int k = 0; k < 20000; ++k) {
        const double v = std::strtod((std::to_string(mantissa(rng)) + "5e" + std::to_string(power(rng))).c_str(), nullptr);
        for (const double w : {v, std::nextafter(v, 0.0), std::nextafter(v, INFINITY)}) values.push_back(w);
    }
    for (const double v : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%22.14E", v);
        std::string got;
        appendE22(got, v);
        ASSERT_EQ(got, expected) << std::hexfloat << v;
    }
}

class ResultFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = ::testing::TempDir() + "resultfile_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".OUT";
        file_.name = path_;
        StartFile(file_, Encoding::Ansi, Eio::Write, false);
    }
    std::string written()
    {
        EndFile(file_);
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string path_;
    RFile file_;
};

TEST_F(ResultFile, RecordsFillLinesOf78AndFlushWithP)
{
    {
        RQuav2io io(file_, 1);
        int err = 0;
        // Two records of 16 digits each: one line each, 62 "p" after them.
        for (int r = 0; r < 2; ++r) {
            io.GRENCD(1.0, 6, 1, err);
            io.GRENCD(-2.5, 6, 1, err);
            io.PUTB(-1);
        }
        // A record of exactly 78 digits: written at the flush, no "p", no empty line.
        for (int k = 0; k < 39; ++k) io.GIENCD(5, 1, err);
        io.PUTB(-1);
        io.PUTB(-1);  // nothing pending: nothing written
        // 79 digits: one full line, then one digit and 77 "p".
        for (int k = 0; k < 79; ++k) io.PUTB(0);
        io.PUTB(-1);
    }
    const std::string record = "4)EXEXE!T7O    !" + std::string(62, 'p') + "\r\n";
    std::string sixtyFives;
    for (int k = 0; k < 39; ++k) sixtyFives += "`%";
    EXPECT_EQ(written(), record + record + sixtyFives + "\r\n" + std::string(78, ' ') + "\r\n" + " " +
                             std::string(77, 'p') + "\r\n");
}

TEST_F(ResultFile, ItemsReadBack)
{
    const std::vector<double> reals{1.0, -2.5, 0.0, 3.14159265358979, -1.25e-40, 6.02e23, 1e-99};
    {
        RQuav2io io(file_, 1);
        int err = 0;
        io.GIENCD(830583, 3, err);
        for (const double x : reals) io.GRENCD(x, 6, 1, err);
        io.GIENCD(-42, 2, err);
        io.PUTB(-1);
    }
    written();
    RFile in;
    in.name = path_;
    RQuav2io reader(in, 0);
    int integer = 0, kind = -1, error = -1;
    double real = 0;
    reader.QVDECD(integer, real, kind, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(integer, 830583);
    for (const double x : reals) {
        reader.QVDECD(integer, real, kind, error);
        ASSERT_EQ(error, 0);
        EXPECT_EQ(kind, 0);
        // Six base-94 digits of a mantissa in [0.1, 1), truncated: within 94^-6 / 0.1.
        const double expected = std::fabs(x) < 1e-94 ? 0.0 : x;
        EXPECT_NEAR(real, expected, std::fabs(expected) * 1.5e-11) << x;
    }
    reader.QVDECD(integer, real, kind, error);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(integer, -42);
    reader.QVDECD(integer, real, kind, error);  // only fill digits remain
    EXPECT_EQ(error, 1);
    // Rewinding starts over.
    int d = 0;
    reader.GETB(d, 1);
    reader.QVDECD(integer, real, kind, error);
    EXPECT_EQ(integer, 830583);
}

}  // namespace
}  // namespace quav::solver::testing
