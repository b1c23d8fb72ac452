// The text viewer's ways, each by a case with programs of the test's own on PATH: a
// $VISUAL that writes its arguments, an xdg-open that ends with status 0 or 1 or is not
// there, a desktop with or without an application for text files, and an own window that
// can or cannot read the file.
#include "workbench/textviewer.h"

#include "tests/support/environment.h"
#include "tests/support/files.h"
#include "tests/support/recordingsink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

namespace quav {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::writeBytes;

// Calls handed to the viewer's thread; the test runs them when it waits for them.
class PostBox {
public:
    void post(std::function<void()> call)
    {
        const std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
        arrived_.notify_all();
    }
    // Runs the first call posted, waiting for it up to 20 s; false when none came.
    bool runNext()
    {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, std::chrono::seconds(20), [this] { return !calls_.empty(); })) return false;
        std::function<void()> call = std::move(calls_.front());
        calls_.pop_front();
        lock.unlock();
        call();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> calls_;
};

enum class Visual { Unset, Fake, Missing };
enum class XdgOpen { Succeeds, Fails, Absent };
enum class Shown { ByVisual, ByDesktop, InOwnWindow, Nowhere };

class TextViewerWays : public ::testing::Test {
protected:
    TextViewerWays()
    {
        env.set("PATH", folder.file("bin"));
        env.unset("VISUAL");
        env.set("XDG_DATA_HOME", folder.file("data"));
        env.set("XDG_DATA_DIRS", folder.file("system-data"));
        env.set("XDG_CONFIG_HOME", folder.file("config"));
        env.set("XDG_CONFIG_DIRS", folder.file("system-config"));
        env.unset("XDG_CURRENT_DESKTOP");
        writeBytes(file, "line 1\r\nline 2\r\n");
    }

    // A program in bin/ that writes its arguments, one a line, to NAME.args (under a
    // temporary name first, so the file appears whole) and ends with `status`.
    void fakeProgram(const std::string& name, int status)
    {
        const std::string out = folder.file(name + ".args");
        const std::string program = folder.file("bin/" + name);
        writeBytes(program, "#!/bin/sh\nPATH=/usr/bin:/bin\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out +
                                ".tmp'\nmv '" + out + ".tmp' '" + out + "'\nexit " + std::to_string(status) + "\n");
        fs::permissions(program, fs::perms::owner_all);
    }
    // Waits up to 20 s for NAME.args; its text, or nullopt.
    std::optional<std::string> argumentsOf(const std::string& name)
    {
        const std::string out = folder.file(name + ".args");
        for (int i = 0; i < 2000 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!fs::exists(out)) return std::nullopt;
        return readBytes(out);
    }
    void installTextApplication()
    {
        writeBytes(folder.file("data/applications/editor.desktop"), "[Desktop Entry]\nType=Application\nExec=editor %f\n");
        writeBytes(folder.file("config/mimeapps.list"), "[Default Applications]\ntext/plain=editor.desktop\n");
    }

    LaunchFunction viewer(bool ownWindowReads)
    {
        ViewerSystem system = desktopViewerSystem([this](std::function<void()> call) { posted.post(std::move(call)); },
                                                  [this, ownWindowReads](const std::string& path) {
                                                      ownWindow.push_back(path);
                                                      return ownWindowReads;
                                                  });
        system.spawn = [this, spawn = system.spawn](const std::vector<std::string>& argv, platform::ExitWatch onExit) {
            started.push_back(argv.front());
            return spawn(argv, std::move(onExit));
        };
        return makeTextViewer(std::move(system));
    }

    testing::TempFolder folder;
    testing::EnvironmentGuard env;
    testing::RecordingSink sink;
    PostBox posted;
    const std::string file = folder.file("say \"hi\" 'there'.LOG");
    std::vector<std::string> started;    // programs the viewer started (argv[0])
    std::vector<std::string> ownWindow;  // files handed to the own window
};

