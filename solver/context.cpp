/*
 * Carries out the common work of one run on RunContext. It logs, ends the run by setting the
 * caller's isolve and nerr cells, and closes the file table, reporting any loss. It also cuts the
 * shared work area into spans and pointers for the interpreter, the mesh, the stencils and the
 * per-node points. On failure, control runs failWith, then endWith, then closeAll. When the log
 * cannot explain a loss, closeAll leaves the reasons on the caller's run event instead. The view
 * methods only read offsets from job and work, so they are valid once that layout is set; the
 * publish methods copy the same offsets into the caller's cells.
 */
#include "solver/context.h"

#include "platform/namedevent.h"
#include "platform/numfmt.h"
#include "platform/paths.h"
#include "solver/cells.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quav::solver {

RunContext::RunContext(const RunCall& c) : call(c) {}

void RunContext::log(std::string_view line)
{
    // Returns quietly when IPRN is 0 or the log was never opened, so callers can log without
    // checking first.
    if (p.IPRN != 0 && files[SlotLog].writer) WriteLine(files[SlotLog], line);
}

void RunContext::flushLog()
{
    if (files[SlotLog].writer) FlushFile(files[SlotLog]);
}

void RunContext::endWith(int returnCode)
{
    // The code is set before closeAll runs; closeAll only replaces an isolve of 0 or less, so a
    // positive code set here survives.
    setCell(call.isolve, returnCode);
    bumpCell(call.nerr);
    closeAll();
}

void RunContext::failWith(int returnCode)
{
    log(errorMarker(returnCode));
    if (!failureDetail.empty()) log("  " + failureDetail);
    endWith(returnCode);
}

void RunContext::closeAll()
{
    // Releases the .Q$OUT encoder before that file is ended below.
    quav2io.reset();
    // The log last, so that it can still tell which file lost its end.
    std::string lost;
    for (int s = 0; s < FileSlotCount; ++s) {
        if (s == SlotLog) continue;
        // The two result files go through endResultFile, which cuts a partly written file back to
        // its last whole part. When several files lose text, only the last one's line is kept in
        // lost.
        const bool whole = s == SlotQOut || s == SlotQAsc ? endResultFile(FileSlot(s)) : EndFile(files[size_t(s)]);
        if (!whole) lost = incompleteWrite(files[size_t(s)]);
    }
    if (lost == failureDetail) lost.clear();  // the run has ended for this very loss: told and counted
    if (!lost.empty()) {
        log(errorMarker(RunNotWritten));
        log("  " + lost);
    }
    // Clears the interpreter's log reference before the log is ended, so nothing reaches it
    // afterwards.
    eval.log = nullptr;
    RFile& logFile = files[SlotLog];
    // The log was asked for by IPRN but never opened.
    const bool logUnmade = p.IPRN != 0 && !logMade;
    const bool logLost = !EndFile(logFile);
    // callerTold limits these notes to one set per context, even if closeAll runs again.
    if ((logUnmade || logLost) && !callerTold && call.hEvent && *call.hEvent) {
        callerTold = true;
        const auto note = [this](const std::string& line) { platform::quavNoteRunEvent(*call.hEvent, line.c_str()); };
        if (logLost)
            note("cannot write " + logFile.name + ": " +
                 (logFile.writeError != 0 ? std::strerror(logFile.writeError) : "not all of its text reached it"));
        if (!failureDetail.empty()) note(failureDetail);
        if (!lost.empty()) note(lost);
    }
    // With nothing lost, isolve and nerr keep what endWith gave them.
    if (lost.empty() && !logLost) return;
    // Reported whatever the run's outcome: a stopped or failed run counts it too, and a
    // run that ended well takes its code.
    if (getCell(call.isolve) <= 0) setCell(call.isolve, RunNotWritten);
    // Counted even when isolve keeps its own code: a run that ended with code 3 stays 3, but nerr
    // still rises by one.
    bumpCell(call.nerr);
}

void RunContext::markWhole(FileSlot slot)
{
    // Stores the write position after each whole part. An ftell failure stores -1, which
    // endResultFile skips.
    if (std::FILE* out = files[size_t(slot)].writer) wholeEnds[size_t(slot)].push_back(std::ftell(out));
}

