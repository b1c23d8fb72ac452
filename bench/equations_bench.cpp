// Compiling one script page (the Sub Variable group) of n lines: a realistic mix (assignments over the declared
// symbols and a few hundred locals, conditional blocks, comments, continued lines), and
// a worst case where every line assigns a new local, which makes the local lookup
// quadratic in the number of locals.
#include "equations/compiler.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A problem in t, x and y whose four name groups hold the symbols the generated lines use (u, v,
// mu, rho, k1 and tmp); nv sets the counts of the first three groups only.
quav::Document benchDocument()
{
    quav::Document doc;
    doc.g.PARMT = 1;
    doc.g.PARMX = 1;
    doc.g.PARMY = 1;
    doc.vnam[0] = {"u", "v", "p"};
    doc.vnam[1] = {"mu", "rho"};
    doc.vnam[2] = {"k1", "k2", "k3"};
    doc.vnam[3] = {"tmp"};
    doc.nv[0] = 3;
    doc.nv[1] = 2;
    doc.nv[2] = 1;
    return doc;
}

std::string numbered(const char* prefix, int i)
{
    std::string s(prefix);
    s += std::to_string(i);
    return s;
}

// Lines come in cycles of eight: a comment, an assignment, an %IF block whose two branches assign,
// and a continued line ending in & that the next line completes. Locals are a0 to a299, so a page
// never has more than 300 of them; for i = 10, b is a17 and the line is "%IF: a17 > 0.5 & x < 1".
std::vector<std::string> mixedPage(int n)
{
    std::vector<std::string> page;
    page.reserve(std::size_t(n));
    int i = 0;
    while (int(page.size()) < n) {
        const std::string a = numbered("a", i % 300);
        const std::string b = numbered("a", (i + 7) % 300);
        switch (i % 8) {
        case 0: page.push_back(numbered("# step ", i)); break;
        case 1: page.push_back(a + " = u[x,2] + u[y,2] - 2.5E-3 * (v[x] * " + b + " - k1)"); break;
        case 2: page.push_back("%IF: " + b + " > 0.5 & x < 1"); break;
        case 3: page.push_back("  " + a + " = MAX(" + b + ", SQRT(ABS(u * v))) / -(1 + mu)"); break;
        case 4: page.push_back("%ELSE"); break;
        case 5: page.push_back("  " + a + " = EXP(-" + b + " ** 2) + &"); break;
        case 6: page.push_back("      SIN(t * 3.14159) * rho"); break;
        default: page.push_back("%ENDIF"); break;
        }
        ++i;
    }
    while (page.back() != "%ENDIF" && page.back().rfind('#', 0) != 0) page.back() = "# end";
    return page;
}

// Line i reads "wi = u * i", for example "w3 = u * 3", so n lines give n locals and n distinct
// numbers.
std::vector<std::string> distinctLocalsPage(int n)
{
    std::vector<std::string> page;
    page.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) page.push_back(numbered("w", i) + numbered(" = u * ", i));
    return page;
}

// Each pass clears the compiled code, the constant table and the local table first, so every
// compile starts from the same empty state rather than finding the locals of the last pass; the
// counters report the state left by the final pass.
void compilePage(benchmark::State& state, const std::vector<std::string>& page)
{
    quav::Document doc = benchDocument();
    int errors = 0;
    for (auto _ : state) {
        doc.equcode[quav::SubVariable].clear();
        doc.ncv.constants.clear();
        doc.vt.clear();
        quav::TEquationCompile ec(doc);
        ec.compile(page, quav::SubVariable);
        errors = ec.errCount;
        benchmark::DoNotOptimize(doc.equcode[quav::SubVariable].data());
    }
    state.counters["lines"] = double(page.size());
    state.counters["errors"] = errors;
    state.counters["code_bytes"] = double(doc.equcode[quav::SubVariable].size());
    state.counters["constants"] = double(doc.ncv.constants.size());
    state.counters["locals"] = double(doc.vt.size());
    // The page's line count counted once per iteration, so the counter reads as compiled lines per
    // second.
    state.counters["lines_per_s"] =
        benchmark::Counter(double(page.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CompileMixedPage(benchmark::State& state)
{
    compilePage(state, mixedPage(int(state.range(0))));
}

void BM_CompileDistinctLocals(benchmark::State& state)
{
    compilePage(state, distinctLocalsPage(int(state.range(0))));
}

}  // namespace

BENCHMARK(BM_CompileMixedPage)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileDistinctLocals)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
