/*
 * Wraps the caller's word block in three views, copies the parameter slots into named values, and
 * lays the solver's working arrays out by offset arithmetic alone. AssignMemory moves a real-word
 * cursor through each array in a fixed order and hands its end back in firstFree. It then
 * continues at twice that word as an integer index and returns the size of the integer part.
 * zeroWords clears a range page by page, writing only pages that are not already all zero bits.
 */
#include "solver/workarea.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quav::solver {

WorkArea::WorkArea(double* realView, int* intView, signed char* byteView, Words kpmem)
{
    // Negative counts become 0 and counts above kMaxWords are cut to it. With a count of 0 or any
    // null view the spans stay empty, so capacity() is 0.
    const Words n = std::clamp<Words>(kpmem, 0, kMaxWords);
    if (n == 0 || !realView || !intView || !byteView) return;
    real = {realView, size_t(n)};
    ints = {intView, size_t(2 * n)};
    bytes = {byteView, size_t(8 * n)};
}

RunParameters RunParameters::from(const ParamBlocks& b)
{
    RunParameters p;
    p.IPRT = b.i[islot::IPRT];
    p.RESTART = b.i[islot::RESTART];
    p.IFIL = std::max(1, b.i[islot::IFIL]);
    p.MISES = b.i[islot::MISES];
    p.IPRN = b.i[islot::IPRN];
    p.LMAX = b.i[islot::LMAX];
    p.PARMX = b.i[islot::PARMX];
    p.PARMY = b.i[islot::PARMY];
    p.nn = b.i[islot::nn];
    p.nvar = b.i[islot::nvar];
    p.nsub = b.i[islot::nsub];
    p.ntemp = b.i[islot::ntemp];
    p.nsym = b.i[islot::nsym];
    p.ninp = b.i[islot::ninp];
    p.ncons = b.i[islot::ncons];
    p.AUTODELT = b.i[islot::AUTODELT];
    p.nout = b.i[islot::nout];
    p.METHOD = b.i[islot::METHOD];
    p.ascii = b.i[islot::ascii];
    p.OMEGA = b.r[rslot::OMEGA];
    p.ALPHA = b.r[rslot::ALPHA];
    p.EPS = b.r[rslot::EPS];
    p.DELP = b.r[rslot::DELP];
    p.TSTART = b.r[rslot::TSTART];
    p.DELT = b.r[rslot::DELT];
    p.EPSDIF = b.r[rslot::EPSDIF];
    p.TEND = b.r[rslot::TEND];
    return p;
}

Words matrixCapacity(Words nvar, Words nn, int method)
{
    // Any METHOD other than 1 takes the factor 20. Example: nvar 2, nn 100 and METHOD 1 give
    // 2*2*100*10 = 4000 entries; a zero or negative count makes satMul return 0.
    return satMul(satMul(satMul(nvar, nvar), nn), method == 1 ? 10 : 20);
}

Words AssignMemory(Words& firstFree, const LayoutCounts& c, WorkOffsets& o)
{
    Words w = firstFree;
    const auto place = [&w](Words& offset, Words length) {
        offset = w;
        // A negative length counts as zero, so such an array gets the same offset as the array
        // placed after it.
        w = satAdd(w, std::max<Words>(length, 0));
    };
    const Words field = satMul(c.nn, c.nvar);
    // Without the element form, ipfd2 and the three ipp3 arrays get length 0 and share the offset
    // of whatever follows them.
    const Words m2 = c.elementForm ? 1 : 0;
    // Example: firstFree 100, nn 10 and nvar 2 give field 20, so ipphi0 = 100, ipphi1 = 120,
    // ipphi2 = 140 and ipsphi = 160.
    place(o.ipphi0, field);
    place(o.ipphi1, field);
    place(o.ipphi2, field);
    place(o.ipsphi, satMul(c.nn, c.nsub));
    place(o.ipsph2, satMul(c.nn, c.nsub));
    place(o.ipcfx, satMul(6, c.nn));
    place(o.ipcfxx, satMul(6, c.nn));
    place(o.ipcfy, satMul(6, c.nn));
    place(o.ipcfyy, satMul(6, c.nn));
    place(o.ipcfxy, satMul(6, c.nn));
    place(o.ipdfdp, c.kmatrx);
    place(o.ipf, field);
    place(o.ipphi, c.nvar);
    place(o.ipphx, c.nvar);
    place(o.ipphy, c.nvar);
    place(o.ippht, c.nvar);
    place(o.ipphxx, c.nvar);
    place(o.ipphyy, c.nvar);
    place(o.ipphxy, c.nvar);
    place(o.iptemp, c.ntemp);
    place(o.ipvar, c.nsym);
    place(o.ipsphd, c.nsub);
    place(o.ipfd, field);
    place(o.ipfd2, m2 * c.nvar);
    place(o.ipprm, c.npar);
    place(o.iperro, c.nvar);
    place(o.ipp3xx, m2 * field);
    place(o.ipp3yy, m2 * field);
    place(o.ipp3xy, m2 * field);
    firstFree = w;

    // The integer arrays follow at the integer index of the word reached.
    Words i = satMul(2, w);
    const auto placeInt = [&i](Words& offset, Words length) {
        offset = i;
        i = satAdd(i, std::max<Words>(length, 0));
    };
    placeInt(o.ipncon, c.nn);
    placeInt(o.ipixcf, satMul(6, c.nn));
    placeInt(o.ipirow, c.kmatrx);
    placeInt(o.ipjcol, c.kmatrx);
    // The integer part holds nn + 6 nn + 2 kmatrx integers, two per word, rounded up. Example: nn
    // 10 and kmatrx 3 give (70 + 6 + 1) / 2 = 38 words for 76 integers.
    return satAdd(satAdd(satMul(7, c.nn), satMul(2, c.kmatrx)), 1) / 2;
}

void zeroWords(std::span<double> words)
{
    constexpr size_t kPageWords = 512;  // 4 KB
    for (size_t at = 0; at < words.size(); at += kPageWords) {
        // The last page may be short: 1000 words give pages of 512 and 488.
        const std::span<double> page = words.subspan(at, std::min(kPageWords, words.size() - at));
        // Compared as bits: -0.0 must become +0.0 too.
        const bool clear = std::all_of(page.begin(), page.end(), [](double v) {
            std::uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            return bits == 0;
        });
        if (!clear) std::fill(page.begin(), page.end(), 0.0);
    }
}

}  // namespace quav::solver
