#include "solver/elementsweep.h"

#include "equations/bytecode.h"
#include "solver/elementform.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace quav::solver {

namespace {

namespace bc = quav::bytecode;

// A share of 1,000 nodes is some milliseconds of rows per iteration, far more than starting
// a thread and copying the iterate.
constexpr int kNodesPerThread = 1000, kMostThreads = 8;
// The nodes are taken in blocks of at least kLeastBlock, about kBlocksPerThread a thread.
constexpr int kLeastBlock = 4, kBlocksPerThread = 16;

// The classes an evaluation can store into and a later one read: the sub variables of the
// points, inputs, temporaries, locals; their elements numbered one after the other.
class Elements {
public:
    explicit Elements(const CodeLimits& L)
    {
        const int sizes[4] = {L.nsub, L.ninp, L.ntemp, L.nsym};
        for (int k = 0; k < 4; ++k) {
            start_[size_t(k)] = total_;
            size_[size_t(k)] = std::max(sizes[k], 0);
            total_ += size_[size_t(k)];
        }
    }
    int total() const { return total_; }
    // The element a push reads, or -1 (a class not listed, or outside it).
    int read(const Instr& in) const
    {
        switch (in.sel) {
        case Instr::SUB: return at(0, in.index);
        case Instr::INP: return at(1, in.index);
        case Instr::TMP: return at(2, in.index);
        case Instr::LOC: return at(3, in.index);
        default: return -1;
        }
    }
    // The element a store writes, or -1.
    int stored(const Instr& in) const
    {
        switch (in.sel) {
        case Instr::TSUB: return at(0, in.index);
        case Instr::TINP: return at(1, in.index);
        case Instr::TTMP: return at(2, in.index);
        case Instr::TLOC: return at(3, in.index);
        default: return -1;
        }
    }
    bool isSub(int e) const { return e >= start_[0] && e < start_[0] + size_[0]; }
    bool isLocal(int e) const { return e >= start_[3] && e < start_[3] + size_[3]; }

private:
    int at(int k, int index) const
    {
        if (k < 0 || index < 0 || index >= size_[size_t(k)]) return -1;
        return start_[size_t(k)] + index;
    }
    std::array<int, 4> start_{}, size_{};
    int total_ = 0;
};

using Marks = std::vector<char>;

// Whether the groups, run one after the other as one evaluation, store every element of
// `watched` they read before reading it, on every path through their jumps. The elements
// stored on every path to each instruction are found by the usual forward analysis: all
// assumed stored, then taken away until nothing changes.
bool storedBeforeRead(const CompiledCode& code, std::span<const int> groups, const Elements& E, const Marks& watched)
{
    const size_t total = size_t(E.total());
    Marks entry(total, 0);
    for (const int g : groups) {
        const auto instrs = code.group(g);
        const size_t n = instrs.size();
        if (n == 0) continue;
        std::vector<Marks> in(n, Marks(total, 1));
        in[0] = entry;
        const auto successors = [&](size_t i, size_t out[2]) {
            const Instr& x = instrs[i];
            if (x.kind == Instr::Jump) {
                out[0] = size_t(x.target);
                return 1;
            }
            out[0] = i + 1;
            if (x.kind != Instr::JumpIfFalse) return 1;
            out[1] = size_t(x.target);
            return 2;
        };
        const auto after = [&](size_t i) {
            Marks out = in[i];
            if (instrs[i].kind == Instr::Store)
                if (const int e = E.stored(instrs[i]); e >= 0) out[size_t(e)] = 1;
            return out;
        };
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t i = 0; i < n; ++i) {
                const Marks out = after(i);
                size_t next[2];
                const int count = successors(i, next);
                for (int s = 0; s < count; ++s) {
                    if (next[s] >= n) continue;
                    Marks& to = in[next[s]];
                    for (size_t e = 0; e < total; ++e)
                        if (to[e] && !out[e]) {
                            to[e] = 0;
                            changed = true;
                        }
                }
            }
        }
        Marks exit(total, 1);
        for (size_t i = 0; i < n; ++i) {
            if (instrs[i].kind == Instr::Push)
                if (const int e = E.read(instrs[i]); e >= 0 && watched[size_t(e)] && !in[i][size_t(e)]) return false;
            const Marks out = after(i);
            size_t next[2];
            const int count = successors(i, next);
            for (int s = 0; s < count; ++s)
                if (next[s] >= n)
                    for (size_t e = 0; e < total; ++e) exit[e] = char(exit[e] && out[e]);
        }
        entry = exit;
    }
    return true;
}

// A value no evaluation computes: a signalling NaN, which arithmetic never returns (it
// returns quiet ones). The copies start with it where an evaluation can store; what still
// holds it at the end was not stored by that thread.
constexpr std::uint64_t kUnstoredBits = 0x7FF4'0000'5157'0001ULL;

