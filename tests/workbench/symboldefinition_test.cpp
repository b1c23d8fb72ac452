// The symbol definition dialog without a display: names added, refused, deleted and
// dragged; what OK writes (symbols, input values by name, graphs, coordinates) and what it
// refuses; a switch of a space coordinate asked for before the figure goes, and nothing
// stored when the user says No.
#include "workbench/symboldefinition.h"

#include "tests/support/figure.h"
#include "tests/workbench/workbenchkit.h"

#include <gtest/gtest.h>

namespace quav::testing {
namespace {

using Names = std::vector<std::string>;

// Builds the shared starting document with four name lists, indexed 0 to 3, and one numbered input
// row per list entry. Each row holds one value per name in list 2, in that list's order, so
// A=1/10, B=2/20 and C=3/30. This lets the tests see values follow their names. The time
// coordinate starts switched on.
Document symbolsDocument()
{
    Document doc;
    gReset(doc);
    doc.vnam = {Names{"u", "v"}, Names{"w"}, Names{"A", "B", "C"}, Names{"tmp"}};
    doc.nv[0] = 2;
    doc.nv[1] = 1;
    doc.nv[2] = 1;
    doc.ncv.inputs = 3;
    doc.ncv.rows = {{1, 2, 3}, {10, 20, 30}};
    doc.ncv.header = {"first", "second"};
    doc.g.PARMT = 1;
    return doc;
}

// Each case starts from a fresh document with "ärger" added to list 3 and "α" to list 1, so
// uniqueness is checked across every list and with Unicode case folding. "ÄRGER" in list 2 meets
// "ärger" in list 3, "Α" meets "α", and "a" in list 1 meets "A" in list 2.
TEST(SymbolNames, AddTrimsAndRefusesEmptyOrUsedNamesCaseInsensitivelyAsUnicode)
{
    struct Case {
        const char* name;
        int category;
        std::string typed;
        bool added;
        std::string stored;
    };
    const Case cases[] = {
        {"plain", 0, "p", true, "p"},
        {"blanks around are trimmed", 3, "  q \t", true, "q"},
        {"only blanks", 0, "   ", false, ""},
        {"empty", 1, "", false, ""},
        {"used in its own list", 0, "u", false, ""},
        {"used in another list, other case", 1, "a", false, ""},
        {"non-ASCII used, other case", 2, "ÄRGER", false, ""},
        {"non-ASCII, another letter", 2, "ärgor", true, "ärgor"},
        {"Greek capital of a used small letter", 0, "Α", false, ""},
        {"another Greek letter", 0, "β", true, "β"},
    };
    for (const Case& c : cases) {
        Document doc = symbolsDocument();
        doc.vnam[3].push_back("ärger");
        doc.vnam[1].push_back("α");
        SymbolDefinition d(doc);
        // The count is taken before the call so that each case proves the list grows by exactly
        // one on success and stays the same on refusal.
        const int before = d.count(c.category);
        EXPECT_EQ(d.add(c.category, c.typed), c.added) << c.name;
        // An ASSERT here ends the whole test, not just this case, so back() is never compared
        // against a list whose size was wrong.
        ASSERT_EQ(d.count(c.category), before + (c.added ? 1 : 0)) << c.name;
        if (c.added) {
            EXPECT_EQ(d.list(c.category).back(), c.stored) << c.name;
        }
    }
}

// Letters and digits count by Unicode class, not ASCII: Greek letters and the Arabic-Indic digit
// survive. The euro sign, the blank, the signs and a 0xFF byte, which is never valid UTF-8, are
// all dropped, while the text around them is kept.
TEST(SymbolNames, TypedAndPastedTextKeepsOnlyLettersDigitsAndUnderscores)
{
    const std::pair<std::string, std::string> cases[] = {
        {"a_1", "a_1"}, {"a b", "ab"}, {"x-y+z", "xyz"}, {"αβ٣", "αβ٣"}, {"t€", "t"}, {"x\xff", "x"},
    };
    for (const auto& [typed, kept] : cases) EXPECT_EQ(filterSymbolText(typed), kept) << typed;
    EXPECT_TRUE(symbolCharAllowed(U'ж'));
    EXPECT_FALSE(symbolCharAllowed(U' '));
}

// Removing index 1 of A,B,C leaves two names, so index 2 is now past the end and fails, like any
// negative index; a failed remove changes nothing.
TEST(SymbolNames, DeleteRemovesTheChosenItemOnly)
{
    SymbolDefinition d(symbolsDocument());
    EXPECT_TRUE(d.remove(2, 1));
    EXPECT_EQ(d.list(2), (Names{"A", "C"}));
    EXPECT_FALSE(d.remove(2, 2));
    EXPECT_FALSE(d.remove(1, -1));
}

// Each move list starts with a step over the source list at the name's own index, which picks the
// name up. Gaps count places in the target list as it is shown without the dragged name. In the
// first case, gap 5 past the end of B,C puts A last, and in the second, gap 1 gives B,A,C.
TEST(SymbolDrag, NamesMoveWithinAndBetweenListsAndNeverGetLost)
{
    struct Step {
        int list;  // -1: over the background
        int gap;
    };
    struct Case {
        const char* name;
        int src;
        int index;
        std::vector<Step> moves;
        bool endOnList;
        Names variables;
        Names inputs;
    };
    // A drop that does not end on a list (background or cancel) puts the name back where it was.
    // In the last case the first step is over another list before any pick-up, so nothing moves
    // even though the drop counts as on a list.
    const Case cases[] = {
        {"to the end of its own list", 2, 0, {{2, 0}, {2, 5}}, true, {"u", "v"}, {"B", "C", "A"}},
        {"one place down", 2, 0, {{2, 0}, {2, 1}}, true, {"u", "v"}, {"B", "A", "C"}},
        {"into another list", 2, 1, {{2, 1}, {0, 1}}, true, {"u", "B", "v"}, {"A", "C"}},
        {"dropped on the background", 2, 1, {{2, 1}, {0, 0}, {-1, 0}}, false, {"u", "v"}, {"A", "B", "C"}},
        {"cancelled over a list", 0, 0, {{0, 0}, {2, 3}}, false, {"u", "v"}, {"A", "B", "C"}},
        {"another list before any pick-up refuses", 2, 2, {{0, 0}}, true, {"u", "v"}, {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        SymbolDefinition d(symbolsDocument());
        d.startDrag(c.src, c.index);
        for (const Step& s : c.moves) {
            if (s.list < 0) d.dragOverBackground();
            else d.dragOver(s.list, s.gap);
        }
        d.endDrag(c.endOnList && d.drag().iy >= 0);
        EXPECT_EQ(d.list(0), c.variables) << c.name;
        EXPECT_EQ(d.list(2), c.inputs) << c.name;
        // Every case, refused or not, must leave no drag running.
        EXPECT_FALSE(d.drag().active()) << c.name;
    }
}

// B is picked up and never released. A new startDrag first returns B to its place, but the new
// index is read from the list as shown without B. Thus inputs A,C at index 1 picks C, which lands
// before u, and B ends up back between A and C.
TEST(SymbolDrag, ADragStartedWhileAnEarlierOneNeverEndedPutsTheEarlierNameBackFirst)
{
    struct Case {
        const char* name;
        int src;
        int index;  // as shown, without the name of the earlier drag
        Names variables;
        Names inputs;
    };
    const Case cases[] = {
        {"after the earlier name's place", 2, 1, {"C", "u", "v"}, {"A", "B"}},
        {"before it", 2, 0, {"A", "u", "v"}, {"B", "C"}},
        {"from another list", 0, 1, {"v", "u"}, {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        SymbolDefinition d(symbolsDocument());
        d.startDrag(2, 1);
        d.dragOver(2, 1);  // "B" picked up; its release never comes
        d.startDrag(c.src, c.index);
        d.dragOver(c.src, c.index);
        d.dragOver(0, 0);
        d.endDrag(true);
        EXPECT_EQ(d.list(0), c.variables) << c.name;
        EXPECT_EQ(d.list(2), c.inputs) << c.name;
    }
}

// Rows are 16 high: y 7 is nearer boundary 0 and y 9 nearer 16, giving gaps 0 and 1. y 400 and -30
// are held to the list's ends, gaps 3 and 0. With 2 as the first argument, y 20 gives 3.
TEST(SymbolDrag, TheGapIsTheNearestRowBoundaryWithinTheList)
{
    EXPECT_EQ(symbolDropGap(0, 0, 16, 3), 0);
    EXPECT_EQ(symbolDropGap(0, 7, 16, 3), 0);
    EXPECT_EQ(symbolDropGap(0, 9, 16, 3), 1);
    EXPECT_EQ(symbolDropGap(2, 20, 16, 5), 3);
    EXPECT_EQ(symbolDropGap(0, 400, 16, 3), 3);
    EXPECT_EQ(symbolDropGap(0, -30, 16, 3), 0);
}

// Each case applies an edit and checks that the input rows' columns were rebuilt by name.
// Reordering permutes each row, and a new name such as D, or a variable moved in, gets a 0 column.
// "a" takes A's old values, so the match ignores case. Emptying the list keeps the rows untouched,
// and the header is never rewritten.
TEST(SymbolOk, InputsKeepTheirValuesByNameWhereverTheyMove)
{
    struct Case {
        const char* name;
        std::function<void(SymbolDefinition&)> edit;
        Names inputs;
        std::vector<std::vector<double>> rows;
    };
    const Case cases[] = {
        {"unchanged", [](SymbolDefinition&) {}, {"A", "B", "C"}, {{1, 2, 3}, {10, 20, 30}}},
        {"reordered by drag",
         [](SymbolDefinition& d) {
             d.startDrag(2, 0);
             d.dragOver(2, 0);
             d.dragOver(2, 2);
             d.endDrag(true);
         },
         {"B", "C", "A"},
         {{2, 3, 1}, {20, 30, 10}}},
        {"renamed: deleted and added",
         [](SymbolDefinition& d) {
             d.remove(2, 1);
             d.add(2, "D");
         },
         {"A", "C", "D"},
         {{1, 3, 0}, {10, 30, 0}}},
        {"only the case changed",
         [](SymbolDefinition& d) {
             d.remove(2, 0);
             d.add(2, "a");
         },
         {"B", "C", "a"},
         {{2, 3, 1}, {20, 30, 10}}},
        {"a variable dragged in starts at 0",
         [](SymbolDefinition& d) {
             d.startDrag(0, 0);
             d.dragOver(0, 0);
             d.dragOver(2, 0);
             d.endDrag(true);
         },
         {"u", "A", "B", "C"},
         {{0, 1, 2, 3}, {0, 10, 20, 30}}},
        {"all removed: the rows stay",
         [](SymbolDefinition& d) {
             while (d.count(2) > 0) d.remove(2, 0);
         },
         {},
         {{1, 2, 3}, {10, 20, 30}}},
    };
    for (const Case& c : cases) {
        ScriptedSink sink;
        Document doc = symbolsDocument();
        FigureUndo fu;
        // The dialog works on its own copy of the names; nothing reaches the document until apply
        // is given it.
        SymbolDefinition d(doc);
        c.edit(d);
        ASSERT_EQ(d.apply(doc, fu), SymbolOkResult::Stored) << c.name;
        EXPECT_EQ(doc.vnam[2], c.inputs) << c.name;
        EXPECT_EQ(doc.ncv.inputs, int(c.inputs.size())) << c.name;
        EXPECT_EQ(doc.ncv.rows, c.rows) << c.name;
        EXPECT_EQ(doc.ncv.header, (Names{"first", "second"})) << c.name;
        EXPECT_TRUE(sink.messages.empty()) << c.name;
    }
}

// After an apply that leaves no inputs, the old rows remain, but a later "A" does not pick up the
// old 1 and 10. Each of the two rows shrinks to one column holding 0.
TEST(SymbolOk, InputsAddedAfterTheListWasEmptiedStartAtZero)
{
    ScriptedSink sink;
    Document doc = symbolsDocument();
    FigureUndo fu;
    SymbolDefinition emptied(doc);
    while (emptied.count(2) > 0) emptied.remove(2, 0);
    ASSERT_EQ(emptied.apply(doc, fu), SymbolOkResult::Stored);
    SymbolDefinition again(doc);
    again.add(2, "A");
    ASSERT_EQ(again.apply(doc, fu), SymbolOkResult::Stored);
    EXPECT_EQ(doc.ncv.rows, (std::vector<std::vector<double>>{{0}, {0}}));
}

// The lists are stored whole, with the counts in nv following them. The time coordinate switched
// off still keeps its trimmed name. The change level is raised to 2 and the document is marked
// changed.
TEST(SymbolOk, StoresEveryListItsCountsAndTheCoordinatesAtLevelTwo)
{
    ScriptedSink sink;
    Document doc = symbolsDocument();
    doc.g.changeLevel = 0;
    FigureUndo fu;
    SymbolDefinition d(doc);
    d.add(0, "z");
    d.add(1, "s1");
    d.remove(3, 0);
    d.setCoordinate(0, false, "  time ");
    ASSERT_EQ(d.apply(doc, fu), SymbolOkResult::Stored);
    EXPECT_EQ(doc.vnam[0], (Names{"u", "v", "z"}));
    EXPECT_EQ(doc.vnam[1], (Names{"w", "s1"}));
    EXPECT_TRUE(doc.vnam[3].empty());
    EXPECT_EQ(doc.nv[0], 3);
    EXPECT_EQ(doc.nv[1], 2);
    EXPECT_EQ(doc.nv[2], 0);
    EXPECT_EQ(doc.g.PARMT, 0);
    EXPECT_EQ(doc.coordName[0], "time");  // stored trimmed, also while switched off
    EXPECT_EQ(doc.g.changeLevel, 2);
    EXPECT_TRUE(doc.g.changed);
}

// An apply with no edits still raises the change level to 2 and sets the changed flag, so OK alone
// is enough to mark the equations for renewal.
TEST(SymbolOk, OkWithoutEditsStillMarksTheEquationsChanged)
{
    ScriptedSink sink;
    Document doc = symbolsDocument();
    doc.g.changeLevel = 0;
    doc.g.changed = false;
    FigureUndo fu;
    ASSERT_EQ(SymbolDefinition(doc).apply(doc, fu), SymbolOkResult::Stored);
    EXPECT_EQ(doc.g.changeLevel, 2);
    EXPECT_TRUE(doc.g.changed);
}

// The message quotes the name untrimmed, followed by "?" and the coordinate. " " gives " ?
// (Parameter t)", and "S " clashes with x's "s" by case. Only the first bad coordinate is
// reported, in t, x, y order. A scripted Yes means a switch question, if one comes, lets the store
// go on, so each refusal comes from the name check alone.
TEST(SymbolOk, RefusesABadNameOfASwitchedOnCoordinateAndStoresNothing)
{
    struct Case {
        const char* name;
        std::array<bool, 3> on;
        std::array<std::string, 3> typed;
        std::string message;  // empty: stored
    };
    const Case cases[] = {
        {"empty t", {true, false, false}, {" ", "x", "y"}, " ? (Parameter t)"},
        {"x used as a variable", {false, true, false}, {"t", "U", "y"}, "U? (Parameter x)"},
        {"y used by x", {false, true, true}, {"t", "s", "S "}, "S ? (Parameter y)"},
        {"a blank inside", {true, false, false}, {"t 1", "x", "y"}, "t 1? (Parameter t)"},
        {"t checked before x", {true, true, false}, {"", "", "y"}, "? (Parameter t)"},
        {"switched off: not checked", {false, false, false}, {"", "u", "y"}, ""},
        {"trimmed name is fine", {true, true, true}, {" tt ", "xx", "yy"}, ""},
    };
    for (const Case& c : cases) {
        ScriptedSink sink;
        sink.answers = {Answer::Yes};
        Document doc = symbolsDocument();
        doc.g.changeLevel = 0;
        // The copy lets a refused apply be shown to leave every name list, the added "extra"
        // included, exactly as it was.
        const Document before = doc;
        FigureUndo fu;
        SymbolDefinition d(doc);
        d.add(0, "extra");
        for (int k = 0; k < 3; ++k) d.setCoordinate(k, c.on[size_t(k)], c.typed[size_t(k)]);
        const SymbolOkResult r = d.apply(doc, fu);
        if (c.message.empty()) {
            EXPECT_EQ(r, SymbolOkResult::Stored) << c.name;
            EXPECT_TRUE(sink.messages.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(r, SymbolOkResult::Refused) << c.name;
        EXPECT_EQ(sink.messages, Names{c.message}) << c.name;
        EXPECT_EQ(doc.vnam, before.vnam) << c.name;
        EXPECT_EQ(doc.g.changeLevel, 0) << c.name;
        EXPECT_FALSE(doc.g.changed) << c.name;
    }
}

// A figure with two points and a segment, plus filled GP, CT, Integ1 and mesh phase 2, so a
// confirmed switch can be seen to empty each of them.
Document documentWithFigure()
{
    FigureBuilder b;
    const int p0 = b.point(0, 0);
    const int p1 = b.point(1, 0);
    b.segment(p0, p1);
    Document doc = b.finish();
    doc.GP.resize(5);
    doc.CT.resize(2);
    doc.Integ1 = {{"wall", {1, -2}}};
    doc.mesh_phase = 2;
    doc.vnam[0] = {"u"};
    doc.nv[0] = 1;
    return doc;
}

// Switching off y or x asks one "Warning" question before anything is written. No returns Declined
// with lists, switches, change level, figure, mesh and undo untouched, even with a pending
// temporary "x". Yes stores the edits, frees the name "x" for the temporary, clears the figure and
// undo history, and sets mesh phase 1.
TEST(SymbolOk, SwitchingASpaceCoordinateAsksBeforeTheFigureGoesAndNoStoresNothing)
{
    struct Case {
        const char* name;
        int coordinate;         // switched off (the figure has x and y on)
        std::string temporary;  // added as a temporary
        Answer answer;
    };
    const Case cases[] = {
        {"No: back to the dialog", 2, "v", Answer::No},
        {"No with a temporary named like the coordinate switched off", 1, "x", Answer::No},
        {"Yes empties figure, mesh and undo history", 2, "v", Answer::Yes},
        {"Yes frees the name of the coordinate switched off", 1, "x", Answer::Yes},
    };
    for (const Case& c : cases) {
        ScriptedSink sink;
        sink.answers = {c.answer};
        Document doc = documentWithFigure();
        doc.g.changeLevel = 0;
        FigureUndo fu;
        // An undo entry is pushed first so that Yes can be seen to clear the history and No to
        // keep it.
        fu.PushFU(doc);
        SymbolDefinition d(doc);
        d.add(3, c.temporary);
        // The coordinate keeps the document's own name, so the switch is the only change.
        d.setCoordinate(c.coordinate, false, doc.coordName[size_t(c.coordinate)]);
        const SymbolOkResult r = d.apply(doc, fu);
        EXPECT_EQ(sink.questions, Names{kSwitchCoordinateQuestion}) << c.name;
        EXPECT_EQ(sink.questionCaptions, Names{"Warning"}) << c.name;
        EXPECT_TRUE(sink.messages.empty()) << c.name;
        if (c.answer == Answer::No) {
            EXPECT_EQ(r, SymbolOkResult::Declined) << c.name;
            EXPECT_TRUE(doc.vnam[3].empty()) << c.name;
            EXPECT_EQ(doc.g.PARMX, 1) << c.name;
            EXPECT_EQ(doc.g.PARMY, 1) << c.name;
            EXPECT_EQ(doc.g.changeLevel, 0) << c.name;
            EXPECT_FALSE(doc.g.changed) << c.name;
            EXPECT_EQ(doc.P.size(), 2u) << c.name;
            EXPECT_EQ(doc.mesh_phase, 2) << c.name;
            EXPECT_TRUE(fu.canUndo()) << c.name;
            continue;
        }
        EXPECT_EQ(r, SymbolOkResult::Stored) << c.name;
        EXPECT_EQ(doc.vnam[3], Names{c.temporary}) << c.name;  // the other edits are stored
        EXPECT_EQ(c.coordinate == 1 ? doc.g.PARMX : doc.g.PARMY, 0) << c.name;
        EXPECT_EQ(doc.g.changeLevel, 2) << c.name;
        EXPECT_TRUE(doc.P.empty() && doc.S.empty() && doc.O.empty() && doc.GP.empty() && doc.CT.empty())
            << c.name;
        EXPECT_TRUE(doc.Integ1.empty()) << c.name;
        EXPECT_EQ(doc.nGroup, 0) << c.name;
        EXPECT_EQ(doc.mesh_phase, 1) << c.name;
        EXPECT_FALSE(fu.canUndo()) << c.name;
    }
}

// Both applies share one sink, so the final check covers both. With no figure, switching x on asks
// nothing. Switching time on with a figure present also asks nothing and leaves the figure and
// mesh as they were.
TEST(SymbolOk, NoQuestionWhenThereIsNoFigureOrWhenOnlyTimeIsSwitched)
{
    ScriptedSink sink;
    Document empty;
    gReset(empty);
    FigureUndo fu;
    SymbolDefinition on(empty);
    on.setCoordinate(1, true, "x");
    ASSERT_EQ(on.apply(empty, fu), SymbolOkResult::Stored);
    EXPECT_EQ(empty.g.PARMX, 1);

    Document doc = documentWithFigure();
    SymbolDefinition t(doc);
    t.setCoordinate(0, true, "t");
    ASSERT_EQ(t.apply(doc, fu), SymbolOkResult::Stored);
    EXPECT_EQ(doc.g.PARMT, 1);
    EXPECT_EQ(doc.P.size(), 2u);
    EXPECT_EQ(doc.mesh_phase, 2);
    EXPECT_TRUE(sink.questions.empty());
}

// Builds a graph whose number is the graph type and whose text is the horizontal axis name, with
// one data entry per name and its int1 flag.
RGraphAttr graph(int type, std::string horizontal, std::vector<std::pair<std::string, int>> entries)
{
    RGraphAttr g;
    g.name = "g";
    g.number = type;
    g.text = std::move(horizontal);
    for (auto& [name, flag] : entries) {
        RVaxisData d;
        d.name = name;
        d.int1 = flag;
        g.data.push_back(d);
    }
    return g;
}

// A time graph follows the renamed t, and "U" matches variable u by case. Any switch change drops
// all graphs. Deleting v drops both graphs, even the one naming only u. In type 1, entries are
// read in pairs: pair v/w, with v flagged 1, fits, and the unflagged gone/gone pair is ignored.
// The flagged w/gone pair drops the graph, and a lone entry is not checked further.
TEST(SymbolOk, GraphsFollowTheNamesOrGoWhenTheyNoLongerFit)
{
    struct Case {
        const char* name;
        std::vector<RGraphAttr> graphs;
        std::function<void(SymbolDefinition&)> edit;
        size_t kept;
        std::string firstHorizontal;
    };
    const Case cases[] = {
        {"a time graph follows the renamed t",
         {graph(0, "t", {{"U", 0}, {"w", 0}})},
         [](SymbolDefinition& d) { d.setCoordinate(0, true, "time"); },
         1,
         "time"},
        {"a switch change drops every graph",
         {graph(0, "t", {{"u", 0}})},
         [](SymbolDefinition& d) { d.setCoordinate(2, true, "y"); },
         0,
         ""},
        {"a vertical axis naming a deleted variable",
         {graph(0, "t", {{"u", 0}}), graph(0, "t", {{"v", 0}})},
         [](SymbolDefinition& d) { d.remove(0, 1); },
         0,
         ""},
        {"an input is no vertical axis", {graph(0, "t", {{"A", 0}})}, [](SymbolDefinition&) {}, 0, ""},
        {"a variable graph whose pairs fit",
         {graph(1, "u", {{"v", 1}, {"w", 0}, {"gone", 0}, {"gone", 0}})},
         [](SymbolDefinition&) {},
         1,
         "u"},
        {"a variable graph with a pair in use naming a gone name",
         {graph(1, "", {{"u", 0}, {"v", 0}, {"w", 1}, {"gone", 0}})},
         [](SymbolDefinition&) {},
         0,
         ""},
        {"a horizontal axis naming a temporary",
         {graph(2, "tmp", {})},
         [](SymbolDefinition&) {},
         0,
         ""},
        {"a short graph has nothing more to check", {graph(1, "w", {{"u", 1}})}, [](SymbolDefinition&) {}, 1, "w"},
    };
    for (const Case& c : cases) {
        ScriptedSink sink;
        Document doc = symbolsDocument();
        doc.ga = c.graphs;
        FigureUndo fu;
        SymbolDefinition d(doc);
        c.edit(d);
        ASSERT_EQ(d.apply(doc, fu), SymbolOkResult::Stored) << c.name;
        ASSERT_EQ(doc.ga.size(), c.kept) << c.name;
        if (c.kept > 0) {
            EXPECT_EQ(doc.ga[0].text, c.firstHorizontal) << c.name;
        }
    }
}

}  // namespace
}  // namespace quav::testing
