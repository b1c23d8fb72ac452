// The windows the menus open besides the document dialogs: Preference, the About box, the
// clipboard viewer, the update check against a web server of the test's own on the
// loopback address, the Nuvex hand-off, the openers of Help, Visit Website, "Download now"
// and "Nuvex ...", and the graph axis and colour-scale dialogs.
#include "tests/ui/loopbackserver.h"
#include "tests/ui/uitestkit.h"

#include "platform/files.h"
#include "platform/settings.h"
#include "platform/version.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"
#include "ui/dialogs/aboutdialog.h"
#include "ui/dialogs/axisdialogs.h"
#include "ui/dialogs/clipboardviewer.h"
#include "ui/dialogs/preferencedialog.h"
#include "ui/dialogs/updatedialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quav::testing {
namespace {

using ToolWindows = UiTest;
namespace fs = std::filesystem;

// A loopback port that refuses connections for as long as this lives: bound, so that no
// other program (a loopback server of a test running beside this one) can take it, but
// not listening, so that a connection to it is refused at once.
class RefusingPort {
public:
    // Port 0 in the zeroed address lets bind choose a free loopback port, and getsockname reads
    // the chosen one back into address; any failing step adds a test failure but does not stop the
    // constructor.
    RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no loopback port";
        port_ = ntohs(address.sin_port);
    }
    // Closing the socket frees the port for other programs.
    ~RefusingPort()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    std::string site() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int fd_;
    int port_ = 0;
};

// Archive page served to the update check. The test expects the dialog to take the entry with W7
// in its name, whose numbers 31205 and 50302 show as Ver 3.1.2(05) and Solver 5.0.3(02), and to
// follow neither the other link nor the script, since only /archive.html is ever requested.
const QByteArray kArchive = "<html><body><ul>\n"
                            "<li><a href=\"Resources/QUAV2_Setup_99999_99999.zip\">old systems</a></li>\n"
                            "<li><a href=\"Resources/QUAV2_W7_Setup_31205_50302.zip\">3.1.2</a></li>\n"
                            "</ul><script>location='Resources/x.exe'</script></body></html>";

// A marker file as the build puts into every program and library.
std::string markerFile(const TempFolder& folder, const std::string& name, int number)
{
    const std::string path = folder.file(name);
    // The number is written right after the QUAV-VERSION: marker and is ended by a semicolon, with
    // other bytes around it, so the About box has to find the marker inside the file rather than
    // at its start.
    writeBytes(path, "\x7f" "ELF....QUAV-VERSION:" + std::to_string(number) + ";....");
    return path;
}

