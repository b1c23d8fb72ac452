// The Copy command's copies: repeat counts from one to the largest an edit takes, for a
// shift and a rotation, copied, refused up front or cancelled; the bounds a copy is held
// to, and the count a refusal advises; copies refused by the thousand, told once; and the
// copy job against the straight transcription of the rule on random figures, with their
// own selections and with everything selected.
#include "workbench/copyjob.h"

#include "geometry/drawing.h"
#include "geometry/figurecheck.h"
#include "mesh/context.h"
#include "tests/geometry/figure_support.h"
#include "tests/workbench/copy_reference.h"
#include "tests/workbench/workbenchkit.h"
#include "workbench/figureedit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace quav::testing {
namespace {

using Texts = std::array<std::string, kTransformEdits>;

// The edits with `values` in the page's edits, in their order, and the repeat count `n`.
Texts edits(TransformPage page, const std::vector<std::string>& values, const std::string& n = "1")
{
    Texts t;
    t.fill("0");
    t[ShiftRepeat] = t[RotateRepeat] = "1";
    const int first[] = {ShiftX, MirrorXStart, RotateXCenter};
    for (size_t i = 0; i < values.size(); ++i) t[size_t(first[int(page)]) + i] = values[i];
    if (page != TransformPage::Mirror) t[page == TransformPage::Shift ? ShiftRepeat : RotateRepeat] = n;
    return t;
}

Texts shiftBy(const std::string& dx, const std::string& dy, const std::string& n)
{
    return edits(TransformPage::Shift, {dx, dy}, n);
}

// Cancel asked once the copies are half done, as a user pressing Cancel would.
class CancelHalfway : public CopyRunner, public Progress {
public:
    void runCopy(CopyJob& job) override { job.run(*this); }
    void position(int percent) override
    {
        if (percent >= 50) cancel = true;
    }
};

enum class Expect { Copied, Refused, Cancelled };

TEST(CopyJob, RepeatCountsUpToTheLargestAreCopiedRefusedOrCancelled)
{
    const Texts shift = shiftBy("2", "0", "1");
    // 0.03 degrees a copy about a centre 5,000 below: the copies of the unit square lie
    // 2.6 apart along the circle, and 10,000 of them turn 300 degrees.
    const Texts rotate = edits(TransformPage::Rotate, {"0", "-5000", "0.03"});
    const std::string tooMany =
        "Too many copies: the figure would have 15032385536 points, and a figure may have at most 2000000 (as many "
        "as a mesh may have grid points). Copy this selection at most 285713 times.";
    struct Case {
        const char* name;
        TransformPage page;
        int repeat;
        bool cancel;
        Expect expect;
    };
    const Case cases[] = {
        {"shift once", TransformPage::Shift, 1, false, Expect::Copied},
        {"shift three times", TransformPage::Shift, 3, false, Expect::Copied},
        {"shift 10,000 times", TransformPage::Shift, 10000, false, Expect::Copied},
        {"shift 10,000 times, cancelled halfway", TransformPage::Shift, 10000, true, Expect::Cancelled},
        {"shift 2147483647 times", TransformPage::Shift, 2147483647, false, Expect::Refused},
        {"rotate once", TransformPage::Rotate, 1, false, Expect::Copied},
        {"rotate three times", TransformPage::Rotate, 3, false, Expect::Copied},
        {"rotate 10,000 times", TransformPage::Rotate, 10000, false, Expect::Copied},
        {"rotate 10,000 times, cancelled halfway", TransformPage::Rotate, 10000, true, Expect::Cancelled},
        {"rotate 2147483647 times", TransformPage::Rotate, 2147483647, false, Expect::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSink sink;
        const Document before = selectedSquareSegmentAndPoint();
        Document doc = before;
        Texts texts = c.page == TransformPage::Shift ? shift : rotate;
        texts[c.page == TransformPage::Shift ? ShiftRepeat : RotateRepeat] = std::to_string(c.repeat);
        FigureUndo fu;
        RCoord view(400, 300);
        CancelHalfway canceller;
        const TransformOutcome outcome = runTransform(doc, fu, view, TransformOperation::Copy, c.page, texts,
                                                      c.cancel ? &canceller : nullptr);
        switch (c.expect) {
        case Expect::Copied: {
            EXPECT_EQ(outcome, TransformOutcome::Done);
            EXPECT_TRUE(sink.messages.empty());
            const size_t n = size_t(c.repeat);
            EXPECT_EQ(doc.P.size(), 7 + 7 * n);
            EXPECT_EQ(doc.S.size(), 5 + 5 * n);
            EXPECT_EQ(doc.O.size(), 1 + n);
            EXPECT_EQ(doc.nGroup, int(3 + 3 * n));
            EXPECT_EQ(figureFault(doc), "");
            // The last copy of the lone point, and the last outline: a unit square of region 1.
            const Point2 last = readTransform(c.page, texts)->apply(0.5, 3, c.repeat);
            EXPECT_EQ(doc.P.back().x, last.x);
            EXPECT_EQ(doc.P.back().y, last.y);
            EXPECT_NEAR(std::fabs(doc.O.back().area), 1.0, 1e-5);
            EXPECT_EQ(doc.O.back().region, 1);
            EXPECT_TRUE(doc.g.changed);
            EXPECT_EQ(doc.mesh_phase, 1);
            ASSERT_TRUE(fu.UndoFU(doc));
            EXPECT_TRUE(sameFigure(doc, before)) << "one undo step takes all the copies back";
            break;
        }
        case Expect::Refused:
            EXPECT_EQ(outcome, TransformOutcome::Stay);
            EXPECT_EQ(sink.messages, std::vector<std::string>{tooMany});
            break;
        case Expect::Cancelled:
            EXPECT_EQ(outcome, TransformOutcome::Cancelled);
            EXPECT_TRUE(sink.messages.empty());
            break;
        }
        if (c.expect != Expect::Copied) {
            EXPECT_TRUE(sameFigure(doc, before)) << "the figure as it was";
            EXPECT_FALSE(fu.canUndo());
            EXPECT_FALSE(doc.g.changed);
        }
    }
}

TEST(CopyJob, ACountIsRefusedUpFrontWhenTheCopiesCouldPassABoundOfTheFigure)
{
    struct Case {
        const char* name;
        TransformPage page;
        Texts texts;
        int division;  // of the selected segments
        std::string message;
        double scale = 1;  // of every coordinate of the figure
    };
    const std::string beyond = "The copies would lie too far from the origin: their points would reach ";
    const std::string bound = " from it, and the points of a figure must lie within 1e+30 of the origin.";
    const Case cases[] = {
        {"the points fill a figure", TransformPage::Shift, shiftBy("2", "0", "285713"), 1, ""},
        {"one copy more", TransformPage::Shift, shiftBy("2", "0", "285714"), 1,
         "Too many copies: the figure would have 2000005 points, and a figure may have at most 2000000 (as many as "
         "a mesh may have grid points). Copy this selection at most 285713 times."},
        // 5 segments of 100 divisions a copy: 3,999 copies fill the mesh's 2,000,000 points.
        {"the divisions fill a mesh", TransformPage::Shift, shiftBy("2", "0", "3999"), 100, ""},
        {"one copy more of the divisions", TransformPage::Shift, shiftBy("2", "0", "4000"), 100,
         "Too many copies: the segments would ask for 2000500 boundary points of the mesh, and a mesh may have at "
         "most 2000000 grid points. Copy this selection at most 3999 times."},
        {"a shift within the bound", TransformPage::Shift, shiftBy("0", "3e24", "285713"), 1, ""},
        {"a shift past the bound", TransformPage::Shift, shiftBy("0", "1.5e25", "100000"), 1,
         "The copies would lie too far from the origin: their points would reach 1.5e+30 from it, and the points of "
         "a figure must lie within 1e+30 of the origin. Repeat this shift at most 66666 times."},
        {"a shift past the bound at its second copy", TransformPage::Shift, shiftBy("-6e29", "0", "2"), 1,
         "The copies would lie too far from the origin: their points would reach 1.2e+30 from it, and the points of "
         "a figure must lie within 1e+30 of the origin. Repeat this shift at most once."},
        {"a first copy past the bound", TransformPage::Shift, shiftBy("2e30", "0", "1"), 1,
         "The copies would lie too far from the origin: their points would reach 2e+30 from it, and the points of a "
         "figure must lie within 1e+30 of the origin. The figure cannot hold another copy of this selection."},
        // The figure's points lie 6e29 from the centre: a quarter turn keeps them within
        // the bound, a half turn takes them to 1.2e30.
        {"a rotation whose circle passes the bound, its copy not", TransformPage::Rotate,
         edits(TransformPage::Rotate, {"0", "6e29", "90"}, "1"), 1, ""},
        {"a rotation whose second copy passes the bound", TransformPage::Rotate,
         edits(TransformPage::Rotate, {"0", "6e29", "90"}, "2"), 1,
         "The copies would lie too far from the origin: their points would reach 1.2e+30 from it, and the points of "
         "a figure must lie within 1e+30 of the origin. Repeat this rotation at most once."},
        {"a rotation whose first copy passes the bound", TransformPage::Rotate,
         edits(TransformPage::Rotate, {"0", "6e29", "180"}, "1"), 1,
         "The copies would lie too far from the origin: their points would reach 1.2e+30 from it, and the points of "
         "a figure must lie within 1e+30 of the origin. This selection cannot be rotated so."},
        // A half turn about a centre 5.0000005e29 above takes the points on the x axis to
        // 1.0000001e30, which reads as the bound in six digits.
        {"a reach that reads as the bound in six digits", TransformPage::Rotate,
         edits(TransformPage::Rotate, {"0", "5.0000005e29", "90"}, "2"), 1,
         "The copies would lie too far from the origin: their points would reach 1.0000001e+30 from it, and the "
         "points of a figure must lie within 1e+30 of the origin. Repeat this rotation at most once."},
        // A mirror makes one copy, and a second would lie on the selection again: none fits.
        {"a mirror across a far line", TransformPage::Mirror, edits(TransformPage::Mirror, {"6e29", "0", "6e29", "1"}),
         1, beyond + "1.2e+30" + bound + " This selection cannot be mirrored so."},
        // The square of side 1e28 shifted 20 times by 1e29: its far corners reach
        // 20 x 1e29 + 1e28, its near ones 2e30; 9 x 1e29 + 1e28 lies within the bound.
        {"a shift names the reach of its farthest point", TransformPage::Shift, shiftBy("1e29", "0", "20"), 1,
         beyond + "2.01e+30" + bound + " Repeat this shift at most 9 times.", 1e28},
        // Places past the largest double: the corner at the origin taken to 2e308.
        {"a shift whose second copy passes the largest number", TransformPage::Shift, shiftBy("1e308", "0", "2"), 1,
         beyond + "2e+308" + bound + " The figure cannot hold another copy of this selection."},
        {"a mirror across the line x = 1e308", TransformPage::Mirror,
         edits(TransformPage::Mirror, {"1e308", "0", "1e308", "1"}), 1,
         beyond + "2e+308" + bound + " This selection cannot be mirrored so."},
        {"a half turn about a centre at 1e308", TransformPage::Rotate, edits(TransformPage::Rotate, {"1e308", "0", "180"}),
         1, beyond + "2e+308" + bound + " This selection cannot be rotated so."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = selectedSquareSegmentAndPoint();
        for (RSegment& s : doc.S) s.division = c.division;
        for (RPoint& p : doc.P) {
            p.x *= c.scale;
            p.y *= c.scale;
        }
        const std::optional<Transform> t = readTransform(c.page, c.texts);
        ASSERT_TRUE(t);
        EXPECT_EQ(copyLimitFault(doc, *t), c.message);
    }
}

// Messages shown as they come, as the copy job shows them: each kind once, in the order
// first given, and a refusal given for several copies with their number.
std::vector<std::string> onceAKind(const std::vector<std::string>& shown)
{
    std::vector<std::string> kinds;
    std::vector<int> times;
    for (const std::string& m : shown) {
        const auto at = std::find(kinds.begin(), kinds.end(), m);
        if (at != kinds.end()) {
            ++times[size_t(at - kinds.begin())];
            continue;
        }
        kinds.push_back(m);
        times.push_back(1);
    }
    for (size_t i = 0; i < kinds.size(); ++i)
        if (times[i] > 1 && kinds[i] != kSupportMessage)
            kinds[i] += " (" + std::to_string(times[i]) + " copies were not made.)";
    return kinds;
}

// A unit square of `division` divisions a side, outlined with region 1 as the editor
// outlines it, with nothing selected.
Document square(int division)
{
    FigureBuilder b;
    const int corners[4] = {b.point(0, 0), b.point(1, 0), b.point(1, 1), b.point(0, 1)};
    for (int i = 0; i < 4; ++i) {
        b.segment(corners[i], corners[(i + 1) % 4], division);
        NewConnection(b.doc(), corners[i], corners[(i + 1) % 4], 1);
    }
    Document doc = b.finish();
    for (ROutline& o : doc.O) o.selected = 0;
    return doc;
}

// The selection lists and marks as a drawing leaves them.
Document selecting(Document doc, const std::vector<int>& points, const std::vector<int>& segments,
                   const std::vector<int>& outlines)
{
    select(doc, points, segments, outlines);
    return doc;
}

// `doc` with everything selected, as Ctrl+A and the next drawing leave it: each side both as
// a segment and through its outline.
Document selectingAll(Document doc)
{
    selectAllOnCanvas(doc, WindowState{});
    rebuildSelectionLists(doc);
    return doc;
}

// The bottom side of the unit square, selected alone.
Document bottomSide(int division) { return selecting(square(division), {}, {0}, {}); }

// The segment (-0.5, -1)-(-0.5, 1), selected, and in the way of each of its first n copies
// shifted by 1 along x: a segment that crosses them all, or a point on each.
Document barred(bool crossing, int n)
{
    FigureBuilder b;
    const int a = b.point(-0.5, -1), e = b.point(-0.5, 1);
    b.segment(a, e);
    NewConnection(b.doc(), a, e, 0);
    if (crossing) {
        const int l = b.point(0, 0), r = b.point(n, 0);
        b.segment(l, r);
        NewConnection(b.doc(), l, r, 0);
    } else {
        for (int k = 1; k <= n; ++k) b.point(k - 0.5, 0);
    }
    return selecting(b.finish(), {}, {0}, {});
}

std::vector<std::pair<double, double>> coordinates(const Document& doc)
{
    std::vector<std::pair<double, double>> out;
    for (const RPoint& p : doc.P) out.emplace_back(p.x, p.y);
    return out;
}

// The unit squares [0, 1] x [0, 1] and [1, 2] x [0, 1], outlined with region 1 as the editor
// outlines them, with nothing selected: the side x = 1 belongs to both outlines.
Document twoSquares()
{
    FigureBuilder b;
    const int p[6] = {b.point(0, 0), b.point(1, 0), b.point(1, 1), b.point(0, 1), b.point(2, 0), b.point(2, 1)};
    const int joins[7][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {1, 4}, {4, 5}, {5, 2}};
    for (const auto& j : joins) {
        b.segment(p[j[0]], p[j[1]]);
        NewConnection(b.doc(), p[j[0]], p[j[1]], 1);
    }
    Document doc = b.finish();
    for (ROutline& o : doc.O) o.selected = 0;
    return doc;
}

// Runs the copy on this thread, as the window's runner would on a worker, and keeps the
// number of copies it refused.
class CountingRunner : public CopyRunner {
public:
    void runCopy(CopyJob& job) override
    {
        Progress unseen;
        job.run(unseen);
        refused = job.refusedCopies();
    }
    int refused = -1;
};

// However many copies the checks refuse, the user is told once a kind of refusal, with the
// number of copies it stands for, and once that not everything was copied; the refused
// copies leave their end points behind as points without segments. A side selected both
// as a segment and through its outline (the whole figure, Ctrl+A), or through two outlines,
// is one copy a pass, and counted once when refused; a point whose copy is refused is
// tried again on its own as a selected point, and counted again. Each row states the total
// of refused copies, silent ones included, and the figure made, work marks and all, is the
// one the straight rule makes. A move that cannot be made says so once too.
TEST(CopyJob, CopiesRefusedByTheThousandAreToldOnceAKind)
{
    struct Case {
        const char* name;
        Document figure;
        TransformOperation op;
        TransformPage page;
        Texts texts;
        std::vector<std::string> messages;
        // Each end copied where it is free: copy k of the ends of the segments of the selected
        // outlines, then of the selected segments, in that order and each once, for k = 1 ..
        // this, are the points made. -1: as the straight rule leaves them.
        int endsLeft;
        // The copies refused in all, counted as the job counts them (-1: as the straight rule
        // counts them).
        int refused;
        // The selected segments whose copy each of those passes makes; every other copy of a
        // segment is refused.
        std::vector<int> sidesMade = {};
    };
    const std::string notAll = kNotAllCopiedMessage;
    // A square's side turned about its middle: every copy crosses the side.
    const Texts turn = edits(TransformPage::Rotate, {"0.5", "0", "1"});
    const auto turned = [&turn](const char* n) {
        Texts t = turn;
        t[RotateRepeat] = n;
        return t;
    };
    // The unit square shifted across itself: in each copy the bottom and left sides cross
    // the copy before, the right and top sides are made.
    const Document whole = selectingAll(square(1));
    const std::vector<int> rightAndTop = {1, 2};
    // The unit square turned by 10 degrees about its middle: every side crosses the copy
    // before. From the ninth copy on, each lies a whole number of quarter turns from the
    // square or from one of the first eight copies, and its corners fall on that one's
    // corners: the copy is refused at its points, which tell nothing. Each such pass refuses
    // each corner twice, as the start of its side and as a selected point: 8 x 4 crossings
    // and 22 x 8 corners.
    const std::vector<std::string> tenDegrees = {"0.5", "0.5", "10"};
    // A turn of 1e308 degrees is one of 296 (1e308 is a whole number, 296 more than a
    // multiple of 360). The square's copies turn by 26 degrees more a copy, modulo its
    // quarter turn: 45 copies turn it by whole quarter turns, the first 44 each to a place
    // of its own, where all four sides cross the square. Copy 45 lies on the square, and
    // each later copy on one of the first 44: 66 copies refused at their 4 corners twice.
    const std::vector<std::string> farTurn = {"0.5", "0.5", "1e308"};
    // The two squares shifted across themselves: the copies of both bottom sides, of the left
    // side and of the shared side cross a side, those of the top sides and of the right side
    // are made.
    const Document both = selectingAll(twoSquares());
    const Case cases[] = {
        {"the whole square shifted once across itself", whole, TransformOperation::Copy, TransformPage::Shift,
         shiftBy("0.3", "0.3", "1"), {"Crossing! (2 copies were not made.)", notAll}, 1, 2, rightAndTop},
        {"the whole square shifted 30 times across itself", whole, TransformOperation::Copy, TransformPage::Shift,
         shiftBy("0.3", "0.3", "30"), {"Crossing! (60 copies were not made.)", notAll}, 30, 60, rightAndTop},
        {"the whole square turned once about its middle", whole, TransformOperation::Copy, TransformPage::Rotate,
         edits(TransformPage::Rotate, tenDegrees, "1"), {"Crossing! (4 copies were not made.)", notAll}, 1, 4},
        {"the whole square turned 30 times about its middle", whole, TransformOperation::Copy, TransformPage::Rotate,
         edits(TransformPage::Rotate, tenDegrees, "30"), {"Crossing! (32 copies were not made.)", notAll}, 8,
         32 + 22 * 8},
        {"the whole square turned 110 times by 1e308 degrees", whole, TransformOperation::Copy, TransformPage::Rotate,
         edits(TransformPage::Rotate, farTurn, "110"), {"Crossing! (176 copies were not made.)", notAll}, 44,
         44 * 4 + 66 * 8},
        {"two squares sharing a side shifted once across themselves", both, TransformOperation::Copy,
         TransformPage::Shift, shiftBy("0.3", "0.3", "1"), {"Crossing! (4 copies were not made.)", notAll}, 1, 4,
         {2, 6, 5}},
        {"one copy across a segment", barred(true, 1), TransformOperation::Copy, TransformPage::Shift,
         shiftBy("1", "0", "1"), {"Crossing!", notAll}, 1, 1},
        {"30 copies across a segment", barred(true, 30), TransformOperation::Copy, TransformPage::Shift,
         shiftBy("1", "0", "30"), {"Crossing! (30 copies were not made.)", notAll}, 30, 30},
        {"100,000 copies across a segment", barred(true, 100000), TransformOperation::Copy, TransformPage::Shift,
         shiftBy("1", "0", "100000"), {"Crossing! (100000 copies were not made.)", notAll}, 100000, 100000},
        {"one copy over a point", barred(false, 1), TransformOperation::Copy, TransformPage::Shift,
         shiftBy("1", "0", "1"), {"There is a POINT on the Segment.", notAll}, 1, 1},
        {"30 copies over a point each", barred(false, 30), TransformOperation::Copy, TransformPage::Shift,
         shiftBy("1", "0", "30"), {"There is a POINT on the Segment. (30 copies were not made.)", notAll}, 30, 30},
        {"100,000 copies over a point each", barred(false, 100000), TransformOperation::Copy, TransformPage::Shift,
         shiftBy("1", "0", "100000"), {"There is a POINT on the Segment. (100000 copies were not made.)", notAll},
         100000, 100000},
        {"a side turned once about its middle", bottomSide(10), TransformOperation::Copy, TransformPage::Rotate,
         turned("1"), {"Crossing!", notAll}, 1, 1},
        {"a side turned 30 times about its middle", bottomSide(10), TransformOperation::Copy, TransformPage::Rotate,
         turned("30"), {"Crossing! (30 copies were not made.)", notAll}, 30, 30},
        // Turned about a point a quarter along it, every copy crosses the side there; past a
        // half turn a copy passes through an end left behind by the copy a half turn before,
        // and past a whole turn its ends fall on those of earlier copies: every kind of
        // refusal, the silent one among them.
        {"a side turned 3,000 times about a point a quarter along it", bottomSide(10), TransformOperation::Copy,
         TransformPage::Rotate, edits(TransformPage::Rotate, {"0.25", "0", "1"}, "3000"), {}, -1, -1},
        {"30 points moved, each onto another", [] {
             FigureBuilder b;
             std::vector<int> moved;
             for (int k = 0; k < 30; ++k) {
                 moved.push_back(b.point(k, 0));
                 b.point(k, 1);
             }
             return selecting(b.finish(), moved, {}, {});
         }(),
         TransformOperation::Move, TransformPage::Shift, shiftBy("0", "1", "1"),
         {"There is a POINT at the coordinates."}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Transform> t = readTransform(c.page, c.texts);
        ASSERT_TRUE(t);
        const bool copy = c.op == TransformOperation::Copy;
        // The straight rule is quadratic: it makes the figures of up to a few thousand copies.
        const bool straightToo = copy && t->repeat <= 3000;
        Document straight = c.figure;
        std::vector<std::string> messages = c.messages;
        int refused = c.refused;
        if (straightToo) {
            RecordingSink straightSink;
            const int straightRefused = referenceCopy(straight, *t);
            if (c.endsLeft < 0) {
                EXPECT_EQ(straight.S.size(), c.figure.S.size()) << "every copy refused";
                messages = onceAKind(straightSink.messages);
                messages.push_back(notAll);
                EXPECT_GE(messages.size(), 3u) << "more kinds of refusal than one";
                EXPECT_GT(straightRefused, int(straightSink.messages.size())) << "silent refusals too";
                refused = straightRefused;
            }
            EXPECT_EQ(straightRefused, refused) << "the straight rule counts so too";
        }
        std::vector<std::pair<double, double>> points = coordinates(c.endsLeft < 0 ? straight : c.figure);
        const auto copyOf = [&](int p, int k) {
            return t->apply(c.figure.P[size_t(p)].x, c.figure.P[size_t(p)].y, k);
        };
        std::vector<int> segments, ends;
        for (const int o : c.figure.selO)
            segments.insert(segments.end(), c.figure.O[size_t(o)].segs.begin(), c.figure.O[size_t(o)].segs.end());
        segments.insert(segments.end(), c.figure.selS.begin(), c.figure.selS.end());
        for (const int s : segments)
            for (const int e : {c.figure.S[size_t(s)].start, c.figure.S[size_t(s)].end})
                if (std::ranges::find(ends, e) == ends.end()) ends.push_back(e);
        std::vector<std::array<double, 4>> sides;
        for (int k = 1; k <= c.endsLeft; ++k) {
            for (const int e : ends) {
                const Point2 at = copyOf(e, k);
                points.emplace_back(at.x, at.y);
            }
            for (const int s : c.sidesMade) {
                const Point2 a = copyOf(c.figure.S[size_t(s)].start, k), b = copyOf(c.figure.S[size_t(s)].end, k);
                sides.push_back({a.x, a.y, b.x, b.y});
            }
        }
        ScriptedSink sink;
        Document doc = c.figure;
        FigureUndo fu;
        RCoord view(400, 300);
        CountingRunner runner;
        const TransformOutcome outcome = runTransform(doc, fu, view, c.op, c.page, c.texts, &runner);
        EXPECT_EQ(sink.messages, messages);
        EXPECT_EQ(outcome, points.size() > c.figure.P.size() ? TransformOutcome::Done : TransformOutcome::Nothing);
        if (copy) {
            EXPECT_EQ(runner.refused, refused);
        }
        EXPECT_EQ(coordinates(doc), points);
        std::vector<std::array<double, 4>> made;
        for (size_t s = c.figure.S.size(); s < doc.S.size(); ++s) {
            const RPoint &a = doc.P[size_t(doc.S[s].start)], &b = doc.P[size_t(doc.S[s].end)];
            made.push_back({a.x, a.y, b.x, b.y});
        }
        EXPECT_EQ(made, sides);
        EXPECT_EQ(doc.O.size(), c.figure.O.size());
        if (straightToo) {
            EXPECT_TRUE(sameFigure(doc, straight)) << "the figure the straight rule makes, marks and all";
        }
        // The points made beside the segments made stand alone.
        EXPECT_EQ(figureFault(doc), "");
    }
}

// A refusal advises the largest count that keeps within every bound, not only within the
// one it names: the count it names is let through, and one more is refused.
TEST(CopyJob, TheCountARefusalNamesIsCopiedAndOneMoreIsRefused)
{
    struct Case {
        const char* name;
        Document figure;
        TransformPage page;
        Texts texts;
        std::string advice;  // in the refusal of the count typed
        int named;
    };
    const std::string intMax = "2147483647";
    const Case cases[] = {
        // 4 points a copy fit 499,999 times; the 40 divisions a copy, 49,999 times.
        {"the whole square, points first, divisions tighter",
         selecting(square(10), {0, 1, 2, 3}, {0, 1, 2, 3}, {0}), TransformPage::Shift, shiftBy("2", "0", intMax),
         "Copy this selection at most 49999 times.", 49999},
        // 2 points a copy fit 999,998 times, 10 divisions 199,996 times; 1 + k x 1e25 stays
        // within 1e30 up to k = 99,999.
        {"a side shifted far, points first, the reach tightest", bottomSide(10), TransformPage::Shift,
         shiftBy("1e25", "0", intMax), "Copy this selection at most 99999 times.", 99999},
        {"a side shifted far, divisions first, the reach tightest", bottomSide(10), TransformPage::Shift,
         shiftBy("1e25", "0", "300000"), "Copy this selection at most 99999 times.", 99999},
        {"a side shifted far, the reach alone", bottomSide(10), TransformPage::Shift,
         shiftBy("1e25", "0", "100000"), "Repeat this shift at most 99999 times.", 99999},
        // 4 + 2 x 999,998 points: exactly as many as a figure may hold.
        {"a side of one division fills the figure exactly", bottomSide(1), TransformPage::Shift,
         shiftBy("2", "0", intMax), "Copy this selection at most 999998 times.", 999998},
        // About a centre 6e29 above, a quarter turn keeps within the bound, a half turn not.
        {"a side turned about a far centre, points first, the reach tightest", bottomSide(1), TransformPage::Rotate,
         edits(TransformPage::Rotate, {"0", "6e29", "90"}, intMax), "Copy this selection at most once.", 1},
        // About a centre 6e29 above, a point of the x axis turned by b lies 6e29 (1 - cos b)
        // above the origin: within 1e30 up to 131.8 degrees.
        {"a side turned by single degrees about a far centre, the reach alone", bottomSide(1), TransformPage::Rotate,
         edits(TransformPage::Rotate, {"0", "6e29", "1"}, "200"), "Repeat this rotation at most 131 times.", 131},
        {"a side turned by quarter turns about a far centre, the reach alone", bottomSide(1), TransformPage::Rotate,
         edits(TransformPage::Rotate, {"0", "6e29", "90"}, "3"), "Repeat this rotation at most once.", 1},
    };
    const auto refusal = [](const Document& doc, TransformPage page, Texts texts, int n) {
        texts[page == TransformPage::Shift ? ShiftRepeat : RotateRepeat] = std::to_string(n);
        return copyLimitFault(doc, *readTransform(page, texts));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string typed = copyLimitFault(c.figure, *readTransform(c.page, c.texts));
        EXPECT_TRUE(typed.ends_with(" " + c.advice)) << typed;
        EXPECT_EQ(refusal(c.figure, c.page, c.texts, c.named), "");
        EXPECT_NE(refusal(c.figure, c.page, c.texts, c.named + 1), "");
    }
}

// A figure of lattice points joined through the editor's checks, and a selection of it.
Document randomFigure(std::mt19937& rng)
{
    const auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    RecordingSink quiet;
    FigureBuilder b;
    Document& doc = b.doc();
    for (int i = 0; i < 14; ++i) {
        const double x = 0.5 * pick(9), y = 0.5 * pick(9);
        if (!existingPt(doc, x, y, -1) && !isOnline(doc, x, y)) b.point(x, y, pick(3));
    }
    doc.GridEpsilon = 4e-8;
    for (int i = 0; i < 24; ++i) {
        const int a = pick(int(doc.P.size())), e = pick(int(doc.P.size()));
        if (a == e || isConnect(doc, a, e) >= 0) continue;
        RSegment s;
        s.start = a;
        s.end = e;
        s.division = 1 + pick(3);
        s.region = pick(3);
        const double half = 0.5 * std::hypot(doc.P[size_t(e)].x - doc.P[size_t(a)].x, doc.P[size_t(e)].y - doc.P[size_t(a)].y);
        if (pick(3) == 0) s.radius = (pick(2) ? 1 : -1) * half * (1.0 + pick(3));
        segmentHandle(doc.P[size_t(a)].x, doc.P[size_t(a)].y, doc.P[size_t(e)].x, doc.P[size_t(e)].y, s.radius, s.hx,
                      s.hy);
        if (!SegmentTotalCheck(doc, s, -1)) continue;
        addSegment(doc, s);
        NewConnection(doc, a, e, pick(3));
    }
    for (RPoint& p : doc.P) p.selected = pick(3) == 0;
    for (RSegment& s : doc.S) s.selected = pick(3) == 0;
    for (ROutline& o : doc.O) o.selected = pick(2) == 0;
    doc.selP.clear();
    doc.selS.clear();
    doc.selO.clear();
    for (size_t i = 0; i < doc.P.size(); ++i)
        if (doc.P[i].selected) doc.selP.push_back(int(i));
    for (size_t i = 0; i < doc.S.size(); ++i)
        if (doc.S[i].selected) doc.selS.push_back(int(i));
    for (size_t i = 0; i < doc.O.size(); ++i)
        if (doc.O[i].selected) doc.selO.push_back(int(i));
    return doc;
}

TEST(CopyJob, MakesTheFigureTheStraightRuleMakesOnRandomFigures)
{
    std::mt19937 rng(48);
    const auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    int made = 0, refused = 0, crossings = 0, outlines = 0, triedAgain = 0;
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Document figure = randomFigure(rng);
        // Shifts and turns on the lattice, so that copies land on points, segments and
        // each other as often as beside them.
        const std::string n = std::to_string(1 + pick(6));
        Texts texts;
        const TransformPage page = TransformPage(pick(3));
        const auto lattice = [&pick] { return std::to_string(0.5 * pick(9)); };
        if (page == TransformPage::Shift)
            texts = shiftBy(std::to_string(0.5 * (pick(9) - 4)), std::to_string(0.5 * (pick(9) - 4)), n);
        else if (page == TransformPage::Mirror)
            texts = edits(page, {lattice(), lattice(), lattice(), std::to_string(0.5 * pick(9) + 0.25)});
        else
            texts = edits(page, {lattice(), lattice(), std::to_string(45 * (pick(15) - 7))}, n);
        const std::optional<Transform> t = readTransform(page, texts);
        ASSERT_TRUE(t);

        // The random selection, and the whole figure as Ctrl+A selects it.
        for (const Document& selected : {figure, selectingAll(figure)}) {
            Document retried = selected;
            int retriedRefused = 0;
            {
                RecordingSink quiet;
                retriedRefused = referenceCopy(retried, *t, true);
            }
            Document straight = selected;
            RecordingSink straightSink;
            const int straightRefused = referenceCopy(straight, *t);
            const std::vector<std::string> straightMessages = straightSink.messages;
            straightSink.messages.clear();
            EXPECT_TRUE(sameFigure(straight, retried)) << "a refused copy tried again makes nothing more";
            triedAgain += retriedRefused > straightRefused;

            Document indexed = selected;
            FigureUndo fu;
            const int indexedRefused = copySelection(indexed, fu, *t);
            if (straight.P.size() == selected.P.size() && straight.S.size() == selected.S.size())
                straight = selected;  // nothing made: the job leaves even the marks alone
            EXPECT_EQ(indexedRefused, straightRefused);
            EXPECT_EQ(straightSink.messages, onceAKind(straightMessages));
            EXPECT_TRUE(sameFigure(indexed, straight));
            EXPECT_EQ(indexed.RegSegR, straight.RegSegR);
            EXPECT_EQ(indexed.RegSegL, straight.RegSegL);
            made += int(indexed.P.size() - selected.P.size());
            refused += indexedRefused;
            crossings += int(std::count(straightMessages.begin(), straightMessages.end(), kCrossingMessage));
            outlines += int(indexed.O.size() - selected.O.size());
        }
    }
    // The rounds reach every branch of the rule.
    EXPECT_GT(made, 1000);
    EXPECT_GT(refused, 500);
    EXPECT_GT(crossings, 100);
    EXPECT_GT(outlines, 30);
    EXPECT_GT(triedAgain, 50) << "rounds where a segment listed twice was refused";
}

}  // namespace
}  // namespace quav::testing
