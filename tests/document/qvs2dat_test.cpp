#include "tests/document/testutil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quav::testing;

namespace {

// Runs qvs2dat with `args`, standard error into `errFile`; its exit status.
int qvs2dat(const std::vector<std::string>& args, const std::string& errFile)
{
    const std::string program = std::string(QUAV_BIN_DIR) + "/qvs2dat";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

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
