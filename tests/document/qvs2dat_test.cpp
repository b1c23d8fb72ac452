#include "tests/document/testutil.h"

#include <gtest/gtest.h>

using namespace quav::testing;

TEST(Qvs2dat, ResavesTheExamplesByteForByte)
{
    TempFolder tmp;
    for (const std::string& name : {std::string("heat1d.QVS"), std::string("poisson2d.QVS")}) {
        const std::string in = std::string(QUAV_SOURCE_DIR) + "/examples/" + name;
        EXPECT_EQ(qvs2dat({"--resave", in, tmp.file(name)}, tmp.file("err")), 0) << readBytes(tmp.file("err"));
        EXPECT_EQ(readBytes(tmp.file(name)), readBytes(in)) << name;
    }
}

TEST(Qvs2dat, ReportsTheResultCodeOfAFailedLoad)
{
    TempFolder tmp;
    writeBytes(tmp.file("bad.QVS"), "$QUAV 2040200\r\n$LMAX many\r\n");
    EXPECT_EQ(qvs2dat({"--resave", tmp.file("bad.QVS"), tmp.file("out.QVS")}, tmp.file("err")), 1);
    EXPECT_NE(readBytes(tmp.file("err")).find("result code 99"), std::string::npos);
    EXPECT_EQ(qvs2dat({"--resave", tmp.file("none.QVS"), tmp.file("out.QVS")}, tmp.file("err")), 1);
    EXPECT_NE(readBytes(tmp.file("err")).find("result code 1"), std::string::npos);
    EXPECT_EQ(qvs2dat({"--resave", tmp.file("none.QVS")}, tmp.file("err")), 2);
}

// A file qvs2dat cannot write is named with the system's reason, in each mode that writes.
TEST(Qvs2dat, WriteFailuresGiveTheSystemsReason)
{
    TempFolder tmp;
    const std::string doc = tmp.file("heat.QVS");
    writeBytes(doc, readBytes(std::string(QUAV_SOURCE_DIR) + "/examples/heat1d.QVS"));
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {"resave into a missing folder", {"--resave", doc, tmp.file("missing/out.QVS")},
         "qvs2dat: cannot write " + tmp.file("missing/out.QVS") + ": No such file or directory\n"},
        {"job into a missing folder", {doc, tmp.file("missing/job.DAT")},
         "(E) File I/O error : cannot write " + tmp.file("missing/job.DAT") + ": No such file or directory\n"},
        {"symbol list where a folder is", {doc, tmp.file("job.DAT")},
         "(E) Cannot write the file : " + tmp.file("heat.Q$SYM") + " (Is a directory)\n"},
    };
    std::filesystem::create_directory(tmp.file("heat.Q$SYM"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qvs2dat(c.args, tmp.file("err")), 1);
        const std::string err = readBytes(tmp.file("err"));
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
    }
}

// A document may have any name that no file of its own compile or of its job's run takes:
// names the interactive program keeps for its own files beside a document, and a run's
// names when its job is elsewhere, compile, and resave, and save again the same.
TEST(Qvs2dat, ADocumentNamedLikeAnotherJobsFilesCompilesAndResaves)
{
    TempFolder tmp;
    const std::string heat = readBytes(std::string(QUAV_SOURCE_DIR) + "/examples/heat1d.QVS");
    for (const std::string name : {"a.LOG", "a.ERR", "a.Q$TXT", "a.Nuvex", "a.DAT"}) {
        SCOPED_TRACE(name);
        writeBytes(tmp.file(name), heat);
        EXPECT_EQ(qvs2dat({tmp.file(name), tmp.file("job.DAT")}, tmp.file("err")), 0) << readBytes(tmp.file("err"));
        EXPECT_EQ(readBytes(tmp.file(name)), heat);
        EXPECT_EQ(qvs2dat({"--resave", tmp.file(name), tmp.file("r-" + name)}, tmp.file("err")), 0);
        EXPECT_EQ(qvs2dat({"--resave", tmp.file("r-" + name), tmp.file("s-" + name)}, tmp.file("err")), 0);
        EXPECT_EQ(readBytes(tmp.file("s-" + name)), heat);
    }
}
