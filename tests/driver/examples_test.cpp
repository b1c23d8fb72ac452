// The bundled examples: their job files are what qvs2dat makes of their documents today,
// and the 1-D heat example run through qvdriver matches its exact solution.
#include "platform/files.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(QUAV_SOURCE_DIR) / "examples";

// Runs `program` with `args` in `dir`, without a display and its output discarded;
// returns the exit status.
int runIn(const fs::path& dir, const std::string& program, const std::vector<std::string>& args)
{
    quav::testing::ProcessOptions options = quav::testing::withoutDisplay(dir.string(), (dir / "config").string());
    options.stdoutFile = "/dev/null";
    return quav::testing::runProgram(program, args, options);
}

fs::path freshFolder(const std::string& name)
{
    const fs::path dir = fs::path(::testing::TempDir()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir / "config");
    return dir;
}

TEST(Examples, JobFilesAreCurrent)
{
    int seen = 0;
    for (const auto& e : fs::directory_iterator(kExamples)) {
        const fs::path dat = e.path();
        const fs::path doc = fs::path(dat).replace_extension(".QVS");
        if (dat.extension() != ".DAT" || !fs::exists(doc)) continue;
        ++seen;
        const fs::path dir = freshFolder("examples_" + dat.stem().string());
        fs::copy_file(doc, dir / doc.filename());
        ASSERT_EQ(runIn(dir, QUAV_BIN_DIR "/qvs2dat", {doc.filename().string(), "job.DAT"}), 0) << doc;
        EXPECT_EQ(quav::platform::readFile((dir / "job.DAT").string()), quav::platform::readFile(dat.string()))
            << dat << " is not what qvs2dat makes of " << doc << " today";
    }
    EXPECT_TRUE(fs::exists(kExamples / "heat1d.DAT"));
    EXPECT_GE(seen, 1);
}

// .QVO: "PARMX,PARMY,nvar,nsub,nn", nn lines "x,y,attribute", then per record the time
// and one line per node whose first 22 characters hold the first state variable.
struct LastRecord {
    double t = NAN;
    std::vector<double> x, u;
};

LastRecord readLastRecord(const std::string& path)
{
    LastRecord r;
    std::istringstream in(quav::platform::readFile(path).value_or(""));
    std::string line;
    if (!std::getline(in, line)) return r;
    int parmx, parmy, nvar, nsub, nn;
    if (std::sscanf(line.c_str(), "%d,%d,%d,%d,%d", &parmx, &parmy, &nvar, &nsub, &nn) != 5 || nn < 1) return r;
    for (int k = 0; k < nn && std::getline(in, line); ++k) r.x.push_back(std::strtod(line.c_str(), nullptr));
    while (std::getline(in, line)) {
        r.t = std::strtod(line.c_str(), nullptr);
        r.u.clear();
        for (int k = 0; k < nn && std::getline(in, line); ++k) r.u.push_back(std::strtod(line.substr(0, 22).c_str(), nullptr));
    }
    return r;
}

TEST(Examples, HeatDescriptionRunsToTheExactSolution)
{
    const fs::path dir = freshFolder("examples_heat_run");
    for (const char* name : {"heat1d.DAT", "heat1d.QVD"}) fs::copy_file(kExamples / name, dir / name);
    ASSERT_EQ(runIn(dir, QUAV_BIN_DIR "/qvdriver", {"heat1d.QVD"}), 0)
        << quav::platform::readFile((dir / "heat1d-halfstep.ERR").string()).value_or("");
    const LastRecord r = readLastRecord((dir / "heat1d-halfstep.QVO").string());
    ASSERT_EQ(r.u.size(), r.x.size());
    ASSERT_EQ(r.x.size(), 21u);
    EXPECT_NEAR(r.t, 0.1, 1e-12);
    // Second order in h = 0.05 (the discrete decay rate is pi^2 (1 - pi^2 h^2 / 12)) and
    // first order in the step dt of the fully implicit scheme (t pi^4 dt / 2 relative):
    // the error at x = 0.5 is about exp(-pi^2 t) t pi^4 (h^2 / 12 + dt / 2), 1.66e-3 at the
    // description's step 5e-4 and 2.57e-3 at the template's 1e-3. The bound is the first
    // with a quarter added for the terms left out; a run that kept the template's step
    // misses it by 0.46e-3.
    const double pi = std::acos(-1.0);
    for (size_t k = 0; k < r.x.size(); ++k)
        EXPECT_NEAR(r.u[k], std::exp(-pi * pi * r.t) * std::sin(pi * r.x[k]), 2.1e-3) << "x = " << r.x[k];
}

}  // namespace
