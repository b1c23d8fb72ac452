// The decisions of the Run, Result and Help menus' commands: what Compile does at each
// change level, the job file written without a compile, the viewers and the opener that
// cannot start, the variables of the Select Variables dialog and the result text.
#include "workbench/runcommands.h"

#include "document/loadsave.h"
#include "document/workfiles.h"
#include "equations/compilerun.h"
#include "platform/files.h"
#include "platform/launch.h"
#include "workbenchkit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <unistd.h>

namespace quav {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::writeBytes;

TEST(CompileStep, FollowsTheChangeLevelAndAMissingJobFile)
{
    const struct {
        const char* name;
        int level;
        bool jobExists;
        CompileStep step;
    } cases[] = {
        {"scripts changed", 2, true, CompileStep::CompileWindow},
        {"scripts changed, no job", 2, false, CompileStep::CompileWindow},
        {"data changed", 1, true, CompileStep::WriteJob},
        {"data changed, no job", 1, false, CompileStep::WriteJob},
        {"compiled", 0, true, CompileStep::Nothing},
        // The job file was deleted behind the program's back: written again.
        {"compiled, job deleted", 0, false, CompileStep::WriteJob},
    };
    for (const auto& c : cases) EXPECT_EQ(compileStep(c.level, c.jobExists), c.step) << c.name;
}

// Starts on a copy of the heat example in a temporary folder, compiled (level 0).
class RunCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::copy_file(fs::path(QUAV_SOURCE_DIR) / "examples/heat1d.QVS", folder.file("heat1d.QVS"));
        ASSERT_EQ(loadfile(doc, folder.dir(), "heat1d.QVS"), 0);
        doc.g.dir = folder.dir();
        doc.g.name = "heat1d.QVS";
        doc.g.named = true;
        ASSERT_TRUE(CompileRun(doc).Execute().jobWritten);
        ASSERT_EQ(doc.g.changeLevel, 0);
    }

    testing::TempFolder folder;
    testing::RecordingSink sink;
    Document doc;
    std::vector<std::string> launched;
    LaunchFunction recorder = [this](const std::string& target) {
        launched.push_back(target);
        return 0;
    };
    LaunchFunction missing = [](const std::string&) { return ENOENT; };
    // The desktop's opener as the three ways it can go: it starts, it cannot start, or it
    // starts and finds no application (told here before it answers).
    OpenFunction opens = [this](const std::string& target, const std::function<void()>&) { return recorder(target); };
    OpenFunction cannotStart = [](const std::string&, const std::function<void()>&) { return ENOENT; };
    OpenFunction findsNothing = [this](const std::string& target, const std::function<void()>& failed) {
        launched.push_back(target);
        failed();
        return 0;
    };
};

TEST_F(RunCommands, JobFileIsWrittenWithoutACompileAtLevelOne)
{
    const std::string job = jobFilePath(doc);
    EXPECT_EQ(job, folder.file("heat1d.Q$DAT"));
    const std::string compiled = readBytes(job);
    fs::remove(job);
    doc.g.changeLevel = 1;
    EXPECT_TRUE(writeJobFile(doc));
    EXPECT_EQ(doc.g.changeLevel, 0);
    EXPECT_EQ(readBytes(job), compiled);
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(RunCommands, JobFileThatCannotBeWrittenKeepsTheLevel)
{
    doc.g.changeLevel = 1;
    doc.g.dir = folder.file("gone/");
    EXPECT_FALSE(writeJobFile(doc));
    EXPECT_EQ(doc.g.changeLevel, 1);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"File I/O error"});
}

TEST_F(RunCommands, ListViewerGetsTheWorkFileOrItsStartFailureIsShown)
{
    showWorkFile(doc, ".Q$SYM", recorder);
    EXPECT_EQ(launched, std::vector<std::string>{folder.file("heat1d.Q$SYM")});
    EXPECT_TRUE(sink.messages.empty());
    showWorkFile(doc, ".LOG", missing);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"can not use 'notepad'"});
}

