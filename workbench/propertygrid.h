// The property grid of the MESH page: what it shows for the selection, which keys it
// lets through, and how an edited row is applied to the whole selection.
//
// Rows, in this order, each only for the kinds selected (the selection lists of the last
// update step; hidden objects are never in them): "x" and "y" (points), "radius", "bias",
// "division" and "type" (segments), "region" (anything), "label" (segments or outlines).
// A row shows the value common to all selected objects of its kinds and is blank where
// they differ; numbers in the general 15-digit format. "x" and "y" cannot be edited in a
// problem without that coordinate or while a selected point ends an outline's segment,
// "radius" not in a one-dimensional problem; "type" is chosen from its pick list.
//
// Applying a row (validateGridEdit) changes every selected object of its kinds that can
// take the value:
// - "x"/"y": all selected points move together or none does. Each is checked at its new
//   place (PointTotalCheck) on a trial copy of the figure (PushMW/PopMW), with every point
//   marked as still to be moved, so that a segment between two moving points is judged
//   only once both ends have moved, and then every segment at them must keep a handle that
//   is a number (HandlesAreNumbers); the first refusal shows its message and leaves the
//   figure as it was.
// - "radius", "bias", "division": each selected segment takes the value when the changed
//   segment passes SegmentTotalCheck, and keeps its own otherwise (after the check's
//   message); a radius that would take a segment's arc beyond the figure's bound
//   (radiusFitsTheFigure) leaves that segment as it was, with arcTooFarMessage once for
//   the edit, and is refused before the remesh question when it fits none; a bias is
//   held inside (-1, 1) as a saved document holds it (1 or more becomes 0.999, -1 or
//   less -0.999, and so does 0.9999999999999999, which is saved as 1); a division is
//   truncated and at least 1, and refused for all of them, with the mesher's message,
//   when the figure would then ask for more boundary points than a mesh may have.
// - "type": "InnerBorder" makes inner borders; anything else "Outline", except for a
//   segment one of whose ends already has more than one outline segment (an outline
//   chain never branches), which keeps its type without a message.
// - "region": any integer, for the selected points, segments and outlines.
// - "label": the text without blanks and control characters at either end (labelAsSaved:
//   the form a saved document gives back), also empty, as the segments' tags and
//   outlines' labels. A label that the document file cannot hold is refused, before the
//   remesh question, with a message that names it.
// A value that is not a number where one is needed is ignored without a message.
// With a mesh, the remesh question comes first. Only an edit that changed the figure
// counts: it records one undo step and finishes as every figure edit does (figureedit.h);
// a refused or empty-handed one leaves the figure, the undo ring, the change level and the
// mesh as they were.
#pragma once

#include "common/document.h"
#include "workbench/windowstate.h"

#include <string>
#include <string_view>
#include <vector>

namespace quav {

struct PropertyRow {
    std::string key;
    std::string value;
    bool readOnly = false;  // the value cannot be typed (a pick-list row is chosen instead)
    bool pickList = false;  // the value is chosen from pickListFor(key)
};

// The rows for the selection lists of `doc`; none when nothing is selected.
std::vector<PropertyRow> propertyRows(const Document& doc);

// The values offered for `key`: "InnerBorder" and "Outline" for "type", none otherwise.
std::vector<std::string> pickListFor(std::string_view key);

// Whether a typed character reaches a cell. Blank, ! " # $ % & ' ( ) , / : ; < = > ? @
// [ \ ] ^ ` { | } ~ are swallowed; letters, digits, * + - . _, control characters and
// everything from code 127 on pass.
bool gridKeyAccepted(char32_t c);

enum class GridEdit {
    Ignored,   // nothing to do: no key, an empty value, or a value that is not a number
    Declined,  // the user kept the mesh
    Refused,   // a check refused it for every object concerned; nothing changed
    Unchanged, // accepted, but every object had that value already
    Applied,   // the figure changed
};

// Applies the value typed into row `key` to the selection (above).
GridEdit validateGridEdit(Document& doc, WindowState& state, std::string_view key, std::string_view value);

}  // namespace quav
