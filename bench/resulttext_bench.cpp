// Show Result Text on the result file of a long transient run: a synthetic ".Q$ASC" of a
// problem in t, x and y with three variables and a sub variable on 10,000 grid points,
// every name chosen, six significant digits, its steps as many as make a listing of the
// given size in megabytes. BM_ResultTextStreamed is the writer of the program;
// BM_ResultTextWholeFile the one it replaced, which read, decoded and split the whole
// file and built the whole listing before writing it (tests/document/
// resulttext_reference.h). Both write the listing atomically, flushed to the disk.
#include "document/resulttext.h"
#include "platform/numfmt.h"
#include "tests/document/resulttext_reference.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kPoints = 10000;
// A listing row: the coordinate pair (27 characters), four values of 13, CR LF.
constexpr size_t kRowBytes = 27 + 4 * 13 + 2;

// A result file in a folder of its own, removed at the end of the program.
struct Run {
    fs::path dir;
    quav::Document doc;
    std::vector<std::string> names{"u", "v", "w", "s"};
    std::string results;
    size_t bytes = 0;

    ~Run()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

std::unique_ptr<Run> makeRun(int megabytes)
{
    auto run = std::make_unique<Run>();
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quav-bench-XXXXXX";
    run->dir = ::mkdtemp(pattern.data()) ? pattern : std::string();
    quav::Document& d = run->doc;
    d.g.PARMT = d.g.PARMX = d.g.PARMY = 1;
    d.vnam[0] = {"u", "v", "w"};
    d.vnam[1] = {"s"};
    d.nv[0] = 3;
    d.nv[1] = 1;
    d.g.dir = run->dir.string() + "/";
    d.g.name = "long.QVS";
    run->results = d.g.dir + "long.Q$ASC";

    const int side = 100;
    std::string head = quav::platform::format("1,1,3,1,%d\r\n", kPoints);
    for (int i = 0; i < kPoints; ++i)
        head += quav::platform::format("%22.14E,%22.14E,0\r\n", (i % side) / 99.0, (i / side) / 99.0);
    head += "0\r\n";
    // Eight different steps, taken in turn.
    std::vector<std::string> blocks(8);
    for (int b = 0; b < 8; ++b) {
        const double t = 0.01 * (b + 1);
        for (int i = 0; i < kPoints; ++i) {
            const double x = (i % side) / 99.0, y = (i / side) / 99.0;
            const double u = std::exp(-19.7 * t) * std::sin(3.14159 * x) * std::sin(3.14159 * y);
            blocks[size_t(b)] += quav::platform::format("%22.14E%22.14E%22.14E%22.14E\r\n", u, -0.5 * u * u,
                                                        std::cos(7 * x + t) * 1e-3, u * 1e5 - 3e-120);
        }
    }
    const size_t steps = (size_t(megabytes) * 1000000 + kPoints * kRowBytes - 1) / (kPoints * kRowBytes);
    std::FILE* f = std::fopen(run->results.c_str(), "wb");
    if (f == nullptr) return run;
    std::fwrite(head.data(), 1, head.size(), f);
    run->bytes = head.size();
    for (size_t k = 0; k < steps; ++k) {
        const std::string time = quav::platform::format("%22.14E\r\n", 1e-3 * double(k));
        std::fwrite(time.data(), 1, time.size(), f);
        const std::string& block = blocks[k % blocks.size()];
        std::fwrite(block.data(), 1, block.size(), f);
        run->bytes += time.size() + block.size();
    }
    std::fclose(f);
    return run;
}

const Run& run(int megabytes)
{
    static std::map<int, std::unique_ptr<Run>> runs;
    std::unique_ptr<Run>& r = runs[megabytes];
    if (!r) r = makeRun(megabytes);
    return *r;
}

void report(benchmark::State& state, const Run& r)
{
    const std::string listing = r.doc.g.dir + "long.Q$TXT";
    std::error_code ec;
    const double written = double(fs::file_size(listing, ec));
    state.counters["result_MB"] = double(r.bytes) / 1e6;
    state.counters["listing_MB"] = written / 1e6;
    state.counters["listing_MB/s"] = benchmark::Counter(written / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ResultTextStreamed(benchmark::State& state)
{
    const Run& r = run(int(state.range(0)));
    const quav::ResultTextJob job = quav::resultTextJob(r.doc, r.names, r.results, 6);
    quav::Progress unseen;
    for (auto _ : state)
        if (quav::writeResultText(job, unseen) != quav::ResultTextStatus::Ok) state.SkipWithError("listing refused");
    report(state, r);
}

void BM_ResultTextWholeFile(benchmark::State& state)
{
    const Run& r = run(int(state.range(0)));
    const std::string listing = r.doc.g.dir + "long.Q$TXT";
    for (auto _ : state)
        if (quav::reference::writeResultText(r.doc, r.names, r.results, listing, 6) != quav::ResultTextStatus::Ok)
            state.SkipWithError("listing refused");
    report(state, r);
}

}  // namespace

BENCHMARK(BM_ResultTextStreamed)->Arg(25)->Arg(254)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ResultTextWholeFile)->Arg(25)->Arg(254)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
