/*
 * Builds and parses the restart text, and serves single values from it. restartText writes the
 * title and then the three blocks through appendE22. rstin reads the same layout back through
 * RFile, checks the title's counts against the run and then moves nodes by the shift.
 * GetFromRestartFile loads the file on its first call for a RestartState and answers every later
 * lookup from the cache.
 */
#include "solver/restart.h"

#include "platform/files.h"
#include "platform/numfmt.h"
#include "solver/resultfile.h"
#include "solver/rfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace quav::solver {

namespace {

// Values smaller than this in magnitude are written as 0, except in the parameter block, where
// flushTiny is false.
constexpr double kTiny = 1e-97;

// Each block starts on a new line with six values per line, so 7 values become CR LF, six values,
// CR LF, one value. An empty block still writes its line break.
void appendBlock(std::string& out, std::span<const double> values, bool flushTiny)
{
    if (values.empty()) {
        out += "\r\n";
        return;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        if (i % 6 == 0) out += "\r\n";
        const double v = values[i];
        appendE22(out, flushTiny && std::fabs(v) < kTiny ? 0.0 : v);
    }
}

// The title's fields by column: t in 22 characters, then four counts in 6 each. Reading
// by column keeps a six-digit count, which fills its field, apart from its neighbour.
bool readTitle(const std::string& line, double& t, int counts[4])
{
    constexpr size_t kTitle = 17;
    // The title is at least 17 + 22 + 4*6 = 63 characters; a shorter one is rejected before any
    // field is parsed.
    if (line.size() < kTitle + 22 + 4 * 6) return false;
    const auto time = platform::parseDouble(line.substr(kTitle, 22));
    if (!time) return false;
    t = *time;
    for (int k = 0; k < 4; ++k) {
        const auto v = platform::parseInt(line.substr(kTitle + 22 + 6 * size_t(k), 6));
        if (!v) return false;
        counts[k] = *v;
    }
    return true;
}

}  // namespace

std::string restartText(double t, int nvar, int nn, std::span<const double> solution,
                        std::span<const double> temporaries, std::span<const double> parameters)
{
    std::string out = platform::format("QUAV RESTART FILE%22.14E%6d%6d%6d%6d", t, nvar, nn, int(temporaries.size()),
                                       int(parameters.size()));
    // 23 characters per value covers 22 for the value plus a share of the CR LF written after
    // every six values.
    out.reserve(out.size() + 23 * (solution.size() + temporaries.size() + parameters.size()) + 64);
    appendBlock(out, temporaries, true);
    appendBlock(out, parameters, false);
    for (size_t i = 0; i < solution.size(); ++i) {
        if (i % 6 == 0) out += "\r\n";
        const double v = solution[i];
        appendE22(out, std::fabs(v) < kTiny ? 0.0 : v);
    }
    out += "\r\n";
    return out;
}

int rstin(const std::string& path, int shift, std::span<double> solution, int nvar, int nn,
          std::span<double> temporaries, std::span<double> parameters, double& t)
{
    // The restart file is one the runs write themselves: one that went into a FIFO or
    // device, or a name for the program's own output, is not there to be read back.
    std::optional<std::string> bytes = platform::readBackFile(path);
    if (!bytes) return 1;
    RFile f;
    f.name = path;
    StartText(f, std::move(*bytes));
    std::string title;
    double tRead = 0.0;
    int counts[4] = {};
    // A missing file, an unreadable title and counts that differ from the run all give 1, and t is
    // set only once the counts match.
    if (!ReadLine(f, title) || !readTitle(title, tRead, counts)) return 1;
    if (counts[0] != nvar || counts[1] != nn || counts[2] != int(temporaries.size()) ||
        counts[3] != int(parameters.size()))
        return 1;
    t = tRead;
    const auto readBlock = [&f](std::span<double> values) {
        for (double& v : values)
            if (ReadOneFloat(f, v) != 0) return false;
        return true;
    };
    if (!readBlock(temporaries)) return 1;
    DoLineFeed(f);
    if (!readBlock(parameters)) return 1;
    DoLineFeed(f);
    if (!readBlock(solution)) return 1;
    EndFile(f);

    // Whole nodes move together.
    const size_t w = size_t(nvar);
    // With shift -2 and nn 5, nodes 0..2 take nodes 2..4, and nodes 3 and 4 keep their read
    // values. A |shift| of nn or more leaves the solution unmoved.
    if (shift < 0 && -shift < nn) {
        const int s = -shift;
        for (int i = 0; i + s < nn; ++i)
            for (size_t k = 0; k < w; ++k) solution[w * size_t(i) + k] = solution[w * size_t(i + s) + k];
    } else if (shift > 0 && shift < nn) {
        // The loop runs downward so that each source node is read before a lower-numbered copy
        // overwrites it.
        for (int j = nn - 1; j >= shift; --j)
            for (size_t k = 0; k < w; ++k) solution[w * size_t(j) + k] = solution[w * size_t(j - shift) + k];
    }
    return 0;
}

double GetFromRestartFile(RestartState& st, int k, int node, int nvar, int nn, int ntemp, int npar, double fallback)
{
    if (st.status == 0) {
        // Setting status to 1 before the attempt means a missing path or file stays at 1 and is
        // never retried.
        st.status = 1;
        if (!st.rstPath.empty() && platform::fileExists(st.rstPath)) {
            st.cache.assign(size_t(nvar) * size_t(nn), 0.0);
            std::vector<double> temporaries(size_t(std::max(ntemp, 0))), parameters(size_t(std::max(npar, 0)));
            double t = 0.0;
            if (rstin(st.rstPath, st.shift, st.cache, nvar, nn, temporaries, parameters, t) == 0) {
                st.status = 2;
            } else {
                // The cache is cleared so that a partly read file is never served, and -1 stops
                // further attempts.
                st.cache.clear();
                st.status = -1;
            }
        }
    }
    if (st.status < 2) return fallback;
    // The index is node-major: with nvar 3, node 2 and k 1 it is 6. An index past the cache gives
    // the fallback.
    const size_t at = size_t(nvar) * size_t(node) + size_t(k - 1);
    return at < st.cache.size() ? st.cache[at] : fallback;
}

}  // namespace quav::solver
