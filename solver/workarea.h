// The caller's work area, the parameter blocks, and the layout of a run inside the area.
//
// A run keeps its whole problem in one caller-owned block of `kpmem` eight-byte words,
// seen as reals, as 32-bit integers and as bytes, all starting at the same address. The
// job reader (jobreader.h) fills the front of the block; AssignMemory places the working
// arrays of the solver behind it. Every position is an offset: real offsets count
// words, integer offsets count integers (integer 2w is the first half of word w), the
// byte-code offset counts bytes (byte 8w is the first byte of word w).
//
// All size arithmetic is done in 64 bits and saturates, so no job, however large its
// counts, can wrap an offset around; a job that does not fit is refused before anything
// is placed past the end. Offsets handed back to the caller are ints, so the usable part
// of the area is capped at kMaxWords (2 GB), where a byte offset still fits an int.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <span>

namespace quav::solver {

using Words = std::int64_t;

// The largest usable area: byte offsets (8 per word) must fit an int.
inline constexpr Words kMaxWords = INT_MAX / 8;
// Sizes saturate here: far above any area, far below overflow.
inline constexpr Words kHugeWords = Words(1) << 60;

constexpr Words satAdd(Words a, Words b) { return a + b >= kHugeWords ? kHugeWords : a + b; }
constexpr Words satMul(Words a, Words b)
{
    if (a <= 0 || b <= 0) return 0;
    return a > kHugeWords / b ? kHugeWords : a * b;
}

// The caller's block in its three views. The capacity is the caller's word count,
// capped at kMaxWords.
struct WorkArea {
    WorkArea() = default;
    WorkArea(double* realView, int* intView, signed char* byteView, Words kpmem);

    Words capacity() const { return Words(real.size()); }

    std::span<double> real;         // capacity words
    std::span<int> ints;            // 2 x capacity integers
    std::span<signed char> bytes;   // 8 x capacity bytes
};

// The two parameter blocks the caller hands in and gets back.
struct ParamBlocks {
    std::array<int, 100> i{};
    std::array<double, 100> r{};
};

// Slots of the parameter blocks.
namespace islot {
inline constexpr int IPRT = 10, RESTART = 11, IFIL = 12, MISES = 13, IPRN = 14, LMAX = 15, PARMX = 16,
                     PARMY = 17, nn = 18, nvar = 20, nsub = 21, ntemp = 22, nsym = 23, ninp = 24, ncons = 25,
                     AUTODELT = 26, nout = 27, item3 = 28, METHOD = 29, ascii = 30;
}
namespace rslot {
inline constexpr int OMEGA = 0, ALPHA = 1, EPS = 2, DELP = 3, TSTART = 4, DELT = 5, EPSDIF = 6, TEND = 7;
}

// The named values of the blocks, as the run uses them.
struct RunParameters {
    int IPRT = 0, RESTART = 0, IFIL = 1, MISES = 0, IPRN = 0, LMAX = 0, PARMX = 0, PARMY = 0;
    int nn = 0, nvar = 0, nsub = 0, ntemp = 0, nsym = 0, ninp = 0, ncons = 0;
    int AUTODELT = 0, nout = 0, METHOD = 1, ascii = 0;
    double OMEGA = 0, ALPHA = 0, EPS = 0, DELP = 0, TSTART = 0, DELT = 0, EPSDIF = 0, TEND = 0;

    // Takes the named values from the blocks. IFIL below 1 is taken as 1: results are
    // written every IFIL-th step, and 0 would divide by zero.
    static RunParameters from(const ParamBlocks& b);
};

// Offsets of the arrays filled from the job file.
struct JobOffsets {
    int iptime = 0, ipx = 0, ipy = 0, ipnrmx = 0, ipnrmy = 0, ipinp = 0, ipcons = 0;  // real
    int ipireg = 0, ipmcon = 0, ipmpjt = 0, ipixcn = 0;                              // integer
    int ipmequ = 0;                                                                   // byte
    int ipgdp1 = 0, ipgrid1 = 0, ipgdp2 = 0, ipgrid2 = 0;                             // integer
};

// Offsets of the working arrays placed by AssignMemory, in the order of the call's
// arguments 19 to 51. They are 64-bit until the layout is known to fit.
struct WorkOffsets {
    Words ipphi0 = 0, ipphi1 = 0, ipphi2 = 0, ipsphi = 0, ipsph2 = 0, ipcfx = 0, ipcfxx = 0, ipcfy = 0,
          ipcfyy = 0, ipcfxy = 0, ipdfdp = 0, ipf = 0, ipphi = 0, ipphx = 0, ipphy = 0, ippht = 0,
          ipphxx = 0, ipphyy = 0, ipphxy = 0, iptemp = 0, ipvar = 0, ipsphd = 0, ipfd = 0, ipprm = 0,
          iperro = 0, ipncon = 0, ipixcf = 0, ipirow = 0, ipjcol = 0, ipp3xx = 0, ipp3yy = 0, ipp3xy = 0,
          ipfd2 = 0;
};

// The counts AssignMemory lays out.
struct LayoutCounts {
    Words nvar = 0, nn = 0, nsub = 0, kmatrx = 0, ntemp = 0, nsym = 0, npar = 0;
    bool elementForm = false;  // METHOD 2
};

// Sets every word of `words` to 0.0, writing only the pages that hold something else: the
// caller hands the area over zeroed, mostly as pages the system has not mapped yet, and
// writing them would make the process hold the whole layout (the matrix buffer is sized
// for the worst case) before a single value is computed.
void zeroWords(std::span<double> words);

// Entries of the sparse matrix a run may hold: 10 nvar^2 nn for the difference form
// (METHOD 1), 20 nvar^2 nn for the element form. Saturating.
Words matrixCapacity(Words nvar, Words nn, int method);

// Lays the working arrays out from firstFree (advanced past the real arrays) and returns
// the words of the integer part, (7 nn + 2 kmatrx + 1) / 2; the run's total is
// firstFree + that. Zero-length arrays take no room. Saturating; never touches the area.
Words AssignMemory(Words& firstFree, const LayoutCounts& counts, WorkOffsets& o);

}  // namespace quav::solver
