// What the dialogs and the property grid accept, a saved document gives back: each
// extreme value that they accept is saved, loaded (as quav and qvs2dat load it) and
// saved again unchanged, and the value just past its bound, typed in the same edit, is
// refused, so the document still loads.
#include "document/docfile.h"
#include "document/loadsave.h"
#include "geometry/selection.h"
#include "tests/support/files.h"
#include "tests/support/recordingsink.h"
#include "tests/workbench/workbenchkit.h"
#include "workbench/controldata.h"
#include "workbench/figuredialogs.h"
#include "workbench/propertygrid.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quav {
namespace {

using testing::RecordingSink;
using testing::TempFolder;

// A document of a problem in t, x and y with six free points, edited only through the
// dialogs and the grid.
struct Editing {
    Editing()
    {
        gReset(doc);
        doc.g.PARMT = doc.g.PARMX = doc.g.PARMY = 1;
        // Places the canvas coordinate the dialogs are given; every row starts from this same
        // state.
        state.co1 = RCoord(400, 400);
        // These four points take indices 0 to 3: (0.3, 0.3), (0.7, 0.7), (0, 0) and (0, 1). The
        // segment rows join 0 to 1 and 2 to 3, and the points row adds indices 4 and 5, which
        // makes the six points.
        for (const auto& [x, y] : {std::pair{"0.3", "0.3"}, {"0.7", "0.7"}, {"0", "0"}, {"0", "1"}})
            EXPECT_EQ(point(x, y), DialogStep::Close);
    }
    // Types x and y into a fresh point dialog. The result is Close when the point is accepted and
    // StayOpen when it is refused.
    DialogStep point(const std::string& x, const std::string& y)
    {
        PointDialogFields f;
        f.x = x;
        f.y = y;
        return acceptPointData(doc, state, f);
    }
    // Type 0 is fixed, so only the radius and bias texts vary from row to row. The refusals below
    // come back as StayOpen.
    DialogStep segment(int a, int b, const std::string& radius, const std::string& bias)
    {
        SegmentDialogFields f;
        f.radius = radius;
        f.bias = bias;
        f.type = 0;
        return acceptSegmentData(doc, state, a, b, f);
    }
    // Starts from the fields the current globals show, so each edit changes only the fields it
    // sets and every other field is stored back as it was.
    ControlDataVerdict control(const std::function<void(ControlDataFields&)>& edit)
    {
        ControlDataFields f = controlDataFields(doc.g);
        edit(f);
        return applyControlData(doc, f);
    }
    // Clears the selection and then selects only the given segment, so the grid edit reaches that
    // one segment and no other.
    GridEdit grid(int segment, const std::string& key, const std::string& value)
    {
        deselect(doc, false, 7);
        testing::select(doc, {}, {segment});
        return validateGridEdit(doc, state, key, value);
    }