// With no settings file yet, the dialog shows size button 2, six digits and floating error off;
// the font queued in fontDialog.fonts is what Select brings back, shown as its name and size.
TEST_F(ToolWindows, PreferenceStoresEveryFieldAndCancelChangesNothing)
{
    ASSERT_TRUE(start(writeDoc("doc.QVS", "1")));
    const QFont before = window().memo(0)->font();
    fontDialog.fonts.push_back(ScriptFont{"DejaVu Sans Mono", 15, true, true});
    whenModal([](QWidget* d) {
        auto* dialog = qobject_cast<ui::PreferenceDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Preference");
        EXPECT_TRUE(dialog->sizeButton(2)->isChecked()) << "nothing stored: previous size";
        EXPECT_EQ(dialog->digitsEdit()->text(), "6");
        EXPECT_FALSE(dialog->floatingErrorBox()->isChecked());
        dialog->sizeButton(1)->setChecked(true);
        dialog->selectButton()->click();
        EXPECT_EQ(dialog->fontEdit()->text(), "DejaVu Sans Mono(15)");
        dialog->digitsEdit()->setText("12");
        dialog->floatingErrorBox()->setChecked(true);
        grab(dialog, "preference");
        dialog->okButton()->click();
    });
    // Running the command opens the dialog modally; the handler above fills it in and presses OK.
    window().commands().run("Preference1");
    EXPECT_TRUE(sink.messages.empty());

    platform::Settings store(home.settingsPath());
    ASSERT_TRUE(store.load());
    // Size button 1 is stored as StartupWindow 1, and the bold and italic choices are stored as 1
    // each.
    EXPECT_EQ(store.readDword("StartupWindow"), 1u);
    EXPECT_EQ(store.readString("FontName"), "DejaVu Sans Mono");
    EXPECT_EQ(store.readDword("FontSize"), 15u);
    EXPECT_EQ(store.readDword("FontItalic"), 1u);
    EXPECT_EQ(store.readDword("FontBold"), 1u);
    EXPECT_EQ(store.readDword("SignificantDigit"), 12u);
    EXPECT_EQ(store.readDword("FloatingError"), 1u);
    // OK applies the font to every script page, not only the first.
    for (int page = 0; page < kScriptPageCount; ++page) {
        EXPECT_TRUE(window().memo(page)->font().bold()) << page;
        EXPECT_TRUE(window().memo(page)->font().italic()) << page;
        EXPECT_EQ(window().memo(page)->font().pointSize(), 15) << page;
    }
    EXPECT_EQ(workbench().settings.significantdigit, 12);

    // Cancel after changing everything (another font included) leaves store and pages.
    const std::string stored = readBytes(home.settingsPath());
    // The settings bytes are kept from before the cancelled run, and a second font is queued so
    // that Select in that dialog really picks a different one; Cancel must leave both the bytes
    // and the pages as they were.
    fontDialog.fonts.push_back(ScriptFont{"Other Mono", 9, false, false});
    whenModal([](QWidget* d) {
        auto* dialog = qobject_cast<ui::PreferenceDialog*>(d);
        EXPECT_TRUE(dialog->sizeButton(1)->isChecked());
        EXPECT_EQ(dialog->fontEdit()->text(), "DejaVu Sans Mono(15)");
        EXPECT_EQ(dialog->digitsEdit()->text(), "12");
        dialog->sizeButton(0)->setChecked(true);
        dialog->selectButton()->click();
        dialog->digitsEdit()->setText("3");
        dialog->cancelButton()->click();
    });
    window().commands().run("Preference1");
    EXPECT_EQ(readBytes(home.settingsPath()), stored);
    EXPECT_EQ(window().memo(0)->font().pointSize(), 15);
    EXPECT_EQ(workbench().settings.significantdigit, 12);
    EXPECT_EQ(workbench().settings.startmode, 1);
    // The font from the first OK stays on the page and still differs from the starting font.
    EXPECT_NE(window().memo(0)->font(), before);
}

// An empty digits field makes OK report "Registry error" and close the dialog without creating the
// settings file; digits and floating error keep their values of 6 and 0.
TEST_F(ToolWindows, PreferenceDigitsThatAreNoNumberAreARegistryErrorAndTheDialogCloses)
{
    ASSERT_TRUE(start(writeDoc("doc.QVS", "1")));
    bool closed = false;
    whenModal([&](QWidget* d) {
        auto* dialog = qobject_cast<ui::PreferenceDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        dialog->sizeButton(0)->setChecked(true);
        dialog->digitsEdit()->clear();
        dialog->floatingErrorBox()->setChecked(true);
        dialog->okButton()->click();
        closed = !dialog->isVisible();
    });
    window().commands().run("Preference1");
    EXPECT_TRUE(closed);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"Registry error"});
    EXPECT_FALSE(std::filesystem::exists(home.settingsPath())) << "nothing is written";
    EXPECT_EQ(workbench().settings.significantdigit, 6);
    EXPECT_EQ(workbench().settings.floating_error, 0);
    EXPECT_EQ(workbench().settings.startmode, 0) << "the size chosen is kept for the exit";

    // Any whole number is taken; the field takes digits only.
    sink.messages.clear();
    whenModal([&](QWidget* d) {
        auto* dialog = qobject_cast<ui::PreferenceDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        dialog->digitsEdit()->clear();
        // Typing "4-0x" leaves "40": the minus sign and the letter are refused as they are typed.
        QTest::keyClicks(dialog->digitsEdit(), QStringLiteral("4-0x"));
        EXPECT_EQ(dialog->digitsEdit()->text(), QStringLiteral("40"));
        dialog->okButton()->click();
        closed = !dialog->isVisible();
    });
    window().commands().run("Preference1");
    EXPECT_TRUE(closed);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(workbench().settings.significantdigit, 40);
    platform::Settings store(home.settingsPath());
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.readDword("SignificantDigit"), 40u);
}