bool RunContext::endResultFile(FileSlot slot)
{
    RFile& f = files[size_t(slot)];
    if (EndFile(f)) return true;
    struct stat st {};
    const auto& ends = wholeEnds[size_t(slot)];
    // A file with no whole part marked, or one that cannot be examined, is left untouched.
    if (ends.empty() || ::stat(f.name.c_str(), &st) != 0) return false;
    // What the disk took runs from the start without a gap: the parts that ended within
    // it are whole. A cut that fails leaves the file as it is, never put in place either way.
    long long keep = -1;
    // Keeps the furthest marked end that the disk actually holds. For ends {0, 120, 480} and a
    // 300-byte file, keep is 120 and the file is cut from 300 to 120. At exactly 480 bytes nothing
    // is cut.
    for (const long long end : ends)
        if (end >= 0 && end <= st.st_size) keep = std::max(keep, end);
    if (keep >= 0 && keep < st.st_size) platform::truncateWritten(f.name, keep);
    return false;
}

void RunContext::signalEvent() const
{
    if (call.hEvent && *call.hEvent) platform::quavSetRunEvent(*call.hEvent);
}

bool RunContext::stopRequested() const { return getCell(call.istop) != 0; }

EvalField RunContext::field(const double* values) const
{
    EvalField f;
    const size_t nn = size_t(p.nn), nvar = size_t(p.nvar);
    f.nvar = p.nvar;
    f.nnodes = p.nn;
    // With no values given, the state comes from the ipphi1 slice, nn*nvar entries, node-major.
    f.values = values ? std::span<const double>(values, nn * nvar)
                      : std::span<const double>(area.real).subspan(size_t(work.ipphi1), nn * nvar);
    f.x = std::span<const double>(area.real).subspan(size_t(job.ipx), nn);
    f.y = std::span<const double>(area.real).subspan(size_t(job.ipy), nn);
    f.attributes = std::span<const int>(area.ints).subspan(size_t(job.ipireg), nn);
    f.prm = std::span<const double>(area.real).subspan(size_t(work.ipprm), size_t(nfilprm));
    const auto ints = std::span<const int>(area.ints);
    // Table lengths come from offset differences: gdp1 runs up to ipgrid1, and grid1's length is
    // gdp1's last entry. For ipgdp1=100, ipgrid1=105 and gdp1[4]=40, gdp1 has 5 entries and grid1
    // has 40. An empty gdp gives an empty grid.
    const size_t n1 = size_t(job.ipgrid1 - job.ipgdp1), n2 = size_t(job.ipgrid2 - job.ipgdp2);
    f.gdp1 = ints.subspan(size_t(job.ipgdp1), n1);
    f.grid1 = ints.subspan(size_t(job.ipgrid1), n1 ? size_t(f.gdp1.back()) : 0);
    f.gdp2 = ints.subspan(size_t(job.ipgdp2), n2);
    f.grid2 = ints.subspan(size_t(job.ipgrid2), n2 ? size_t(f.gdp2.back()) : 0);
    f.tend = p.TEND;
    f.ntemp = p.ntemp;
    return f;
}

NodeMesh RunContext::mesh() const
{
    NodeMesh m;
    // A negative nn is clamped to 0, so every span is empty; field does not clamp.
    const size_t nn = size_t(std::max(p.nn, 0));
    const auto real = std::span<const double>(area.real);
    const auto ints = std::span<const int>(area.ints);
    m.nnodes = int(nn);
    m.x = real.subspan(size_t(job.ipx), nn);
    m.y = real.subspan(size_t(job.ipy), nn);
    m.nx = real.subspan(size_t(job.ipnrmx), nn);
    m.ny = real.subspan(size_t(job.ipnrmy), nn);
    m.listLength = ints.subspan(size_t(job.ipmcon), nn);
    m.listStart = ints.subspan(size_t(job.ipixcn), nn);
    // The lists end where the boundary tables begin.
    m.listStore = ints.subspan(size_t(job.ipmpjt), size_t(job.ipgdp1 - job.ipmpjt));
    return m;
}

