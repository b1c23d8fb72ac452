// The "Point data" and "Segment data" dialogs of the MESH page: what they show when the
// canvas opens them and what their OK does.
//
// "Point data" opens on a click in the new-point state with the world position of the
// click; "Segment data" after the second point of a pair was picked in the connect state.
// OK converts the fields (numbers with a point, whatever the locale), checks the new
// object against the figure, records one undo step, adds it and finishes as every figure
// edit does (figureedit.h): the new object is selected. A field that does not convert, a
// bias that a saved document holds outside (-1, 1) (0.9999999999999999 is held as 1), a
// division below 1, or a point where one stands already or on a segment keep the dialog
// open without a word, so the user can correct it or cancel; a third outline segment at a
// point is refused with "Invalid Outline!", a division that would give the figure more
// boundary points than a mesh may have with the mesher's own message, a radius that takes
// the arc's centre or handle beyond the figure's bound with arcTooFarMessage (the dialog
// stays open in these cases). A segment that
// would cross a segment or pass through a point is not added: "Crossing!" is shown, the
// offenders are left selected for the user to see, and the dialog closes.
#pragma once

#include "common/document.h"
#include "geometry/viewmapping.h"
#include "workbench/windowstate.h"

#include <string>

namespace quav {

struct PointDialogFields {
    std::string x = "0";
    std::string y = "0";
    std::string region = "1";
    bool xEnabled = true;  // the problem has an x coordinate
    bool yEnabled = true;
};

// The fields for a click at pixel (px, py) of `view`: the world position "%14.7f" without
// its blanks, 0 for a coordinate the problem does not have; region "1".
PointDialogFields pointDialogFields(const Document& doc, const RCoord& view, int px, int py);

struct SegmentDialogFields {
    std::string radius = "0";
    std::string bias = "0";
    std::string division = "1";
    int type = 1;  // the index of the type list: 0 "InnerBorder", 1 "Outline"
    std::string region = "1";
    bool radiusEnabled = true;  // arcs only in a problem with both space coordinates
};

// The fields the dialog opens with.
SegmentDialogFields segmentDialogFields(const Document& doc);

enum class DialogStep { StayOpen, Close };

// OK of "Point data".
DialogStep acceptPointData(Document& doc, WindowState& state, const PointDialogFields& fields);

// OK of "Segment data" for a segment from point `start` to point `end`.
DialogStep acceptSegmentData(Document& doc, WindowState& state, int start, int end, const SegmentDialogFields& fields);

}  // namespace quav