double unstored() { return std::bit_cast<double>(kUnstoredBits); }
bool isUnstored(double v) { return std::bit_cast<std::uint64_t>(v) == kUnstoredBits; }

// The upper bound of the triplets of one node's rows: nvar^2 per node that can be moved.
std::int64_t rowBound(const NodeMesh& mesh, int node, int nvar)
{
    std::int64_t nodes = 1;
    const auto list = mesh.list(node);
    for (size_t k = 1; k < list.size(); ++k) nodes += std::int64_t(mesh.list(list[k] - 1).size());
    return nodes * nvar * nvar;
}

// What a thread's evaluations write that is not a node's own, in one array: the point
// arrays u .. uxy (nvar each), the sub variables of the points, inputs, temporaries and
// locals, and one value more so that no part is empty.
struct Scratch {
    size_t nv = 0, sub = 0, inp = 0, tmp = 0, loc = 0;

    explicit Scratch(const CodeLimits& L, int nvar)
        : nv(size_t(std::max(nvar, 0))), sub(size_t(std::max(L.nsub, 0))), inp(size_t(std::max(L.ninp, 0))),
          tmp(size_t(std::max(L.ntemp, 0))), loc(size_t(std::max(L.nsym, 0)))
    {
    }
    size_t size() const { return 7 * nv + sub + inp + tmp + loc + 1; }

    SweepArrays arrays(double* p) const
    {
        SweepArrays a;
        a.values = {p, p + nv, p + 2 * nv, p + 3 * nv, p + 4 * nv, p + 5 * nv, p + 6 * nv};
        a.sub = p + 7 * nv;
        a.inp = a.sub + sub;
        a.tmp = a.inp + inp;
        a.loc = a.tmp + tmp;
        return a;
    }

    // Where each value goes in arrays `a`.
    std::vector<double*> places(const SweepArrays& a) const
    {
        std::vector<double*> at;
        for (double* v : {a.values.u, a.values.ux, a.values.uy, a.values.ut, a.values.uxx, a.values.uyy, a.values.uxy})
            for (size_t k = 0; k < nv; ++k) at.push_back(v + k);
        for (const auto& [v, n] : {std::pair{a.sub, sub}, {a.inp, inp}, {a.tmp, tmp}, {a.loc, loc}})
            for (size_t k = 0; k < n; ++k) at.push_back(v + k);
        return at;
    }
};

// A run of consecutive nodes, made by whichever thread takes it: its triplets and what its
// evaluations stored (the rest unstored).
struct Block {
    int first = 0, last = 0;
    std::vector<double> values;
    std::vector<int> rows, cols;
    MatrixEntries m;
    std::vector<double> stored;

    void reserve(std::int64_t more)
    {
        if (m.nz + more <= m.capacity) return;
        const size_t size = size_t(std::max<std::int64_t>(2 * m.capacity, m.nz + more));
        values.resize(size);
        rows.resize(size);
        cols.resize(size);
        m.values = values.data();
        m.rows = rows.data();
        m.cols = cols.data();
        m.capacity = std::int64_t(size);
    }
};

// One thread of a sweep: its copy of the iterate, its scratch, its interpreter state. It
// takes blocks in increasing order (ElementRows wants its rows in node order) until none
// is left, each from a fresh scratch.
struct Share {
    std::vector<double> iterate;
    NewtonLevel lv;
    std::vector<double> scratch;
    EvalState eval;
    int warnings = 0;
    RunStats stats;
    std::string failure;
    bool whole = true;  // every row made without an evaluation error or a failure

    void run(RunContext& c, const NodeMesh& mesh, const Scratch& layout, NodeSetups* setups,
             const std::vector<double>& fresh, bool attributeTwins, std::vector<Block>& blocks,
             std::atomic<int>& next, std::atomic<bool>& abandon)
    {
        SweepArrays a = layout.arrays(scratch.data());
        a.attributeTwins = attributeTwins;
        a.eval = &eval;
        a.stats = &stats;
        a.failure = &failure;
        a.setups = setups;
        const IntegralPass integrals(eval.integrals, lv.u1);
        ElementRows builder(c, lv, a);
        for (int b = next++; b < int(blocks.size()) && !abandon; b = next++) {
            Block& block = blocks[size_t(b)];
            std::copy(fresh.begin(), fresh.end(), scratch.begin());
            for (int i = block.first; i < block.last; ++i) {
                block.reserve(rowBound(mesh, i, c.p.nvar));
                if (!builder.rows(i, block.m) || eval.evalErrors > 0 || warnings > 0) {
                    whole = false;
                    abandon = true;
                    return;
                }
            }
            block.stored = scratch;
        }
    }
};