TEST_F(TextViewerWays, TheFirstWayThatShowsTheFileIsTaken)
{
    struct Case {
        const char* name;
        Visual visual;
        bool desktopApplication;
        XdgOpen xdgOpen;
        bool ownWindowReads;
        Shown shown;
        bool answerAwaited;  // xdg-open's end decides, on the viewer's thread
    };
    const Case cases[] = {
        {"VISUAL set", Visual::Fake, true, XdgOpen::Succeeds, true, Shown::ByVisual, false},
        {"VISUAL cannot start: the desktop's application", Visual::Missing, true, XdgOpen::Succeeds, true,
         Shown::ByDesktop, false},
        {"no VISUAL: the desktop's application", Visual::Unset, true, XdgOpen::Succeeds, true, Shown::ByDesktop, false},
        {"xdg-open fails after it started: the own window", Visual::Unset, true, XdgOpen::Fails, true,
         Shown::InOwnWindow, true},
        {"no xdg-open: the own window", Visual::Unset, true, XdgOpen::Absent, true, Shown::InOwnWindow, false},
        {"no application for text files: the own window, xdg-open not tried", Visual::Unset, false,
         XdgOpen::Succeeds, true, Shown::InOwnWindow, false},
        {"no way at all", Visual::Missing, false, XdgOpen::Absent, false, Shown::Nowhere, false},
        {"xdg-open fails and the own window cannot read the file", Visual::Unset, true, XdgOpen::Fails, false,
         Shown::Nowhere, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder.file("bin"));
        fs::remove_all(folder.file("data"));
        fs::remove_all(folder.file("config"));
        fs::create_directories(folder.file("bin"));
        for (const char* out : {"visual.args", "xdg-open.args"}) fs::remove(folder.file(out));
        started.clear();
        ownWindow.clear();
        sink.messages.clear();

        if (c.visual == Visual::Fake) fakeProgram("visual", 0);
        if (c.visual == Visual::Unset) env.unset("VISUAL");
        else env.set("VISUAL", std::string(c.visual == Visual::Fake ? "visual" : "no-such-viewer") + " -r");
        if (c.xdgOpen != XdgOpen::Absent) fakeProgram("xdg-open", c.xdgOpen == XdgOpen::Succeeds ? 0 : 1);
        if (c.desktopApplication) installTextApplication();

        const LaunchFunction show = viewer(c.ownWindowReads);
        const int answer = show(file);
        if (c.answerAwaited) {
            EXPECT_EQ(answer, 0) << "xdg-open started";
            EXPECT_TRUE(ownWindow.empty()) << "nothing more before xdg-open's end";
            ASSERT_TRUE(posted.runNext()) << "xdg-open's end was handed on";
        }
        EXPECT_EQ(answer == 0, c.shown != Shown::Nowhere || c.answerAwaited);

        const std::vector<std::string> ownWindowExpected =
            c.shown == Shown::InOwnWindow || (c.shown == Shown::Nowhere && c.ownWindowReads == false)
                ? std::vector<std::string>{file}
                : std::vector<std::string>{};
        EXPECT_EQ(ownWindow, ownWindowExpected);
        const std::vector<std::string> messages =
            c.answerAwaited && c.shown == Shown::Nowhere ? std::vector<std::string>{"can not use 'notepad'"}
                                                          : std::vector<std::string>{};
        EXPECT_EQ(sink.messages, messages) << "a failure answered at once is the caller's to report";

        if (c.shown == Shown::ByVisual) {
            EXPECT_EQ(argumentsOf("visual"), "-r\n" + file + "\n") << "the path as one argument";
            EXPECT_EQ(started, std::vector<std::string>{"visual"});
        }
        if (c.shown == Shown::ByDesktop) {
            EXPECT_EQ(argumentsOf("xdg-open"), file + "\n");
        }
        const bool xdgOpenTried = c.desktopApplication && c.shown != Shown::ByVisual;
        EXPECT_EQ(std::count(started.begin(), started.end(), "xdg-open"), xdgOpenTried ? 1 : 0);
    }
}

TEST_F(TextViewerWays, AnAnswerAfterTheViewerWentIsDropped)
{
    fakeProgram("xdg-open", 1);
    installTextApplication();
    EXPECT_EQ(viewer(false)(file), 0);  // the viewer goes at once
    ASSERT_TRUE(posted.runNext());
    EXPECT_TRUE(ownWindow.empty());
    EXPECT_TRUE(sink.messages.empty());
}

}  // namespace
}  // namespace quav
