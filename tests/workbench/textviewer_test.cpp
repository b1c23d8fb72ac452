// The text viewer's ways, each by a case with programs of the test's own on PATH: a
// $VISUAL that writes its arguments and ends with status 0 or 3, at once or only after its
// trial time, or is not there; an xdg-open that ends with status 0 or 1 or is not there; a
// desktop with or without an application for text files; and an own window that can or
// cannot read the file.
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
#include <memory>
#include <mutex>
#include <optional>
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
    // Runs the first call posted, waiting for it up to `wait`; false when none came.
    bool runNext(std::chrono::seconds wait = std::chrono::seconds(20))
    {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, wait, [this] { return !calls_.empty(); })) return false;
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

// Counts the ends of started programs whose reports the viewer has dealt with. Shared
// with the reaping threads, which may outlive the test.
class Ends {
public:
    void add()
    {
        const std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    // Waits up to 20 s for `n` ends; false when they did not come.
    bool waitFor(int n)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [this, n] { return count_ >= n; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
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
    // temporary name first, so the file appears whole) and ends with `status`; with
    // `held`, only once the file NAME.go exists.
    void fakeProgram(const std::string& name, int status, bool held = false)
    {
        const std::string out = folder.file(name + ".args");
        const std::string program = folder.file("bin/" + name);
        const std::string hold = held ? "n=0; while [ ! -e '" + folder.file(name + ".go") +
                                            "' ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n+1)); done\n"
                                      : "";
        writeBytes(program, "#!/bin/sh\nPATH=/usr/bin:/bin\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out +
                                ".tmp'\nmv '" + out + ".tmp' '" + out + "'\n" + hold +
                                "exit " + std::to_string(status) + "\n");
        fs::permissions(program, fs::perms::owner_all);
    }
    // Waits up to 20 s (with `wait`) for NAME.args; its text, or nullopt.
    std::optional<std::string> argumentsOf(const std::string& name, bool wait = true)
    {
        const std::string out = folder.file(name + ".args");
        for (int i = 0; wait && i < 2000 && !fs::exists(out); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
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
        system.visualTrial = visualTrial;
        system.spawn = [this, spawn = system.spawn](const std::vector<std::string>& argv, platform::ExitWatch onExit) {
            started.push_back(argv.front());
            return spawn(argv, [ends = ends, onExit = std::move(onExit)](int status) {
                if (onExit) onExit(status);
                ends->add();
            });
        };
        return makeTextViewer(std::move(system));
    }

    // A fresh start for the next case: no programs, MIME data or configuration, and none
    // of the files the fake programs leave.
    void clearFolders()
    {
        for (const char* sub : {"bin", "data", "config"}) fs::remove_all(folder.file(sub));
        fs::create_directories(folder.file("bin"));
        for (const char* out : {"visual.args", "visual.go", "xdg-open.args"}) fs::remove(folder.file(out));
    }

    testing::TempFolder folder;
    testing::EnvironmentGuard env;
    testing::RecordingSink sink;
    PostBox posted;
    const std::string file = folder.file("say \"hi\" 'there'.LOG");
    std::vector<std::string> started;    // programs the viewer started (argv[0])
    std::vector<std::string> ownWindow;  // files handed to the own window
    std::chrono::milliseconds visualTrial = kVisualTrial;
    std::shared_ptr<Ends> ends = std::make_shared<Ends>();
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
        clearFolders();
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

TEST_F(TextViewerWays, AVisualThatFailsAtOncePassesTheFileOn)
{
    enum class Ending { AtOnce, AfterItsTrial };
    struct Case {
        const char* name;
        bool present;
        int status;
        Ending ending;
        bool desktopApplication;
        Shown shown;
    };
    const Case cases[] = {
        {"ends with 0", true, 0, Ending::AtOnce, false, Shown::ByVisual},
        {"ends with 3 at once: the own window", true, 3, Ending::AtOnce, false, Shown::InOwnWindow},
        {"ends with 3 at once: the desktop's application", true, 3, Ending::AtOnce, true, Shown::ByDesktop},
        {"ends with 3 after its trial: it has shown the file", true, 3, Ending::AfterItsTrial, false, Shown::ByVisual},
        {"not there: the own window at once", false, 0, Ending::AtOnce, false, Shown::InOwnWindow},
    };
    int ended = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        ownWindow.clear();
        sink.messages.clear();
        if (c.present) fakeProgram("visual", c.status, c.ending == Ending::AfterItsTrial);
        env.set("VISUAL", c.present ? "visual" : "no-such-viewer");
        fakeProgram("xdg-open", 0);
        if (c.desktopApplication) installTextApplication();
        visualTrial = c.ending == Ending::AfterItsTrial ? std::chrono::milliseconds(50) : kVisualTrial;

        const LaunchFunction show = viewer(true);
        EXPECT_EQ(show(file), 0);
        if (c.present) {
            EXPECT_TRUE(ownWindow.empty()) << "nothing more before $VISUAL's end";
            if (c.ending == Ending::AfterItsTrial) {
                ASSERT_TRUE(argumentsOf("visual")) << "started";
                std::this_thread::sleep_for(visualTrial + std::chrono::milliseconds(100));
                writeBytes(folder.file("visual.go"), "");
            }
            ASSERT_TRUE(ends->waitFor(++ended)) << "$VISUAL ended";
            if (c.status != 0 && c.ending == Ending::AtOnce) {
                ASSERT_TRUE(posted.runNext()) << "its end was handed on";
            }
        }
        if (c.shown == Shown::ByDesktop) {
            ASSERT_TRUE(ends->waitFor(++ended)) << "xdg-open ended";
        }
        EXPECT_FALSE(posted.runNext(std::chrono::seconds(0))) << "nothing more to do";

        const std::vector<std::string> none;
        EXPECT_EQ(ownWindow, c.shown == Shown::InOwnWindow ? std::vector<std::string>{file} : none);
        const bool byDesktop = c.shown == Shown::ByDesktop;
        const std::optional<std::string> desktopGot = argumentsOf("xdg-open", byDesktop);
        EXPECT_EQ(desktopGot, byDesktop ? std::optional<std::string>(file + "\n") : std::nullopt);
        EXPECT_TRUE(sink.messages.empty());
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
