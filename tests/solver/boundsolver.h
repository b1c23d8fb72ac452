// QVSolver as its callers reach it: bound by name from the built library and called with
// every cell in argument order; and documents compiled by qvs2dat and solved that way,
// with the text edits the example tests lay meshes into documents with.
#pragma once

#include "meshes.h"
#include "platform/numfmt.h"
#include "solver/qvsolver.h"
#include "tests/support/environment.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace quav::solver::testing {

// The work area callers hand the solver, in 8-byte words.
constexpr int kAreaWords = 38400000;

// The cells of one call beside the job path and the work area. They start at marker
// values (-5, -7), so that a cell the call did not write stands out.
struct Cells {
    int kpmem = kAreaWords;
    std::array<int, 49> o;  // offsets in argument order: 12 read from the job, 33 working arrays, 4 tables
    int input = 1;
    std::array<int, 100> iparm0{};
    std::array<double, 100> rparm0{};
    int nerr = -5, nwrn = -5, istep = -5;
    double tstep = -5.0;
    int istop = 0;
    void* hEvent = nullptr;
    int isolve = -5;
    Cells() { o.fill(-7); }
};

// The whole file; empty when it cannot be read.
inline std::string readText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A document compiled and solved: its folder, the cells and the work area after the run.
struct DocumentRun {
    std::filesystem::path dir;  // holds DOC.QVS, DOC.DAT and the run's files
    int compiled = -1;          // qvs2dat's exit status
    Cells cells;
    std::vector<double> area;

    // `count` words of the work area from `offset` on.
    std::vector<double> take(int offset, size_t count) const
    {
        return std::vector<double>(area.begin() + offset, area.begin() + offset + long(count));
    }
};

