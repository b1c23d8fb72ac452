/*
 * Implements RCoord's world-to-pixel mapping. setEmptyBox and widen grow a box, calcScaleData fits
 * scale and origin to it, and the calc functions convert single coordinates using the fitted
 * values. updateScaleData runs this sequence for the visible figure.
 */
#include "geometry/viewmapping.h"

#include <cmath>

namespace quav {

namespace {

int clampPixel(double v)
{
    if (std::isnan(v) || v >= RCoord::kPixelLimit) return RCoord::kPixelLimit;
    if (v <= -RCoord::kPixelLimit) return -RCoord::kPixelLimit;
    return int(v);  // truncation toward zero
}

}  // namespace

RCoord::RCoord(int w, int h) : width(w), height(h) {}

void RCoord::setEmptyBox()
{
    xmax = ymax = -1e30;
    xmin = ymin = 1e30;
}

void RCoord::widen(double x, double y)
{
    if (x > xmax) xmax = x;
    if (x < xmin) xmin = x;
    if (y > ymax) ymax = y;
    if (y < ymin) ymin = y;
}

int RCoord::calcPX(double x) const { return clampPixel(width * 0.2 * 0.5 + (x - x0) * scale + 0.5); }

int RCoord::calcPY(double y) const
{
    return clampPixel(height * -0.2 * 0.5 + height - (y - y0) * scale + 0.5);
}

double RCoord::calcX(int px) const
{
    if (scale == 0.0) return 0.0;
    return (px + width * -0.2 * 0.5) / scale + x0;
}

double RCoord::calcY(int py) const
{
    if (scale == 0.0) return 0.0;
    return (height * -0.2 * 0.5 + (double(height) - py)) / scale + y0;
}

void RCoord::calcScaleData()
{
    // The negated test also rejects a box with NaN bounds, since every comparison with NaN is
    // false.
    if (!(xmax >= xmin && ymax >= ymin)) return;
    const double dx = xmax - xmin;
    const double dy = ymax - ymin;
    // Compares aspect ratios: the box is relatively taller when dy/height > dx/width. Example: on
    // a 1000 x 500 surface a 10 x 10 box fits by height, scale = 0.8 x 500 / 10 = 40. Then x0 =
    // xmin - 0.5 x (20 - 10) = xmin - 5, which centres the box in the 20 world units across.
    if (dy * width * 0.8 > dx * height * 0.8) {
        scale = 0.8 * height / dy;
        y0 = ymin;
        x0 = xmin - 0.5 * (0.8 * width / scale - dx);
    } else if (dx > 0.0) {
        scale = 0.8 * width / dx;
        x0 = xmin;
        y0 = ymin - 0.5 * (0.8 * height / scale - dy);
    } else {
        scale = 1.0;
        // The -0.4 width offset plus the 0.1 width margin puts world x = 0 at 0.5 width.
        x0 = -0.4 * width;
        y0 = -0.4 * height;
    }
}

void updateScaleData(Document& doc, RCoord& view)
{
    view.setEmptyBox();
    for (const RPoint& p : doc.P)
        if (!p.excluded) view.widen(p.x, p.y);
    for (const RSegment& s : doc.S)
        if (!s.excluded) view.widen(s.hx, s.hy);
    const double dx = view.xmax - view.xmin;
    const double dy = view.ymax - view.ymin;
    doc.GridEpsilon = (dx > dy ? dx : dy) * 1e-8;
    view.calcScaleData();
}

}  // namespace quav
