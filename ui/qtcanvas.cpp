#include "ui/qtcanvas.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quav::ui {

namespace {

constexpr size_t kBatch = 8192;       // lines handed to the painter at once
constexpr int kWidestPen = 8;         // the surface is widened by this for the trivial rejection
constexpr double kPainterArcLimit = 4096.0;  // larger boxes are drawn as polylines
constexpr double kArcTolerance = 0.25;       // pixels between a polyline and its arc

QColor toQColor(CanvasColor c) { return QColor(c.r, c.g, c.b); }

// The angle in degrees, counter-clockwise on the screen, of the ray from (cx, cy) to (x, y).
double rayAngle(double cx, double cy, int x, int y) { return std::atan2(-(y - cy), x - cx) * 180.0 / std::numbers::pi; }

}  // namespace

QtCanvas::QtCanvas(QPainter& painter, const QRect& surface)
    : painter_(painter),
      reach_(surface.adjusted(-kWidestPen, -kWidestPen, kWidestPen, kWidestPen)), pen_(Qt::black, 0),
      brush_(Qt::NoBrush)
{
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setPen(pen_);
    painter_.setBrush(brush_);
    lines_.reserve(kBatch);
}

QtCanvas::~QtCanvas() { flush(); }

void QtCanvas::flush()
{
    if (lines_.empty()) return;
    painter_.drawLines(lines_.data(), int(lines_.size()));
    lines_.clear();
}

void QtCanvas::setPen(CanvasColor colour, int width)
{
    const QColor c = toQColor(colour);
    const int w = width <= 1 ? 0 : width;  // 0: the one-pixel pen, the fastest there is
    if (pen_.color() == c && pen_.width() == w) return;
    flush();
    pen_ = QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter_.setPen(pen_);
}

void QtCanvas::setSolidBrush(CanvasColor colour)
{
    brush_ = QBrush(toQColor(colour));
    painter_.setBrush(brush_);
}

void QtCanvas::setClearBrush()
{
    brush_ = QBrush(Qt::NoBrush);
    painter_.setBrush(brush_);
}

void QtCanvas::moveTo(int x, int y) { position_ = QPoint(x, y); }

void QtCanvas::lineTo(int x, int y)
{
    const QLine line(position_, QPoint(x, y));
    position_ = QPoint(x, y);
    if (line.p1() == line.p2()) return;  // the end pixel is left out: nothing to draw
    const int x1 = line.x1(), x2 = line.x2(), y1 = line.y1(), y2 = line.y2();
    if ((x1 < reach_.left() && x2 < reach_.left()) || (x1 > reach_.right() && x2 > reach_.right()) ||
        (y1 < reach_.top() && y2 < reach_.top()) || (y1 > reach_.bottom() && y2 > reach_.bottom()))
        return;
    lines_.push_back(line);
    if (lines_.size() >= kBatch) flush();
}

void QtCanvas::rectangle(int x1, int y1, int x2, int y2)
{
    flush();
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (right - left < 1 || bottom - top < 1) return;
    painter_.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

void QtCanvas::arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    shape(false, x1, y1, x2, y2, x3, y3, x4, y4);
}

void QtCanvas::pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    shape(true, x1, y1, x2, y2, x3, y3, x4, y4);
}

void QtCanvas::shape(bool pieShape, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    flush();
    const double left = std::min(x1, x2), right = std::max(x1, x2);
    const double top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (right - left < 1.0 || bottom - top < 1.0) return;
    // The shape lies inside the box but for its right and bottom edges.
    const QRectF box(left, top, right - left - 1.0, bottom - top - 1.0);
    const double cx = box.center().x(), cy = box.center().y();
    const double start = rayAngle(cx, cy, x3, y3);
    double span = rayAngle(cx, cy, x4, y4) - start;
    while (span <= 0.0) span += 360.0;
    if (span >= 360.0 - 1e-9) span = 360.0;  // the two rays coincide: the whole ellipse

    const double rx = box.width() / 2.0, ry = box.height() / 2.0;
    if (!pieShape && std::max(rx, ry) > kPainterArcLimit) {
        // Far larger than the surface: only a short piece can show, and the painter's
        // ellipse code would work through the whole of it.
        const double radius = std::max(rx, ry);
        const double step = 2.0 * std::acos(std::max(-1.0, 1.0 - kArcTolerance / radius));
        const double sweep = span * std::numbers::pi / 180.0;
        const int n = std::clamp(int(std::ceil(sweep / step)), 1, 200000);
        const double a0 = start * std::numbers::pi / 180.0;
        const auto at = [&](int k) {
            const double a = a0 + sweep * k / n;
            return QPoint(int(std::lround(std::clamp(cx + rx * std::cos(a), -1e9, 1e9))),
                          int(std::lround(std::clamp(cy - ry * std::sin(a), -1e9, 1e9))));
        };
        const QPoint first = at(0);
        moveTo(first.x(), first.y());
        for (int k = 1; k <= n; ++k) {
            const QPoint p = at(k);
            lineTo(p.x(), p.y());
        }
        flush();
        return;
    }
    if (span == 360.0) {
        if (pieShape) painter_.drawEllipse(box);
        else {
            painter_.setBrush(Qt::NoBrush);
            painter_.drawEllipse(box);
            painter_.setBrush(brush_);
        }
        return;
    }
    const int a = int(std::lround(start * 16.0)), s = int(std::lround(span * 16.0));
    if (pieShape) painter_.drawPie(box, a, s);
    else painter_.drawArc(box, a, s);
}

}  // namespace quav::ui
