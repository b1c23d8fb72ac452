// qvs2dat DOC.QVS [OUT.DAT]: the document compiled into its job file.
#include "solver/jobreader.h"
#include "tests/document/testutil.h"

#include <gtest/gtest.h>


using namespace quav::testing;

namespace {

// Source-tree folder holding heat1d.QVS and the committed heat1d.DAT it must reproduce.
const std::string kExamples = std::string(QUAV_SOURCE_DIR) + "/examples/";

}  // namespace

TEST(Qvs2datCompile, TheHeatExampleJobIsCurrent)
{
    TempFolder tmp;
    // Working on a copy keeps the Q$DAT, Q$SYM and Q$ERR work files in the temporary folder.
    writeBytes(tmp.file("heat1d.QVS"), readBytes(kExamples + "heat1d.QVS"));
    const std::string committed = readBytes(kExamples + "heat1d.DAT");
    // With OUT.DAT given, the job goes there, no Q$DAT work file is left, Q$SYM is kept and no
    // Q$ERR appears.
    ASSERT_EQ(qvs2dat({tmp.file("heat1d.QVS"), tmp.file("out.DAT")}, tmp.file("err")), 0) << readBytes(tmp.file("err"));
    EXPECT_EQ(readBytes(tmp.file("out.DAT")), committed)
        << "regenerate with: qvs2dat examples/heat1d.QVS examples/heat1d.DAT";
    EXPECT_FALSE(std::filesystem::exists(tmp.file("heat1d.Q$DAT")));
    EXPECT_TRUE(std::filesystem::exists(tmp.file("heat1d.Q$SYM")));
    EXPECT_FALSE(std::filesystem::exists(tmp.file("heat1d.Q$ERR")));
    EXPECT_EQ(readBytes(tmp.file("err")), "");

    // Without OUT.DAT the job is the compile run's work file.
    ASSERT_EQ(qvs2dat({tmp.file("heat1d.QVS")}, tmp.file("err")), 0);
    EXPECT_EQ(readBytes(tmp.file("heat1d.Q$DAT")), committed);

    // The solver reads it: 21 grid points along x, output times 0.01 .. 0.1.
    std::vector<double> words(100000);
    // One buffer is viewed as doubles, ints and bytes, the three typed views WorkArea takes.
    auto* base = words.data();
    const quav::solver::WorkArea area(base, reinterpret_cast<int*>(base), reinterpret_cast<signed char*>(base),
                                      quav::solver::Words(words.size()));
    quav::solver::RFile f;
    quav::solver::StartText(f, committed);
    std::array<int, 6> groups{};
    quav::solver::ParamBlocks blocks;
    quav::solver::Words firstFree = 0;
    quav::solver::JobOffsets o;
    std::string why;
    // datain parses the job text into the work area and block tables; why receives the reason on
    // failure.
    ASSERT_EQ(quav::solver::datain(f, area, groups, blocks, firstFree, o, &why), quav::solver::kReadOk) << why;
    const auto p = quav::solver::RunParameters::from(blocks);
    EXPECT_TRUE(quav::solver::checkJobTables(area, p, o, &why)) << why;
    EXPECT_EQ(p.nn, 21);
    EXPECT_EQ(p.nvar, 1);
    EXPECT_EQ(p.nout, 10);
    EXPECT_EQ(p.TEND, 0.1);
    EXPECT_EQ(p.PARMX, 1);
    EXPECT_EQ(p.PARMY, 0);
}

TEST(Qvs2datCompile, FailuresPrintTheErrorList)
{
    TempFolder tmp;
    std::string doc = readBytes(kExamples + "heat1d.QVS");
    // 17 is the length of "r = u[t] - u[x,2]"; assigning to u makes the compile fail.
    doc.replace(doc.find("r = u[t] - u[x,2]"), 17, "u = u[t] - u[x,2]");
    writeBytes(tmp.file("bad.QVS"), doc);
    // A compile failure returns 1, writes no DAT and leaves the Q$ERR file.
    EXPECT_EQ(qvs2dat({tmp.file("bad.QVS"), tmp.file("bad.DAT")}, tmp.file("err")), 1);
    const std::string err = readBytes(tmp.file("err"));
    EXPECT_NE(err.find("u = u[t] - u[x,2]\n(E) Invalid assignment :u\n"), std::string::npos) << err;
    EXPECT_NE(err.find("\n1 error(s), 0 warning(s)\n"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(tmp.file("bad.DAT")));
    EXPECT_TRUE(std::filesystem::exists(tmp.file("bad.Q$ERR")));

    // A missing input file also returns 1; three arguments return 2.
    EXPECT_EQ(qvs2dat({tmp.file("none.QVS")}, tmp.file("err")), 1);
    EXPECT_NE(readBytes(tmp.file("err")).find("result code 1"), std::string::npos);
    EXPECT_EQ(qvs2dat({tmp.file("bad.QVS"), tmp.file("a.DAT"), tmp.file("b.DAT")}, tmp.file("err")), 2);
}
