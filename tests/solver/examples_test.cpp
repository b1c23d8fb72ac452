// The bundled example documents, compiled by qvs2dat and solved through the exported
// QVSolver, against their analytic solutions under mesh refinement.
//
// The meshes are made here and written into copies of the documents as their
// "$GRID_POINT" and "$CELL_TRIANGLE" blocks, laid out as the mesher lays them out, so
// the refinement does not depend on the mesher's choices; everything else (settings,
// scripts, boundary attributes) is the example's own, apart from the step settings the
// heat example is run with.
#include "meshes.h"
#include "platform/numfmt.h"
#include "solver/qvsolver.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace quav::solver::testing {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The document's block `name` ("$GRID_POINT") replaced by `body` (lines), or added
// before the end when it has none.
std::string withBlock(std::string doc, const std::string& name, const std::string& body)
{
    const std::string block = name + "\r\n" + body + "$END\r\n";
    const size_t at = doc.find("\n" + name);
    if (at == std::string::npos) return doc + block;
    const size_t end = doc.find("$END", at);
    size_t after = doc.find('\n', end);
    after = after == std::string::npos ? doc.size() : after + 1;
    return doc.replace(at + 1, after - at - 1, block);
}

// A settings line "$NAME value" replaced.
std::string withSetting(std::string doc, const std::string& name, double value)
{
    const std::regex line("\\" + name + " [^\r\n]*");
    return std::regex_replace(doc, line, name + platform::format("   %.14E", value));
}

// The mesh as document rows: three placeholders, then the nodes (neighbours as grid
// indices, own node left out), then the triangles.
std::string gridRows(const TestMesh& m)
{
    std::string rows;
    for (int k = 0; k < 3; ++k)
        rows += platform::format("%22.14E%22.14E%6d%6d%12d%22.14E%22.14E\r\n", 1.0, 1.0, -1, 0, 0, 0.0, 0.0);
    for (int i = 0; i < m.size(); ++i) {
        rows += platform::format("%22.14E%22.14E%6d%6d%12d%22.14E%22.14E", m.x[size_t(i)], m.y[size_t(i)], -1, 2,
                                 m.attribute[size_t(i)], m.nx[size_t(i)], m.ny[size_t(i)]);
        const auto& l = m.lists[size_t(i)];
        for (size_t k = 1; k < l.size(); ++k) rows += platform::format("%6d", l[k] - 1 + 3);
        rows += "\r\n";
    }
    return rows;
}

std::string triangleRows(const TestMesh& m)
{
    std::string rows;
    for (const auto& t : m.triangles)
        rows += platform::format("%6d%6d%6d%6d%6d%6d%6d%6d%6d%6d%6d%6d%3d%3d%22.14E%3d\r\n", t[0] + 3, t[1] + 3, t[2] + 3,
                                 -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0.0, -1);
    return rows;
}

// Runs a program with arguments (no shell); its exit status.
int runProgram(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Examples : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::string config = ::testing::TempDir() + "examples_config";
        fs::create_directories(config);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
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
    }

    // Compiles the document text with qvs2dat and solves the job; the final values of
    // variable 1 at the job's nodes, empty when a step failed.
    std::vector<double> solve(const std::string& name, const std::string& doc, int nodes)
    {
        const fs::path dir = fs::path(::testing::TempDir()) / ("examples_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path qvs = dir / "DOC.QVS", job = dir / "DOC.DAT";
        std::ofstream(qvs, std::ios::binary) << doc;
        const int compiled = runProgram(QUAV_BIN_DIR "/qvs2dat", {qvs.string(), job.string()});
        EXPECT_EQ(compiled, 0) << name;
        if (compiled != 0) return {};

        int kpmem = 1 << 22;
        std::vector<double> area(size_t(kpmem), 0.0);
        std::array<int, 49> o{};
        int input = 1, nerr = 0, nwrn = 0, istep = 0, istop = 0, isolve = -1;
        std::array<int, 100> iparm{};
        std::array<double, 100> rparm{};
        double tstep = 0;
        void* event = nullptr;
        const std::string path = job.string();
        int* c = o.data();
        solver_(path.c_str(), int(path.size()), &kpmem, area.data(), reinterpret_cast<int*>(area.data()),
                reinterpret_cast<char*>(area.data()), c, c + 1, c + 2, c + 3, c + 4, c + 5, c + 6, c + 7, c + 8, c + 9,
                c + 10, c + 11, c + 12, c + 13, c + 14, c + 15, c + 16, c + 17, c + 18, c + 19, c + 20, c + 21, c + 22,
                c + 23, c + 24, c + 25, c + 26, c + 27, c + 28, c + 29, c + 30, c + 31, c + 32, c + 33, c + 34, c + 35,
                c + 36, c + 37, c + 38, c + 39, c + 40, c + 41, c + 42, c + 43, c + 44, c + 45, c + 46, c + 47, c + 48,
                &input, iparm.data(), rparm.data(), &nerr, &nwrn, &istep, &tstep, &istop, &event, &isolve);
        EXPECT_EQ(isolve, 0) << name << "\n" << readText(dir / "DOC.LOG");
        EXPECT_EQ(nerr, 0) << name;
        EXPECT_EQ(iparm[18], nodes) << name;
        EXPECT_TRUE(fs::exists(dir / "DOC.OUT")) << name;
        if (isolve != 0) return {};
        const int phi1 = o[13];  // ipphi1
        return std::vector<double>(area.begin() + phi1, area.begin() + phi1 + nodes);
    }

    static inline void* handle_ = nullptr;
    static inline QVSolverFunction solver_ = nullptr;
};

