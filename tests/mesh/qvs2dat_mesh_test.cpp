// The mesh step of the qvs2dat harness and the mesh job on the bundled example document.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

#include <sys/resource.h>

#include "document/loadsave.h"
#include "mesh/meshjob.h"
#include "job_figures.h"
#include "tests/document/testutil.h"
#include "tests/support/figure.h"

namespace quav {
namespace {

using testing::qvs2dat;
using testing::TempFolder;

const std::string kExamples = std::string(QUAV_SOURCE_DIR) + "/examples/";
const std::string kMeshData = std::string(QUAV_SOURCE_DIR) + "/tests/data/mesh/";

// "key value" lines; the key is everything before the last blank.
std::map<std::string, double> statistics(const std::string& text)
{
    std::map<std::string, double> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto blank = line.rfind(' ');
        if (blank != std::string::npos) out[line.substr(0, blank)] = std::stod(line.substr(blank + 1));
    }
    return out;
}

TEST(Qvs2datMesh, MeshesAndCompilesThePoissonExample)
{
    TempFolder tmp;
    testing::writeBytes(tmp.file("poisson2d.QVS"), testing::readBytes(kExamples + "poisson2d.QVS"));
    ASSERT_EQ(qvs2dat({"--mesh-stats", tmp.file("poisson2d.QVS")}, tmp.file("err"), tmp.file("out")), 0)
        << testing::readBytes(tmp.file("err"));
    const auto st = statistics(testing::readBytes(tmp.file("out")));
    ASSERT_EQ(st.size(), 4u) << testing::readBytes(tmp.file("out"));
    // The unit square has 40 boundary points; a triangulated disc with N points, B of them
    // on its boundary, has 2N - B - 2 triangles.
    const double nodes = st.at("nodes"), triangles = st.at("triangles");
    EXPECT_GT(nodes, 40);
    EXPECT_EQ(triangles, 2 * nodes - 40 - 2);
    EXPECT_GE(st.at("minimum angle"), 20.0);
    EXPECT_LT(st.at("maximum angle"), 140.0);

    // Without a mesh of its own the document is meshed the same way before it is compiled.
    ASSERT_EQ(qvs2dat({tmp.file("poisson2d.QVS"), tmp.file("poisson2d.DAT")}, tmp.file("err"), tmp.file("out")), 0)
        << testing::readBytes(tmp.file("err"));
    const std::string job = testing::readBytes(tmp.file("poisson2d.DAT"));
    EXPECT_NE(job.find("\n" + std::to_string(static_cast<int>(nodes)) + " /grid"), std::string::npos);
}

TEST(Qvs2datMesh, RefusesAnUnknownDocument)
{
    TempFolder tmp;
    EXPECT_EQ(qvs2dat({"--mesh-stats", tmp.file("none.QVS")}, tmp.file("err"), tmp.file("out")), 1);
    EXPECT_NE(testing::readBytes(tmp.file("err")).find("cannot load"), std::string::npos);
    EXPECT_EQ(qvs2dat({"--mesh-stats"}, tmp.file("err"), tmp.file("out")), 2);
}

// Documents whose figures the editor could not have made: the loader refuses those that
// break its invariants (so --resave does not pass them on), the closed-path check those
// that cannot be meshed; none crashes the harness or keeps it running.
TEST(Qvs2datMesh, RefusesBrokenFiguresWithAReason)
{
    struct Case {
        const char* name;
        std::function<void(Document&)> spoil;
        const char* stderrHas;
    } cases[] = {
        {"a point list naming a segment that does not end there",
         [](Document& d) { d.P[1].segs = {2, 1}; }, "cannot load"},
        {"a bias of 1", [](Document& d) { d.S[0].bias = 1.0; }, "cannot load"},
        {"a self-crossing outline",
         [](Document& d) {
             std::swap(d.P[1], d.P[2]);
             std::swap(d.P[1].segs, d.P[2].segs);
         },
         "The figure cannot be meshed: segment 0 crosses segment 2."},
        // A lone point far outside, which fits the tolerance to a figure so large that the
        // square's division points would count as too close together.
        {"a point 1e6 to the right", [](Document& d) { testing::addPoint(d, 1e6, 0.5); },
         "The figure cannot be meshed: point 4 lies outside the domain."},
        // So it is at every distance within the bound of all coordinates, where the square's
        // spacing or size would be past their bounds too; beyond it, that bound is named.
        {"sides of ten divisions and a point 1e8 to the left, 1e9 times their spacing",
         [](Document& d) {
             for (RSegment& s : d.S) s.division = 10;
             testing::addPoint(d, -1e8, 0.2);
         },
         "The figure cannot be meshed: point 4 lies outside the domain."},
        {"a point 1e20 to the right", [](Document& d) { testing::addPoint(d, 1e20, 0.5); },
         "The figure cannot be meshed: point 4 lies outside the domain."},
        {"a point 1e31 to the right", [](Document& d) { testing::addPoint(d, 1e31, 0.5); },
         "The figure lies too far from the origin to be meshed: its points reach 1e+31 from it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        Document doc = testing::unitSquare(4);
        c.spoil(doc);
        ASSERT_EQ(savefile(doc, tmp.dir(), "broken.QVS"), 0);
        EXPECT_EQ(qvs2dat({"--mesh-stats", tmp.file("broken.QVS")}, tmp.file("err"), tmp.file("out")), 1);
        EXPECT_NE(testing::readBytes(tmp.file("err")).find(c.stderrHas), std::string::npos)
            << testing::readBytes(tmp.file("err"));
        const int resaved = qvs2dat({"--resave", tmp.file("broken.QVS"), tmp.file("again.QVS")}, tmp.file("err"));
        EXPECT_EQ(resaved, std::string(c.stderrHas) == "cannot load" ? 1 : 0);
    }
}

// The harness fits the coincidence tolerance to the figure as the window does, so a figure
// drawn in other units gives the same mesh.
TEST(Qvs2datMesh, TheSameMeshAtEveryScale)
{
    for (const int meshType : {1, 2}) {
        std::map<std::string, double> first;
        for (const double scale : {1.0, 1e-7, 1e4}) {
            SCOPED_TRACE("type " + std::to_string(meshType) + ", scale " + std::to_string(scale));
            Document doc = testing::unitSquare(10);
            doc.S[1].division = 4;
            doc.S[2].radius = -0.8;  // the top bulges upwards
            doc.g.MESHTYPE = meshType;
            for (RPoint& p : doc.P) p.x *= scale, p.y *= scale;
            for (RSegment& g : doc.S) g.radius *= scale, g.hx *= scale, g.hy *= scale;
            for (ROutline& o : doc.O) o.x *= scale, o.y *= scale, o.area *= scale * scale;
            TempFolder tmp;
            ASSERT_EQ(savefile(doc, tmp.dir(), "scaled.QVS"), 0);
            ASSERT_EQ(qvs2dat({"--mesh-stats", tmp.file("scaled.QVS")}, tmp.file("err"), tmp.file("out")), 0)
                << testing::readBytes(tmp.file("err"));
            const auto st = statistics(testing::readBytes(tmp.file("out")));
            ASSERT_EQ(st.size(), 4u);
            if (first.empty()) first = st;
            EXPECT_EQ(st.at("nodes"), first.at("nodes"));
            EXPECT_EQ(st.at("triangles"), first.at("triangles"));
            EXPECT_NEAR(st.at("minimum angle"), first.at("minimum angle"), 0.01);
        }
    }
}

// Runs qvs2dat like testing::qvs2dat, allowed `seconds` of CPU time: past them the
// system ends it (SIGXCPU) and the result is -1.
int qvs2datWithin(int seconds, const std::vector<std::string>& args, const std::string& errFile,
                  const std::string& outFile)
{
    testing::ProcessOptions options;
    options.stdoutFile = outFile;
    options.stderrFile = errFile;
    const pid_t pid = testing::startProgram(QUAV_BIN_DIR "/qvs2dat", args, options);
    const rlimit limit{static_cast<rlim_t>(seconds), static_cast<rlim_t>(seconds)};
    if (pid > 0 && ::prlimit(pid, RLIMIT_CPU, &limit, nullptr) != 0) ADD_FAILURE() << "no CPU limit";
    return testing::waitForProgram(pid);
}

// Figures the mesher cannot mesh are refused before the work, in the user's words, and
// the harness says so: a square of 3,000 divisions a side (a lattice of ten million points,
// once refused only after 85 s and 750 MB), a disc of four arcs of 3,000 divisions, a square
// 1e-100 across, and a unit square 1e14 from the origin (both once refused with "flip
// stack passed its bound"). Before the work means within a CPU budget that the work
// itself would pass many times over (the same message after minutes fails the test).
TEST(Qvs2datMesh, RefusesBeforeTheWorkWhatCannotBeMeshed)
{
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"divall3000.QVS", "The mesh would have more than 2000000 grid points; give the segments fewer divisions."},
        {"discall3000.QVS", "The mesh would have more than 2000000 grid points; give the segments fewer divisions."},
        {"scale1e-100.QVS", "The figure is too small to be meshed: it measures 1e-100 across; a figure must measure "
                            "at least 1e-60 across, with its points within 1e+30 of the origin."},
        {"offset1e+14.QVS", "The figure lies too far from the origin for its size to be meshed: its points reach "
                            "1e+14 from the origin, more than 1e+07 times its size (1 across). Move it within 1e+07 "
                            "times its size of the origin."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempFolder tmp;
        testing::writeBytes(tmp.file(c.file), testing::readBytes(kMeshData + c.file));
        EXPECT_EQ(qvs2datWithin(20, {"--mesh-stats", tmp.file(c.file)}, tmp.file("err"), tmp.file("out")), 1);
        const std::string err = testing::readBytes(tmp.file("err"));
        const std::size_t at = err.find(c.message);
        EXPECT_NE(err.find(std::string(c.file) + ": " + c.message), std::string::npos) << err;
        EXPECT_EQ(err.find(c.message, at + 1), std::string::npos) << "said once: " << err;
        EXPECT_EQ(testing::readBytes(tmp.file("out")), "");
    }
}

TEST(MeshJobOnTheExample, BoundaryAndInteriorAttributes)
{
    // The example's equations tell boundary points by attribute 1: the figure's points and
    // segments carry region 1, its outline region 0.
    Document doc;
    ASSERT_EQ(loadfile(doc, kExamples, "poisson2d.QVS"), LoadOk);
    ASSERT_EQ(meshFigure(doc, nullptr).status, MeshStatus::Done);
    int boundary = 0, interior = 0;
    for (std::size_t i = 3; i < doc.GP.size(); ++i) {
        const RGridPoint& p = doc.GP[i];
        const bool onBoundary = p.x == 0.0 || p.x == 1.0 || p.y == 0.0 || p.y == 1.0;
        EXPECT_EQ(p.kind, onBoundary ? 2 : 1) << i;
        EXPECT_EQ(p.attribute, onBoundary ? 1 : 0) << i;
        ++(onBoundary ? boundary : interior);
    }
    EXPECT_EQ(boundary, 40);
    EXPECT_GT(interior, 0);
}

}  // namespace
}  // namespace quav
