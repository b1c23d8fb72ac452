/*
 * Builds the About box, a fixed 512 by 384 window. Its picture is painted in code, and two version
 * labels are laid over the picture's lower part. The labels get their text from the program and
 * solver files' version numbers each time the dialog is shown, not when it is built.
 */
#include "ui/dialogs/aboutdialog.h"

#include "platform/version.h"
#include "ui/dialogs/dialogframe.h"
#include "workbench/aboutbox.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace quav::ui {

namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 384;

// Image1: the program's name over a calm gradient with a faint triangle mesh.
QPixmap aboutPicture()
{
    QPixmap picture(kWidth, kHeight);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(0, 64, 128));
    sky.setColorAt(1, QColor(160, 200, 235));
    p.fillRect(picture.rect(), sky);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    // Six rows of nine faint triangles, each 64 pixels wide and 32 high, start at y 200. Odd rows
    // shift right by 32, so row 1 column 0 starts at (32, 232).
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) {
            const QPointF a(x * 64 + (y % 2) * 32, 200 + y * 32);
            p.drawLine(a, a + QPointF(64, 0));
            p.drawLine(a, a + QPointF(32, 32));
            p.drawLine(a + QPointF(64, 0), a + QPointF(32, 32));
        }
    QFont title(QStringLiteral("Tahoma"));
    title.setPixelSize(72);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 40, kWidth, 100), Qt::AlignCenter, QStringLiteral("QUAV"));
    QFont sub(QStringLiteral("Tahoma"));
    sub.setPixelSize(16);
    p.setFont(sub);
    p.drawText(QRect(0, 130, kWidth, 30), Qt::AlignCenter, QStringLiteral("partial differential equations, solved"));
    return picture;
}

// Each label spans the full width at `top` and is 30 pixels tall. Its background is translucent so
// the painted picture shows through behind the version text.
QLabel* versionLabel(QWidget* parent, int top)
{
    auto* label = new QLabel(parent);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(21);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setStyleSheet(QStringLiteral("color: #002040"));
    label->setGeometry(0, top, kWidth, 30);
    return label;
}

}  // namespace

AboutDialog::AboutDialog(std::string programPath, std::string solverPath, QWidget* parent)
    : QDialog(parent, kSystemMenuDialogFlags),
      programPath_(std::move(programPath)), solverPath_(std::move(solverPath))
{
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("About QUAV"));
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setAccessibleName(QStringLiteral("QUAV"));
    image->setPixmap(aboutPicture());
    image->setGeometry(0, 0, kWidth, kHeight);
    // The version labels have no accessible name of their own: a screen reader reads
    // the versions they show.
    Label1 = versionLabel(this, 290);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAccessibleDescription(QStringLiteral("Version"));
    Label2 = versionLabel(this, 325);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAccessibleDescription(QStringLiteral("Solver Version"));
    // The fixed size equals the picture's, so the labels' absolute positions at 290 and 325 stay
    // over it.
    setFixedSize(kWidth, kHeight);
}

void AboutDialog::showEvent(QShowEvent* e)
{
    // The texts are set before the base class shows the dialog, so it never appears with empty
    // labels.
    formShow();
    QDialog::showEvent(e);
}

void AboutDialog::formShow()
{
    // The stored paths are read again at every showing, so each opening reports the files' current
    // versions.
    Label1->setText(QString::fromStdString(programVersionCaption(platform::versionNumber(programPath_))));
    Label2->setText(QString::fromStdString(solverVersionCaption(platform::versionNumber(solverPath_))));
}

}  // namespace quav::ui
