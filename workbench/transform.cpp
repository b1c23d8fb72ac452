#include "workbench/transform.h"

#include "geometry/validation.h"
#include "platform/numfmt.h"
#include "workbench/figureedit.h"
#include "workbench/windowstate.h"

#include <cmath>
#include <vector>

namespace quav {

namespace {

constexpr const char* kNotAvailable = "Not Available";

// One copy pass (copy number k) over the selection. The work marks of points and segments
// hold the index of the object's copy made in this pass, -1 while it has none.
class CopyPass {
public:
    CopyPass(Document& doc, const Transform& t, int k, int& refused) : doc_(doc), t_(t), k_(k), refused_(refused) {}

    void run()
    {
        for (RPoint& p : doc_.P) p.mark = -1;
        for (RSegment& s : doc_.S) s.mark = -1;
        for (const int o : std::vector<int>(doc_.selO)) {
            const int region = doc_.O[size_t(o)].region;
            // The outline list may grow (and move) while its segments are copied.
            for (const int s : std::vector<int>(doc_.O[size_t(o)].segs)) copySegment(s, region);
        }
        for (const int s : doc_.selS)
            if (doc_.S[size_t(s)].mark == -1) copySegment(s, doc_.S[size_t(s)].region);
        for (const int p : doc_.selP)
            if (doc_.P[size_t(p)].mark < 0) copyPoint(p);
    }

private:
    // The copy of point `p` at its transformed place; false (counted, mark -1) when that
    // place is taken by a point or lies on a segment.
    bool copyPoint(int p)
    {
        doc_.P[size_t(p)].mark = int(doc_.P.size());
        const Point2 at = t_.apply(doc_.P[size_t(p)].x, doc_.P[size_t(p)].y, k_);
        if (existingPt(doc_, at.x, at.y, -1) || isOnline(doc_, at.x, at.y)) {
            doc_.P[size_t(p)].mark = -1;
            ++refused_;
            return false;
        }
        RPoint copy;
        copy.x = at.x;
        copy.y = at.y;
        copy.region = doc_.P[size_t(p)].region;
        copy.group = doc_.nGroup++;
        copy.mark = -1;
        doc_.P.push_back(std::move(copy));
        return true;
    }

    void copySegment(int s, int region)
    {
        if (doc_.S[size_t(s)].mark >= 0) return;
        doc_.S[size_t(s)].mark = int(doc_.S.size());
        const int ends[2] = {doc_.S[size_t(s)].start, doc_.S[size_t(s)].end};
        int copies[2] = {-1, -1};
        for (int i = 0; i < 2; ++i) {
            const int e = ends[i];
            if (doc_.P[size_t(e)].mark >= 0) {
                copies[i] = doc_.P[size_t(e)].mark;
                continue;
            }
            if (!copyPoint(e)) {
                // The end's copy made just before (if any) stays as a lone point.
                doc_.S[size_t(s)].mark = -1;
                return;
            }
            copies[i] = int(doc_.P.size()) - 1;
        }
        const RSegment& src = doc_.S[size_t(s)];
        RSegment copy;
        copy.start = copies[0];
        copy.end = copies[1];
        copy.radius = t_.page == TransformPage::Mirror ? -src.radius : src.radius;
        copy.type = src.type;
        copy.division = src.division;
        copy.region = src.region;
        copy.bias = src.bias;
        copy.mark = -1;
        const RPoint& a = doc_.P[size_t(copy.start)];
        const RPoint& b = doc_.P[size_t(copy.end)];
        segmentHandle(a.x, a.y, b.x, b.y, copy.radius, copy.hx, copy.hy);
        if (!SegmentTotalCheck(doc_, copy, -1)) {
            doc_.S[size_t(s)].mark = -1;
            ++refused_;
            return;
        }
        const int index = int(doc_.S.size());
        doc_.S.push_back(std::move(copy));
        doc_.P[size_t(copies[0])].segs.push_back(index);
        doc_.P[size_t(copies[1])].segs.push_back(index);
        NewConnection(doc_, copies[0], copies[1], region);
    }

