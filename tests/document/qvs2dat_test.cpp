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
