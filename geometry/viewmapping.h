// The mapping between world coordinates of the figure (x to the right, y upwards, doubles)
// and the pixels of one drawing surface (x to the right, y downwards, ints).
//
// A view fits a world box into 80 % of its surface: the limiting dimension fills the space
// between margins of 10 % on each side and the other dimension is centred. The main window
// keeps one view for its canvas and the printing code one for the page; neither lives in
// the document. Fitting a view to the figure (updateScaleData) also sets the document's
// coincidence tolerance GridEpsilon, 1e-8 times the larger extent of what is visible.
#pragma once

#include "common/document.h"

namespace quav {

class RCoord {
public:
    // Pixel positions are clamped to +-kPixelLimit, so that positions far outside the
    // surface stay representable and differences of two of them cannot overflow an int.
    static constexpr int kPixelLimit = 1 << 29;

    double xmax = -1e30;  // world box; empty while xmax < xmin or ymax < ymin
    double xmin = 1e30;
    double ymax = -1e30;
    double ymin = 1e30;
    double scale = 0.0;   // pixels per world unit; 0 until a box has been fitted
    double x0 = 0.0;      // world x on the left margin line (0.1 width from the left)
    double y0 = 0.0;      // world y on the bottom margin line (0.1 height above the bottom)
    int width = 0;        // surface size in pixels
    int height = 0;

    // A view of the given surface size with an empty box and no mapping yet.
    RCoord(int width, int height);

    // World to pixel: trunc(0.1 width + (x - x0) scale + 0.5) and
    // trunc(0.9 height - (y - y0) scale + 0.5), clamped to +-kPixelLimit (NaN maps to
    // +kPixelLimit, off the surface).
    int calcPX(double x) const;
    int calcPY(double y) const;
    // Pixel to world: (px - 0.1 width) / scale + x0 and (0.9 height - py) / scale + y0;
    // 0.0 while scale is exactly 0.
    double calcX(int px) const;
    double calcY(int py) const;

    // Derives scale, x0 and y0 from the box and the surface size; keeps them when the box
    // is empty (or NaN). A box of zero extent maps the world origin to the centre of the
    // surface at one pixel per unit.
    void calcScaleData();

    void setEmptyBox();
    // Widens the box by (x, y).
    void widen(double x, double y);
};

// Fits `view` to the points and segment handles of the figure whose excluded flag is clear,
// sets doc.GridEpsilon = 1e-8 x the larger extent of that box (the y extent on a tie), and
// recomputes the mapping. Nothing visible leaves the box empty: GridEpsilon becomes
// -2e22 (nothing coincides) and the mapping keeps its previous values. width and height
// are not touched.
void updateScaleData(Document& doc, RCoord& view);

}  // namespace quav
