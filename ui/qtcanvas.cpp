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
constexpr int kLargestSprite = 24;           // circles up to this box size are copied from a sprite

QColor toQColor(CanvasColor c) { return QColor(c.r, c.g, c.b); }

// The angle in degrees, counter-clockwise on the screen, of the ray from (cx, cy) to (x, y).
double rayAngle(double cx, double cy, int x, int y) { return std::atan2(-(y - cy), x - cx) * 180.0 / std::numbers::pi; }

// The image `painter` draws into when its pixels may be set directly: a 32-bit image,
// painted without transformation, clipping or a mode other than plain covering.
QImage* directImage(QPainter& painter)
{
    QPaintDevice* device = painter.device();
    if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    if (!image->isDetached()) return nullptr;  // setting pixels would copy it away from the painter
    const QImage::Format f = image->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    if (!painter.deviceTransform().isIdentity() || painter.hasClipping() ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    return image;
}

// Sets the pixels of the line from a to b, b itself left out. Both ends lie on the image.
void plotLine(QImage& image, QPoint a, QPoint b, QRgb colour)
{
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    int x = a.x(), y = a.y();
    const int dx = std::abs(b.x() - x), sx = x < b.x() ? 1 : -1;
    const int dy = -std::abs(b.y() - y), sy = y < b.y() ? 1 : -1;
    int err = dx + dy;
    while (x != b.x() || y != b.y()) {
        reinterpret_cast<QRgb*>(bits + y * stride)[x] = colour;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

}  // namespace

QtCanvas::QtCanvas(QPainter& painter, const QRect& surface)
    : painter_(painter),
      reach_(surface.adjusted(-kWidestPen, -kWidestPen, kWidestPen, kWidestPen)), pen_(Qt::black, 0),
      brush_(Qt::NoBrush)
{
    painter_.setRenderHint(QPainter::Antialiasing, false);
    pixels_ = directImage(painter_);
    lines_.reserve(kBatch);
}

QtCanvas::~QtCanvas() { flush(); }

void QtCanvas::applyPen()
{
    if (penApplied_) return;
    painter_.setPen(pen_);
    penApplied_ = true;
}

void QtCanvas::applyBrush()
{
    if (brushApplied_) return;
    painter_.setBrush(brush_);
    brushApplied_ = true;
}

void QtCanvas::flush()
{
    if (lines_.empty()) return;
    if (pixels_ != nullptr && pen_.width() == 0) {
        const QRect onImage = pixels_->rect();
        const QRgb colour = pen_.color().rgb() | 0xff000000u;
        size_t kept = 0;
        for (const QLine& line : lines_) {
            if (onImage.contains(line.p1()) && onImage.contains(line.p2())) plotLine(*pixels_, line.p1(), line.p2(), colour);
            else lines_[kept++] = line;  // partly beside the image: the painter clips it
        }
        lines_.resize(kept);
    }
    if (!lines_.empty()) {
        applyPen();
        painter_.drawLines(lines_.data(), int(lines_.size()));
    }
    lines_.clear();
}

void QtCanvas::setPen(CanvasColor colour, int width)
{
    const QColor c = toQColor(colour);
    const int w = width <= 1 ? 0 : width;  // 0: the one-pixel pen, the fastest there is
    if (pen_.color() == c && pen_.width() == w) return;
    flush();
    pen_ = QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    penApplied_ = false;
}

void QtCanvas::setSolidBrush(CanvasColor colour)
{
    brush_ = QBrush(toQColor(colour));
    brushApplied_ = false;
}

void QtCanvas::setClearBrush()
{
    if (brush_.style() == Qt::NoBrush) return;
    brush_ = QBrush(Qt::NoBrush);
    brushApplied_ = false;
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
    applyPen();
    applyBrush();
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
    applyPen();
    if (span == 360.0) {
        if (drawSmallEllipse(pieShape, QRect(int(left), int(top), int(right - left), int(bottom - top)))) return;
        if (pieShape) {
            applyBrush();
            painter_.drawEllipse(box);
        } else {
            painter_.setBrush(Qt::NoBrush);
            brushApplied_ = false;
            painter_.drawEllipse(box);
        }
        return;
    }
    applyBrush();
    const int a = int(std::lround(start * 16.0)), s = int(std::lround(span * 16.0));
    if (pieShape) painter_.drawPie(box, a, s);
    else painter_.drawArc(box, a, s);
}

bool QtCanvas::drawSmallEllipse(bool pieShape, const QRect& box)
{
    if (pixels_ == nullptr || box.width() > kLargestSprite || box.height() > kLargestSprite) return false;
    const bool filled = pieShape && brush_.style() == Qt::SolidPattern;
    const QRgb pen = pen_.color().rgba(), fill = filled ? brush_.color().rgba() : 0;
    const auto same = [&](const Sprite& s) {
        return s.size == box.size() && s.pen == pen && s.penWidth == pen_.width() && s.pie == pieShape &&
               s.filled == filled && s.fill == fill;
    };
    auto it = std::find_if(sprites_.begin(), sprites_.end(), same);
    if (it == sprites_.end()) {
        // Drawn with a margin wide enough for the widest pen, at a whole-pixel offset, so
        // the copy is the very pixels the painter would have set.
        Sprite s{box.size(), pen, pen_.width(), pieShape, filled, fill, {}};
        s.image = QImage(box.size() + QSize(2 * kWidestPen, 2 * kWidestPen), QImage::Format_ARGB32_Premultiplied);
        s.image.fill(Qt::transparent);
        QPainter p(&s.image);
        p.setPen(pen_);
        p.setBrush(filled ? brush_ : QBrush(Qt::NoBrush));
        p.drawEllipse(QRectF(kWidestPen, kWidestPen, box.width() - 1.0, box.height() - 1.0));
        p.end();
        sprites_.push_back(std::move(s));
        it = sprites_.end() - 1;
    }
    painter_.drawImage(box.topLeft() - QPoint(kWidestPen, kWidestPen), it->image);
    return true;
}

}  // namespace quav::ui
