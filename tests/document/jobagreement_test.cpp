// The job writer and the solver's job reader agree: every job the writer makes is read
// back by the solver into the values it was made from. The writer's fixture jobs in
// tests/data/jobs are its own output, kept to show any change in the text it makes; what
// each of their fields holds is checked here against the documents, not against them.
//
// QUAV_UPDATE_JOB_FIXTURES=1 makes the change detector write the fixtures instead.
#include "document/jobfile.h"
#include "equations/compilerun.h"
#include "solver/jobreader.h"
#include "tests/document/jobdocs.h"
#include "tests/document/testutil.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>

using namespace quav;
using namespace quav::testing;

namespace {

// A real as the job carries it: 15 significant digits.
double asWritten(double v)
{
    char buf[40];
    const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14).ptr;
    double back = 0;
    std::from_chars(buf, end, back);
    return back;
}
std::vector<double> asWritten(std::vector<double> v)
{
    for (double& x : v) x = asWritten(x);
    return v;
}

// `doc` compiled by a compile run in `tmp`, its job text returned.
std::string compiledJob(Document& doc, const TempFolder& tmp)
{
    doc.g.dir = tmp.dir();
    doc.g.name = "job.QVS";
    const CompileRunResult r = CompileRun(doc, nullptr, tmp.file("job.DAT")).Execute();
    EXPECT_TRUE(r.jobWritten);
    EXPECT_EQ(r.errCount, 0);
    return readBytes(tmp.file("job.DAT"));
}

struct ReadBack {
    // Every item takes at least two characters of the text, so its length is room enough.
    explicit ReadBack(const std::string& text) : words(text.size() + 1000, 0.0)
    {
        auto* base = words.data();
        area = solver::WorkArea(base, reinterpret_cast<int*>(base), reinterpret_cast<signed char*>(base),
                                solver::Words(words.size()));
        solver::StartText(file, text);
        result = solver::datain(file, area, groups, blocks, firstFree, o, &why);
    }
    std::vector<double> reals(int at, size_t n) const
    {
        return std::vector<double>(words.begin() + at, words.begin() + at + long(n));
    }
    std::vector<int> ints(int at, size_t n) const
    {
        return std::vector<int>(area.ints.begin() + at, area.ints.begin() + at + long(n));
    }

    std::vector<double> words;
    solver::WorkArea area;
    solver::RFile file;
    std::array<int, 6> groups{};
    solver::ParamBlocks blocks;
    solver::Words firstFree = 0;
    solver::JobOffsets o;
    std::string why;
    int result = -1;
};