// 2030011 reads as "Version 2.3.0 (11)" and 2040103 as "Solver Version 2.4.1 (03)"; files that do
// not exist fall back to 99.99.99 (99) instead of failing.
TEST_F(ToolWindows, AboutBoxShowsTheVersionMarkersOfProgramAndSolver)
{
    TempFolder folder;
    ui::AboutDialog about(markerFile(folder, "quav", 2030011), markerFile(folder, "libqvsolver.so", 2040103));
    about.formShow();
    EXPECT_EQ(about.programLabel()->text(), "Version 2.3.0 (11)");
    EXPECT_EQ(about.solverLabel()->text(), "Solver Version 2.4.1 (03)");
    ui::AboutDialog unversioned(folder.file("none"), folder.file("none.so"));
    unversioned.formShow();
    EXPECT_EQ(unversioned.programLabel()->text(), "Version 99.99.99 (99)");
    EXPECT_EQ(unversioned.solverLabel()->text(), "Solver Version 99.99.99 (99)");

    // From the menu: this program's own marker.
    ASSERT_TRUE(start(std::nullopt));
    // Started without a document, the About command reads the marker of the running test program
    // itself.
    QString shown;
    whenModal([&shown](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "About QUAV");
        shown = d->findChild<QLabel*>("Label1")->text();
        grab(d, "about");
        qobject_cast<QDialog*>(d)->reject();
    });
    window().commands().run("Version1");
    // The test program's own marker must carry the build's number, so the menu's label cannot be
    // the 99.99.99 fallback.
    const int own = platform::versionNumber(platform::programPath());
    EXPECT_NE(own, platform::kNoVersion) << "the test program carries the build's marker";
    EXPECT_EQ(own, QUAV_VERSION_NUMBER);
    EXPECT_TRUE(shown.startsWith("Version ") && !shown.contains("99.99.99")) << shown.toStdString();
}

// The clipboard text is shown unchanged, line breaks and leading spaces included, and only the
// style of the settings' script font carries over to the label.
TEST_F(ToolWindows, ClipboardViewerShowsTheTextInTheScriptFontsStyle)
{
    ASSERT_TRUE(start(writeDoc("doc.QVS", "1")));
    QGuiApplication::clipboard()->setText("first line\n  second line\nthird");
    workbench().settings.font = ScriptFont{"Whatever Mono", 20, false, true};
    QFont shownFont;
    QString text;
    whenModal([&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Clipboard");
        auto* label = d->findChild<QLabel*>("Label1");
        text = label->text();
        shownFont = label->font();
        grab(d, "clipboard");
        qobject_cast<QDialog*>(d)->reject();
    });
    window().commands().run("ShowClipboard1");
    EXPECT_EQ(text, "first line\n  second line\nthird");
    EXPECT_TRUE(shownFont.bold());
    EXPECT_FALSE(shownFont.italic());
    EXPECT_EQ(shownFont.pixelSize(), 12) << "face and size stay the viewer's own";
    EXPECT_NE(shownFont.family(), "Whatever Mono");
}

