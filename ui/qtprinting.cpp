#include "ui/qtprinting.h"

#include "ui/dialogs/pagesetupdialog.h"
#include "ui/qtcanvas.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPrinterInfo>

namespace quav::ui {

namespace {

QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The papers of a destination: a printer's own, its default first; for the PDF file (or a
// printer that names none) the common sizes, A4 first.
QList<QPageSize> papersOf(const std::string& printer)
{
    QList<QPageSize> papers;
    if (!printer.empty()) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(printer));
        papers = info.supportedPageSizes();
        if (const QPageSize first = info.defaultPageSize(); first.isValid()) {
            papers.removeAll(first);
            papers.prepend(first);
        }
    }
    if (papers.isEmpty()) {
        for (const QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::Letter, QPageSize::A3, QPageSize::A5,
                                               QPageSize::Legal, QPageSize::B5, QPageSize::Executive})
            papers.push_back(QPageSize(id));
    }
    return papers;
}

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
        // On a machine without a printer Qt makes its printer a PDF output with no file
        // until Page Setup names one: that is no printer, not a file that cannot be written.
        if (printer_.outputFormat() == QPrinter::PdfFormat && printer_.outputFileName().isEmpty()) {
            why = "No printer is available.";
            return false;
        }
        if (!painter_.begin(&printer_)) {
            why = printer_.outputFormat() == QPrinter::PdfFormat
                      ? "Unable to write " + printer_.outputFileName().toStdString()
                      : std::string("No printer is available.");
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

QtPrintTarget::QtPrintTarget(QWidget* parent) : parent_(parent) {}

QPrinter& QtPrintTarget::printer()
{
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setResolution(kResolution);
    }
    return *printer_;
}

void QtPrintTarget::pageSetup(const Document& doc)
{
    std::vector<std::string> printers;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) printers.push_back(name.toStdString());
    const PrinterSetup initial =
        initialPrinterSetup(setup_, printers, QPrinterInfo::defaultPrinterName().toStdString(), pdfFileProposal(doc));
    PageSetupDialog dialog(papersOf, parent_);
    if (const std::optional<PrinterSetup> chosen = dialog.ask(initial, printers)) apply(*chosen);
}

void QtPrintTarget::apply(const PrinterSetup& setup)
{
    QPrinter& p = printer();
    if (setup.printer.empty()) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromStdString(setup.pdfFile));
    } else {
        p.setOutputFileName({});
        p.setOutputFormat(QPrinter::NativeFormat);
        p.setPrinterName(QString::fromStdString(setup.printer));
    }
    for (int id = 0; id <= int(QPageSize::LastPageSize) && !setup.paper.empty(); ++id) {
        if (QPageSize::key(QPageSize::PageSizeId(id)) == QString::fromStdString(setup.paper)) {
            p.setPageSize(QPageSize(QPageSize::PageSizeId(id)));
            break;
        }
    }
    p.setPageOrientation(setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    setup_ = setup;
}

std::unique_ptr<ListingPrinter> QtPrintTarget::openPrinter() { return std::make_unique<QtListingPrinter>(printer()); }

}  // namespace quav::ui