TEST_F(Examples, HeatEquationErrorFallsFourfoldWhenTheSpacingHalves)
{
    const std::string original = readText(fs::path(QUAV_SOURCE_DIR) / "examples" / "heat1d.QVS");
    ASSERT_FALSE(original.empty());
    // Crank-Nicolson with a small step, so that the spatial error 0.3025 h^2 at t = 0.1
    // dominates.
    std::string doc = withSetting(withSetting(original, "$ALPHA", 0.5), "$DELT", 2e-4);
    double previous = 0;
    for (const int nodes : {11, 21, 41}) {
        TestMesh m = lineMesh(nodes);
        m.attribute.back() = 2;
        const auto u = solve("heat" + std::to_string(nodes), withBlock(doc, "$GRID_POINT", gridRows(m)), nodes);
        ASSERT_EQ(u.size(), size_t(nodes));
        double err = 0;
        for (int i = 0; i < nodes; ++i)
            err = std::max(err, std::fabs(u[size_t(i)] - std::exp(-M_PI * M_PI * 0.1) * std::sin(M_PI * m.x[size_t(i)])));
        const double h = 1.0 / (nodes - 1);
        EXPECT_NEAR(err, 0.3025 * h * h, 0.06 * 0.3025 * h * h) << nodes;
        if (previous > 0) {
            EXPECT_GT(previous / err, 3.8) << nodes;
            EXPECT_LT(previous / err, 4.2) << nodes;
        }
        previous = err;
    }
}

TEST_F(Examples, PoissonErrorFallsWhenTheSpacingHalves)
{
    const std::string original = readText(fs::path(QUAV_SOURCE_DIR) / "examples" / "poisson2d.QVS");
    ASSERT_FALSE(original.empty());
    // Measured: 0.0130, 0.00322, 0.00080 (order 2.0) on the regular meshes; 0.0174,
    // 0.00445, 0.00101 on jittered ones.
    for (const double jitter : {0.0, 0.2}) {
        double previous = 0;
        for (const int cells : {8, 16, 32}) {
            const TestMesh m = squareMesh(cells, jitter, 11, jitter > 0);
            const std::string doc =
                withBlock(withBlock(original, "$GRID_POINT", gridRows(m)), "$CELL_TRIANGLE", triangleRows(m));
            const auto u = solve("poisson" + std::to_string(cells) + (jitter > 0 ? "j" : ""), doc, m.size());
            ASSERT_EQ(u.size(), size_t(m.size()));
            double err = 0;
            for (int i = 0; i < m.size(); ++i)
                err = std::max(err, std::fabs(u[size_t(i)] - std::sin(M_PI * m.x[size_t(i)]) * std::sin(M_PI * m.y[size_t(i)])));
            if (previous > 0) {
                EXPECT_GT(previous / err, jitter > 0 ? 3.0 : 3.8) << cells << " " << jitter;
            }
            previous = err;
        }
        EXPECT_LT(previous, jitter > 0 ? 1.5e-3 : 0.85e-3) << jitter;
    }
}

}  // namespace
}  // namespace quav::solver::testing
