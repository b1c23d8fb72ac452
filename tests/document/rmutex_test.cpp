#include "document/rmutex.h"

#include "platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

using namespace quav;

namespace {

// A document path of this test run, so that parallel runs never share a lock.
std::string documentPath(const std::string& name)
{
    return "/nonexistent-quav-" + std::to_string(::getpid()) + "/Work/" + name;
}

// Runs `body` in a child process; its exit status.
template <typename F>
int inChild(F body)
{
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(RMutex, NameIsTheUpperCasedFullPath)
{
    EXPECT_EQ(RMutex::mutexName("/nonexistent-quav/Work/Plate.qvs"), "MS_MTX_/NONEXISTENT-QUAV/WORK/PLATE.QVS");
    EXPECT_EQ(RMutex::mutexName("\\nonexistent-quav\\Work\\Plate.qvs"), "MS_MTX_/NONEXISTENT-QUAV/WORK/PLATE.QVS");
    EXPECT_EQ(RMutex::mutexName("/nonexistent-quav/\xC3\xA9t\xC3\xA9.qvs"), "MS_MTX_/NONEXISTENT-QUAV/\xC3\x89T\xC3\x89.QVS");
    EXPECT_EQ(RMutex::mutexName("plate.qvs"), "MS_MTX_" + RMutex::mutexName(platform::canonicalPath("plate.qvs")).substr(7));
    // A detour through a folder names the same file; one through a folder that is not
    // there names none, and is no spelling of it.
    const std::filesystem::path cwd = std::filesystem::current_path();
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "rmutex_names";
    std::filesystem::create_directories(dir / "a");
    std::filesystem::current_path(dir);
    EXPECT_EQ(RMutex::mutexName("a/../plate.qvs"), RMutex::mutexName("plate.qvs"));
    EXPECT_NE(RMutex::mutexName("missing/../plate.qvs"), RMutex::mutexName("plate.qvs"));
    std::filesystem::current_path(cwd);
    std::filesystem::remove_all(dir);
}

TEST(RMutex, SecondHolderRefusedInThisAndAnotherProcess)
{
    const std::string path = documentPath("Plate.qvs");
    RMutex mine;
    RMutex::Handle h = mine.Inquire(path);
    ASSERT_TRUE(h.held());
    mine.CatchDocumentFile(std::move(h));
    EXPECT_TRUE(mine.holdsDocument());

    // Letter case and "\" against "/" name the same lock; this copy holds it itself.
    RMutex other;
    EXPECT_FALSE(other.Inquire(documentPath("PLATE.QVS")).held());
    EXPECT_FALSE(mine.Inquire(path).held());
    EXPECT_EQ(inChild([&] {
                  RMutex m;
                  return m.Inquire(path).held() ? 1 : 0;
              }),
              0);

    // Once released, the refused copy can open the document (its refusal held nothing).
    mine.ReleaseDocumentFile();
    EXPECT_FALSE(mine.holdsDocument());
    RMutex::Handle again = other.Inquire(path);
    EXPECT_TRUE(again.held());
    other.CatchDocumentFile(std::move(again));
}

TEST(RMutex, ReleasedWhenTheHolderEnds)
{
    const std::string path = documentPath("ends.qvs");
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        RMutex m;
        m.CatchDocumentFile(m.Inquire(path));
        const char ok = m.holdsDocument() ? 'y' : 'n';
        (void)!::write(pipeFds[1], &ok, 1);
        ::pause();  // held until killed
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(pipeFds[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    RMutex mine;
    EXPECT_FALSE(mine.Inquire(path).held());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    EXPECT_TRUE(mine.Inquire(path).held());

    {
        RMutex scoped;
        scoped.CatchDocumentFile(scoped.Inquire(path));
        EXPECT_TRUE(scoped.holdsDocument());
    }
    EXPECT_TRUE(mine.Inquire(path).held());  // the destructor released it
}