TEST_F(ToolWindows, UpdateCheckAgainstALoopbackServer)
{
    // Each case gives the page and HTTP status served, the program number reported, and the button
    // text, button state and messages expected once the check ends.
    struct Case {
        const char* name;
        QByteArray page;
        int status;
        int program;
        const char* button;
        bool enabled;
        std::vector<std::string> messages;
    };
    const std::vector<std::string> none;
    const std::vector<std::string> later{"Sorry, try later"};
    // 3010204 is below the page's entry and offers the download; 3010205 equals it; a file name
    // with a letter among its digits and a 404 both end as "Network trouble" with "Sorry, try
    // later".
    const Case cases[] = {
        {"newer", kArchive, 200, 3010204, "Download now", true, none},
        {"equal", kArchive, 200, 3010205, "This is the latest version.", false, none},
        {"malformed page", "<html><a href=\"Resources/QUAV2_W7_Setup_3120x_50302.zip\"></html>", 200, 3010204,
         "Network trouble", false, later},
        {"not found", kArchive, 404, 3010204, "Network trouble", false, later},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.messages.clear();
        LoopbackServer server(c.page, c.status);
        std::vector<std::string> opened;
        // The arguments are the site, the program number, the solver number and an opener that
        // records each URL and reports success with 0.
        ui::UpdateDialog dialog(
            server.site(), [&c] { return c.program; }, [] { return 5000302; },
            [&opened](const std::string& url, const std::function<void()>&) {
                opened.push_back(url);
                return 0;
            });
        dialog.show();
        // The check runs in the background: right after show, the button still says it is
        // checking.
        EXPECT_EQ(dialog.downloadButton()->text(), "Checking update...");
        ASSERT_TRUE(processUntil([&] { return !dialog.checking(); }));
        EXPECT_EQ(dialog.downloadButton()->text(), c.button);
        EXPECT_EQ(dialog.downloadButton()->isEnabled(), c.enabled);
        EXPECT_EQ(sink.messages, c.messages);
        // Each case requests the archive page exactly once, whatever the outcome.
        EXPECT_EQ(server.paths, std::vector<std::string>{"/archive.html"});
        if (c.enabled) {
            EXPECT_EQ(dialog.latestLabel()->text(), "Latest available Ver 3.1.2(05), Solver 5.0.3(02)");
            EXPECT_EQ(dialog.currentLabel()->text(), "Current Ver 3.1.2(04), Solver 5.0.3(02)");
            grab(&dialog, "update-newer");
            dialog.downloadButton()->click();
            // The download opens the entry's relative link joined to the site and hides the
            // dialog; fetching the file itself is left to the opener.
            EXPECT_EQ(opened, std::vector<std::string>{server.site() + "Resources/QUAV2_W7_Setup_31205_50302.zip"});
            EXPECT_FALSE(dialog.isVisible());
        }
        processEvents();
        EXPECT_EQ(server.paths.size(), 1u) << "nothing is downloaded";
        dialog.hide();
    }
}

