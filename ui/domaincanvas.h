// The canvas of the MESH page (PaintBox1): shows the figure or the mesh and passes the
// mouse to the domain editor.
//
// The drawing is kept in an image of the canvas's size and made anew only after the
// editor's update step (or a resize) has declared it stale, so an exposed or partly
// covered canvas is repainted by copying, and a move of the rubber band or the rubber
// line repaints only the thin strips that the old and the new overlay cover. The rubber
// band is drawn over the image by exclusive or with maroon, as a classic canvas draws it;
// the rubber line in plain teal, so that it shows teal on the white canvas too (by
// exclusive or it would show light red there). A MESH page that takes no input (a
// problem without space coordinates) shows "NO CARE" in grey under the figure.
#pragma once

#include "workbench/canvasediting.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

namespace quav::ui {

class DomainEditor;

class DomainCanvas : public QWidget {
    Q_OBJECT
public:
    DomainCanvas(DomainEditor& editor, QWidget* parent);

    // The drawing is stale: it is made anew at the next paint.
    void invalidate();
    // The overlay changed from `before` to what the editor shows now: repaints their strips.
    void overlayChanged(const CanvasOverlay& before);

    // How many times the drawing was made (tests and benchmarks watch it).
    int drawings() const { return drawings_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void redraw();

    DomainEditor& editor_;
    QImage image_;
    bool stale_ = true;
    int drawings_ = 0;
};

// The region a rubber band or rubber line occupies on the screen: the pixels its
// one-pixel lines cover, widened by one pixel. Empty for no overlay.
QRegion overlayRegion(const CanvasOverlay& overlay);

}  // namespace quav::ui