TEST_F(RunCommands, ViewerReceivesAPathWithAQuoteAsOneArgument)
{
    // The user's viewer is a script that writes its arguments, one a line, under a
    // temporary name first: the file appears whole, once the viewer has written it.
    const std::string args = folder.file("args.txt");
    const std::string viewer = folder.file("viewer.sh");
    writeBytes(viewer, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args + ".tmp'\nmv '" +
                           args + ".tmp' '" + args + "'\n");
    fs::permissions(viewer, fs::perms::owner_all);
    testing::EnvironmentGuard env("VISUAL", viewer);
    doc.g.name = "say \"hi\".QVS";
    writeBytes(folder.file("say \"hi\".LOG"), "log");
    showWorkFile(doc, ".LOG", [](const std::string& path) { return platform::openTextViewer(path); });
    EXPECT_TRUE(sink.messages.empty());
    for (int i = 0; i < 2000 && !fs::exists(args); ++i) usleep(10000);
    EXPECT_EQ(readBytes(args), folder.file("say \"hi\".LOG") + "\n");

    env.set("VISUAL", folder.file("no-such-viewer"));
    showWorkFile(doc, ".LOG", [](const std::string& path) { return platform::openTextViewer(path); });
    EXPECT_EQ(sink.messages, std::vector<std::string>{"can not use 'notepad'"});
}

TEST_F(RunCommands, SelectableVariablesListTheSubVariablesLast)
{
    Document d;
    d.vnam[0] = {"u", "v"};
    d.vnam[1] = {"s"};
    const std::vector<std::string> names = selectableVariables(d);
    EXPECT_EQ(names, (std::vector<std::string>{"u", "v", "s"}));
    EXPECT_EQ(chosenVariables(names, {true, false, true}), (std::vector<std::string>{"u", "s"}));
    EXPECT_TRUE(chosenVariables(names, {false, false, false}).empty());
    EXPECT_EQ(chosenVariables(names, {false, true}), std::vector<std::string>{"v"});  // short list of flags
}

TEST_F(RunCommands, ResultTextOnlyForAChoiceOfVariables)
{
    writeBytes(folder.file("heat1d.QVO"), "not even a header");
    showResultText(doc, ".QVO", {}, 6, recorder);
    EXPECT_TRUE(launched.empty());
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_FALSE(fs::exists(folder.file("heat1d.Q$TXT")));
    // With a choice the result file is read (and this one is refused with its own message).
    showResultText(doc, ".QVO", {"u"}, 6, recorder);
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(sink.messages, std::vector<std::string>{"invalid file :" + folder.file("heat1d.QVO")});
}

TEST_F(RunCommands, ManualOpensWhenItIsBesideTheProgram)
{
    openManual(folder.dir(), opens);
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(sink.messages, std::vector<std::string>{"Manual.PDF open error"});
    writeBytes(folder.file("QUAV_Manual.PDF"), "%PDF");
    openManual(folder.dir(), opens);
    EXPECT_EQ(launched, std::vector<std::string>{folder.file("QUAV_Manual.PDF")});
    EXPECT_EQ(sink.messages.size(), 1u);
    openManual(folder.dir(), cannotStart);
    EXPECT_EQ(sink.messages.size(), 2u);
    openManual(folder.dir(), findsNothing);
    EXPECT_EQ(sink.messages, std::vector<std::string>(3, "Manual.PDF open error"));
}

TEST_F(RunCommands, WebsiteOpensThroughTheDesktopOpener)
{
    visitWebsite("https://site.test/", opens);
    EXPECT_EQ(launched, std::vector<std::string>{"https://site.test/"});
    EXPECT_TRUE(sink.messages.empty());
    visitWebsite("https://site.test/", cannotStart);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"Web Browser open error"});
    visitWebsite("https://site.test/", findsNothing);
    EXPECT_EQ(sink.messages, std::vector<std::string>(2, "Web Browser open error"));
}

}  // namespace
}  // namespace quav