bool serialSweep(RunContext& c, const NewtonLevel& lv, MatrixEntries& m)
{
    ElementRows rows(c, lv);
    for (int i = 0; i < c.p.nn; ++i)
        if (!rows.rows(i, m)) return false;
    return true;
}

int threadCount(const RunContext& c)
{
    const int n = std::max(c.p.nn, 0);
    int threads = c.sweepThreads;
    if (threads <= 0)
        threads = std::clamp(std::min<int>(n / kNodesPerThread, int(std::thread::hardware_concurrency())), 1,
                             kMostThreads);
    return std::clamp(threads, 1, std::max(n, 1));
}

// What the groups of a sweep can store (for the points: sub variables too).
Marks storedBy(const CompiledCode& code, std::span<const int> groups, const Elements& E, bool subs)
{
    Marks m(size_t(E.total()), 0);
    for (const int g : groups)
        for (const Instr& in : code.group(g))
            if (in.kind == Instr::Store)
                if (const int e = E.stored(in); e >= 0 && (subs || !E.isSub(e))) m[size_t(e)] = 1;
    return m;
}

// The elements the sweep stores that an evaluation must not read before storing them: the
// inputs, temporaries and locals any group of it stores; at the points also the sub
// variables the groups there store (at the node they are the node's own).
struct Watched {
    Marks node, points;
    std::vector<int> atPoints;
};

Watched watchedBy(const CompiledCode& code, int subGroup, int residualGroup, const Elements& E)
{
    Watched w;
    w.atPoints = subFeedsResidual(code, subGroup, residualGroup) ? std::vector<int>{subGroup, residualGroup}
                                                                 : std::vector<int>{residualGroup};
    const int all[] = {subGroup, residualGroup};
    w.node = storedBy(code, all, E, false);
    w.points = w.node;
    const Marks subs = storedBy(code, w.atPoints, E, true);
    for (size_t e = 0; e < subs.size(); ++e)
        if (E.isSub(int(e))) w.points[e] = subs[e];
    return w;
}

// Whether the points' twins may be found node by node from its attribute
// (SweepArrays::attributeTwins): the evaluations at the points store nothing but locals
// and the points' sub variables, and every group stores each of those locals before it
// reads it, so which of two equal evaluations ran last changes nothing any evaluation
// sees. (The points' sub variables are read only at the points, stored first there.)
bool attributeTwinsAllowed(const CompiledCode& code, const Watched& w, const Elements& E)
{
    const Marks stored = storedBy(code, w.atPoints, E, true);
    Marks locals(stored.size(), 0);
    for (size_t e = 0; e < stored.size(); ++e) {
        if (!stored[e]) continue;
        if (E.isLocal(int(e))) locals[e] = 1;
        else if (!E.isSub(int(e))) return false;
    }
    for (int g = kGroupAssume; g <= kGroupEquation; ++g) {
        const int one[] = {g};
        if (!storedBeforeRead(code, one, E, locals)) return false;
    }
    return true;
}

}  // namespace

bool sweepShareable(const CompiledCode& code, int subGroup, int residualGroup)
{
    for (const int g : {subGroup, residualGroup})
        for (const Instr& in : code.group(g)) {
            if (in.kind == Instr::Print || in.kind == Instr::Shift || in.kind == Instr::Discard) return false;
            if (in.kind == Instr::Call && in.sel == bc::RESTART) return false;
        }
    const Elements E(code.limits());
    const Watched w = watchedBy(code, subGroup, residualGroup, E);
    const int atNode[] = {subGroup};
    return storedBeforeRead(code, atNode, E, w.node) && storedBeforeRead(code, w.atPoints, E, w.points);
}

namespace {

// The run's plan for sweeps over these groups, made by the first of them.
RunContext::SweepPlan planFor(RunContext& c, int subGroup, int residualGroup)
{
    for (const RunContext::SweepPlan& kept : c.sweepPlans)
        if (kept.subGroup == subGroup && kept.residualGroup == residualGroup) return kept;
    RunContext::SweepPlan plan;
    plan.subGroup = subGroup;
    plan.residualGroup = residualGroup;
    plan.shareable = sweepShareable(c.code, subGroup, residualGroup);
    if (plan.shareable) {
        const Elements E(c.code.limits());
        const Watched watch = watchedBy(c.code, subGroup, residualGroup, E);
        plan.attributeTwins = attributeTwinsAllowed(c.code, watch, E);
        plan.watchedAtPoints = watch.points;
    }
    c.sweepPlans.push_back(plan);
    return plan;
}

}  // namespace

