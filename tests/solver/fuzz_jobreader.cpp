// libFuzzer target: the job reader, the table check, the code verifier and the
// interpreter on whatever the verifier accepts.
//
// Input is job-file text (the corpus starts from tests/data/jobs). An input whose first
// byte is 0xFF is raw equation code instead: each further byte becomes a code byte in
// -100 .. 123, split into the five groups by the first two bytes.
#include "solver/code.h"
#include "solver/interpreter.h"
#include "solver/jobreader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace quav::solver;

namespace {

constexpr Words kWords = 1 << 14;

bool hasBackwardJump(std::span<const Instr> group)
{
    for (size_t i = 0; i < group.size(); ++i)
        if ((group[i].kind == Instr::Jump || group[i].kind == Instr::JumpIfFalse) && group[i].target <= int(i))
            return true;
    return false;
}

// Runs every group that cannot loop at up to three nodes, with arrays sized from the
// limits, so a verified group that reads or writes outside them shows up under ASan.
void runAll(const CompiledCode& code, int nnodes, std::span<const double> x, std::span<const double> y)
{
    const CodeLimits& L = code.limits();
    if (L.nvar > 64 || L.nsub > 64 || L.ninp > 64 || L.ntemp > 64 || L.ncons > 4096 || L.nsym > 4096) return;
    const auto n = [](int count) { return size_t(count > 0 ? count : 0); };
    std::vector<double> u(n(L.nvar), 0.5), d(n(L.nvar), 0.25), sub(n(L.nsub), 1.0), inp(n(L.ninp), 2.0),
        tmp(n(L.ntemp), 3.0), cons(n(L.ncons), 0.75), loc(n(L.nsym), 0.0), res(n(L.nvar), 0.0);
    std::vector<double> values(n(L.nvar) * n(nnodes), 1.0), prm{1.0, 2.0};
    std::vector<int> attributes(n(nnodes), 1), neighbours{1};
    EvalPoint pt;
    pt.u = u.data();
    pt.ux = pt.uy = pt.ut = pt.uxx = pt.uyy = pt.uxy = d.data();
    pt.sub = sub.data();
    pt.inp = inp.data();
    pt.tmp = tmp.data();
    pt.cons = cons.data();
    pt.loc = loc.data();
    pt.res = res.data();
    pt.neighbours = neighbours;
    EvalField field;
    field.nvar = L.nvar;
    field.nnodes = nnodes;
    field.values = values;
    field.x = x;
    field.y = y;
    field.attributes = attributes;
    field.prm = prm;
    EvalState st;
    for (int g = 1; g <= 5; ++g) {
        if (hasBackwardJump(code.group(g))) continue;
        for (int node = 0; node < nnodes && node < 3; ++node) {
            pt.node = node;
            calequ(code, g, pt, field, st);
        }
    }
}

void fuzzJob(const uint8_t* data, size_t size)
{
    static std::vector<double> words(static_cast<size_t>(kWords), 0.0);
    std::fill(words.begin(), words.end(), 0.0);
    const WorkArea area(words.data(), reinterpret_cast<int*>(words.data()),
                        reinterpret_cast<signed char*>(words.data()), kWords);
    RFile job;
    StartText(job, std::string(reinterpret_cast<const char*>(data), size));
    ParamBlocks blocks;
    JobOffsets o;
    std::array<int, 6> groups{};
    Words firstFree = 0;
    if (datain(job, area, groups, blocks, firstFree, o) != kReadOk) return;
    const RunParameters p = RunParameters::from(blocks);
    if (!checkJobTables(area, p, o)) return;
    const CodeLimits limits{p.nvar, p.nsub, p.ninp, p.ntemp, p.ncons, p.nsym};
    const auto bytes =
        std::span<const std::int8_t>(reinterpret_cast<const std::int8_t*>(area.bytes.data()), area.bytes.size())
            .subspan(size_t(o.ipmequ));
    const auto code = CompiledCode::build(bytes, groups, limits);
    if (!code) return;
    runAll(*code, p.nn, std::span<const double>(area.real).subspan(size_t(o.ipx), size_t(p.nn)),
           std::span<const double>(area.real).subspan(size_t(o.ipy), size_t(p.nn)));
}

void fuzzCode(const uint8_t* data, size_t size)
{
    if (size < 2) return;
    std::vector<std::int8_t> bytes;
    for (size_t k = 2; k < size; ++k) bytes.push_back(std::int8_t(int(data[k]) % 224 - 100));
    const int n = int(bytes.size());
    const int a = n ? data[0] % (n + 1) : 0, b = n ? data[1] % (n + 1) : 0;
    const int lo = std::min(a, b), hi = std::max(a, b);
    const std::array<int, 6> groups{0, lo, lo, hi, hi, n};
    const auto code = CompiledCode::build(bytes, groups, CodeLimits{2, 1, 1, 1, 3, 2});
    if (!code) return;
    const std::vector<double> x{0.0, 1.0, 2.0}, y{0.0, 0.0, 1.0};
    runAll(*code, 3, x, y);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0 && data[0] == 0xFF) fuzzCode(data + 1, size - 1);
    else fuzzJob(data, size);
    return 0;
}