TEST_F(ToolWindows, UpdateCheckWithoutANetworkSaysSoAndReleaseNotesShowAsText)
{
    // The refused connection ends the check just as a bad page or a 404 does, with "Network
    // trouble" and "Sorry, try later".
    const RefusingPort closed;
    ui::UpdateDialog dialog(
        closed.site(), [] { return 1; }, [] { return 1; },
        [](const std::string&, const std::function<void()>&) { return 0; });
    dialog.show();
    ASSERT_TRUE(processUntil([&] { return !dialog.checking(); }));
    EXPECT_EQ(dialog.downloadButton()->text(), "Network trouble");
    EXPECT_FALSE(dialog.downloadButton()->isEnabled());
    EXPECT_EQ(sink.messages, std::vector<std::string>{"Sorry, try later"});
    grab(&dialog, "update-network-trouble");
    dialog.hide();

    // Release notes are shown as plain text: the heading and the paragraph become separate lines,
    // inline bold merges into its word, and the script's content is dropped.
    LoopbackServer notes("<html><body><h1>QUAV 3.1.2</h1><p>Faster <b>mesh</b>ing.</p>"
                         "<script>document.write('no')</script></body></html>");
    std::vector<std::string> opened;
    ui::ReleaseNoteDialog releaseNotes(notes.site(), [&opened](const std::string& url, const std::function<void()>&) {
        opened.push_back(url);
        return 0;
    });
    releaseNotes.show();
    ASSERT_TRUE(processUntil([&] { return !releaseNotes.reading(); }));
    EXPECT_EQ(releaseNotes.text()->toPlainText(), "QUAV 3.1.2\nFaster meshing.");
    EXPECT_EQ(notes.paths, std::vector<std::string>{"/quav_release_note.html"});
    grab(&releaseNotes, "release-note");
    // The browser button hands the notes page's full URL to the opener.
    releaseNotes.browserButton()->click();
    EXPECT_EQ(opened, std::vector<std::string>{notes.site() + "quav_release_note.html"});
}

TEST_F(ToolWindows, CheckUpdateUsesTheSiteOfTheSettings)
{
    LoopbackServer server(kArchive);
    platform::Settings store(home.settingsPath());
    // An UpdateSite of SITE + "mirror" makes the check request /mirror/archive.html, so a slash is
    // put between the stored site and the page name.
    store.writeString("UpdateSite", server.site() + "mirror");
    ASSERT_TRUE(store.save());
    ASSERT_TRUE(start(std::nullopt));
    whenModal([&](QWidget* d) {
        auto* dialog = qobject_cast<ui::UpdateDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        // The check is allowed to finish before the dialog is closed, so the request has been made
        // by the time the path is compared.
        EXPECT_TRUE(processUntil([&] { return !dialog->checking(); }));
        dialog->reject();
    });
    window().commands().run("CheckUpdate1");
    EXPECT_EQ(server.paths, std::vector<std::string>{"/mirror/archive.html"});
}

// The Nuvex action is enabled only when a .QVO results file exists and the plot program reports
// itself installed.
TEST_F(ToolWindows, NuvexIsOfferedOnceResultsExistAndHandsOverTheWrittenPlotFile)
{
    const std::string doc = writeDoc("plate.QVS", "1", 1, 1);
    ASSERT_TRUE(start(doc));
    window().updateMenu("Result1");
    EXPECT_FALSE(window().action("Nuvex1")->isEnabled());
    EXPECT_EQ(plotProgram.asked, 0) << "asked only once the results exist";

    writeBytes(home.file("plate.QVO"), "123456789");
    plotProgram.installed = false;
    window().updateMenu("Result1");
    EXPECT_FALSE(window().action("Nuvex1")->isEnabled());
    plotProgram.installed = true;
    window().updateMenu("Result1");
    ASSERT_TRUE(window().action("Nuvex1")->isEnabled());
    // Triggering writes plate.Nuvex next to the document, pointing at the results file by a
    // relative path, and hands the plot file's full path to the plot program.
    window().action("Nuvex1")->trigger();
    processEvents();
    EXPECT_TRUE(sink.messages.empty());
    const std::string plot = readBytes(home.file("plate.Nuvex"));
    EXPECT_EQ(plot.substr(0, 20), "\xEF\xBB\xBF$NUVEX,01000100\r\n");
    EXPECT_NE(plot.find("$DATAFILE,./plate.QVO\r\n"), std::string::npos);
    EXPECT_NE(plot.find("QUAV,3,0,0\r\n"), std::string::npos);
    ASSERT_EQ(plotProgram.opened.size(), 1u);
    EXPECT_EQ(plotProgram.opened[0], workbench().doc.g.dir + "plate.Nuvex");
}