bool elementSweep(RunContext& c, const NewtonLevel& lv, MatrixEntries& m)
{
    if (!c.nodeSetups) c.nodeSetups = std::make_shared<NodeSetups>();
    c.nodeSetups->prepare(c.p.nn);
    const int threads = threadCount(c);
    const RunContext::SweepPlan plan = planFor(c, lv.subGroup, lv.residualGroup);
    if (!plan.shareable) return serialSweep(c, lv, m);
    // Twins by attribute are taken on one thread too: the sweep is then made as a shared
    // one, which is made again without them when an evaluation counts an error.
    const bool attributeTwins = c.twinsByAttribute && plan.attributeTwins;
    if (threads == 1 && !attributeTwins) return serialSweep(c, lv, m);

    const int nn = c.p.nn, nvar = c.p.nvar, nsub = c.p.nsub;
    const CodeLimits& L = c.code.limits();
    const Marks& watched = plan.watchedAtPoints;
    const NodeMesh mesh = c.mesh();
    const SweepArrays own = SweepArrays::of(c);
    const size_t nv = size_t(std::max(nvar, 0));

    // What a sweep thrown away must leave as it found: the nodes' sub variables and
    // residual slices.
    const size_t values = nv * size_t(nn), subs = size_t(std::max(nsub, 0)) * size_t(nn);
    const std::vector<double> keptSub(lv.sub, lv.sub + subs);
    const std::vector<double> keptF(c.real(c.work.ipf), c.real(c.work.ipf) + values);
    const std::vector<double> keptFd(c.real(c.work.ipfd), c.real(c.work.ipfd) + values);

    // Blocks of some tens of nodes: a thread slowed by other work takes fewer of them.
    const Scratch layout(L, nvar);
    std::vector<double> fresh(layout.size(), 0.0);
    {
        const std::vector<double*> from = layout.places(own);
        for (size_t k = 0; k < from.size(); ++k) {
            const size_t e = k - 7 * nv;  // the element's number among the watched classes
            fresh[k] = k < 7 * nv || watched[e] ? unstored() : *from[k];
        }
    }
    const int perBlock = std::max(kLeastBlock, nn / (threads * kBlocksPerThread));
    std::vector<Block> blocks(size_t((nn + perBlock - 1) / perBlock));
    const std::int64_t estimate = (m.nz > 0 ? m.nz : c.stats.nz) / std::int64_t(blocks.size()) + 64;
    for (size_t b = 0; b < blocks.size(); ++b) {
        blocks[b].first = int(b) * perBlock;
        blocks[b].last = std::min(nn, blocks[b].first + perBlock);
        blocks[b].reserve(estimate);
    }
    std::vector<Share> shares(static_cast<size_t>(threads));
    for (Share& s : shares) {
        s.iterate.assign(lv.u1, lv.u1 + values);
        s.lv = lv;
        s.lv.u1 = s.iterate.data();
        s.scratch = fresh;
        s.eval.warnings = &s.warnings;
    }

    // No exception leaves a thread: a share that threw is not whole, and the sweep on one
    // thread meets the same trouble where it belongs.
    std::atomic<int> next{0};
    std::atomic<bool> abandon{false};
    const auto work = [&](Share& s) {
        try {
            s.run(c, mesh, layout, own.setups, fresh, attributeTwins, blocks, next, abandon);
        } catch (...) {
            s.whole = false;
            abandon = true;
        }
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(work, std::ref(shares[size_t(t)]));
        } catch (const std::system_error&) {
        }
    }
    work(shares[0]);
    for (std::thread& w : workers) w.join();

    if (!std::all_of(shares.begin(), shares.end(), [](const Share& s) { return s.whole; })) {
        std::copy(keptSub.begin(), keptSub.end(), lv.sub);
        std::copy(keptF.begin(), keptF.end(), c.real(c.work.ipf));
        std::copy(keptFd.begin(), keptFd.end(), c.real(c.work.ipfd));
        return serialSweep(c, lv, m);
    }

    // Blocks in node order: the triplets as one thread appends them, and every value an
    // evaluation stored as the last store left it.
    const std::vector<double*> to = layout.places(own);
    for (const Block& block : blocks) {
        const std::int64_t room = std::clamp<std::int64_t>(m.capacity - m.nz, 0, block.m.nz);
        std::copy_n(block.values.data(), room, m.values + m.nz);
        std::copy_n(block.rows.data(), room, m.rows + m.nz);
        std::copy_n(block.cols.data(), room, m.cols + m.nz);
        m.nz += block.m.nz;
        for (size_t k = 0; k < to.size(); ++k)
            if (!isUnstored(block.stored[k])) *to[k] = block.stored[k];
    }
    for (const Share& s : shares) {
        c.stats.pointsEvaluated += s.stats.pointsEvaluated;
        c.stats.pointsShared += s.stats.pointsShared;
    }
    if (threads > 1) ++c.stats.sweepsThreaded;
    return true;
}

}  // namespace quav::solver