// Everything the solver reads equals what the document holds.
void expectReadBackEquals(const Document& d, const std::string& text)
{
    ReadBack r(text);
    ASSERT_EQ(r.result, solver::kReadOk) << r.why;
    const solver::RunParameters p = solver::RunParameters::from(r.blocks);
    EXPECT_TRUE(solver::checkJobTables(r.area, p, r.o, &r.why)) << r.why;

    const RControlData& g = d.g;
    EXPECT_EQ(p.RESTART, g.RESTART);
    EXPECT_EQ(p.LMAX, g.LMAX);
    EXPECT_EQ(p.IPRT, g.IPRT);
    EXPECT_EQ(p.IPRN, g.IPRN);
    EXPECT_EQ(p.ascii, 1);
    EXPECT_EQ(p.TSTART, asWritten(g.TSTART));
    EXPECT_EQ(p.DELT, asWritten(g.DELT));
    EXPECT_EQ(p.DELP, asWritten(g.DELP));
    EXPECT_EQ(p.OMEGA, asWritten(g.OMEGA));
    EXPECT_EQ(p.ALPHA, asWritten(g.ALPHA));
    EXPECT_EQ(p.EPS, asWritten(g.EPS));
    EXPECT_EQ(p.EPSDIF, asWritten(g.EPSDIF));
    EXPECT_EQ(p.MISES, g.MISES);
    EXPECT_EQ(r.blocks.i[solver::islot::item3], 3);  // the third item of header line 5, always 3
    EXPECT_EQ(p.METHOD, g.METHOD);
    EXPECT_EQ(p.IFIL, g.IFIL);
    EXPECT_EQ(p.nvar, d.nv[0]);
    EXPECT_EQ(p.nsub, d.nv[1]);
    EXPECT_EQ(p.ntemp, d.nv[2]);
    EXPECT_EQ(p.nsym, int(d.vt.size()));
    EXPECT_EQ(p.AUTODELT, g.autoStep ? g.AUTODELT : 0);
    EXPECT_EQ(p.PARMX, g.PARMX);
    EXPECT_EQ(p.PARMY, g.PARMY);

    std::vector<double> times;
    ASSERT_TRUE(outputTimes(g, times));
    EXPECT_EQ(p.nout, int(times.size()));
    EXPECT_EQ(r.reals(r.o.iptime, times.size()), asWritten(times));
    EXPECT_EQ(p.TEND, asWritten(times.back()));

    const bool standAlone = !g.PARMX && !g.PARMY;
    const size_t n = standAlone ? 1 : d.GP.size() - 3;
    ASSERT_EQ(p.nn, int(n));
    std::vector<double> x, y, nx, ny;
    std::vector<int> attributes, lengths, lists, starts;
    for (size_t i = 0; i < n; ++i) {
        const RGridPoint q = standAlone ? gridPoint(1, 1, 0, 0, 0, {}) : d.GP[i + 3];
        x.push_back(asWritten(q.x));
        y.push_back(asWritten(q.y));
        nx.push_back(asWritten(q.nx));
        ny.push_back(asWritten(q.ny));
        attributes.push_back(q.attribute);
        lengths.push_back(int(q.nbrs.size()) + 1);
        starts.push_back(int(lists.size()));
        lists.push_back(int(i) + 1);
        for (int k : q.nbrs) lists.push_back(k - 2);
    }
    EXPECT_EQ(r.reals(r.o.ipx, n), x);
    EXPECT_EQ(r.reals(r.o.ipy, n), y);
    EXPECT_EQ(r.reals(r.o.ipnrmx, n), nx);
    EXPECT_EQ(r.reals(r.o.ipnrmy, n), ny);
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(std::signbit(r.words[size_t(r.o.ipnrmx) + i]), std::signbit(nx[i])) << "grid point " << i + 1;
    EXPECT_EQ(r.ints(r.o.ipireg, n), attributes);
    EXPECT_EQ(r.ints(r.o.ipmcon, n), lengths);
    EXPECT_EQ(r.ints(r.o.ipixcn, n), starts);
    EXPECT_EQ(r.ints(r.o.ipmpjt, lists.size()), lists);

    const std::vector<double> inputs =
        d.ncv.inputs > 0 ? d.ncv.rows[size_t(d.ncv.selectedSet)] : std::vector<double>{};
    EXPECT_EQ(r.reals(r.o.ipinp, inputs.size()), asWritten(inputs));
    EXPECT_EQ(p.ninp, int(inputs.size()));
    EXPECT_EQ(p.ncons, int(d.ncv.constants.size()));
    EXPECT_EQ(r.reals(r.o.ipcons, d.ncv.constants.size()), asWritten(d.ncv.constants));

    const auto table = [&](const std::vector<RIntegral>& list, int ends, int items) {
        std::vector<int> written, read;
        for (const RIntegral& t : list)
            for (int item : t.items) written.push_back(item > 0 ? item - 2 : item + 2);
        const int total = list.empty() ? 0 : r.area.ints[size_t(ends) + list.size() - 1];
        EXPECT_EQ(items - ends, int(list.size()));
        EXPECT_EQ(r.ints(items, size_t(total)), written);
    };
    table(d.Integ1, r.o.ipgdp1, r.o.ipgrid1);
    table(d.Integ2, r.o.ipgdp2, r.o.ipgrid2);

    const std::vector<int8_t>* groups[5] = {&d.equcode[Assume], nullptr, &d.equcode[SubVariable],
                                            &d.equcode[Initial], &d.equcode[Equation]};
    for (int k = 0; k < 5; ++k) {
        const std::vector<int8_t> want = groups[k] ? *groups[k] : std::vector<int8_t>{};
        const auto* first = r.area.bytes.data() + r.o.ipmequ;
        EXPECT_EQ(std::vector<int8_t>(first + r.groups[size_t(k)], first + r.groups[size_t(k) + 1]), want)
            << "code group " << k + 1;
    }

    // The solver reads the triangle block of a two-dimensional job after the code.
    if (g.PARMX > 0 && g.PARMY > 0) {
        int count = -1;
        ASSERT_EQ(solver::ReadOneInteger(r.file, count), 0);
        ASSERT_EQ(count, int(d.CT.size()));
        for (const RCellTriangle& t : d.CT) {
            for (int k = 0; k < 6; ++k) {
                int v = 0;
                ASSERT_EQ(solver::ReadOneInteger(r.file, v), 0);
                EXPECT_EQ(v, k < 3 ? t.v[k] - 2 : t.nbr[k - 3] + 1);
            }
        }
    }
    int more = 0;
    EXPECT_EQ(solver::ReadOneInteger(r.file, more), 2) << "items after the last section";
}

}  // namespace

