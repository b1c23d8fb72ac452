// The Canvas of the drawing code over a QPainter.
//
// Lines drawn one after another with the same pen are collected and handed to the painter
// in batches (a mesh is hundreds of thousands of them), lines of zero length and lines
// wholly beside the surface are left out, and arcs whose box is far larger than any
// screen are drawn as polylines of the visible accuracy instead of through the painter's
// ellipse code. Everything collected is drawn at the latest when the canvas goes.
#pragma once

#include "geometry/canvas.h"

#include <QBrush>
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

    QPainter& painter_;
    QRect reach_;  // the surface widened by the widest pen
    QPen pen_;
    QBrush brush_;
    QPoint position_;
    std::vector<QLine> lines_;
};

}  // namespace quav::ui
