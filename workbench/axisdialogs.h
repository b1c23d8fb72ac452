// The graph axis dialog and the colour-scale dialog: loading and storing an axis record,
// and the previews they draw while the user edits.
//
// Both dialogs edit one axis record (RAxisAttr); the colour-scale dialog uses the grid
// line flag as its "Grayscale" box and the major tick count as its "# of color". The
// previews are computed here as lists of lines, texts and filled bands in the paint box's
// pixels (x to the right, y downwards), together with the enabled states they imply; the
// dialogs only paint them. An entry that does not convert disables OK and stops the
// drawing where it was, so OK is disabled as soon as a text goes bad.
//
// Entries the previews cannot draw sensibly are drawn as far as they make sense: an axis
// whose maximum equals its minimum (or is not a number) gets no ticks, a minor interval
// that gives no tick or more minor ticks than the axis has pixels gets no minor ticks,
// and more major ticks or colours than the box has pixels draw none.
#pragma once

#include "common/document.h"

#include <string>
#include <vector>

namespace quav {

// The controls of the dialogs as text and check marks.
struct AxisFields {
    std::string label;
    bool gridLine = false;     // axis: "Grid line"; colour scale: "Grayscale"
    bool minorTick = false;
    bool outsideTick = false;
    bool logScale = false;
    bool fixedScale = false;
    std::string minimum;        // "Min"
    std::string interval;       // "Interval"
    std::string minorInterval;  // "Interval (Minor)"
    std::string majorTicks;     // "# of Major tick" / "# of color"
    std::string exponent;       // "Exponent"
};

// The fields of `aa`: numbers in the general 15-digit form, flags checked when non-zero.
AxisFields axisFieldsOf(const RAxisAttr& aa);

// The axis dialog's OK: every field into `aa` (flags as 1 or 0). False, with `aa`
// unchanged, when a number does not convert.
bool storeAxisFields(const AxisFields& f, RAxisAttr& aa);
// The colour-scale dialog's OK: grayscale, log scale, fixed scale, minimum, interval and
// the colour count into `aa`; false, with `aa` unchanged, when a number does not convert.
bool storeColourScaleFields(const AxisFields& f, RAxisAttr& aa);

struct PreviewLine {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    bool dotted = false;
    friend bool operator==(const PreviewLine&, const PreviewLine&) = default;
};

struct PreviewText {
    enum class Anchor {
        TopLeft,     // the text's top-left corner at (x, y)
        TopCentre,   // horizontally centred on x, top at y
        MiddleLeft,  // left edge at x, vertically centred on y
    };
    int x = 0;
    int y = 0;
    Anchor anchor = Anchor::TopLeft;
    std::string text;
};

struct PreviewBand {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int red = 0;  // 0-255
    int green = 0;
    int blue = 0;
};

struct AxisPreview {
    bool fixedScale = false;  // the "Fixed scale" mark after the preview (log scale clears it)
    bool fixedScaleEnabled = true;
    bool minimumEnabled = false;
    bool intervalEnabled = false;
    bool minorIntervalEnabled = false;
    bool majorTicksEnabled = false;
    bool exponentEnabled = false;
    bool okEnabled = true;
    std::vector<PreviewLine> lines;
    std::vector<PreviewText> texts;
};

// The axis preview in a paint box `width` pixels wide.
AxisPreview axisPreview(const AxisFields& f, int width);

struct ColourScalePreview {
    bool fixedScale = false;
    bool fixedScaleEnabled = true;
    bool valuesEnabled = false;  // "Min", "Interval" and "# of color"
    bool okEnabled = true;
    std::vector<PreviewBand> bands;  // from the bottom up
    std::vector<PreviewText> texts;
};

// The colour-bar preview in a paint box `height` pixels high.
ColourScalePreview colourScalePreview(const AxisFields& f, int height);

}  // namespace quav
