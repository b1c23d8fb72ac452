// The document commands: start-up, New, Open, a drop, Save, Save As, the imports, the
// export, the close query and the program's exit, with the document lock and the work
// files, in a temporary home.
#include "workbench/documentcommands.h"

#include "document/import.h"
#include "document/workfiles.h"
#include "platform/files.h"
#include "geometry/drawing.h"
#include "geometry/validation.h"
#include "tests/support/figure.h"
#include "workbench/figureedit.h"
#include "workbench/menurules.h"
#include "workbench/menusnapshot.h"
#include "workbench/storedsettings.h"
#include "workbench/transform.h"
#include "tests/support/unnamedfolder.h"
#include "workbenchkit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <set>

namespace quav {
namespace {

using testing::readBytes;
using testing::writeBytes;
using testing::writeDocument;

class Commands : public ::testing::Test {
protected:
    // Gives a temporary home folder, with the template path, the settings path and the default
    // document folder beneath it.
    testing::WorkbenchHome home;
    // Holds every message and question the commands produce, and supplies the scripted answers in
    // order.
    testing::ScriptedSink sink;
    // The open and save lists are taken one entry per dialog shown. A nullopt entry stands for a
    // cancelled dialog, and proposals records the path each save dialog was offered.
    testing::ScriptedFileDialogs dialogs;
    Workbench wb;
    // Declared after wb and dialogs, so it is built after both, since members are initialised in
    // declaration order.
    DocumentCommands commands{wb, dialogs};

    // Starts the program on a new document `name` in the home folder; its path.
    std::string startOn(const std::string& name, const std::string& marker = "1", int parmx = 0)
    {
        const std::string path = home.file(name);
        // The marker becomes the document's "r = " line, which lets initialLine tell which
        // document is loaded. Tests pass 1 for parmx where they need a document with an x
        // coordinate.
        writeDocument(path, marker, parmx);
        EXPECT_TRUE(startDocument(wb, path));
        return path;
    }

    static bool lockFree(const std::string& path)
    {
        RMutex other;
        return other.Inquire(path).held();
    }

    // Creates the five work files of the open document; their paths.
    std::vector<std::string> makeWorkFiles()
    {
        std::vector<std::string> paths;
        // Writes a one-byte file at each work-file path the open document would use. The tests
        // then check whether a command kept or removed them.
        for (const auto ext : kWorkFileExtensions) {
            paths.push_back(workFilePath(wb.doc, ext));
            writeBytes(paths.back(), "x");
        }
        return paths;
    }

    static bool allExist(const std::vector<std::string>& paths)
    {
        for (const auto& p : paths)
            if (!platform::fileExists(p)) return false;
        return true;
    }

    static bool noneExists(const std::vector<std::string>& paths)
    {
        for (const auto& p : paths)
            if (platform::fileExists(p)) return false;
        return true;
    }

