/*
 * Paints the domain editor's drawing from a cached image and lays the current overlay on top, and
 * forwards mouse presses, moves and releases to the editor in widget coordinates. invalidate marks
 * the image stale, and the next paint makes it anew. overlayChanged compares the editor's overlay
 * with the one before an input step and repaints only the union of both regions. A resize passes
 * the new size to the editor before the image is marked stale, so the next drawing uses the new
 * scale.
 */
#include "ui/domaincanvas.h"

#include "ui/domaineditor.h"
#include "ui/qtcanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QRegion>

#include <algorithm>
#include <cstdlib>

namespace quav::ui {

namespace {

// For example, a line from (0,0) to (40,10) is 40 long on its longer axis, so it becomes
// (40+15)/16 = 3 boxes.
constexpr int kLinePiece = 16;  // a rubber line's region is made of boxes this long

const QColor kRubberBand(128, 0, 0);   // maroon
const QColor kRubberLine(0, 128, 128);  // teal

MouseButton buttonOf(Qt::MouseButton b)
{
    switch (b) {
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    // Left, and any other button not matched above, count as the left button.
    default: return MouseButton::Left;
    }
}

}  // namespace

QRegion overlayRegion(const CanvasOverlay& overlay)
{
    const int x1 = overlay.from.x, y1 = overlay.from.y, x2 = overlay.to.x, y2 = overlay.to.y;
    QRegion region;
    switch (overlay.kind) {
    case CanvasOverlay::None: break;
    case CanvasOverlay::RubberBand: {
        const int l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
        // Each edge gets a strip three pixels thick centred on it. With l=10 and r=20, the top
        // strip runs from x=9 for 13 pixels, one pixel past each corner.
        region += QRect(l - 1, t - 1, r - l + 3, 3);
        region += QRect(l - 1, b - 1, r - l + 3, 3);
        region += QRect(l - 1, t - 1, 3, b - t + 3);
        region += QRect(r - 1, t - 1, 3, b - t + 3);
        break;
    }
    case CanvasOverlay::RubberLine: {
        const int length = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
        // A line of zero length still gets one box around its single point.
        const int pieces = std::max(1, (length + kLinePiece - 1) / kLinePiece);
        for (int k = 0; k < pieces; ++k) {
            // Each piece's end is computed with the same formula as the next piece's start, so
            // neighbouring boxes meet without gaps.
            const int ax = x1 + (x2 - x1) * k / pieces, ay = y1 + (y2 - y1) * k / pieces;
            const int bx = x1 + (x2 - x1) * (k + 1) / pieces, by = y1 + (y2 - y1) * (k + 1) / pieces;
            region += QRect(QPoint(std::min(ax, bx) - 1, std::min(ay, by) - 1),
                            QPoint(std::max(ax, bx) + 1, std::max(ay, by) + 1));
        }
        break;
    }
    }
    return region;
}

DomainCanvas::DomainCanvas(DomainEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor)
{
    setObjectName(QStringLiteral("PaintBox1"));
    setAccessibleName(QStringLiteral("Canvas"));
    // Every pixel is copied from the image, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

void DomainCanvas::invalidate()
{
    stale_ = true;
    update();
}

void DomainCanvas::overlayChanged(const CanvasOverlay& before)
{
    const CanvasOverlay now = editor_.overlay();
    if (now == before) return;
    update(overlayRegion(before) | overlayRegion(now));
}

void DomainCanvas::redraw()
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    // The image is kept in device pixels. A 200-wide canvas at ratio 2 needs 400 image pixels, and
    // it is reallocated only when that size changes.
    if (image_.size() != pixels) {
        image_ = QImage(pixels, QImage::Format_RGB32);
        image_.setDevicePixelRatio(ratio);
    }
    image_.fill(Qt::white);
    QPainter p(&image_);
    if (editor_.noCare()) {
        QFont banner = font();
        banner.setBold(true);
        banner.setPointSize(48);
        p.setFont(banner);
        p.setPen(QColor(192, 192, 192));
        const QFontMetrics metrics(banner);
        const QString text = QStringLiteral("NO CARE");
        const int x = (width() - metrics.horizontalAdvance(text)) / 2;
        const int y = (height() - metrics.height()) / 2;
        // When the text is wider than the canvas, x goes negative, and the intersection clamps its
        // start to (1,1).
        p.drawText(QRect(x, y, width(), height()).intersected(QRect(1, 1, width(), height())),
                   Qt::AlignLeft | Qt::AlignTop, text);
    }
    {
        QtCanvas canvas(p, rect());
        editor_.paintDrawing(canvas);
    }
    stale_ = false;
    ++drawings_;
}

void DomainCanvas::paintEvent(QPaintEvent* e)
{
    // The drawing is made here, at most once per stale period, however many paints follow.
    if (stale_) redraw();
    QPainter p(this);
    const qreal ratio = image_.devicePixelRatio();
    for (const QRect& r : e->region())
        p.drawImage(QRectF(r), image_, QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
    const CanvasOverlay overlay = editor_.overlay();
    if (overlay.kind == CanvasOverlay::None) return;
    const QPoint a(overlay.from.x, overlay.from.y), b(overlay.to.x, overlay.to.y);
    if (overlay.kind == CanvasOverlay::RubberBand) {
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(kRubberBand, 0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                         QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())))
                       .adjusted(0, 0, -1, -1));
    } else {
        // Drawn as it is, not by exclusive or: teal xor the white canvas is a light red.
        p.setPen(QPen(kRubberLine, 0));
        p.drawLine(a, b);
    }
}

void DomainCanvas::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The editor's view must hold the new size before the drawing is made anew.
    editor_.resized(width(), height());
    invalidate();
}

void DomainCanvas::mousePressEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    editor_.press(at.x(), at.y());
}

void DomainCanvas::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    editor_.move(at.x(), at.y());
}

void DomainCanvas::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    editor_.release(at.x(), at.y(), buttonOf(e->button()), (e->modifiers() & Qt::ShiftModifier) != 0);
}

}  // namespace quav::ui
