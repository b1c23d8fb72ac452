// Drawing on the MESH page as a user draws: tool bar buttons, clicks on the canvas, the
// point and segment dialogs typed into, the view switch that meshes. For tests that build
// a figure through the program's own commands.
#pragma once

#include "tests/ui/uitestkit.h"
#include "ui/dialogs/pointdialog.h"
#include "ui/dialogs/segmentdialog.h"
#include "ui/domaincanvas.h"
#include "ui/domaineditor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <string>

namespace quav::testing {

class DomainDrawing {
public:
    // The editor of `window`, whose MESH page must be shown.
    explicit DomainDrawing(ui::MainWindow& window) : window_(window), editor_(window.findChild<ui::DomainEditor*>()) {}

    bool ready() const { return editor_ != nullptr; }
    ui::DomainEditor& editor() { return *editor_; }
    QWidget* canvas() { return editor_->canvas(); }
    Document& doc() { return window_.workbench().doc; }

    QPoint pixelOf(double x, double y) const
    {
        const RCoord& view = window_.workbench().state.co1;
        return {view.calcPX(x), view.calcPY(y)};
    }
    QPoint pixelOfPoint(int p) { return pixelOf(doc().P[size_t(p)].x, doc().P[size_t(p)].y); }

    // Tool bar button `number` (1 the view switch, 3 select, 4 new point, 6 connect).
    void clickTool(int number)
    {
        QWidget* button = editor_->toolBar()->widgetForAction(editor_->toolButton(number));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        processEvents();
    }
    void click(QPoint at, Qt::KeyboardModifiers keys = {})
    {
        QTest::mouseClick(canvas(), Qt::LeftButton, keys, at);
        processEvents();
    }

    // A new point typed into "Point data" (the tool must be "create new point").
    void addPoint(const std::string& x, const std::string& y, const std::string& region = "1")
    {
        whenModal([x, y, region](QWidget* modal) {
            auto* dialog = qobject_cast<ui::PointDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            if (dialog->xEdit()->isEnabled()) dialog->xEdit()->setText(QString::fromStdString(x));
            if (dialog->yEdit()->isEnabled()) dialog->yEdit()->setText(QString::fromStdString(y));
            dialog->regionEdit()->setText(QString::fromStdString(region));
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        });
        click(QPoint(30, 30));
    }

    // A segment from point a to point b typed into "Segment data" (the tool must be
    // "connect points"); type 1 "Outline".
    void connectPoints(int a, int b, const std::string& division, const std::string& region = "1")
    {
        click(pixelOfPoint(a));
        whenModal([division, region](QWidget* modal) {
            auto* dialog = qobject_cast<ui::SegmentDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->divisionEdit()->setText(QString::fromStdString(division));
            dialog->regionEdit()->setText(QString::fromStdString(region));
            dialog->typeList()->setCurrentIndex(1);
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        });
        click(pixelOfPoint(b));
    }

private:
    ui::MainWindow& window_;
    ui::DomainEditor* editor_;
};

}  // namespace quav::testing