// Help, Visit Website, "Download now" and "Nuvex ..." through the desktop's opener, an
// xdg-open of the test's own that ends with status 0 or 3, at once or once the test lets
// it, or is not there. Each command returns at once; a status other than 0 gives the
// command's message when it comes, after the update window has closed too.
TEST_F(ToolWindows, OpenersSayWhenTheDesktopFindsNothingToOpenWith)
{
    enum class XdgOpen { EndsWith0, EndsWith3, EndsWith3Later, Missing };
    struct Behaviour {
        const char* name;
        XdgOpen xdgOpen;
    };
    const Behaviour behaviours[] = {
        {"xdg-open ends with 0", XdgOpen::EndsWith0},
        {"xdg-open ends with 3", XdgOpen::EndsWith3},
        {"xdg-open ends with 3 later", XdgOpen::EndsWith3Later},
        {"no xdg-open", XdgOpen::Missing},
    };

    // PATH holds only the test's bin folder, so the opener found is the fake xdg-open written
    // below, or none at all; the XDG folders and the unset desktop name keep the desktop's own
    // settings out.
    EnvironmentGuard env;
    env.set("PATH", home.file("bin"));
    env.set("XDG_DATA_HOME", home.file("data"));
    env.set("XDG_DATA_DIRS", home.file("system-data"));
    env.set("XDG_CONFIG_DIRS", home.file("system-config"));
    env.unset("XDG_CURRENT_DESKTOP");
    // A desktop that names a program for plot files.
    writeBytes(home.file("data/mime/globs2"), "50:application/x-nuvex:*.Nuvex\n");
    writeBytes(home.file("data/applications/nuvex.desktop"), "[Desktop Entry]\nType=Application\nExec=nuvex %f\n");
    writeBytes(home.file("config/mimeapps.list"), "[Default Applications]\napplication/x-nuvex=nuvex.desktop\n");
    // The manual file that Help opens.
    writeBytes(home.file("program/QUAV_Manual.PDF"), "%PDF-1.4\n");
    // Visit Website and Download now take their addresses from this server through UpdateSite.
    LoopbackServer server(kArchive);
    platform::Settings store(home.settingsPath());
    store.writeString("UpdateSite", server.site());
    ASSERT_TRUE(store.save());
    desktopPlotProgram = true;
    ASSERT_TRUE(start(writeDoc("plate.QVS", "1", 1, 1)));
    writeBytes(home.file("plate.QVO"), "123456789");

    struct Opener {
        const char* name;
        std::function<void()> run;
        std::string target;
        const char* message;
    };
    // Wraps a menu command so that each opener runs the same way; run must report success for
    // every command, even when the desktop has nothing to open with.
    const auto command = [this](const char* name) {
        return [this, name] { EXPECT_TRUE(window().commands().run(name)); };
    };
    // Opens Check Update, waits for the check, presses Download now and closes the window should
    // it still be shown.
    const auto downloadNow = [this] {
        whenModal([](QWidget* d) {
            auto* dialog = qobject_cast<ui::UpdateDialog*>(d);
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(processUntil([&] { return !dialog->checking(); }));
            ASSERT_TRUE(dialog->downloadButton()->isEnabled());
            dialog->downloadButton()->click();
            if (dialog->isVisible()) dialog->reject();
        });
        EXPECT_TRUE(window().commands().run("CheckUpdate1"));
    };
    const Opener openers[] = {
        {"Help", command("Help2"), home.file("program/QUAV_Manual.PDF"), "Manual.PDF open error"},
        {"Visit Website", command("VisitWebsite1"), server.site(), "Web Browser open error"},
        {"Download now", downloadNow, server.site() + "Resources/QUAV2_W7_Setup_31205_50302.zip",
         "Web Browser open error"},
        {"Nuvex", command("Nuvex1"), workbench().doc.g.dir + "plate.Nuvex", "Nuvex has NOT been installed."},
    };

    // The fake writes its process number and arguments to args; go is the file that lets the
    // delayed case end.
    const std::string args = home.file("xdg-open.args");
    const std::string go = home.file("xdg-open.go");
    for (const Behaviour& b : behaviours) {
        SCOPED_TRACE(b.name);
        // The bin folder is rebuilt for each behaviour, so the missing case really has no
        // xdg-open.
        fs::remove_all(home.file("bin"));
        fs::create_directories(home.file("bin"));
        if (b.xdgOpen != XdgOpen::Missing) {
            // Writes its process number and arguments, one a line (the file appears whole),
            // then ends as the case says.
            const std::string hold =
                b.xdgOpen == XdgOpen::EndsWith3Later
                    ? "n=0; while [ ! -e '" + go + "' ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n+1)); done\n"
                    : "";
            // PATH is reset inside the script because the test's own PATH holds no sleep or mv;
            // output goes to a .part file that is then renamed. In the delayed case the script
            // waits for go in 0.05 s steps, at most 400 of them, that is 20 seconds.
            writeBytes(home.file("bin/xdg-open"),
                       "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s\\n' $$ \"$@\" > '" + args + ".part' && mv '" + args +
                           ".part' '" + args + "'\n" + hold + "exit " +
                           (b.xdgOpen == XdgOpen::EndsWith0 ? "0" : "3") + "\n");
            // owner_all makes the script executable for the test's user.
            fs::permissions(home.file("bin/xdg-open"), fs::perms::owner_all);
        }
        for (const Opener& o : openers) {
            SCOPED_TRACE(o.name);
            // Leftovers from the previous opener are removed, so the wait below sees only this
            // run's files.
            fs::remove(args);
            fs::remove(go);
            sink.messages.clear();
            o.run();
            // With no xdg-open the failure is already known when the command runs, so the message
            // is there at once.
            if (b.xdgOpen == XdgOpen::Missing) {
                EXPECT_EQ(sink.messages, std::vector<std::string>{o.message}) << "at once";
                continue;
            }
            ASSERT_TRUE(processUntil([&] { return fs::exists(args); })) << "xdg-open started";
            const std::vector<std::string> lines = platform::splitLines(readBytes(args));
            // Two lines: the process number, then the one argument, which is the target to open.
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[1], o.target);
            if (b.xdgOpen == XdgOpen::EndsWith0) {
                // Its end comes to nothing: once the process is gone (reaped), a report
                // would be on its way at once.
                const pid_t pid = std::stoi(lines[0]);
                // kill with signal 0 sends nothing; it fails once the process no longer exists.
                EXPECT_TRUE(processUntil([pid] { return ::kill(pid, 0) != 0; }));
                // Events keep being processed under a condition that never holds, which gives any
                // late report time to arrive.
                processUntil([] { return false; }, 100);
                EXPECT_TRUE(sink.messages.empty());
                continue;
            }
            if (b.xdgOpen == XdgOpen::EndsWith3Later) {
                processEvents();
                EXPECT_TRUE(sink.messages.empty()) << "the command did not wait";
                // Creating go lets the waiting script end with status 3.
                writeBytes(go, "");
            }
            // The message arrives through the event loop after the process ends, and by then no
            // modal window is left open.
            ASSERT_TRUE(processUntil([&] { return !sink.messages.empty(); }));
            EXPECT_EQ(sink.messages, std::vector<std::string>{o.message});
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        }
    }
}

