// The drawing surface of the figure and the mesh.
//
// The drawing code (drawing.h) paints through this small interface and never through a
// toolkit: the window puts a painter behind it, the printing code its page, and tests a
// recorder that keeps every call. The primitives are those of a classic raster canvas, in
// pixel coordinates (x to the right, y downwards):
// - a current pen (colour and width) draws lines and the outlines of shapes, a current
//   brush (a solid colour, or clear) fills the inside of rectangles and pies;
// - moveTo sets the current position, lineTo draws from it to the given pixel (the end
//   pixel itself is left out, so consecutive lines do not paint their joints twice) and
//   makes that pixel the current position;
// - shapes are given by their bounding box (x1, y1)-(x2, y2), corners in any order; the
//   right and bottom edges of the box lie outside the shape;
// - arc and pie run counter-clockwise on the screen from the ray through (x3, y3) to the
//   ray through (x4, y4), both rays from the box's centre; when the two rays coincide
//   the whole ellipse is drawn (a pie is then a filled ellipse).
#pragma once

#include <cstdint>

namespace quav {

struct CanvasColor {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const CanvasColor&, const CanvasColor&) = default;
};

inline constexpr CanvasColor kBlack{0, 0, 0};
inline constexpr CanvasColor kSilver{192, 192, 192};
inline constexpr CanvasColor kRed{255, 0, 0};
inline constexpr CanvasColor kBlue{0, 0, 255};
inline constexpr CanvasColor kFuchsia{255, 0, 255};

class Canvas {
public:
    virtual ~Canvas() = default;

    virtual void setPen(CanvasColor colour, int width) = 0;
    virtual void setSolidBrush(CanvasColor colour) = 0;
    virtual void setClearBrush() = 0;

    virtual void moveTo(int x, int y) = 0;
    virtual void lineTo(int x, int y) = 0;
    // Outlined with the pen and filled with the brush.
    virtual void rectangle(int x1, int y1, int x2, int y2) = 0;
    // An elliptic arc, outlined with the pen.
    virtual void arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
    // A pie slice (arc closed by its two radii), outlined with the pen and filled with the brush.
    virtual void pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
};

}  // namespace quav