    Document& doc_;
    const Transform& t_;
    const int k_;
    int& refused_;
};

bool moveChangesAnything(const Document& doc, const Transform& t)
{
    for (const int p : doc.selP) {
        const Point2 at = t.apply(doc.P[size_t(p)].x, doc.P[size_t(p)].y, 1);
        if (at.x != doc.P[size_t(p)].x || at.y != doc.P[size_t(p)].y) return true;
    }
    if (t.page != TransformPage::Mirror) return false;
    for (const int s : doc.selS) {
        const RSegment& seg = doc.S[size_t(s)];
        if (seg.radius != 0 && (doc.P[size_t(seg.start)].selected || doc.P[size_t(seg.end)].selected)) return true;
    }
    return false;
}

std::optional<double> number(const std::string& text)
{
    return platform::parseDouble(text);
}

std::optional<int> repeatCount(const std::string& text)
{
    const std::optional<int> n = platform::parseInt(text);
    if (!n || *n < 1) return std::nullopt;
    return n;
}

}  // namespace

const char* transformEditLabel(int edit)
{
    static const char* const labels[kTransformEdits] = {
        "x-direction :", "y-direction :", "repeat :",  "x-start :",        "y-start :", "x-end :",
        "y-end :",       "x-center :",    "y-center :", "angle (degree) :", "repeat :",
    };
    return labels[edit];
}

const char* transformPageCaption(TransformPage page)
{
    switch (page) {
    case TransformPage::Shift: return "Pararell";
    case TransformPage::Mirror: return "Mirror";
    case TransformPage::Rotate: return "Rotate";
    }
    return "";
}

const char* transformCaption(TransformOperation op)
{
    return op == TransformOperation::Copy ? "Copy" : "Move";
}

TransformForm openTransform(const RControlData& g, TransformOperation op)
{
    TransformForm f;
    f.text.fill("0");
    f.enabled.fill(true);
    f.visible.fill(true);
    const bool copy = op == TransformOperation::Copy;
    f.visible[ShiftRepeat] = f.visible[RotateRepeat] = copy;
    f.text[ShiftRepeat] = f.text[RotateRepeat] = "1";
    const auto noRotation = [&f] {
        for (const int e : {RotateXCenter, RotateYCenter, RotateAngle}) {
            f.text[size_t(e)] = kNotAvailable;
            f.enabled[size_t(e)] = false;
        }
        f.enabled[RotateRepeat] = false;
    };
    const auto fixed = [&f](int shift, int start, int end) {
        f.text[size_t(shift)] = "0";
        f.text[size_t(start)] = "0";
        f.text[size_t(end)] = "1";
        f.enabled[size_t(shift)] = f.enabled[size_t(start)] = f.enabled[size_t(end)] = false;
    };
    if (g.PARMX == 0) {
        fixed(ShiftX, MirrorXStart, MirrorXEnd);
        noRotation();
    }
    if (g.PARMY == 0) {
        fixed(ShiftY, MirrorYStart, MirrorYEnd);
        noRotation();
    }
    return f;
}

int mirrorPartner(const RControlData& g, int edit)
{
    if (g.PARMY == 0) {
        if (edit == MirrorXStart) return MirrorXEnd;
        if (edit == MirrorXEnd) return MirrorXStart;
    }
    if (g.PARMX == 0) {
        if (edit == MirrorYStart) return MirrorYEnd;
        if (edit == MirrorYEnd) return MirrorYStart;
    }
    return -1;
}

Point2 Transform::apply(double x, double y, int k) const
{
    double nx = x;
    double ny = y;
    switch (page) {
    case TransformPage::Shift:
        nx = x + k * dx;
        ny = y + k * dy;
        break;
    case TransformPage::Mirror: {
        const double t = (x - xs) * ux + (y - ys) * uy;
        nx = x + 2 * (xs + t * ux - x);
        ny = y + 2 * (ys + t * uy - y);
        break;
    }
    case TransformPage::Rotate: {
        const double b = k * angle;
        nx = xc + (x - xc) * std::cos(b) + (y - yc) * std::sin(b);
        ny = yc - (x - xc) * std::sin(b) + (y - yc) * std::cos(b);
        break;
    }
    }
    return {round45(nx, 10), round45(ny, 10)};
}

std::optional<Transform> readTransform(TransformPage page, const std::array<std::string, kTransformEdits>& text)
{
    Transform t;
    t.page = page;
    switch (page) {
    case TransformPage::Shift: {
        const auto dx = number(text[ShiftX]);
        const auto dy = number(text[ShiftY]);
        const auto n = repeatCount(text[ShiftRepeat]);
        if (!dx || !dy || !n) return std::nullopt;
        t.dx = *dx;
        t.dy = *dy;
        t.repeat = *n;
        return t;
    }
    case TransformPage::Mirror: {
        const auto xs = number(text[MirrorXStart]);
        const auto ys = number(text[MirrorYStart]);
        const auto xe = number(text[MirrorXEnd]);
        const auto ye = number(text[MirrorYEnd]);
        if (!xs || !ys || !xe || !ye) return std::nullopt;
        const double length = std::sqrt((*xe - *xs) * (*xe - *xs) + (*ye - *ys) * (*ye - *ys));
        if (!(length > 0) || !std::isfinite(length)) return std::nullopt;
        t.xs = *xs;
        t.ys = *ys;
        t.ux = (*xe - *xs) / length;
        t.uy = (*ye - *ys) / length;
        return t;
    }
    case TransformPage::Rotate: {
        const auto xc = number(text[RotateXCenter]);
        const auto yc = number(text[RotateYCenter]);
        const auto degrees = number(text[RotateAngle]);
        const auto n = repeatCount(text[RotateRepeat]);
        if (!xc || !yc || !degrees || !n) return std::nullopt;
        t.xc = *xc;
        t.yc = *yc;
        t.angle = *degrees / 180 * kPi;
        t.repeat = *n;
        return t;
    }
    }
    return std::nullopt;
}

int copySelection(Document& doc, FigureUndo& figureUndo, const Transform& t)
{
    // Whether the copy makes anything is known only at its end; an undo step without a
    // change would cost the redo data and, undone, the mesh.
    FigureCopy before = copyFigure(doc);
    int refused = 0;
    for (int k = 1; k <= t.repeat; ++k) CopyPass(doc, t, k, refused).run();
    if (doc.P.size() == before.P.size() && doc.S.size() == before.S.size()) {
        // Nothing was made: not even the work marks stay touched.
        doc.P.swap(before.P);
        doc.S.swap(before.S);
        return refused;
    }
    pushUndoStepOf(figureUndo, doc, before);
    return refused;
}

bool moveSelection(Document& doc, FigureUndo& figureUndo, const Transform& t)
{
    const bool flip = t.page == TransformPage::Mirror;
    figureUndo.PushMW(doc);
    for (RPoint& p : doc.P) p.mark = -2;
    for (const int p : doc.selP) {
        const Point2 at = t.apply(doc.P[size_t(p)].x, doc.P[size_t(p)].y, 1);
        if (!PointTotalCheck(doc, at.x, at.y, p, flip)) {
            figureUndo.PopMW(doc);
            return false;
        }
    }
    figureUndo.PopMW(doc);
    figureUndo.PushFU(doc);
    if (flip) {
        for (const int s : doc.selS) {
            RSegment& seg = doc.S[size_t(s)];
            if (doc.P[size_t(seg.start)].selected || doc.P[size_t(seg.end)].selected) seg.radius = -seg.radius;
        }
    }
    for (const int p : doc.selP) {
        const Point2 at = t.apply(doc.P[size_t(p)].x, doc.P[size_t(p)].y, 1);
        doc.P[size_t(p)].x = at.x;
        doc.P[size_t(p)].y = at.y;
        for (const int s : doc.P[size_t(p)].segs) {
            RSegment& seg = doc.S[size_t(s)];
            const RPoint& a = doc.P[size_t(seg.start)];
            const RPoint& b = doc.P[size_t(seg.end)];
            segmentHandle(a.x, a.y, b.x, b.y, seg.radius, seg.hx, seg.hy);
        }
    }
    return true;
}

TransformOutcome runTransform(Document& doc, FigureUndo& figureUndo, RCoord& view, TransformOperation op,
                              TransformPage page, const std::array<std::string, kTransformEdits>& text)
{
    MessageSink& sink = messageSink();
    if (doc.mesh_phase >= 2 && sink.ask(kRemeshQuestion, "Warning", Buttons::YesNo, Answer::No) != Answer::Yes)
        return TransformOutcome::Stay;
    const std::optional<Transform> t = readTransform(page, text);
    if (!t) {
        sink.message(kInvalidValueMessage);
        return TransformOutcome::Stay;
    }
    if (op == TransformOperation::Copy) {
        const size_t points = doc.P.size();
        const size_t segments = doc.S.size();
        if (copySelection(doc, figureUndo, *t) > 0) sink.message(kNotAllCopiedMessage);
        if (doc.P.size() == points && doc.S.size() == segments) return TransformOutcome::Nothing;
    } else {
        if (!moveChangesAnything(doc, *t) || !moveSelection(doc, figureUndo, *t)) return TransformOutcome::Nothing;
    }
    markDataChanged(doc);
    doc.mesh_phase = 1;
    updateScaleData(doc, view);
    return TransformOutcome::Done;
}

}  // namespace quav