// A suite that calls QVSolver from libqvsolver.so of the build. Each suite binds it in
// its SetUpTestSuite through bindSolver.
class BoundSolver : public ::testing::Test {
protected:
    // Loads the library and binds QVSolver, the solver's settings kept in the fresh
    // folder `configFolder` under the test's temporary folder.
    static void bindSolver(const std::string& configFolder)
    {
        const std::string config = ::testing::TempDir() + configFolder;
        std::filesystem::create_directories(config);
        settingsFolder_.emplace("XDG_CONFIG_HOME", config);
        // RTLD_NODELETE: the sparse solver pulls in libgomp, whose start-up allocations
        // would be reported as leaks once the library were unmapped.
        handle_ = dlopen(QUAV_LIB_DIR "/libqvsolver.so", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        ASSERT_NE(handle_, nullptr) << dlerror();
        solver_ = reinterpret_cast<QVSolverFunction>(dlsym(handle_, "QVSolver"));
        ASSERT_NE(solver_, nullptr);
    }
    static void TearDownTestSuite()
    {
        if (handle_) dlclose(handle_);
        handle_ = nullptr;
        solver_ = nullptr;
        settingsFolder_.reset();
    }

    // Runs the job at path `job` on the work area `area` of c.kpmem words.
    static void call(const std::string& job, double* area, Cells& c)
    {
        int* o = c.o.data();
        solver_(job.c_str(), int(job.size()), &c.kpmem, area, reinterpret_cast<int*>(area),
                reinterpret_cast<char*>(area), o + 0, o + 1, o + 2, o + 3, o + 4, o + 5, o + 6, o + 7, o + 8, o + 9,
                o + 10, o + 11, o + 12, o + 13, o + 14, o + 15, o + 16, o + 17, o + 18, o + 19, o + 20, o + 21,
                o + 22, o + 23, o + 24, o + 25, o + 26, o + 27, o + 28, o + 29, o + 30, o + 31, o + 32, o + 33,
                o + 34, o + 35, o + 36, o + 37, o + 38, o + 39, o + 40, o + 41, o + 42, o + 43, o + 44, o + 45,
                o + 46, o + 47, o + 48, &c.input, c.iparm0.data(), c.rparm0.data(), &c.nerr, &c.nwrn, &c.istep,
                &c.tstep, &c.istop, &c.hEvent, &c.isolve);
    }

    // Writes the document text as DOC.QVS in the fresh folder `folder` under the test's
    // temporary folder, compiles it to DOC.DAT with qvs2dat and solves the job on a work area
    // of 2^22 words; expects both steps to succeed. The solver is left uncalled when the
    // compile fails.
    static DocumentRun runDocument(const std::string& folder, const std::string& doc)
    {
        DocumentRun r;
        r.dir = std::filesystem::path(::testing::TempDir()) / folder;
        std::filesystem::remove_all(r.dir);
        std::filesystem::create_directories(r.dir);
        const std::filesystem::path qvs = r.dir / "DOC.QVS", job = r.dir / "DOC.DAT";
        std::ofstream(qvs, std::ios::binary) << doc;
        r.compiled = quav::testing::runProgram(QUAV_BIN_DIR "/qvs2dat", {qvs.string(), job.string()});
        EXPECT_EQ(r.compiled, 0) << folder;
        if (r.compiled != 0) return r;

        r.cells.kpmem = 1 << 22;
        r.area.assign(size_t(r.cells.kpmem), 0.0);
        call(job.string(), r.area.data(), r.cells);
        EXPECT_EQ(r.cells.isolve, 0) << folder << "\n" << readText(r.dir / "DOC.LOG");
        return r;
    }

    static inline std::optional<quav::testing::EnvironmentGuard> settingsFolder_;
    static inline void* handle_ = nullptr;
    static inline QVSolverFunction solver_ = nullptr;
};

// The document's block `name` ("$GRID_POINT") replaced by `body` (lines), or added at
// the end when it has none.
inline std::string withBlock(std::string doc, const std::string& name, const std::string& body)
{
    const std::string block = name + "\r\n" + body + "$END\r\n";
    const size_t at = doc.find("\n" + name);
    if (at == std::string::npos) return doc + block;
    const size_t end = doc.find("$END", at);
    size_t after = doc.find('\n', end);
    after = after == std::string::npos ? doc.size() : after + 1;
    return doc.replace(at + 1, after - at - 1, block);
}

// The kind and attribute a node's grid row carries.
struct NodeMarks {
    int kind = 0;
    int attribute = 0;
};

// The mesh as "$GRID_POINT" rows, laid out as the mesher lays them out: three
// placeholders, then the nodes (neighbours as grid indices, own node left out) marked
// by `marks` (given the node's 0-based number).
inline std::string gridRows(const TestMesh& m, const std::function<NodeMarks(int)>& marks)
{
    std::string rows;
    for (int k = 0; k < 3; ++k)
        rows += platform::format("%22.14E%22.14E%6d%6d%12d%22.14E%22.14E\r\n", 1.0, 1.0, -1, 0, 0, 0.0, 0.0);
    for (int i = 0; i < m.size(); ++i) {
        const NodeMarks n = marks(i);
        rows += platform::format("%22.14E%22.14E%6d%6d%12d%22.14E%22.14E", m.x[size_t(i)], m.y[size_t(i)], -1, n.kind,
                                 n.attribute, m.nx[size_t(i)], m.ny[size_t(i)]);
        const auto& l = m.lists[size_t(i)];
        for (size_t k = 1; k < l.size(); ++k) rows += platform::format("%6d", l[k] - 1 + 3);
        rows += "\r\n";
    }
    return rows;
}

// The mesh's triangles as "$CELL_TRIANGLE" rows.
inline std::string triangleRows(const TestMesh& m)
{
    std::string rows;
    for (const auto& t : m.triangles)
        rows += platform::format("%6d%6d%6d%6d%6d%6d%6d%6d%6d%6d%6d%6d%3d%3d%22.14E%3d\r\n", t[0] + 3, t[1] + 3, t[2] + 3,
                                 -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0.0, -1);
    return rows;
}

}  // namespace quav::solver::testing
