// From a document to its job file: the whole compile run (four pages, both listings, the
// job file written atomically) of a document with script pages of n lines in all and a
// structured triangle mesh of about m grid points; and the job text alone.
#include "document/jobfile.h"
#include "equations/compilerun.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string numbered(const char* prefix, int i) { return prefix + std::to_string(i); }

// One page of `n` lines: assignments over the declared symbols and 200 locals per page,
// conditional blocks, comments, continued lines; the Initial and Equation pages end
// with their one equation.
std::vector<std::string> page(int n, const char* local, bool equation)
{
    std::vector<std::string> lines;
    lines.reserve(size_t(n));
    // Pages with an equation keep their last line for the %EQU line.
    const int body = equation ? n - 1 : n;
    const int cycles = body / 8 * 8;  // whole blocks; the rest are comments
    for (int i = 0; i < body; ++i) {
        const std::string a = numbered(local, i % 200), b = numbered(local, (i + 7) % 200);
        switch (i < cycles ? i % 8 : 0) {
        case 0: lines.push_back(numbered("# step ", i)); break;
        case 1: lines.push_back(a + " = u[x,2] + u[y,2] - 2.5E-3 * (u[x] * " + b + " - k1)"); break;
        case 2: lines.push_back("%IF: " + b + " > 0.5 & x < 1"); break;
        case 3: lines.push_back("  " + a + " = MAX(" + b + ", SQRT(ABS(u * k1))) / -(1 + y)"); break;
        case 4: lines.push_back("%ELSE"); break;
        case 5: lines.push_back("  " + a + " = EXP(-" + b + " ** 2) + &"); break;
        case 6: lines.push_back("      SIN(x * 3.14159) * tmp"); break;
        default: lines.push_back("%ENDIF"); break;
        }
    }
    // The local appears with a factor of zero, so the equation reads it without changing its
    // value.
    if (equation) lines.push_back(std::string("%EQU: u[t] - u[x,2] - u[y,2] + 0*") + local + "1");
    return lines;
}

// A problem in t, x and y on a structured mesh of about `points` grid points.
quav::Document benchDocument(int lines, int points)
{
    quav::Document d;
    quav::gReset(d);
    d.g.PARMT = d.g.PARMX = d.g.PARMY = 1;
    d.g.TEND = 1.0;
    d.g.TGRID_A = 0.001;
    d.vnam[0] = {"u"};
    d.vnam[1] = {"s"};
    d.vnam[2] = {"k1"};
    d.vnam[3] = {"tmp"};
    d.nv[0] = d.nv[1] = d.nv[2] = 1;
    d.ncv.inputs = 1;
    d.ncv.rows = {{1.0}};
    // Four nearly equal pages: for 1000 lines each gets 250, the Sub Variable page 249 generated
    // lines plus the assignment of s; the Equation page takes any remainder.
    const int quarter = lines / 4;
    d.pages[quav::Assume] = page(quarter, "a", false);
    d.pages[quav::SubVariable] = page(quarter - 1, "b", false);
    d.pages[quav::SubVariable].push_back("s = b1 * k1");
    d.pages[quav::Initial] = page(quarter, "c", true);
    d.pages[quav::Equation] = page(lines - 3 * quarter, "e", true);

    // For 100000 points, sqrt gives 316.2 and side is 317, so the lattice has 100,489 points; for
    // 10000, side is exactly 100.
    const int side = int(std::ceil(std::sqrt(double(points))));
    const auto id = [side](int i, int j) { return 3 + j * side + i; };
    // The first three entries of GP stay default points and the lattice ids start after them,
    // which is why the counters subtract 3.
    d.GP.resize(3);
    d.GP.reserve(size_t(side) * size_t(side) + 3);
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            quav::RGridPoint p;
            p.x = double(i) / (side - 1);
            p.y = double(j) / (side - 1);
            const bool boundary = i == 0 || j == 0 || i == side - 1 || j == side - 1;
            p.attribute = boundary ? 1 : 0;
            p.kind = boundary ? 2 : 1;
            // Corners get both components, so (0, 0) has normal (-1, -1).
            if (boundary) p.nx = i == 0 ? -1 : i == side - 1 ? 1 : 0, p.ny = j == 0 ? -1 : j == side - 1 ? 1 : 0;
            // The ring of the cells split along their rising diagonal.
            const int di[6] = {1, 1, 0, -1, -1, 0}, dj[6] = {0, 1, 1, 0, -1, -1};
            // Neighbours in six directions that match the diagonal split below: an interior point
            // has six, the corner (0, 0) three and the corner (side - 1, 0) two.
            for (int k = 0; k < 6; ++k) {
                const int a = i + di[k], b = j + dj[k];
                if (a >= 0 && b >= 0 && a < side && b < side) p.nbrs.push_back(id(a, b));
            }
            d.GP.push_back(std::move(p));
        }
    }
    for (int j = 0; j + 1 < side; ++j) {
        for (int i = 0; i + 1 < side; ++i) {
            quav::RCellTriangle lower, upper;
            // Both triangles of a cell share its rising diagonal and list their corners
            // counter-clockwise; side 100 gives 2 x 99 x 99 = 19,602 triangles.
            lower.v[0] = id(i, j), lower.v[1] = id(i + 1, j), lower.v[2] = id(i + 1, j + 1);
            upper.v[0] = id(i, j), upper.v[1] = id(i + 1, j + 1), upper.v[2] = id(i, j + 1);
            d.CT.push_back(lower);
            d.CT.push_back(upper);
        }
    }
    quav::RIntegral bottom{"bottom", {}};
    // The bottom row in order, the last id stored negated: for side 100 the items are 3 to 101,
    // then -102.
    for (int i = 0; i < side; ++i) bottom.items.push_back(i + 1 < side ? id(i, 0) : -id(i, 0));
    d.Integ1 = {bottom};
    d.mesh_phase = 2;
    return d;
}