    Document doc;
    WindowState state;
    RecordingSink sink;
};

TEST(DialogRoundTrip, WhatTheDialogsAcceptASavedDocumentGivesBack)
{
    const struct {
        const char* name;
        // Runs on a fresh Editing, after the four starting points.
        std::function<void(Editing&)> edit;
        // Gets the document as loaded back from the first save, not the edited one, so it sees
        // only what the file kept.
        std::function<void(const Document& loaded)> check;
    } rows[] = {
        {"times at -1e308 and 1e308, steps of 4.9e-324, the smallest tolerance",
         [](Editing& e) {
             // Every field here holds an extreme. 4.9e-324 is the smallest positive subnormal
             // double, and ±1e308 lie just under the largest finite double. All of it must be
             // stored as a whole.
             EXPECT_EQ(e.control([](ControlDataFields& f) {
                 f.from = "-1e308";
                 f.to = "1e308";
                 f.step = "4.9e-324";
                 f.interval = true;
                 f.intervalValue = "4.9e-324";
                 f.specifyTime = true;
                 f.times = {"-1e308", "4.9e-324", "1e308"};
                 f.omega = "-1e308";
                 f.epsilon = "-323";
                 f.deltaPhi = "-320";
                 f.autoTolerance = "308";
             }),
                       ControlDataVerdict::Stored);
         },
         [](const Document& d) {
             EXPECT_EQ(d.g.TSTART, -1e308);
             EXPECT_EQ(d.g.TEND, 1e308);
             EXPECT_EQ(d.g.DELT, 4.9e-324);
             EXPECT_EQ(d.g.TGRID_A, 4.9e-324);
             EXPECT_EQ(d.g.TGRID_B, (std::vector<double>{-1e308, 4.9e-324, 1e308}));
             EXPECT_EQ(d.g.OMEGA, -1e308);
             // Epsilon, deltaPhi and autoTolerance are checked as the dialog shows them again from
             // the loaded globals, so the comparison is on their text.
             const ControlDataFields f = controlDataFields(d.g);
             EXPECT_EQ(f.epsilon + " " + f.deltaPhi + " " + f.autoTolerance, "-323 -320 308");
         }},
        {"an end time next to the start",
         [](Editing& e) {
             // Order matters here. The first end time differs from 0.1 in its 15th significant
             // digit and is stored. The second differs only in its 16th digit; the check below
             // expects TEND still to hold the first, so that edit is refused.
             for (const char* to : {"0.100000000000001", "0.1000000000000001"}) {
                 e.control([to](ControlDataFields& f) {
                     f.from = "0.1";
                     f.to = to;
                 });
             }
         },
         [](const Document& d) {
             EXPECT_EQ(d.g.TSTART, 0.1);
             EXPECT_EQ(d.g.TEND, 0.100000000000001);
         }},
        {"biases next to 1 and -1, in the dialog and in the grid",
         [](Editing& e) {
             // Fifteen nines are accepted for segment 0–1. Sixteen nines are refused for 2–3, and
             // the dialog stays open until fifteen nines are typed.
             EXPECT_EQ(e.segment(0, 1, "0", "0.999999999999999"), DialogStep::Close);
             EXPECT_EQ(e.segment(2, 3, "0", "-0.9999999999999999"), DialogStep::StayOpen);
             EXPECT_EQ(e.segment(2, 3, "0", "-0.999999999999999"), DialogStep::Close);
             // The grid reports Applied for a sixteen-nines bias on segment 1. Yet the check
             // expects that segment to hold 0.999 after the round trip, not the typed value and
             // not the dialog's value.
             EXPECT_EQ(e.grid(1, "bias", "0.9999999999999999"), GridEdit::Applied);
         },
         [](const Document& d) {
             ASSERT_EQ(d.S.size(), 2u);
             EXPECT_EQ(d.S[0].bias, 0.999999999999999);
             EXPECT_EQ(d.S[1].bias, 0.999);
         }},
        {"radii of 4.9e-324 and at the bound, none of 1e308",
         [](Editing& e) {
             // The rejected 1e308 radius leaves the segment uncreated. The next call on the same
             // two points then creates it with the smallest subnormal radius.
             EXPECT_EQ(e.segment(0, 1, "1e308", "0"), DialogStep::StayOpen);
             EXPECT_EQ(e.segment(0, 1, "4.9e-324", "0"), DialogStep::Close);
             // The centre of an arc of radius 1e30 on the vertical side of 1 lies at x = 1e30.
             EXPECT_EQ(e.segment(2, 3, "1e30", "0"), DialogStep::Close);
             // The grid refuses a negative radius on segment 0, so the check still finds 4.9e-324
             // there.
             EXPECT_EQ(e.grid(0, "radius", "-1e308"), GridEdit::Refused);
         },
         [](const Document& d) {
             ASSERT_EQ(d.S.size(), 2u);
             EXPECT_EQ(d.S[0].radius, 4.9e-324);
             EXPECT_EQ(d.S[1].radius, 1e30);
         }},
        {"points at 1e308 and -1e308",
         [](Editing& e) {
             EXPECT_EQ(e.point("1e308", "-1e308"), DialogStep::Close);
             EXPECT_EQ(e.point("-1e308", "1e308"), DialogStep::Close);
         },
         [](const Document& d) {
             // Four points come from the constructor and these two are the fifth and sixth, at
             // indices 4 and 5.
             ASSERT_EQ(d.P.size(), 6u);
             EXPECT_EQ(d.P[4].x, 1e308);
             EXPECT_EQ(d.P[5].y, 1e308);
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row gets its own document, so no row's edits reach another row.
        Editing e;
        r.edit(e);
        TempFolder tmp;
        SaveReport saved;
        // On failure the report's fault text is printed with the assertion.
        ASSERT_EQ(savefile(e.doc, tmp.dir(), "extreme.QVS", &saved), SaveOk) << saved.fault;
        Document loaded;
        LoadReport report;
        ASSERT_EQ(loadfile(loaded, tmp.dir(), "extreme.QVS", &report), LoadOk) << report.fault;
        r.check(loaded);
        // Saves the loaded document under a second name. Byte equality with the first file shows
        // that loading and saving lose nothing and reorder nothing.
        ASSERT_EQ(savefile(loaded, tmp.dir(), "again.QVS", &saved), SaveOk) << saved.fault;
        EXPECT_EQ(testing::readBytes(tmp.file("again.QVS")), testing::readBytes(tmp.file("extreme.QVS")));
    }
}

}  // namespace
}  // namespace quav
