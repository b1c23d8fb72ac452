// The desktop's opener as a program of the test's own on PATH: how it ended comes back to
// the caller, and an opener that is not there cannot start.
#include "platform/launch.h"

#include "tests/support/environment.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>

namespace quav::platform {
namespace {

namespace fs = std::filesystem;

TEST(Launch, TheDesktopOpenerTellsHowItEnded)
{
    struct Case {
        const char* name;
        const char* script;  // nullptr: no xdg-open
        int started;
        int status;
    };
    const Case cases[] = {
        {"ends with 0", "exit 0", 0, 0},
        {"finds no application", "exit 3", 0, 3},
        {"ended by a signal", "kill -9 $$", 0, 128 + 9},
        {"not there", nullptr, ENOENT, -1},
    };
    testing::TempFolder folder;
    testing::EnvironmentGuard env("PATH", folder.file("bin"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder.file("bin"));
        fs::create_directories(folder.file("bin"));
        if (c.script != nullptr) {
            testing::writeBytes(folder.file("bin/xdg-open"), std::string("#!/bin/sh\n") + c.script + "\n");
            fs::permissions(folder.file("bin/xdg-open"), fs::perms::owner_all);
        }
        // The report comes on another thread, which may outlive this test.
        auto ended = std::make_shared<std::promise<int>>();
        std::future<int> status = ended->get_future();
        EXPECT_EQ(openWithDesktop("https://site.test/", [ended](int s) { ended->set_value(s); }), c.started);
        if (c.started != 0) continue;
        ASSERT_EQ(status.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_EQ(status.get(), c.status);
    }
}

}  // namespace
}  // namespace quav::platform
