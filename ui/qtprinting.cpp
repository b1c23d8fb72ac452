#include "ui/qtprinting.h"

#include "ui/qtcanvas.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPageSetupDialog>

namespace quav::ui {

namespace {

QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

QtListingPrinter::QtListingPrinter(QPrinter& printer) : printer_(printer)
{
    // A fixed-pitch face with no style, at the size a printer's text starts with.
    font_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font_.setStyle(QFont::StyleNormal);
    font_.setWeight(QFont::Normal);
    font_.setPointSize(10);
}

QtListingPrinter::~QtListingPrinter()
{
    if (painter_.isActive()) painter_.end();
}

bool QtListingPrinter::beginPage(std::string& why)
{
    if (!painter_.isActive()) {
        if (!painter_.begin(&printer_)) {
            why = "No printer is available.";
            return false;
        }
        painter_.setFont(font_);
        painter_.setPen(Qt::black);
        return true;
    }
    if (!printer_.newPage()) {
        why = "The printer refused a new page.";
        return false;
    }
    return true;
}

int QtListingPrinter::pageWidth() const { return printer_.width(); }
int QtListingPrinter::pageHeight() const { return printer_.height(); }

int QtListingPrinter::textHeight(std::string_view) const { return QFontMetrics(font_, &printer_).height(); }

int QtListingPrinter::textWidth(std::string_view text) const
{
    return QFontMetrics(font_, &printer_).horizontalAdvance(qstr(text));
}

void QtListingPrinter::textOut(int x, int y, std::string_view text)
{
    painter_.setFont(font_);
    painter_.setPen(Qt::black);
    painter_.drawText(x, y + QFontMetrics(font_, &printer_).ascent(), qstr(text));
}

void QtListingPrinter::draw(const std::function<void(Canvas&)>& paint)
{
    painter_.save();
    {
        QtCanvas canvas(painter_, QRect(0, 0, pageWidth(), pageHeight()));
        paint(canvas);
    }
    painter_.restore();
}

QtPrintTarget::QtPrintTarget(QWidget* parent) : parent_(parent), printer_(QPrinter::HighResolution)
{
    printer_.setResolution(kResolution);
}

void QtPrintTarget::pageSetup()
{
    QPageSetupDialog dialog(&printer_, parent_);
    dialog.exec();
}

std::unique_ptr<ListingPrinter> QtPrintTarget::openPrinter() { return std::make_unique<QtListingPrinter>(printer_); }

}  // namespace quav::ui