// mkdtemp fills the X's of the buffer in place and creates the folder; the result carries a
// trailing slash, or is empty when mkdtemp fails.
std::string scratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quavbench-XXXXXX").string();
    return ::mkdtemp(pattern.data()) ? pattern + "/" : std::string();
}

void BM_CompileRunWritesJob(benchmark::State& state)
{
    quav::Document doc = benchDocument(int(state.range(0)), int(state.range(1)));
    const std::string dir = scratchFolder();
    doc.g.dir = dir;
    doc.g.name = "bench.QVS";
    quav::CompileRunResult r;
    // Every pass compiles all four pages and writes the job again; the first pass that writes none
    // skips the benchmark after removing the folder.
    for (auto _ : state) {
        r = quav::CompileRun(doc).Execute();
        if (!r.jobWritten) {
            state.SkipWithError("no job written");
            std::filesystem::remove_all(dir);
            return;
        }
    }
    // Read after the loop, from the last pass; std::filesystem::file_size throws if the file is
    // not there.
    const auto bytes = std::filesystem::file_size(dir + "bench.Q$DAT");
    state.counters["lines"] = double(state.range(0));
    state.counters["nodes"] = double(doc.GP.size() - 3);
    state.counters["triangles"] = double(doc.CT.size());
    state.counters["warnings"] = r.wrnCount;
    state.counters["job_MB"] = double(bytes) / 1e6;
    std::filesystem::remove_all(dir);
}

// Only the mesh size varies here, with the pages fixed at 400 lines, so this times the text
// against the number of grid points; the string is reused across passes.
void BM_JobText(benchmark::State& state)
{
    quav::Document doc = benchDocument(400, int(state.range(0)));
    std::string text;
    for (auto _ : state) {
        if (quav::jobFileText(doc, text) != quav::JobOk) {
            state.SkipWithError("no job text");
            break;
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["nodes"] = double(doc.GP.size() - 3);
    state.counters["bytes_per_s"] = benchmark::Counter(double(text.size()), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// Each pair is (script lines in all, grid points).
BENCHMARK(BM_CompileRunWritesJob)->Args({1000, 10000})->Args({10000, 100000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
