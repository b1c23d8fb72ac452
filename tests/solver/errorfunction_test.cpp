#include "solver/errorfunction.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quav::solver {
namespace {

TEST(ErrorFunction, ErfFollowsTheSeriesAndFractionToTwelveDigits)
{
    // Values of the series/continued-fraction algorithm (not the exact erf, which is
    // 0.520499877813 and 0.842700792950).
    EXPECT_NEAR(derf(0.5), 0.520499876068, 1e-12);
    EXPECT_NEAR(derf(1.0), 0.842700790029, 1e-12);
    EXPECT_NEAR(derf(-1.0), -0.842700790029, 1e-12);
}

TEST(ErrorFunction, ErfIsOddAndZeroAtZero)
{
    EXPECT_EQ(derf(0.0), 0.0);
    for (double x : {0.1, 0.7, 1.2, 1.3, 2.0, 3.5})
        EXPECT_EQ(derf(-x), -derf(x)) << x;
}

TEST(ErrorFunction, ErfStaysWithinItsAccuracyTarget)
{
    for (double x = -6.0; x <= 6.0; x += 0.01)
        EXPECT_NEAR(derf(x), std::erf(x), 3e-7 * std::max(1e-3, std::fabs(std::erf(x)))) << x;
    EXPECT_NEAR(derf(5.0), 1.0, 3e-7);
}

TEST(ErrorFunction, BothExpansionsAgreeWhereTheyMeet)
{
    const double edge = std::sqrt(1.5);
    EXPECT_NEAR(derf(std::nextafter(edge, 0.0)), derf(edge), 3e-7);
    EXPECT_NEAR(gammp(0.5, 1.5), derf(edge), 3e-7);
    // Below the edge both take the series; ln Gamma(1/2) differs only in rounding.
    EXPECT_NEAR(gammp(0.5, 0.25), derf(0.5), 1e-13);
}

TEST(ErrorFunction, GammaPieces)
{
    EXPECT_NEAR(gammln(0.5), std::lgamma(0.5), 1e-10);
    EXPECT_NEAR(gammln(5.0), std::log(24.0), 1e-10);
    double gln = 0;
    EXPECT_EQ(gser(2.0, 0.0, gln), 0.0);
    EXPECT_NEAR(gln, 0.0, 1e-10);
    // P(1, x) = 1 - e^-x on both sides of x = a + 1.
    EXPECT_NEAR(gser(1.0, 1.0, gln), 1.0 - std::exp(-1.0), 1e-7);
    EXPECT_NEAR(gcf(1.0, 3.0, gln), std::exp(-3.0), 1e-7);
    EXPECT_NEAR(gammp(1.0, 3.0), 1.0 - std::exp(-3.0), 1e-7);
}

}  // namespace
}  // namespace quav::solver
