// The main menu's table and enabling rules, and the dispatcher that checks them before a
// command runs.
#include "tests/support/recordingsink.h"
#include "workbench/commanddispatcher.h"
#include "workbench/menurules.h"
#include "workbench/menutable.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace quav {
namespace {

// Each row gives a command entry's name, caption and shortcut. An empty shortcut means none.
TEST(MenuTable, HoldsEveryEntryWithItsCaptionAndShortCut)
{
    const struct {
        const char* name;
        const char* caption;
        const char* shortcut;
    } expected[] = {
        {"New1", "New", "Ctrl+N"},          {"Open1", "Open ...", "Ctrl+O"},       {"Save1", "Save", "Ctrl+S"},
        {"SaveAs1", "Save As ...", ""},     {"Equation1", "Equation ...", ""},     {"Mesh1", "Mesh ...", ""},
        {"Temporaryfile1", "Temporary file ...", ""}, {"Preference1", "Preference ...", ""},
        {"PageSetup1", "Page Setup ...", ""}, {"Print1", "Print ...", "Ctrl+P"},   {"Exit1", "Exit", "Ctrl+Q"},
        {"Undo1", "Undo", "Ctrl+Z"},        {"Redo1", "Redo", "Ctrl+B"},           {"Cut1", "Cut", "Ctrl+X"},
        {"Move1", "Move ...", ""},          {"Copy1", "Copy", "Ctrl+C"},           {"Paste1", "Paste", "Ctrl+V"},
        {"Delete1", "Delete", "Del"},       {"SelectAll1", "Select All", "Ctrl+A"},
        {"ShowClipboard1", "Show Clipboard", ""}, {"Find1", "Find ...", "Ctrl+F"},
        {"FindSame1", "Find Same", "Ctrl+G"}, {"Replace1", "Replace ...", ""},
        {"ReplaceSame1", "Replace Same", "Ctrl+T"}, {"DefineSymbol1", "Define Symbol ...", ""},
        {"SetControldata1", "Set Control data ...", ""}, {"SetInputdata1", "Set Input data ...", ""},
        {"Compile1", "Compile", ""},        {"Execute1", "Execute", ""},
        {"ShowErrorList1", "Show Error List", ""}, {"ShowCompileList1", "Show Compile List", ""},
        {"ShowLogList1", "Show Log List", ""}, {"ShowResultText1", "Show Result Text ...", ""},
        {"Nuvex1", "Nuvex ...", ""},        {"ConfigureGraph1", "Configure Graph ...", ""},
        {"ShowGraph1", "Show Graph", ""},   {"ShowResultText2", "Show Result Text ...", ""},
        {"ShowGraph2", "Show Graph", ""},   {"Help2", "Help", ""},                 {"Version1", "Version", ""},
        {"CheckUpdate1", "Check Update ...", ""}, {"VisitWebsite1", "Visit Website", ""},
    };
    // Only Command entries are counted, leaving out separators and menus. With the unique names
    // checked in the next test, the table holds exactly these commands.
    int commands = 0;
    for (const MenuEntry& e : mainMenuTable()) commands += e.kind == MenuEntryKind::Command;
    EXPECT_EQ(commands, int(std::size(expected)));
    for (const auto& x : expected) {
        const MenuEntry* e = findMenuEntry(x.name);
        ASSERT_NE(e, nullptr) << x.name;
        EXPECT_EQ(e->caption, x.caption) << x.name;
        EXPECT_EQ(e->shortcut, x.shortcut) << x.name;
    }
    // topMenuOf names the top-level menu above an entry, even through a submenu.
    EXPECT_EQ(topMenuOf("ShowResultText2"), "Result1");
    EXPECT_EQ(topMenuOf("Temporaryfile1"), "File1");
    for (const char* name : {"ConfigureGraph1", "ShowGraph1", "ShowGraph2", "N_Graph"})
        EXPECT_TRUE(findMenuEntry(name)->alwaysHidden) << name;
}

// Names are unique across every kind of entry. Shortcuts are unique among the entries that have
// one, and every parent name resolves to an entry.
TEST(MenuTable, NamesAndShortCutsAreUniqueAndEveryParentExists)
{
    std::set<std::string_view> names;
    std::set<std::string_view> shortcuts;
    for (const MenuEntry& e : mainMenuTable()) {
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
        if (!e.shortcut.empty()) {
            EXPECT_TRUE(shortcuts.insert(e.shortcut).second) << e.shortcut;
        }
        if (!e.parent.empty()) {
            EXPECT_NE(findMenuEntry(e.parent), nullptr) << e.name;
        }
    }
}

// The separators of each menu, in order, by the entry they follow.
TEST(MenuTable, SeparatorsStandWhereTheMenuDesignPutsThem)
{
    // The table order is the menu order. previous holds the entry just before each separator, and
    // a separator is recorded by that entry's name.
    std::vector<std::string> after;
    std::string_view previous;
    for (const MenuEntry& e : mainMenuTable()) {
        if (e.kind == MenuEntryKind::Separator) after.emplace_back(previous);
        previous = e.name;
    }
    const std::vector<std::string> expected = {"Open1",       "SaveAs1",          "Temporaryfile1", "Preference1",
                                               "Print1",      "Redo1",            "SelectAll1",     "FindSame1",
                                               "DefineSymbol1", "SetInputdata1", "ShowCompileList1", "ShowResultText1",
                                               "Nuvex1",      "ShowGraph1",       "CheckUpdate1"};
    EXPECT_EQ(after, expected);
}

// An editable script page, with every other snapshot field at its default.
MenuSnapshot scriptPage()
{
    MenuSnapshot s;
    s.scriptEditable = true;
    return s;
}

// The MESH page. scriptEditable is left at its default.
MenuSnapshot meshPage()
{
    MenuSnapshot s;
    s.meshing = true;
    return s;
}

// One rule check: the snapshot, the entry name and the expected visible and enabled state.
struct RuleCase {
    const char* name;
    MenuSnapshot snapshot;
    const char* item;
    bool visible;
    bool enabled;
};

// Copies the snapshot and applies the change, so each case states only what differs. The lambdas
// use the comma operator to set several fields in one statement.
template <class F>
MenuSnapshot with(MenuSnapshot s, F change)
{
    change(s);
    return s;
}

TEST(MenuRules, EachItemFollowsItsRule)
{
    // Compile is enabled at changeLevel 1 or 2, and at 0 only without a job file. Execute is
    // enabled only at 0 with a job file. Either needs mesh_phase 2 once PARMX or PARMY is set, and
    // PARMT alone needs no mesh.
    const RuleCase cases[] = {
        // File
        {"Save without changes", scriptPage(), "Save1", true, false},
        {"Save with changes", with(scriptPage(), [](auto& s) { s.changed = true; }), "Save1", true, true},
        {"Import Mesh, no space coordinate", scriptPage(), "Mesh1", true, false},
        {"Import Mesh, x", with(scriptPage(), [](auto& s) { s.PARMX = 1; }), "Mesh1", true, true},
        {"Import Mesh, y", with(scriptPage(), [](auto& s) { s.PARMY = 1; }), "Mesh1", true, true},
        {"Export at level 2", with(scriptPage(), [](auto& s) { s.changeLevel = 2; }), "Temporaryfile1", true, false},
        {"Export at level 1", with(scriptPage(), [](auto& s) { s.changeLevel = 1; }), "Temporaryfile1", true, true},
        {"New always", scriptPage(), "New1", true, true},
        // Edit on a script page
        {"Undo, empty ring", scriptPage(), "Undo1", true, false},
        {"Undo", with(scriptPage(), [](auto& s) { s.textCanUndo = true; }), "Undo1", true, true},
        {"Redo", with(scriptPage(), [](auto& s) { s.textCanRedo = true; }), "Redo1", true, true},
        {"Cut without a selection", scriptPage(), "Cut1", true, false},
        {"Cut", with(scriptPage(), [](auto& s) { s.editor.hasSelection = true; }), "Cut1", true, true},
        {"Copy", with(scriptPage(), [](auto& s) { s.editor.hasSelection = true; }), "Copy1", true, true},
        {"Paste without text", scriptPage(), "Paste1", true, false},
        {"Paste", with(scriptPage(), [](auto& s) { s.editor = {false, true, true}; }), "Paste1", true, true},
        {"Move on a script page", scriptPage(), "Move1", false, false},
        {"Delete on a script page", scriptPage(), "Delete1", false, false},
        {"Select All", scriptPage(), "SelectAll1", true, true},
        {"Show Clipboard", with(scriptPage(), [](auto& s) { s.editor.clipboardHasText = true; }), "ShowClipboard1",
         true, true},
        {"Paste into a page that takes no edits",
         with(scriptPage(), [](auto& s) { s.scriptEditable = false, s.editor = {true, true, true}; }), "Paste1",
         true, false},
        {"Cut from a page that takes no edits",
         with(scriptPage(), [](auto& s) { s.scriptEditable = false, s.editor.hasSelection = true; }), "Cut1", true,
         false},
        {"Copy from a page that takes no edits",
         with(scriptPage(), [](auto& s) { s.scriptEditable = false, s.editor.hasSelection = true; }), "Copy1", true,
         true},
        // Edit on the MESH page
        {"Cut on MESH", meshPage(), "Cut1", false, false},
        {"Paste on MESH", with(meshPage(), [](auto& s) { s.editor = {true, true, true}; }), "Paste1", false, false},
        {"Show Clipboard on MESH", meshPage(), "ShowClipboard1", false, false},
        {"figure Undo", with(meshPage(), [](auto& s) { s.figureCanUndo = true; }), "Undo1", true, true},
        {"figure Redo", with(meshPage(), [](auto& s) { s.figureCanRedo = true; }), "Redo1", true, true},
        {"Delete, nothing selected", meshPage(), "Delete1", true, false},
        {"Delete a segment", with(meshPage(), [](auto& s) { s.selectedSegments = 1; }), "Delete1", true, true},
        {"Copy an outline", with(meshPage(), [](auto& s) { s.selectedOutlines = 1; }), "Copy1", true, true},
        {"Move a free point", with(meshPage(), [](auto& s) { s.selectedPoints = 1; }), "Move1", true, true},
        {"Move a point of an outline",
         with(meshPage(), [](auto& s) { s.selectedPoints = 1, s.selectedPointMustStayFixed = true; }), "Move1", true,
         false},
        {"Move with an outline selected",
         with(meshPage(), [](auto& s) { s.selectedPoints = 1, s.selectedOutlines = 1; }), "Move1", true, false},
        {"Move segments alone", with(meshPage(), [](auto& s) { s.selectedSegments = 2; }), "Move1", true, false},
        // Search
        {"Find on MESH", meshPage(), "Find1", true, true},
        {"Find Same on MESH", meshPage(), "FindSame1", true, false},
        {"Replace on MESH", meshPage(), "Replace1", true, false},
        {"Replace Same on a script page", scriptPage(), "ReplaceSame1", true, true},
        {"Replace on a page that takes no edits", with(scriptPage(), [](auto& s) { s.scriptEditable = false; }),
         "Replace1", true, false},
        // Run
        {"Input data without inputs", scriptPage(), "SetInputdata1", true, false},
        {"Input data", with(scriptPage(), [](auto& s) { s.inputs = 2; }), "SetInputdata1", true, true},
        {"Compile at level 2", with(scriptPage(), [](auto& s) { s.changeLevel = 2; }), "Compile1", true, true},
        {"Compile, spatial without mesh",
         with(scriptPage(), [](auto& s) { s.changeLevel = 2, s.PARMX = 1, s.mesh_phase = 1; }), "Compile1", true,
         false},
        {"Compile at level 0 without job file", scriptPage(), "Compile1", true, true},
        {"Compile at level 0 with its job file", with(scriptPage(), [](auto& s) { s.jobExists = true; }), "Compile1",
         true, false},
        {"Execute at level 0 with its job file", with(scriptPage(), [](auto& s) { s.jobExists = true; }), "Execute1",
         true, true},
        {"Execute at level 2 with an old job file",
         with(scriptPage(), [](auto& s) { s.jobExists = true, s.changeLevel = 2; }), "Execute1", true, false},
        {"Execute, spatial without mesh",
         with(scriptPage(), [](auto& s) { s.jobExists = true, s.PARMY = 1, s.mesh_phase = 1; }), "Execute1", true,
         false},
        {"Compile at level 2 with an old job file",
         with(scriptPage(), [](auto& s) { s.jobExists = true, s.changeLevel = 2; }), "Compile1", true, true},
        {"Compile at level 1 with its job file",
         with(scriptPage(), [](auto& s) { s.jobExists = true, s.changeLevel = 1; }), "Compile1", true, true},
        {"Execute at level 1", with(scriptPage(), [](auto& s) { s.jobExists = true, s.changeLevel = 1; }),
         "Execute1", true, false},
        {"Execute at level 0 with the job file deleted", scriptPage(), "Execute1", true, false},
        {"Compile, spatial without mesh at level 0 without job",
         with(scriptPage(), [](auto& s) { s.PARMX = 1, s.mesh_phase = 1; }), "Compile1", true, false},
        {"Compile, spatial without mesh at level 1",
         with(scriptPage(), [](auto& s) { s.changeLevel = 1, s.PARMY = 1, s.mesh_phase = 1; }), "Compile1", true,
         false},
        {"Compile, spatial with its mesh",
         with(scriptPage(), [](auto& s) { s.changeLevel = 2, s.PARMX = 1, s.mesh_phase = 2; }), "Compile1", true,
         true},
        {"Execute, spatial with its mesh",
         with(scriptPage(), [](auto& s) { s.jobExists = true, s.PARMX = 1, s.PARMY = 1, s.mesh_phase = 2; }),
         "Execute1", true, true},
        {"Compile, time alone needs no mesh",
         with(scriptPage(), [](auto& s) { s.changeLevel = 2, s.PARMT = 1, s.mesh_phase = 1; }), "Compile1", true,
         true},
        {"Execute, time alone needs no mesh",
         with(scriptPage(), [](auto& s) { s.jobExists = true, s.PARMT = 1, s.mesh_phase = 1; }), "Execute1", true,
         true},
        {"Define Symbol always", with(scriptPage(), [](auto& s) { s.changeLevel = 2; }), "DefineSymbol1", true, true},
        {"Control data always", meshPage(), "SetControldata1", true, true},
        // Result
        {"Error list missing", scriptPage(), "ShowErrorList1", true, false},
        {"Log list", with(scriptPage(), [](auto& s) { s.logExists = true; }), "ShowLogList1", true, true},
        {"Compile list", with(scriptPage(), [](auto& s) { s.compileListExists = true; }), "ShowCompileList1", true,
         true},
        {"Compile list missing", scriptPage(), "ShowCompileList1", true, false},
        {"Error list", with(scriptPage(), [](auto& s) { s.errorListExists = true; }), "ShowErrorList1", true, true},
        {"Result text", with(scriptPage(), [](auto& s) { s.resultTextExists = true; }), "ShowResultText1", true,
         true},
        {"Result text of a stopped run only",
         with(scriptPage(), [](auto& s) { s.incompleteResultExists = true; }), "ShowResultText1", true, false},
        {"Incomplete result text", with(scriptPage(), [](auto& s) { s.incompleteResultExists = true; }),
         "ShowResultText2", true, true},
        {"separator hidden after a clean run", with(scriptPage(), [](auto& s) { s.resultTextExists = true; }),
         "N_IncompleteResult", false, true},
        {"Show Graph stays hidden, enabled by its rule",
         with(scriptPage(), [](auto& s) { s.hasGraphs = true, s.PARMX = 1, s.encodedResultExists = true; }),
         "ShowGraph1", false, true},
        {"Show Graph without results",
         with(scriptPage(), [](auto& s) { s.hasGraphs = true, s.PARMX = 1; }), "ShowGraph1", false, false},
        {"incomplete Show Graph", with(scriptPage(), [](auto& s) { s.hasGraphs = true, s.PARMY = 1; }), "ShowGraph2",
         false, true},
        {"Nuvex without results",
         with(scriptPage(), [](auto& s) { s.nuvexInstalled = true, s.PARMT = 1; }), "Nuvex1", true, false},
        {"Nuvex not installed", with(scriptPage(), [](auto& s) { s.resultTextExists = true, s.PARMT = 1; }), "Nuvex1",
         true, false},
        {"Incomplete Result hidden", scriptPage(), "IncompleteResult1", false, true},
        {"Incomplete Result", with(scriptPage(), [](auto& s) { s.incompleteResultExists = true; }),
         "IncompleteResult1", true, true},
        {"its separator", with(scriptPage(), [](auto& s) { s.incompleteResultExists = true; }), "N_IncompleteResult",
         true, true},
        {"Configure Graph stays hidden", with(scriptPage(), [](auto& s) { s.PARMT = 1; }), "ConfigureGraph1", false,
         true},
        {"Nuvex without a coordinate",
         with(scriptPage(), [](auto& s) { s.resultTextExists = true, s.nuvexInstalled = true; }), "Nuvex1", true,
         false},
        {"Nuvex", with(scriptPage(), [](auto& s) { s.resultTextExists = true, s.nuvexInstalled = true, s.PARMT = 1; }),
         "Nuvex1", true, true},
        // Help
        {"Version", scriptPage(), "Version1", true, true},
        {"Help", meshPage(), "Help2", true, true},
        {"Visit Website", scriptPage(), "VisitWebsite1", true, true},
        {"Check Update", scriptPage(), "CheckUpdate1", true, true},
    };
    // Each case is judged by itemState from its snapshot alone, apart from any dispatcher.
    for (const RuleCase& c : cases) {
        const ItemState st = itemState(c.item, c.snapshot);
        EXPECT_EQ(st.visible, c.visible) << c.name;
        EXPECT_EQ(st.enabled, c.enabled) << c.name;
    }
}

// The caption follows the page: plain on a script page, a dialog with an ellipsis on the MESH
// page.
TEST(MenuRules, CopyIsADialogOnTheMeshPage)
{
    EXPECT_EQ(itemState("Copy1", scriptPage()).caption, "Copy");
    EXPECT_EQ(itemState("Copy1", meshPage()).caption, "Copy ...");
}

// commandAllowed refuses anything that is not a visible command. ShowResultText2 is allowed only
// while an incomplete result exists, and ShowGraph2 never.
TEST(MenuRules, ACommandInAHiddenSubmenuIsNotAllowed)
{
    MenuSnapshot s = scriptPage();
    EXPECT_FALSE(commandAllowed("ShowResultText2", s));
    s.incompleteResultExists = true;
    EXPECT_TRUE(commandAllowed("ShowResultText2", s));
    EXPECT_FALSE(commandAllowed("ShowGraph2", s));  // always hidden
    EXPECT_FALSE(commandAllowed("N1", s));          // a separator
    EXPECT_FALSE(commandAllowed("File1", s));       // a menu
    EXPECT_FALSE(commandAllowed("NoSuchItem1", s));
}

// The dispatcher reads the snapshot through the lambda on every call, so changing the snapshot
// member changes the rules for the next run. snapshot is declared first, so it exists before the
// dispatcher is built.
class Dispatcher : public ::testing::Test {
protected:
    MenuSnapshot snapshot = scriptPage();
    CommandDispatcher dispatcher{[this] { return snapshot; }};
    testing::RecordingSink sink;
};

// A refused run returns false and skips both the command and the after-command hook. The allowed
// run calls each once.
TEST_F(Dispatcher, RunsACommandOnlyWhileItsRuleAllowsIt)
{
    int saves = 0;
    int afters = 0;
    dispatcher.add("Save1", PageScope::Any, [&saves] { ++saves; });
    dispatcher.setAfterCommand([&afters] { ++afters; });
    EXPECT_FALSE(dispatcher.run("Save1"));  // no changes
    snapshot.changed = true;
    EXPECT_TRUE(dispatcher.run("Save1"));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(afters, 1);
}

// Compile1's rule allows it here, but with no command registered it is disabled and will not run.
TEST_F(Dispatcher, AnEntryWithoutACommandForThePageIsDisabled)
{
    EXPECT_FALSE(dispatcher.state("Compile1", snapshot).enabled);
    EXPECT_FALSE(dispatcher.run("Compile1"));

    int script = 0;
    int mesh = 0;
    // A Script-scope command leaves the entry disabled on the MESH page until a Mesh-scope command
    // is added under the same name. Each page then runs its own.
    dispatcher.add("SelectAll1", PageScope::Script, [&script] { ++script; });
    EXPECT_TRUE(dispatcher.state("SelectAll1", snapshot).enabled);
    EXPECT_FALSE(dispatcher.state("SelectAll1", meshPage()).enabled);
    snapshot = meshPage();
    EXPECT_FALSE(dispatcher.run("SelectAll1"));
    dispatcher.add("SelectAll1", PageScope::Mesh, [&mesh] { ++mesh; });
    EXPECT_TRUE(dispatcher.run("SelectAll1"));
    snapshot = scriptPage();
    EXPECT_TRUE(dispatcher.run("SelectAll1"));
    EXPECT_EQ(script, 1);
    EXPECT_EQ(mesh, 1);
}

// Delete1 is hidden on a script page, so selected points on the canvas do not let its shortcut run
// it.
TEST_F(Dispatcher, AHiddenItemNeverRunsByItsShortCut)
{
    int deletes = 0;
    dispatcher.add("Delete1", PageScope::Any, [&deletes] { ++deletes; });
    snapshot.selectedPoints = 3;  // a selection on the canvas; the script page shows
    EXPECT_FALSE(dispatcher.run("Delete1"));
    EXPECT_EQ(deletes, 0);
}

// The exception's text goes to the sink as a message. run still returns true and the after-command
// hook still runs.
TEST_F(Dispatcher, ACommandThatThrowsIsReportedAndTheProgramGoesOn)
{
    int afters = 0;
    dispatcher.setAfterCommand([&afters] { ++afters; });
    dispatcher.add("New1", PageScope::Any, [] { throw std::runtime_error("out of paper"); });
    EXPECT_TRUE(dispatcher.run("New1"));
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0], "out of paper");
    EXPECT_EQ(afters, 1);
}

}  // namespace
}  // namespace quav