StencilTable RunContext::stencils()
{
    // Each node has a fixed row of kStencilSlots entries, so node i's members start at
    // kStencilSlots*i.
    const size_t nn = size_t(std::max(p.nn, 0)), slots = size_t(kStencilSlots) * nn;
    StencilTable s;
    s.size = area.ints.subspan(size_t(work.ipncon), nn);
    s.members = area.ints.subspan(size_t(work.ipixcf), slots);
    s.wx = area.real.subspan(size_t(work.ipcfx), slots);
    s.wy = area.real.subspan(size_t(work.ipcfy), slots);
    s.wxx = area.real.subspan(size_t(work.ipcfxx), slots);
    s.wyy = area.real.subspan(size_t(work.ipcfyy), slots);
    s.wxy = area.real.subspan(size_t(work.ipcfxy), slots);
    return s;
}

EvalPoint RunContext::point(int node)
{
    double* r = area.real.data();
    EvalPoint pt;
    // These pointers point to the start of each array, not to this node's slice.
    pt.u = r + work.ipphi;
    pt.ux = r + work.ipphx;
    pt.uy = r + work.ipphy;
    pt.ut = r + work.ippht;
    pt.uxx = r + work.ipphxx;
    pt.uyy = r + work.ipphyy;
    pt.uxy = r + work.ipphxy;
    pt.sub = r + work.ipsphd;
    pt.inp = r + job.ipinp;
    pt.tmp = r + work.iptemp;
    pt.cons = r + job.ipcons;
    pt.loc = r + work.ipvar;
    pt.t = t;
    pt.dt = p.DELT;
    pt.node = node;
    // For a node outside 0..nn-1, such as the -1 the sweeps pass, coordinates, normal and
    // neighbours stay at their defaults.
    if (node >= 0 && node < p.nn) {
        pt.xp = r[job.ipx + node];
        pt.yp = r[job.ipy + node];
        pt.nx = r[job.ipnrmx + node];
        pt.ny = r[job.ipnrmy + node];
        const int* ints = area.ints.data();
        // The neighbour list starts at ipmpjt plus the node's ipixcn entry and holds its ipmcon
        // entry's count of nodes.
        pt.neighbours = std::span<const int>(ints + job.ipmpjt + ints[job.ipixcn + node],
                                             size_t(ints[job.ipmcon + node]));
    }
    return pt;
}

void RunContext::publishJobOffsets() const
{
    // The order must match jobCells, iptime to ipmequ.
    const int values[12] = {job.iptime, job.ipx,    job.ipy,    job.ipnrmx, job.ipnrmy, job.ipinp,
                            job.ipcons, job.ipireg, job.ipmcon, job.ipmpjt, job.ipixcn, job.ipmequ};
    for (size_t k = 0; k < 12; ++k) setCell(call.jobCells[k], values[k]);
    const int tables[4] = {job.ipgrid1, job.ipgdp1, job.ipgrid2, job.ipgdp2};
    for (size_t k = 0; k < 4; ++k) setCell(call.tableCells[k], tables[k]);
}

void RunContext::publishWorkOffsets() const
{
    const Words values[33] = {work.ipphi0, work.ipphi1, work.ipphi2, work.ipsphi, work.ipsph2, work.ipcfx,
                              work.ipcfxx, work.ipcfy,  work.ipcfyy, work.ipcfxy, work.ipdfdp, work.ipf,
                              work.ipphi,  work.ipphx,  work.ipphy,  work.ippht,  work.ipphxx, work.ipphyy,
                              work.ipphxy, work.iptemp, work.ipvar,  work.ipsphd, work.ipfd,   work.ipprm,
                              work.iperro, work.ipncon, work.ipixcf, work.ipirow, work.ipjcol, work.ipp3xx,
                              work.ipp3yy, work.ipp3xy, work.ipfd2};
    // Each Words offset is narrowed to int for the caller's cells, in workCells argument order.
    for (size_t k = 0; k < 33; ++k) setCell(call.workCells[k], int(values[k]));
}

}  // namespace quav::solver
