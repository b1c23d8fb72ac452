// The Canvas of the drawing code over a QPainter.
//
// A mesh is hundreds of thousands of short lines and a figure thousands of tiny circles,
// which a general painter draws one by one at a cost far above their few pixels. So:
// - lines drawn one after another with the same pen are collected; lines of zero length
//   and lines wholly beside the surface are left out. When the painter draws straight into
//   a 32-bit image without transformation or clipping (the canvas widget's own drawing),
//   one-pixel lines that lie on the image are set pixel by pixel (Bresenham, the end pixel
//   left out as a lineTo does); the others go to the painter in batches;
// - whole circles and discs of a few pixels (points, handles, division marks) are drawn
//   once per size and colours into a small image and copied from there;
// - arcs whose box is far larger than any screen are drawn as polylines of the visible
//   accuracy instead of through the painter's ellipse code.
// Everything collected is drawn at the latest when the canvas goes.
#pragma once

#include "geometry/canvas.h"

#include <QBrush>
#include <QImage>
#include <QLine>
#include <QPen>
#include <QPoint>
#include <QRect>

#include <vector>

class QPainter;

namespace quav::ui {

class QtCanvas : public Canvas {
public:
    // Draws with `painter` (not owned, must outlive the canvas) on a surface whose pixels
    // are `surface`; nothing beyond it needs to be drawn.
    QtCanvas(QPainter& painter, const QRect& surface);
    ~QtCanvas() override;
    QtCanvas(const QtCanvas&) = delete;
    QtCanvas& operator=(const QtCanvas&) = delete;

    void setPen(CanvasColor colour, int width) override;
    void setSolidBrush(CanvasColor colour) override;
    void setClearBrush() override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void rectangle(int x1, int y1, int x2, int y2) override;
    void arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;

    // Draws the lines collected so far.
    void flush();

private:
    void shape(bool pieShape, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void applyPen();
    void applyBrush();
    bool drawSmallEllipse(bool pieShape, const QRect& box);

    // A whole circle or disc drawn once, with its box's size and the colours it was drawn in.
    struct Sprite {
        QSize size;
        QRgb pen = 0;
        int penWidth = 0;
        bool pie = false;
        bool filled = false;
        QRgb fill = 0;
        QImage image;
    };

    QPainter& painter_;
    QRect reach_;  // the surface widened by the widest pen
    QImage* pixels_ = nullptr;  // the image the painter draws into, when pixels may be set directly
    QPen pen_;
    QBrush brush_;
    bool penApplied_ = false;
    bool brushApplied_ = false;
    QPoint position_;
    std::vector<QLine> lines_;
    std::vector<Sprite> sprites_;
};

}  // namespace quav::ui