TEST_F(ToolWindows, AxisDialogPreviewFollowsEveryChange)
{
    // This is a fixed scale with minor ticks off: the minimum is editable, but the minor interval
    // is not until the minor tick box is checked.
    RAxisAttr aa;
    aa.label = "Time";
    aa.fixedScale = 1;
    aa.minimum = 0;
    aa.interval = 0.5;
    aa.minorInterval = 0.25;
    aa.majorTicks = 4;
    ui::AxisDialog axis;
    bool confirmed = false;
    whenModal([](QWidget* d) {
        auto* dialog = qobject_cast<ui::AxisDialog*>(d);
        EXPECT_EQ(dialog->labelEdit()->text(), "Time");
        EXPECT_TRUE(dialog->minimumEdit()->isEnabled());
        EXPECT_FALSE(dialog->minorIntervalEdit()->isEnabled());
        dialog->minorTickBox()->setChecked(true);
        EXPECT_TRUE(dialog->minorIntervalEdit()->isEnabled());
        grab(dialog, "axis-fixed");
        dialog->intervalEdit()->setText("0,5");
        EXPECT_FALSE(dialog->okButton()->isEnabled()) << "a bad entry disables OK at once";
        dialog->intervalEdit()->setText("0.25");
        EXPECT_TRUE(dialog->okButton()->isEnabled());
        // Log scale clears and disables the fixed scale, and the minimum with it; the preview then
        // starts at "1".
        dialog->logScaleBox()->setChecked(true);
        EXPECT_FALSE(dialog->fixedScaleBox()->isChecked());
        EXPECT_FALSE(dialog->fixedScaleBox()->isEnabled());
        EXPECT_FALSE(dialog->minimumEdit()->isEnabled());
        EXPECT_EQ(dialog->preview().texts.front().text, "1");
        grab(dialog, "axis-log");
        dialog->okButton()->click();
    });
    // edit runs the dialog modally and writes the choices back into aa when OK is pressed,
    // returning true.
    confirmed = axis.edit(aa);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(aa.logScale, 1);
    EXPECT_EQ(aa.fixedScale, 0);
    EXPECT_EQ(aa.minorTick, 1);
    EXPECT_EQ(aa.interval, 0.25);

    // After Cancel, edit returns false and the changed label is not written back.
    const RAxisAttr kept = aa;
    whenModal([](QWidget* d) {
        auto* dialog = qobject_cast<ui::AxisDialog*>(d);
        dialog->labelEdit()->setText("changed");
        qobject_cast<QDialog*>(d)->reject();
    });
    EXPECT_FALSE(axis.edit(aa));
    EXPECT_EQ(aa.label, kept.label);
}

