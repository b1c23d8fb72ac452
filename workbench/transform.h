// The copy and move dialog's decisions (TForm19): copying or moving the selected objects
// of the figure by a parallel shift, a mirror about a line or a rotation about a centre.
//
// Copy makes new points and segments, n times for a shift or a rotation (copy k displaced
// k times); a copy that would touch anything but the copies of its own end points is
// refused, not merged, and the refusals are counted into one message at the end. Move
// changes the coordinates of the selected points (and the sense of mirrored arcs): every
// point is tried at its new place on a roll-back copy of the figure first, so a move that
// would put a point onto another object, or let segments cross, moves nothing at all.
//
// Every coordinate made is rounded to 10 significant digits (round45), which turns the
// tiny remainders of sines and cosines into 0 and makes a quarter turn exact. A rotation's
// angle is taken modulo 360 degrees, once as typed and once multiplied by the copy's
// number, so copy k is a true rotation by k times the angle whatever its size (a turn of
// 1e308 degrees is one of 296). No operation puts a coordinate into the figure that is not
// a finite number: a copy refuses such a place as one beyond the figure's bound, a move
// refuses it with the reach it would have.
//
// A repeat count whose copies the figure could not hold is refused before any copy is
// made; the copies themselves are a CopyJob (workbench/copyjob.h), which the window runs
// on a worker under a progress window with Cancel.
#pragma once

#include "common/document.h"
#include "common/messagesink.h"
#include "geometry/figureundo.h"
#include "geometry/predicates.h"
#include "geometry/viewmapping.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quav {

enum class TransformOperation { Copy, Move };
// The dialog's pages: PageControl1's index.
enum class TransformPage : int { Shift = 0, Mirror = 1, Rotate = 2 };

// The eleven labelled edits LabeledEdit1 .. LabeledEdit11 (index 0 .. 10).
inline constexpr int kTransformEdits = 11;
enum TransformEdit : int {
    ShiftX = 0, ShiftY = 1, ShiftRepeat = 2,
    MirrorXStart = 3, MirrorYStart = 4, MirrorXEnd = 5, MirrorYEnd = 6,
    RotateXCenter = 7, RotateYCenter = 8, RotateAngle = 9, RotateRepeat = 10,
};

// The label of edit `edit` ("x-direction :", ...) and the caption of page `page`
// ("Pararell", "Mirror", "Rotate").
const char* transformEditLabel(int edit);
const char* transformPageCaption(TransformPage page);
// The dialog's caption for the operation: "Copy" or "Move".
const char* transformCaption(TransformOperation op);

// The edits as the dialog shows them.
struct TransformForm {
    std::array<std::string, kTransformEdits> text;
    std::array<bool, kTransformEdits> enabled{};
    std::array<bool, kTransformEdits> visible{};
};

// The edits as the dialog opens (FormShow) for `op` in a problem with the coordinates of
// `g`: every edit "0" and enabled, the repeat counts "1" and shown only for Copy; without
// x (or without y) the shift and mirror edits of that coordinate are fixed ("0", and the
// mirror line's other end "1") and rotation is "Not Available".
TransformForm openTransform(const RControlData& g, TransformOperation op);

// In a problem without y the mirror line stays vertical, without x horizontal: the edit
// whose text follows when the user types into `edit`, or -1 for none.
int mirrorPartner(const RControlData& g, int edit);

// A transform read from the edits of one page.
struct Transform {
    TransformPage page = TransformPage::Shift;
    int repeat = 1;            // n: the number of copies (1 for a mirror)
    double dx = 0, dy = 0;     // shift
    double xs = 0, ys = 0;     // a point of the mirror line
    double ux = 0, uy = 0;     // the mirror line's unit direction
    double xc = 0, yc = 0;     // centre of rotation
    double degrees = 0;        // the angle typed, modulo 360 (-360 .. 360); positive turns clockwise

    // The place of (x, y) in copy k (k = 1 for a move and for a mirror), rounded by
    // round45 to 10 digits. Not a finite number where the place passes the largest double.
    Point2 apply(double x, double y, int k) const;
    // How far copy k of (x, y) reaches from the origin: the larger magnitude of apply's
    // coordinates when both are finite; else of the place computed in long double, wide
    // enough to hold it (unrounded), so that a refusal names it as a number.
    long double reach(double x, double y, int k) const;
};

// The transform of `page` from the edit texts (read in the C locale); nullopt when a text
// is not a number, a repeat count not an integer of at least 1, or the mirror line has no
// length ("Invalid Value").
std::optional<Transform> readTransform(TransformPage page, const std::array<std::string, kTransformEdits>& text);

inline constexpr const char* kInvalidValueMessage = "Invalid Value";
inline constexpr const char* kRemeshQuestion = "You should remesh again, OK?";
inline constexpr const char* kNotAllCopiedMessage = "Some objects were not Copied/Moved.";

// What OK did.
enum class TransformOutcome {
    Stay,       // the dialog stays open: the input was refused, or the user kept the mesh
    Done,       // the figure changed; the dialog closes, the view was refitted
    Nothing,    // nothing changed (a refused move, a copy that made nothing); the dialog closes
    Cancelled,  // the user cancelled the copy while it ran: nothing changed, the dialog stays open
};

class CopyRunner;

// OK (Button1Click), messages through messageSink(), for the selection lists of the last drawing (selP, selS, selO):
// asks "You should remesh again, OK?" while a mesh exists (anything but Yes: Stay), reads
// the page's transform ("Invalid Value": Stay), then copies or moves. Copy first refuses
// a count whose copies the figure could not hold (copyLimitFault's message: Stay), then
// makes the copies through `runner` (on this thread when null; Cancelled when the user
// cancelled it, and then nothing changed), records one
// undo step when it made anything and counts what it refuses ("Some objects were not
// Copied/Moved." when any); Move records one only when every point may move and one
// does, and moves all of them or none. An operation that changes nothing records no
// step, so the redo data and the mesh stay. When
// something changed the document is marked changed (level at least 1), the mesh is
// marked absent and `view` is refitted (which also sets GridEpsilon).
TransformOutcome runTransform(Document& doc, FigureUndo& figureUndo, RCoord& view, TransformOperation op,
                              TransformPage page, const std::array<std::string, kTransformEdits>& text,
                              CopyRunner* runner = nullptr);

// The two operations without the questions, for a transform already read. Copy (on this
// thread, for a count copyLimitFault lets pass) returns
// the number of refused objects and records its undo step only when it made something;
// Move returns false when it was refused (the figure is then as it was): a point would
// land where a check refuses it, at a place that is not a finite number (the message names
// the reach it would have), or with a segment whose handle would be none.
int copySelection(Document& doc, FigureUndo& figureUndo, const Transform& t);
bool moveSelection(Document& doc, FigureUndo& figureUndo, const Transform& t);

}  // namespace quav
