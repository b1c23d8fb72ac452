/*
 * Computes the error function through the regularised incomplete gamma function. gammln supplies
 * ln Gamma, which gser and gcf write into their gln argument and use in their common scale factor
 * exp(-x + a ln x - gln). gammp picks between the two, and derf makes the same choice itself with
 * a = 1/2 and x squared.
 */
#include "solver/errorfunction.h"

#include <cmath>

namespace quav::solver {

namespace {
constexpr int kMaxTerms = 100;
constexpr double kEps = 3e-7;
}  // namespace

double gammln(double x)
{
    static constexpr double c[6] = {76.18009172947146,     -86.50532032941678,    24.01409824083091,
                                    -1.231739572450155,    0.1208650973866179e-2, -0.5395239384953e-5};
    const double tmp = x + 5.5;
    double ser = 1.000000000190015;
    for (int j = 0; j < 6; ++j) ser += c[j] / (x + j + 1);
    return std::log(2.5066282746310005 * ser / x) - (tmp - (x + 0.5) * std::log(tmp));
}

namespace {

// The series sum of P(a, x) times exp(-x + a ln x - gln).
double seriesP(double a, double x, double gln)
{
    double ap = a;
    double del = 1.0 / a;
    double sum = del;
    for (int n = 0; n < kMaxTerms; ++n) {
        ap += 1.0;
        del *= x / ap;
        sum += del;
        // The loop stops once the newest term is below kEps of the sum; after kMaxTerms terms the
        // partial sum is returned as it stands.
        if (std::fabs(del) < std::fabs(sum) * kEps) break;
    }
    return sum * std::exp(-x + a * std::log(x) - gln);
}

}  // namespace

double gser(double a, double x, double& gln)
{
    gln = gammln(a);
    if (x <= 0.0) return 0.0;
    return seriesP(a, x, gln);
}

double gcf(double a, double x, double& gln)
{
    gln = gammln(a);
    double gold = 0.0, g = 0.0;
    double a0 = 1.0, a1 = x, b0 = 0.0, b1 = 1.0, fac = 1.0;
    for (int n = 1; n <= kMaxTerms; ++n) {
        const double an = n;
        const double ana = an - a;
        a0 = (a1 + a0 * ana) * fac;
        b0 = (b1 + b0 * ana) * fac;
        const double anf = an * fac;
        a1 = x * a0 + anf * a1;
        b1 = x * b0 + anf * b1;
        // When a1 is zero, this step leaves fac and g unchanged and carries the recurrence on.
        if (a1 != 0.0) {
            fac = 1.0 / a1;
            g = b1 * fac;
            if (std::fabs((g - gold) / g) < kEps) break;
            gold = g;
        }
    }
    return std::exp(-x + a * std::log(x) - gln) * g;
}

double gammp(double a, double x)
{
    double gln = 0.0;
    if (x < a + 1.0) return gser(a, x, gln);
    return 1.0 - gcf(a, x, gln);
}

double derf(double x)
{
    const double y = x * x;
    // Zero returns 0 before any logarithm is taken.
    if (y == 0.0) return 0.0;
    double p;
    // This is gammp's x < a + 1 test with a = 1/2: for x = 1, y = 1 takes the series, while x =
    // 1.3 gives y = 1.69 and the continued fraction.
    if (y < 1.5) {
        // ln Gamma(1/2) from the Lanczos expression at 1/2, with 2.5066282746310005 ser / x
        // held as one constant.
        const double gln = std::log(119.17648643206599) - (6.0 - std::log(6.0));
        p = seriesP(0.5, y, gln);
    } else {
        double gln = 0.0;
        p = 1.0 - gcf(0.5, y, gln);
    }
    // P is even in x, so the sign is put back from x.
    return x < 0.0 ? -p : p;
}

}  // namespace quav::solver