// The colour scale has no log option; with ten major ticks the test expects twelve preview bands.
TEST_F(ToolWindows, ColourScaleDialogPreviewAndOk)
{
    RAxisAttr aa;
    aa.fixedScale = 1;
    aa.minimum = 0;
    aa.interval = 0.1;
    aa.majorTicks = 10;
    ui::ColourScaleDialog scale;
    whenModal([](QWidget* d) {
        auto* dialog = qobject_cast<ui::ColourScaleDialog*>(d);
        EXPECT_FALSE(dialog->logScaleBox()->isVisible());
        EXPECT_EQ(dialog->preview().bands.size(), 12u);
        grab(dialog, "colourscale");
        // An interval of 0 disables OK and empties the preview; turning the fixed scale off
        // disables the interval field and enables OK again.
        dialog->intervalEdit()->setText("0");
        EXPECT_FALSE(dialog->okButton()->isEnabled());
        EXPECT_TRUE(dialog->preview().bands.empty());
        dialog->fixedScaleBox()->setChecked(false);
        EXPECT_TRUE(dialog->okButton()->isEnabled()) << "the automatic scale needs no entries";
        EXPECT_FALSE(dialog->intervalEdit()->isEnabled());
        dialog->grayscaleBox()->setChecked(true);
        grab(dialog, "colourscale-gray");
        dialog->okButton()->click();
    });
    EXPECT_TRUE(scale.edit(aa));
    // The grayscale choice is stored in gridLine, and the interval of 0 typed earlier is kept even
    // though the scale is now automatic.
    EXPECT_EQ(aa.gridLine, 1);
    EXPECT_EQ(aa.fixedScale, 0);
    EXPECT_EQ(aa.interval, 0.0);
}

}  // namespace
}  // namespace quav::testing