TEST(JobAgreement, TheSolverReadsBackWhatTheWriterWrote)
{
    for (const JobFixture& f : kJobFixtures) {
        SCOPED_TRACE(f.file);
        TempFolder tmp;
        Document d = f.make();
        const std::string text = compiledJob(d, tmp);
        expectReadBackEquals(d, text);
        EXPECT_EQ(d.ncv.constants, f.constants);
    }
}

// Fields that fill their width (a ten-digit negative attribute, a negative real of a
// three-digit exponent) are kept apart from the field before them, in every block of
// reals: output times, grid, inputs and constants. The writer's own tests show the same
// for six-digit grid numbers of a 100,000-point grid.
TEST(JobAgreement, FieldsThatFillTheirWidthReadBack)
{
    Document d = lineDocument();
    d.g.TSTART = -4e-100;
    d.g.TEND = -1e-100;
    d.g.TGRID_A = 0;
    d.g.TGRID_B = {-3e-100, -2.5e-100};
    d.ncv.inputs = 4;
    d.ncv.rows = {{1.0, -1e-120, -2.5e250, -1e-120}};
    d.ncv.selectedSet = 0;
    d.GP = enclosingPoints();
    const int n = 31;
    for (int i = 0; i < n; ++i) {
        const int self = i + 3;
        std::vector<int> nbrs = i == 0 ? std::vector<int>{self + 1} : std::vector<int>{self - 1};
        d.GP.push_back(gridPoint(i % 3 ? -1.5e100 * i : 1e-300, i, i % 2 ? -1.0 : 1.0, -0.0,
                                 i % 2 ? -1234567890 : 2147483647, nbrs));
    }
    d.Integ1 = {{"chain", {3, 12, -(n + 2)}}};
    d.ncv.constants = {-9.87654321e-200, 1e300, -1e-300};
    d.equcode[Equation] = {-100, 123, 0, -1};
    std::string text, why;
    ASSERT_EQ(jobFileText(d, text, &why), JobOk) << why;
    expectReadBackEquals(d, text);
}

// The job's fifteen digits round the largest double up past it (1.79769313486232E+308);
// the solver reads that text as the largest double, not as a broken item.
TEST(JobAgreement, TheLargestDoubleReadsBackAsItself)
{
    Document d = lineDocument();
    d.GP = enclosingPoints();
    for (int i = 0; i < 3; ++i)
        d.GP.push_back(gridPoint(i == 2 ? DBL_MAX : i, i == 1 ? -DBL_MAX : 0.0, 0.0, 1.0, 0, {}));
    d.ncv.constants = {DBL_MAX, -DBL_MAX};
    std::string text, why;
    ASSERT_EQ(jobFileText(d, text, &why), JobOk) << why;
    ASSERT_NE(text.find(" 1.79769313486232E+308"), std::string::npos);
    ReadBack r(text);
    ASSERT_EQ(r.result, solver::kReadOk) << r.why;
    EXPECT_EQ(r.reals(r.o.ipcons, 2), (std::vector<double>{DBL_MAX, -DBL_MAX}));
    EXPECT_EQ(r.reals(r.o.ipx, 3), (std::vector<double>{0.0, 1.0, DBL_MAX}));
    EXPECT_EQ(r.reals(r.o.ipy, 3), (std::vector<double>{0.0, -DBL_MAX, 0.0}));
}

// A change detector, not a check of correctness: the fixtures are what the writer made
// when they were last written, so this fails on any change in the job text.
TEST(JobAgreement, FixtureJobsShowAnyChangeInTheWrittenText)
{
    const bool update = std::getenv("QUAV_UPDATE_JOB_FIXTURES") != nullptr;
    for (const JobFixture& f : kJobFixtures) {
        SCOPED_TRACE(f.file);
        TempFolder tmp;
        Document d = f.make();
        const std::string text = compiledJob(d, tmp);
        const std::string path = std::string(QUAV_TEST_DATA) + "/jobs/" + f.file;
        if (update) writeBytes(path, text);
        EXPECT_EQ(readBytes(path), text) << "regenerate with QUAV_UPDATE_JOB_FIXTURES=1";
    }
}
