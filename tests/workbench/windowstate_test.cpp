// The window state: change-level transitions, title and status panel, the reset after a
// load, and the page switch with the text undo ring.
#include "workbench/windowstate.h"

#include <gtest/gtest.h>

namespace quav {
namespace {

// Each case starts from the given level and applies one edit. A data edit lifts a level of 0 to 1
// and leaves 1 or 2 as they are. A script edit leaves 2 from any of the three levels. Every case
// also expects the changed flag set and the "Changed" panel text.
TEST(ChangeLevel, EditsRaiseItAsFarAsTheirKindNeeds)
{
    struct Case {
        const char* name;
        int before;
        bool equations;  // a script or symbol edit, else a data edit
        int after;
    };
    const Case cases[] = {
        {"data edit after a compile", 0, false, 1},
        {"data edit with data pending", 1, false, 1},
        {"data edit never lowers a pending compile", 2, false, 2},
        {"script edit after a compile", 0, true, 2},
        {"script edit with data pending", 1, true, 2},
        {"script edit with a compile pending", 2, true, 2},
    };
    for (const Case& c : cases) {
        Document doc;
        // A fresh Document is made for each case with only the level set, so no earlier case's
        // edit carries into it.
        doc.g.changeLevel = c.before;
        if (c.equations) markEquationsChanged(doc);
        else markDataChanged(doc);
        EXPECT_EQ(doc.g.changeLevel, c.after) << c.name;
        EXPECT_TRUE(doc.g.changed) << c.name;
        EXPECT_EQ(changedPanelText(doc), "Changed") << c.name;
    }
}

TEST(WindowState, TitleFollowsTheNamedFlag)
{
    Document doc;
    doc.g.name = "default.qvs";
    // While `named` is false the title is "Untitled" whatever `name` holds. Once it is set, the
    // name is shown with its case kept.
    EXPECT_EQ(windowTitle(doc), "Untitled");
    doc.g.named = true;
    doc.g.name = "plate.QVS";
    EXPECT_EQ(windowTitle(doc), "plate.QVS");
    // Nothing marked this document changed, so the status panel text is empty.
    EXPECT_EQ(changedPanelText(doc), "");
}

TEST(WindowState, ResetAfterLoadEmptiesBothRingsAndAsksForACompile)
{
    Document doc;
    doc.P.push_back({});
    doc.g.changed = true;
    // The level starts at 0, so reading 2 after the reset shows the reset raised it rather than
    // keeping it.
    doc.g.changeLevel = 0;
    WindowState state;
    // Each ring gets one step and dragging is set, so every expectation below checks something the
    // reset had to clear.
    recordTextEdit(state.undo, "", "x", 0);
    state.figureUndo.PushFU(doc);
    state.dragging = true;
    state.documentNumber = 4;
    resetAfterLoad(doc, state);
    // The document number goes from 4 to 5.
    EXPECT_EQ(state.documentNumber, 5) << "another document";
    EXPECT_FALSE(doc.g.changed);
    EXPECT_EQ(doc.g.changeLevel, 2);
    EXPECT_FALSE(state.undo.canUndo());
    EXPECT_EQ(state.undo.undostart, 0);
    EXPECT_FALSE(state.figureUndo.canUndo());
    EXPECT_FALSE(state.dragging);
    EXPECT_TRUE(state.pagesReplaced);
}

// The cases expect the text undo ring to survive a switch only when `from` and `to` are the same
// page. The MESH page has no memo, which shows as -1.
TEST(PageSwitch, AnotherPageEmptiesTheRingTheSamePageKeepsIt)
{
    struct Case {
        const char* name;
        Page from;
        Page to;
        bool kept;
    };
    const Case cases[] = {
        {"same script page", Page::Assume, Page::Assume, true},
        {"other script page", Page::Assume, Page::Initial, false},
        {"script page to MESH", Page::Equation, Page::Mesh, false},
        {"MESH to MESH", Page::Mesh, Page::Mesh, true},
        {"MESH to a script page", Page::Mesh, Page::SubVariable, false},
    };
    for (const Case& c : cases) {
        Document doc;
        WindowState state;
        switchPage(state, doc, c.from);
        recordTextEdit(state.undo, "", "x", 0);
        recordTextEdit(state.undo, "", "y", 1);
        PlainTextEditor memo("xy");
        // Two recorded edits and one undo leave one step each way. A kept ring therefore answers
        // true to both canUndo and canRedo, and an emptied one answers false to both.
        undoTextEdit(doc, memo, state.undo);  // leaves one redo step
        switchPage(state, doc, c.to);
        EXPECT_EQ(state.undo.canUndo(), c.kept) << c.name;
        EXPECT_EQ(state.undo.canRedo(), c.kept) << c.name;
        EXPECT_EQ(state.meshing(), c.to == Page::Mesh) << c.name;
        // On a script page `memo` holds that page's enum value.
        EXPECT_EQ(state.memo, c.to == Page::Mesh ? -1 : int(c.to)) << c.name;
    }
}

// `meshView` is set before the first switch and expected false after it. The panel stays disabled
// until PARMY is 1.
TEST(PageSwitch, TheMeshPageTakesInputOnlyWithASpaceCoordinateAndShowsSegments)
{
    Document doc;
    WindowState state;
    state.meshView = true;
    switchPage(state, doc, Page::Mesh);
    EXPECT_FALSE(state.meshPanelEnabled);
    EXPECT_FALSE(state.meshView);
    doc.g.PARMY = 1;
    switchPage(state, doc, Page::Mesh);
    EXPECT_TRUE(state.meshPanelEnabled);
}

TEST(PageSwitch, TheEquationPageTakesEditsOnlyWithATimeCoordinate)
{
    Document doc;
    // The Assume page takes edits with no time coordinate. The Equation page takes them only once
    // PARMT is set.
    EXPECT_TRUE(scriptPageEditable(doc, int(Page::Assume)));
    EXPECT_FALSE(scriptPageEditable(doc, int(Page::Equation)));
    doc.g.PARMT = 1;
    EXPECT_TRUE(scriptPageEditable(doc, int(Page::Equation)));
}

}  // namespace
}  // namespace quav