    // Gives the first line of page 2, where writeDocument puts "r = " followed by the marker.
    const std::string& initialLine() const { return wb.doc.pages[2].at(0); }
};

// ---------------------------------------------------------------------------
// Start-up

TEST_F(Commands, StartWithoutArgumentTakesTheTemplateAsAnUntitledDocument)
{
    // The template is written before start-up, so the untitled document must come from it and not
    // from the built-in defaults.
    writeDocument(home.templatePath(), "template");
    ASSERT_TRUE(startDocument(wb, std::nullopt));
    EXPECT_EQ(initialLine(), "r = template");
    EXPECT_FALSE(wb.doc.g.named);
    EXPECT_EQ(windowTitle(wb.doc), "Untitled");
    // A document that has just started has changeLevel 2. In the Save tests a saved untitled
    // document is also at 2, and an import of equations sets it to 2.
    EXPECT_EQ(wb.doc.g.changeLevel, 2);
    EXPECT_FALSE(wb.docLock.holdsDocument());
    // Reading the template must leave no lock on it; the next start-up or New reads the same file.
    EXPECT_TRUE(lockFree(home.templatePath()));
    EXPECT_EQ(wb.state.page, Page::Initial);
}

TEST_F(Commands, StartWithoutTemplateGivesAnEmptyDocumentInANewQuavFolder)
{
    ASSERT_TRUE(startDocument(wb, std::nullopt));
    // With no template, start-up still creates the default document folder, so the untitled
    // document has a place for its work files.
    EXPECT_TRUE(std::filesystem::is_directory(home.file("Documents/QUAV")));
    EXPECT_EQ(wb.doc.g.name, "$");
    EXPECT_EQ(wb.doc.g.TEND, 1000.0);  // the defaults of a new document
    EXPECT_EQ(windowTitle(wb.doc), "Untitled");
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(Commands, AHomeWithoutADocumentsFolderGetsTheQuavFolderAtStartAndAtNew)
{
    const std::string quav = home.file("Documents/QUAV");
    // Removes the whole Documents folder, so QUAV has to be made again at both points: once at
    // start-up and again at New.
    std::filesystem::remove_all(home.file("Documents"));
    ASSERT_TRUE(startDocument(wb, std::nullopt));
    EXPECT_EQ(wb.doc.g.dir, quav + "/");
    EXPECT_TRUE(std::filesystem::is_directory(quav)) << "the untitled document's work files have a place";

    startOn("doc.QVS");
    std::filesystem::remove_all(home.file("Documents"));
    commands.newDocument();
    EXPECT_EQ(wb.doc.g.dir, quav + "/");
    EXPECT_TRUE(std::filesystem::is_directory(quav));
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(Commands, StartWithADocumentLocksItUnderEverySpelling)
{
    struct Case {
        const char* name;
        const char* file;       // written in the home folder
        const char* argument;   // relative arguments count from the home folder
    };
    const Case cases[] = {
        {"absolute path", "doc.QVS", nullptr},
        {"lower-case extension", "low.qvs", nullptr},
        {"relative path", "rel.QVS", "rel.QVS"},
        {"path with a detour", "detour.QVS", "./sub/../detour.QVS"},
    };
    // Each case uses a fresh Workbench, so the locks from earlier spellings are not held by this
    // one.
    for (const Case& c : cases) {
        Workbench w;
        writeDocument(home.file(c.file), c.name);
        std::filesystem::create_directories(home.file("sub"));
        // Relative arguments resolve against the current folder, so the test enters the home
        // folder first. The two cases with a null argument pass the absolute path instead.
        ASSERT_EQ(::chdir(home.folder().dir().c_str()), 0);
        const std::string argument = c.argument ? c.argument : home.file(c.file);
        ASSERT_TRUE(startDocument(w, argument)) << c.name;
        EXPECT_TRUE(w.doc.g.named) << c.name;
        // Every spelling, including "./sub/../detour.QVS", must end at the bare file name in the
        // title and at the home folder in g.dir.
        EXPECT_EQ(windowTitle(w.doc), c.file) << c.name;
        EXPECT_EQ(w.doc.g.dir, home.folder().dir()) << c.name;
        EXPECT_FALSE(lockFree(home.file(c.file))) << c.name;
        EXPECT_EQ(w.doc.pages[2].at(0), std::string("r = ") + c.name) << c.name;
    }
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(Commands, StartIsRefusedAndLeavesTheDocumentAsItWas)
{
    const std::string doc = home.file("doc.QVS");
    writeDocument(doc, "1");
    const std::string before = readBytes(doc);
    writeBytes(home.file("notes.txt"), "$QUAV 2040200\n");
    writeBytes(home.file("plain.QVS"), "just some text\n");

    {
        Workbench w;
        // This file carries the document header but has a .txt name, and it is refused all the
        // same. Its message comes first in the expected list.
        EXPECT_FALSE(startDocument(w, home.file("notes.txt")));
    }
    {
        RMutex holder;  // another copy of the program has the document open, spelt otherwise
        // The other lock is taken under the spelling "./doc.QVS", so the refusal shows that the
        // lock is matched on the file and not on the text of the path.
        holder.CatchDocumentFile(holder.Inquire(home.file("./doc.QVS")));
        Workbench w;
        EXPECT_FALSE(startDocument(w, doc));
        EXPECT_FALSE(w.docLock.holdsDocument());
    }
    {
        Workbench w;
        EXPECT_FALSE(startDocument(w, home.file("plain.QVS")));
        EXPECT_FALSE(w.docLock.holdsDocument());
    }
    // The failed load of plain.QVS must not leave that file locked.
    EXPECT_TRUE(lockFree(home.file("plain.QVS")));
    const std::vector<std::string> expected = {"This is not a QUAV document file.",
                                               "'" + doc + "' has been already opened.",
                                               "Error occurred during load : 3"};
    EXPECT_EQ(sink.messages, expected);
    EXPECT_EQ(readBytes(doc), before);
}

// A document named relative to a current folder that cannot be named (its path longer
// than PATH_MAX, or the folder removed) is refused with the reason, never looked for in
// another folder; nothing is locked or written.
TEST_F(Commands, StartInAFolderThatCannotBeNamedIsRefusedWithTheReason)
{
    writeDocument(home.file("doc.QVS"), "1");
    const std::string bytes = readBytes(home.file("doc.QVS"));
    // Both cases start in a current folder whose path cannot be obtained. The expected message
    // carries strerror of ENOENT for the removed folder and ENAMETOOLONG for the deep one.
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "deeper than PATH_MAX");
        sink.messages.clear();
        std::unique_ptr<testing::FolderByDescriptor> folder;
        if (removed) {
            folder = std::make_unique<testing::RemovedFolder>(home.file("removed"),
                                                              std::vector<std::pair<std::string, std::string>>{});
        } else {
            auto deep = std::make_unique<testing::DeepFolder>(home.folder().path());
            deep->write("doc.QVS", bytes);
            folder = std::move(deep);
        }
        ASSERT_TRUE(folder->made());
        const std::set<std::string> before = folder->names();
        Workbench w;
        {
            // The folder is entered through its descriptor, since its path cannot be used. The
            // scope restores the old current folder before the checks run.
            const testing::InFolder in(folder->fd());
            ASSERT_TRUE(in.entered());
            EXPECT_FALSE(startDocument(w, "doc.QVS"));
        }
        EXPECT_FALSE(w.docLock.holdsDocument());
        EXPECT_EQ(sink.messages, std::vector<std::string>{std::string("the current folder cannot be named: ") +
                                                          std::strerror(removed ? ENOENT : ENAMETOOLONG)});
        // An unchanged listing of the folder shows that the refused start created no lock file or
        // work file there.
        EXPECT_EQ(folder->names(), before);
    }
}

// A document argument that ends in "/" (or "/.", "//") is a folder's name: one that leads
// to a document, through a link too, is refused with the kernel's reason, and the document
// is neither taken for it, locked nor written.
TEST_F(Commands, StartOnANameEndingInASlashIsRefusedWithTheKernelsReason)
{
    const std::string doc = home.file("doc.QVS");
    writeDocument(doc, "1");
    const std::string before = readBytes(doc);
    // A relative link beside the document, so "lnk.QVS/./" reaches the document through the link.
    ASSERT_EQ(::symlink("doc.QVS", home.file("lnk.QVS").c_str()), 0);
    for (const char* given : {"doc.QVS/", "doc.QVS//", "doc.QVS/.", "lnk.QVS/./"}) {
        SCOPED_TRACE(given);
        sink.messages.clear();
        Workbench w;
        EXPECT_FALSE(startDocument(w, home.file(given)));
        EXPECT_FALSE(w.docLock.holdsDocument());
        // The refusal carries the system's own text for a path that treats a file as a folder,
        // after the usual not-a-document line.
        EXPECT_EQ(sink.messages, std::vector<std::string>{"This is not a QUAV document file.\n" + home.file(given) +
                                                          ": Not a directory"});
    }
    EXPECT_TRUE(lockFree(doc));
    EXPECT_EQ(readBytes(doc), before);
}

// ---------------------------------------------------------------------------
// New

TEST_F(Commands, NewCancelledAtTheQuestionKeepsTheDocumentAndItsWorkFiles)
{
    const std::string path = startOn("doc.QVS");
    const auto work = makeWorkFiles();
    wb.doc.g.changed = true;
    // The one scripted answer is consumed by the save question, and Cancel must stop New before it
    // releases or deletes anything.
    sink.answers = {Answer::Cancel};
    commands.newDocument();
    EXPECT_EQ(sink.questions, std::vector<std::string>{"Save current document?"});
    EXPECT_EQ(sink.questionCaptions, std::vector<std::string>{"QUAV"});
    EXPECT_TRUE(allExist(work));
    EXPECT_TRUE(wb.doc.g.named);
    EXPECT_TRUE(wb.doc.g.changed);
    EXPECT_FALSE(lockFree(path));
}

TEST_F(Commands, NewAnsweredNoLoadsTheTemplateThenDeletesTheWorkFilesAndReleasesTheLock)
{
    writeDocument(home.templatePath(), "template");
    const std::string path = startOn("doc.QVS");
    const std::string before = readBytes(path);
    const auto work = makeWorkFiles();
    wb.doc.g.changed = true;
    // Set so the check below shows that New turns the mesh view off.
    wb.state.meshView = true;
    sink.answers = {Answer::No};
    commands.newDocument();
    EXPECT_EQ(initialLine(), "r = template");
    EXPECT_TRUE(noneExists(work));
    EXPECT_TRUE(lockFree(path));
    EXPECT_FALSE(wb.doc.g.named);
    EXPECT_FALSE(wb.doc.g.changed);
    EXPECT_EQ(wb.doc.g.changeLevel, 2);
    EXPECT_FALSE(wb.state.meshView);
    EXPECT_EQ(windowTitle(wb.doc), "Untitled");
    // The No answer skips saving, so the old document file keeps its bytes even though it was
    // marked changed.
    EXPECT_EQ(readBytes(path), before);  // not written: No was the answer
}

TEST_F(Commands, NewAndADropTakeTheMeshPageInputFromTheNewDocumentsCoordinates)
{
    startOn("plane.QVS", "plane", 1);
    // The mesh panel is enabled here only because the loaded document has an x coordinate.
    switchPage(wb.state, wb.doc, Page::Mesh);
    ASSERT_TRUE(wb.state.meshPanelEnabled);
    commands.newDocument();  // the empty document has neither x nor y
    EXPECT_FALSE(wb.state.meshPanelEnabled);

    const std::string line = home.file("line.QVS");
    writeDocument(line, "line", 1);
    // The drop loads line.QVS, made with an x coordinate, which turns the panel back on.
    commands.dropDocuments({line});
    EXPECT_EQ(initialLine(), "r = line");
    EXPECT_TRUE(wb.state.meshPanelEnabled);
}

TEST_F(Commands, AFailedNewLeavesTheOpenDocumentItsNameAndItsLock)
{
    // A template that fails to load must leave the open document, its title, its lock and its work
    // files exactly as they were.
    writeBytes(home.templatePath(), "not a document\n");
    const std::string path = startOn("doc.QVS", "kept");
    const auto work = makeWorkFiles();
    commands.newDocument();
    EXPECT_EQ(sink.messages, std::vector<std::string>{"file read error"});
    EXPECT_EQ(initialLine(), "r = kept");
    EXPECT_EQ(windowTitle(wb.doc), "doc.QVS");
    EXPECT_FALSE(lockFree(path));
    EXPECT_TRUE(allExist(work));
}

// ---------------------------------------------------------------------------
// Open and drop

TEST_F(Commands, OpenReplacesTheDocumentAndMovesTheLock)
{
    const std::string first = startOn("first.QVS");
    const auto work = makeWorkFiles();
    const std::string second = home.file("second.QVS");
    writeDocument(second, "second", 1);
    wb.state.meshPanelEnabled = false;
    wb.state.meshView = true;
    // Leaves an entry on the undo list, so the check below shows that Open clears undo history.
    recordTextEdit(wb.state.undo, "", "x", 0);
    dialogs.open = {second};
    commands.openDocument();
    EXPECT_EQ(initialLine(), "r = second");
    EXPECT_EQ(windowTitle(wb.doc), "second.QVS");
    EXPECT_TRUE(lockFree(first));
    EXPECT_FALSE(lockFree(second));
    EXPECT_TRUE(noneExists(work));
    EXPECT_FALSE(wb.state.undo.canUndo());
    EXPECT_TRUE(wb.state.meshPanelEnabled);
    EXPECT_FALSE(wb.state.meshView);
    EXPECT_TRUE(wb.state.pagesReplaced);
    EXPECT_TRUE(sink.questions.empty());  // no changes, no question
}

TEST_F(Commands, OpenRefusesADocumentThatIsOpenHereOrElsewhere)
{
    const std::string path = startOn("doc.QVS", "mine");
    const std::string other = home.file("other.QVS");
    writeDocument(other, "other");
    RMutex elsewhere;
    elsewhere.CatchDocumentFile(elsewhere.Inquire(other));
    std::filesystem::create_directories(home.file("sub"));
    const std::string spelling = home.folder().dir() + "sub/../doc.QVS";
    // The three calls consume one path each, in order: the open document's own path, a detour
    // spelling of it, and a file locked by another RMutex. Every message echoes the spelling that
    // was chosen.
    dialogs.open = {path, spelling, other};
    commands.openDocument();
    commands.openDocument();
    commands.openDocument();
    const std::vector<std::string> expected = {"'" + path + "' has been already opened.",
                                               "'" + spelling + "' has been already opened.",
                                               "'" + other + "' has been already opened."};
    EXPECT_EQ(sink.messages, expected);
    EXPECT_EQ(initialLine(), "r = mine");
    EXPECT_FALSE(lockFree(path));
}

TEST_F(Commands, ADocumentReachedThroughALinkToItsFileIsTheOneDocument)
{
    // The home is a fresh folder; the links name the file itself, one beside it and one in
    // another folder.
    const std::string path = startOn("doc.QVS", "mine");
    std::filesystem::create_directories(home.file("elsewhere"));
    const std::string beside = home.file("beside.QVS");
    const std::string away = home.file("elsewhere/away.QVS");
    std::filesystem::create_symlink(path, beside);
    std::filesystem::create_symlink("../doc.QVS", away);
    for (const std::string& link : {beside, away}) {
        SCOPED_TRACE(link);
        // While the document is held, the lock is seen through either link, the relative one in
        // another folder included.
        EXPECT_FALSE(lockFree(link));
        Workbench second;  // another copy of the program, started on the link
        EXPECT_FALSE(startDocument(second, link));
        EXPECT_FALSE(second.docLock.holdsDocument());
    }
    dialogs.open = {beside};
    commands.openDocument();
    // Two of the messages come from the starts of the second Workbench in the loop, and the last
    // comes from the Open.
    const std::vector<std::string> expected = {"'" + beside + "' has been already opened.",
                                               "'" + away + "' has been already opened.",
                                               "'" + beside + "' has been already opened."};
    EXPECT_EQ(sink.messages, expected);
    EXPECT_EQ(initialLine(), "r = mine");

    // Held through a link, the file is refused under its own name.
    commands.newDocument();
    ASSERT_TRUE(lockFree(path));
    RMutex holder;
    holder.CatchDocumentFile(holder.Inquire(away));
    EXPECT_FALSE(lockFree(path));
}

TEST_F(Commands, AFailedOpenLeavesTheOpenDocumentWhole)
{
    const std::string path = startOn("doc.QVS", "kept");
    wb.doc.pages[0] = {"edited but not saved"};
    wb.doc.g.changed = true;
    const std::string broken = home.file("broken.QVS");
    // The header is valid but $PARMX holds no integer. Loading fails after the save question has
    // been answered No.
    writeBytes(broken, "$QUAV 2040200\n$PARMX nonsense\n");
    sink.answers = {Answer::No};
    dialogs.open = {broken};
    commands.openDocument();
    EXPECT_EQ(sink.messages, std::vector<std::string>{"can't read\nThe document is malformed: its \"$PARMX\" record "
                                                      "holds a value that is not an integer."});
    EXPECT_EQ(wb.doc.pages[0], std::vector<std::string>{"edited but not saved"});
    EXPECT_EQ(initialLine(), "r = kept");
    // The unsaved edit and the changed flag survive the failed Open, so nothing of the open
    // document was replaced.
    EXPECT_TRUE(wb.doc.g.changed);
    EXPECT_EQ(windowTitle(wb.doc), "doc.QVS");
    EXPECT_FALSE(lockFree(path));
    EXPECT_TRUE(lockFree(broken));
}

// A document whose stored mesh is broken comes in without it, in the state an edit of its
// figure leaves: the loader's message, the document changed, no mesh, the canvas on the
// figure, Compile waiting for a new mesh. One cut short is refused, naming the record.
TEST_F(Commands, ABrokenMeshIsDroppedAsByAFigureEditAndACutDocumentIsNamed)
{
    startOn("doc.QVS", "kept");
    Document line = writeDocument(home.file("line.QVS"), "line", 1);
    // Builds one segment from (0, 0) to (1, 0). Grid points 0 to 2 sit at (1, 1), and points 3 to
    // 5 at x = (i − 3)/2, which gives 0, 0.5 and 1 on y = 0.
    line.P = {{0.0, 0.0, {0}}, {1.0, 0.0, {0}}};
    line.S.resize(1);
    line.S[0].start = 0, line.S[0].end = 1, line.S[0].hx = 0.5, line.S[0].type = 0, line.S[0].division = 2;
    line.GP.resize(6);
    for (size_t i = 0; i < 6; ++i) {
        line.GP[i].x = i < 3 ? 1.0 : (double(i) - 3) / 2;
        line.GP[i].y = i < 3 ? 1.0 : 0.0;
    }
    line.GP[3].nbrs = {4, 5};
    // Index 4, at (0.5, 0), is left without neighbours. The loader's message names exactly this
    // point.
    line.GP[5].nbrs = {3, 4};  // the middle point lists no neighbours
    // The mesh is saved as if phase 2 had been reached, so the load has a stored mesh to reject.
    line.mesh_phase = 2;
    ASSERT_EQ(savefile(line, home.folder().dir(), "line.QVS"), 0);
    wb.state.meshView = true;  // a drop leaves the view as it was, but there is no mesh to show
    commands.dropDocuments({home.file("line.QVS")});
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_NE(sink.messages[0].find("the grid point at (0.5, 0) does not list the grid points next to it"),
              std::string::npos)
        << sink.messages[0];
    EXPECT_EQ(initialLine(), "r = line");
    EXPECT_EQ(windowTitle(wb.doc), "line.QVS");
    // The phase drops to 1 and the grid points are cleared, the same state a figure edit leaves.
    // With it, Compile is disabled in the menu states computed below.
    EXPECT_EQ(wb.doc.mesh_phase, 1);
    EXPECT_TRUE(wb.doc.GP.empty());
    EXPECT_TRUE(wb.doc.g.changed);
    EXPECT_FALSE(wb.state.meshView);
    MenuSnapshot snapshot;
    snapshot.PARMX = 1;
    snapshot.mesh_phase = wb.doc.mesh_phase;
    snapshot.changeLevel = wb.doc.g.changeLevel;
    EXPECT_FALSE(runMenuStates(snapshot)["Compile1"].enabled);

    std::string text = readBytes(home.file("line.QVS"));
    // Keeps the text up to 20 characters past the start of "$GRID_POINT", so the file ends inside
    // that record.
    writeBytes(home.file("cut.QVS"), text.substr(0, text.find("$GRID_POINT") + 20));
    sink.messages.clear();
    sink.answers = {Answer::No};
    dialogs.open = {home.file("cut.QVS")};
    commands.openDocument();
    EXPECT_EQ(sink.messages, std::vector<std::string>{"can't read\nThe document is cut short: the file ends inside "
                                                      "its \"$GRID_POINT\" record."});
    EXPECT_EQ(windowTitle(wb.doc), "line.QVS");
}

TEST_F(Commands, ADropOpensTheFirstDocumentOnly)
{
    startOn("doc.QVS");
    const std::string a = home.file("a.QVS");
    const std::string b = home.file("b.QVS");
    writeDocument(a, "a");
    writeDocument(b, "b");
    // Only the first path of a multi-file drop is opened; b stays unlocked.
    commands.dropDocuments({a, b});
    EXPECT_EQ(initialLine(), "r = a");
    EXPECT_EQ(windowTitle(wb.doc), "a.QVS");
    EXPECT_TRUE(lockFree(b));
    EXPECT_FALSE(lockFree(a));
}

TEST_F(Commands, ADropOfAnotherFileOrOnACancelledSaveChangesNothing)
{
    ASSERT_TRUE(startDocument(wb, std::nullopt));  // untitled
    wb.doc.g.changed = true;
    const std::string other = home.file("other.QVS");
    writeDocument(other, "other");

    // Yes leads to Save As because the document is untitled. The cancelled dialog must abandon the
    // drop without a message.
    sink.answers = {Answer::Yes};  // save first; the Save As dialog is cancelled
    dialogs.save = {std::nullopt};
    commands.dropDocuments({other});
    EXPECT_TRUE(wb.doc.g.changed);
    EXPECT_EQ(windowTitle(wb.doc), "Untitled");

    sink.answers = {Answer::No};
    commands.dropDocuments({home.file("picture.png")});
    const std::string broken = home.file("broken.QVS");
    writeBytes(broken, "$QUAV 2040200\n$PARMX nonsense\n");
    sink.answers = {Answer::No};
    commands.dropDocuments({broken});
    // The cancelled drop adds no message of its own, so only the non-document drop and the
    // malformed drop appear, in that order.
    EXPECT_EQ(sink.messages, (std::vector<std::string>{"This is not a QUAV document file.",
                                                        "can't read\nThe document is malformed: its \"$PARMX\" "
                                                        "record holds a value that is not an integer."}));
    EXPECT_EQ(windowTitle(wb.doc), "Untitled");
    EXPECT_TRUE(wb.doc.g.changed);
    EXPECT_TRUE(lockFree(other));
    EXPECT_TRUE(lockFree(broken));
}

// ---------------------------------------------------------------------------
// Save and Save As

TEST_F(Commands, SaveWritesTheDocumentAndKeepsTheChangeLevel)
{
    const std::string path = startOn("doc.QVS");
    wb.doc.pages[2] = {"r = saved"};
    wb.doc.g.changed = true;
    // Save must not touch changeLevel: it is 0 before the save and still 0 after it.
    wb.doc.g.changeLevel = 0;
    ASSERT_TRUE(commands.save());
    EXPECT_TRUE(wb.saveDone);
    EXPECT_FALSE(wb.doc.g.changed);
    EXPECT_EQ(wb.doc.g.changeLevel, 0);
    Document reread;
    ASSERT_EQ(loadfile(reread, home.folder().dir(), "doc.QVS"), 0);
    EXPECT_EQ(reread.pages[2], std::vector<std::string>{"r = saved"});
    // A named document is saved without a file dialog, so no path was offered.
    EXPECT_TRUE(dialogs.proposals.empty());
}

TEST_F(Commands, AFailedSaveKeepsTheDocumentChanged)
{
    startOn("doc.QVS");
    wb.doc.g.changed = true;
    // Points the document at a folder that does not exist, so writing the file fails with the
    // system's text.
    wb.doc.g.dir = home.file("gone/");  // the folder has disappeared
    EXPECT_FALSE(commands.save());
    EXPECT_EQ(sink.messages,
              std::vector<std::string>{"error\ncannot write " + home.file("gone/doc.QVS") + ": No such file or directory"});
    EXPECT_TRUE(wb.doc.g.changed);
    EXPECT_FALSE(wb.saveDone);
}

// A line the document file cannot hold ("$END" would end its block there): Save, Save As
// and the close query's Yes refuse with the page and the line, and write nothing.
TEST_F(Commands, SavesRefuseALineTheFileCannotHoldAndWriteNothing)
{
    const std::string path = startOn("doc.QVS");
    const std::string before = readBytes(path);
    const std::string copy = home.file("copy.QVS");
    // The second line reads "$END" once its blanks are set aside, which would end the page's block
    // when the file is read back. The message counts lines from 1.
    wb.doc.pages[Equation] = {"e = 4", "  $END", "f = 5"};
    wb.doc.g.changed = true;
    EXPECT_FALSE(commands.save());
    dialogs.save = {copy};
    EXPECT_FALSE(commands.saveAs());
    sink.answers = {Answer::Yes};
    // A Yes at the close query saves too. The refusal makes the query return false, so the program
    // stays open with the document unsaved.
    EXPECT_FALSE(commands.closeQuery());

    const std::string why = "The document cannot be saved: line 2 of the EQUATION page reads \"$END\" (blanks "
                            "aside), which would end its block in the document file.";
    EXPECT_EQ(sink.messages, (std::vector<std::string>{"error\n" + why, "can't save\n" + why, "error\n" + why}));
    EXPECT_EQ(readBytes(path), before);
    EXPECT_FALSE(platform::fileExists(copy));
    EXPECT_TRUE(wb.doc.g.changed);
    EXPECT_FALSE(wb.saveDone);
    EXPECT_EQ(windowTitle(wb.doc), "doc.QVS");
    EXPECT_FALSE(lockFree(path));
    EXPECT_TRUE(lockFree(copy));
}

TEST_F(Commands, SaveOfAnUntitledDocumentAsksForANameAndLocksIt)
{
    ASSERT_TRUE(startDocument(wb, std::nullopt));
    wb.doc.g.changed = true;
    wb.doc.g.changeLevel = 0;
    const std::string path = home.file("named.QVS");
    dialogs.save = {path};
    ASSERT_TRUE(commands.save());
    ASSERT_EQ(dialogs.proposals.size(), 1u);
    // With no name, the dialog is offered nothing and opens in the place it was used last.
    EXPECT_FALSE(dialogs.proposals[0].has_value());  // untitled: the dialog keeps its last place
    EXPECT_TRUE(platform::fileExists(path));
    EXPECT_EQ(windowTitle(wb.doc), "named.QVS");
    EXPECT_EQ(wb.doc.g.changeLevel, 2);  // the job file takes the new name
    EXPECT_FALSE(lockFree(path));
}

TEST_F(Commands, SaveAsMovesTheLockAndRefusesTheOpenDocumentsOwnFile)
{
    const std::string path = startOn("doc.QVS");
    const std::string copy = home.file("copy.QVS");
    // The first Save As chooses the document's own path and is refused. The second chooses
    // copy.QVS, which moves the lock and the title.
    dialogs.save = {path, copy};
    EXPECT_FALSE(commands.saveAs());
    EXPECT_EQ(sink.messages, std::vector<std::string>{"'" + path + "' has been already opened."});
    ASSERT_TRUE(commands.saveAs());
    // A named document offers its current path to the dialog.
    EXPECT_EQ(dialogs.proposals[0], std::optional<std::string>(path));
    EXPECT_TRUE(lockFree(path));
    EXPECT_FALSE(lockFree(copy));
    EXPECT_EQ(windowTitle(wb.doc), "copy.QVS");
}

TEST_F(Commands, AFailedSaveAsKeepsNameAndLock)
{
    const std::string path = startOn("doc.QVS");
    wb.doc.g.changed = true;
    const std::string target = home.file("missing/copy.QVS");
    dialogs.save = {target};
    EXPECT_FALSE(commands.saveAs());
    EXPECT_EQ(sink.messages, std::vector<std::string>{"can't save\ncannot write " + target + ": No such file or directory"});
    EXPECT_EQ(windowTitle(wb.doc), "doc.QVS");
    EXPECT_TRUE(wb.doc.g.changed);
    EXPECT_FALSE(lockFree(path));
    EXPECT_TRUE(lockFree(target));
}

// ---------------------------------------------------------------------------
// Imports and export

TEST_F(Commands, ImportEquationReplacesTheScriptsAndAsksForACompile)
{
    startOn("doc.QVS", "mine");
    const std::string source = home.file("source.QVS");
    writeDocument(source, "imported");
    wb.doc.g.changeLevel = 0;
    recordTextEdit(wb.state.undo, "", "x", 0);
    // The two imports consume one path each: source.QVS, then a file that does not exist.
    dialogs.open = {source, home.file("missing.QVS")};
    commands.importEquations();
    EXPECT_EQ(initialLine(), "r = imported");
    EXPECT_EQ(wb.doc.g.changeLevel, 2);
    EXPECT_TRUE(wb.doc.g.changed);
    EXPECT_FALSE(wb.state.undo.canUndo());
    EXPECT_TRUE(wb.state.pagesReplaced);

    // These are cleared so the check shows that a failed import leaves both the changed flag and
    // changeLevel untouched.
    wb.doc.g.changed = false;
    wb.doc.g.changeLevel = 0;
    commands.importEquations();
    EXPECT_EQ(sink.messages, std::vector<std::string>{"can't read"});
    EXPECT_FALSE(wb.doc.g.changed);
    EXPECT_EQ(wb.doc.g.changeLevel, 0);
}

TEST_F(Commands, ImportMeshRaisesTheChangeLevelToOneAtLeast)
{
    startOn("doc.QVS", "mine", 1);
    const std::string source = home.file("figure.QVS");
    writeDocument(source, "figure", 1);
    // Importing the figure raises level 0 to 1 and leaves 2 at 2, so the level becomes the larger
    // of its old value and 1.
    for (const int level : {0, 2}) {
        wb.doc.g.changeLevel = level;
        dialogs.open = {source};
        commands.importMeshFrom();
        EXPECT_EQ(wb.doc.g.changeLevel, level == 0 ? 1 : 2);
        EXPECT_TRUE(wb.doc.g.changed);
    }
    dialogs.open = {home.file("missing.QVS")};
    commands.importMeshFrom();
    EXPECT_EQ(sink.messages, std::vector<std::string>{"can't import MESH"});
    EXPECT_EQ(initialLine(), "r = mine");
}

// A document at `path` whose figure is the rectangle from (0, 0) to (width, 1), outlined
// with region 1 as the editor outlines it.
void writeRectangleDocument(const std::string& path, double width)
{
    testing::FigureBuilder b;
    // The corners go counter-clockwise from the origin. Segment i joins corner i to corner (i + 1)
    // % 4, so the last one closes the loop back to the origin.
    const int corners[4] = {b.point(0, 0), b.point(width, 0), b.point(width, 1), b.point(0, 1)};
    for (int i = 0; i < 4; ++i) {
        b.segment(corners[i], corners[(i + 1) % 4]);
        NewConnection(b.doc(), corners[i], corners[(i + 1) % 4], 1);
    }
    // writeDocument gives the file its header and pages; the figure is then copied in and the file
    // saved again.
    Document doc = testing::writeDocument(path, "figure", 1);
    doc.g.PARMY = 1;
    doc.P = b.doc().P;
    doc.S = b.doc().S;
    doc.O = b.doc().O;
    doc.nGroup = b.doc().nGroup;
    // Splits at the last '/': "…/wide.QVS" gives the folder "…/" with its slash kept, and the name
    // "wide.QVS".
    const auto slash = path.rfind('/');
    ASSERT_EQ(savefile(doc, path.substr(0, slash + 1), path.substr(slash + 1)), SaveOk);
}

// However a document comes in, its figure's coincidence tolerance is the one "reset view"
// gives it: 1e-8 times its larger extent, here 3 x 1e-8 for a rectangle 3 across.
TEST_F(Commands, TheCoincidenceToleranceIsTheFiguresAsSoonAsADocumentIsLoaded)
{
    const std::string wide = home.file("wide.QVS");
    const std::string narrow = home.file("narrow.QVS");
    writeRectangleDocument(wide, 3);
    writeRectangleDocument(narrow, 1);
    struct Case {
        const char* name;
        std::function<void(Workbench&, DocumentCommands&)> load;
    };
    const Case cases[] = {
        {"start-up on the document", [&](Workbench& w, DocumentCommands&) { ASSERT_TRUE(startDocument(w, wide)); }},
        {"start-up on the template",
         [&](Workbench& w, DocumentCommands&) {
             writeRectangleDocument(home.templatePath(), 3);
             ASSERT_TRUE(startDocument(w, std::nullopt));
         }},
        {"New",
         [&](Workbench& w, DocumentCommands& c) {
             // Starting on the narrow document first gives a tolerance of 1e-8, which differs from
             // 3e-8, so the checks show the value was worked out again for the new figure.
             ASSERT_TRUE(startDocument(w, narrow));
             writeRectangleDocument(home.templatePath(), 3);
             c.newDocument();
         }},
        {"Open",
         [&](Workbench& w, DocumentCommands& c) {
             ASSERT_TRUE(startDocument(w, narrow));
             dialogs.open = {wide};
             c.openDocument();
         }},
        {"a drop",
         [&](Workbench& w, DocumentCommands& c) {
             ASSERT_TRUE(startDocument(w, narrow));
             c.dropDocuments({wide});
         }},
        {"an import of the figure",
         [&](Workbench& w, DocumentCommands& c) {
             ASSERT_TRUE(startDocument(w, narrow));
             dialogs.open = {wide};
             c.importMeshFrom();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes any template left by an earlier case, so only the cases that write one have one.
        std::filesystem::remove(home.templatePath());
        Workbench w;
        DocumentCommands fresh(w, dialogs);
        c.load(w, fresh);
        ASSERT_EQ(w.doc.P.size(), 4u);
        EXPECT_EQ(w.doc.P[1].x, 3);
        EXPECT_DOUBLE_EQ(w.doc.GridEpsilon, 3e-8);
        EXPECT_TRUE(sink.messages.empty());
    }
}

// The first copy after start-up compares points as the same copy does after "reset view":
// the unit square turned by 10 degrees about its middle 30 times refuses the crossings of
// its first 8 copies and the corners of the other 22, which lie on the corners of earlier
// ones; the unit disc of four arcs of 12 divisions turned by 45 degrees puts its points on
// its own arcs' division points, and nothing is copied.
TEST_F(Commands, ACopyRightAfterStartUpComparesPointsAsAfterResetView)
{
    const std::string square = home.file("square.QVS");
    writeRectangleDocument(square, 1);
    const std::string disc = home.file("disc.QVS");
    std::filesystem::copy_file(std::filesystem::path(QUAV_SOURCE_DIR) / "examples/disc.QVS", disc);
    const std::string notAll = kNotAllCopiedMessage;
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> rotation;  // centre x, centre y, angle, repeat
        std::vector<std::string> messages;
        size_t points, segments, outlines;
    };
    const Case cases[] = {
        {"the square turned 30 times", square, {"0.5", "0.5", "10", "30"},
         {"Crossing! (32 copies were not made.)", notAll}, 4 + 8 * 4, 4, 1},
        {"the disc turned once by 45 degrees", disc, {"0", "0", "45", "1"}, {notAll}, 4, 4, 1},
    };
    for (const Case& c : cases) {
        // The same messages and counts are expected with and without reset view before the copy.
        for (const bool refitted : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (refitted ? ", after reset view" : ", right after start-up"));
            Workbench w;
            ASSERT_TRUE(startDocument(w, c.path));
            if (refitted) updateScaleData(w.doc, w.state.co1);
            selectAllOnCanvas(w.doc, w.state);
            rebuildSelectionLists(w.doc);
            std::array<std::string, kTransformEdits> texts;
            // Every transform field starts at "0" and the shift repeat at "1". The four rotation
            // fields from RotateXCenter on then take the centre x, centre y, angle and repeat of
            // the case.
            texts.fill("0");
            texts[ShiftRepeat] = "1";
            for (int i = 0; i < 4; ++i) texts[size_t(RotateXCenter + i)] = c.rotation[size_t(i)];
            // The copy's messages are expected on this sink, and the fixture's sink is not
            // consulted for them.
            testing::ScriptedSink copySink;
            runTransform(w.doc, w.state.figureUndo, w.state.co1, TransformOperation::Copy, TransformPage::Rotate,
                         texts);
            EXPECT_EQ(copySink.messages, c.messages);
            EXPECT_EQ(w.doc.P.size(), c.points);
            EXPECT_EQ(w.doc.S.size(), c.segments);
            EXPECT_EQ(w.doc.O.size(), c.outlines);
        }
    }
}

TEST_F(Commands, ExportWritesTheJobFileWhereTheUserChose)
{
    startOn("doc.QVS");
    wb.doc.g.changeLevel = 0;
    const std::string job = home.file("job.DAT");
    dialogs.save = {job, home.file("missing/job.DAT")};
    // The first export writes job.DAT and reports Completed. The second targets a missing folder
    // and reports the system's text.
    commands.exportJobFile();
    commands.exportJobFile();
    // The offered path comes from the document name, with its extension changed to .DAT.
    EXPECT_EQ(dialogs.proposals[0], std::optional<std::string>(home.file("doc.DAT")));
    EXPECT_TRUE(platform::fileExists(job));
    EXPECT_EQ(sink.messages, (std::vector<std::string>{"Completed", "can't export\ncannot write " +
                                                                         home.file("missing/job.DAT") +
                                                                         ": No such file or directory"}));
    EXPECT_EQ(wb.doc.g.changeLevel, 0);
}

// The program makes files beside its document under names of its own (the job file, the
// listings, the result text, the plot files, and the run's log and results), writes over
// them and removes them at the end: a document never takes such a name, and the job file
// exported is never written over a document.
TEST_F(Commands, NoCommandPutsADocumentWhereTheProgramsOwnFilesGo)
{
    const std::string path = startOn("doc.QVS", "mine");
    const std::string other = home.file("other.QVS");
    writeDocument(other, "other");
    const std::string link = home.file("link.DAT");
    // A .DAT name that links to another document, so an export onto it would write over that
    // document.
    ASSERT_EQ(::symlink("other.QVS", link.c_str()), 0);
    const std::string own = readBytes(path), others = readBytes(other);

    enum class Command { SaveAs, Open, Export };
    struct Case {
        const char* name;
        Command command;
        std::string chosen;
        std::string message;
    };
    const std::string kept = home.file("kept.Q$TXT");
    // A document that already carries a work-file name, so the Open case has one to refuse.
    writeDocument(kept, "kept");
    const Case cases[] = {
        {"save as the job file", Command::SaveAs, home.file("doc.Q$DAT"),
         "can't save\nA document is not saved as \"doc.Q$DAT\": the program makes its own .Q$DAT file beside a "
         "document, which would replace it."},
        {"save as the run's log", Command::SaveAs, home.file("doc.LOG"),
         "can't save\nA document is not saved as \"doc.LOG\": the program makes its own .LOG file beside a "
         "document, which would replace it."},
        {"save as the plot file", Command::SaveAs, home.file("doc.Nuvex"),
         "can't save\nA document is not saved as \"doc.Nuvex\": the program makes its own .Nuvex file beside a "
         "document, which would replace it."},
        {"open a document named like the result text", Command::Open, kept,
         "can't read\n\"kept.Q$TXT\" is named like the .Q$TXT file the program makes beside a document, which "
         "would replace it: give it the extension .QVS."},
        {"export over the open document", Command::Export, path,
         "can't export\n" + path + " is a document: the job file is not written over it."},
        {"export over another document", Command::Export, other,
         "can't export\n" + other + " is a document: the job file is not written over it."},
        {"export through a link to a document", Command::Export, link,
         "can't export\n" + link + " is a document: the job file is not written over it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.messages.clear();
        const std::string keptBytes = readBytes(kept);
        switch (c.command) {
        case Command::SaveAs:
            dialogs.save = {c.chosen};
            EXPECT_FALSE(commands.saveAs());
            EXPECT_FALSE(platform::fileExists(c.chosen));
            break;
        case Command::Open:
            dialogs.open = {c.chosen};
            commands.openDocument();
            EXPECT_TRUE(lockFree(c.chosen));
            break;
        case Command::Export:
            dialogs.save = {c.chosen};
            commands.exportJobFile();
            break;
        }
        EXPECT_EQ(sink.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(windowTitle(wb.doc), "doc.QVS");
        EXPECT_EQ(initialLine(), "r = mine");
        EXPECT_EQ(readBytes(path), own);
        EXPECT_EQ(readBytes(other), others);
        EXPECT_EQ(readBytes(kept), keptBytes);
        // The link is still a link to other.QVS, so no command replaced it with a file of its own.
        EXPECT_EQ(platform::resolvedWritePath(link), std::optional<std::string>(home.file("other.QVS")));
    }

    // Names the program does not give its files are documents' names like any other.
    for (const char* name : {"doc.q$dat", "doc.ERR", "doc.PRM"}) {
        dialogs.save = {home.file(name)};
        EXPECT_TRUE(commands.saveAs()) << name;
    }
}

TEST_F(Commands, TheWorkFilesRemovedAtTheEndAreNeverTheDocument)
{
    Document doc = writeDocument(home.file("kept.Q$TXT"), "kept");
    doc.g.dir = home.file("");
    doc.g.name = "kept.Q$TXT";
    // Marks every work file as present, so DeleteWorkFile removes each one it knows about.
    for (int& flag : doc.wf) flag = 1;
    const std::string job = workFilePath(doc, ".Q$DAT");
    writeBytes(job, "x");
    // The document's own name matches the .Q$TXT work file. Yet only the .Q$DAT file may go, and
    // the document must stay.
    DeleteWorkFile(doc);
    EXPECT_TRUE(platform::fileExists(home.file("kept.Q$TXT")));
    EXPECT_FALSE(platform::fileExists(job));
}

// ---------------------------------------------------------------------------
// Closing

TEST_F(Commands, TheCloseQueryFollowsTheAnswer)
{
    struct Case {
        const char* name;
        bool changed;
        bool named;
        std::optional<Answer> answer;
        bool allowed;
    };
    const Case cases[] = {
        {"no changes: no question", false, true, std::nullopt, true},
        {"Cancel", true, true, Answer::Cancel, false},
        {"No", true, true, Answer::No, true},
        {"Yes, saved", true, true, Answer::Yes, true},
        {"Yes, untitled, Save As cancelled", true, false, Answer::Yes, false},
    };
    for (const Case& c : cases) {
        Workbench w;
        DocumentCommands closing(w, dialogs);
        // Each case gets its own file, named after the case, so no case finds the file of another
        // still locked.
        const std::string path = home.file(std::string(c.name) + ".QVS");
        writeDocument(path, "1");
        ASSERT_TRUE(startDocument(w, c.named ? std::optional(path) : std::nullopt));
        w.doc.g.changed = c.changed;
        sink.questions.clear();
        if (c.answer) sink.answers = {*c.answer};
        // Every Save As in this test is cancelled, so the untitled Yes case cannot complete its
        // save.
        dialogs.save = {std::nullopt};
        EXPECT_EQ(closing.closeQuery(), c.allowed) << c.name;
        EXPECT_EQ(sink.questions.size(), c.answer ? 1u : 0u) << c.name;
    }
    // A question asked with no scripted answer left would be counted here.
    EXPECT_EQ(sink.unexpected, 0);
}

TEST_F(Commands, ProgramExitDeletesTheWorkFilesStoresThePlacementAndReleasesTheLock)
{
    const std::string path = startOn("doc.QVS");
    const auto work = makeWorkFiles();
    wb.settings.startmode = 1;
    // Placement values: right comes out as −4 + 700 = 696 and bottom as 30 + 500 = 530, so the
    // stored placement adds the last two values to left and top.
    programExit(wb, {0, -4, 30, 700, 500});
    EXPECT_TRUE(noneExists(work));
    EXPECT_TRUE(lockFree(path));
    const StoredSettings stored = readStoredSettings(home.settingsPath());
    EXPECT_EQ(stored.startmode, 1);
    EXPECT_EQ(stored.placement.left, -4);
    EXPECT_EQ(stored.placement.top, 30);
    EXPECT_EQ(stored.placement.right, 696);
    EXPECT_EQ(stored.placement.bottom, 530);
    EXPECT_TRUE(sink.messages.empty());
}

}  // namespace
}  // namespace quav
