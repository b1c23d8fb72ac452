/*
 * Prints listings and figures either to a printer queue or to a PDF file, and keeps the page setup
 * that decides which. QtPrintTarget holds one lazily made QPrinter and the last chosen setup,
 * together with the number of the document it was made for. openPrinter adapts that setup to the
 * current document, checks it, and hands the printer to a QtListingPrinter. The listing printer
 * paints pages with one QPainter. For a queue or a PDF file it sends the printer's output into a
 * temporary file, and endJob either submits that file through a PrintServerClient or copies its
 * bytes into the chosen PDF file.
 */
#include "ui/qtprinting.h"

#include "platform/files.h"
#include "ui/dialogs/pagesetupdialog.h"
#include "ui/qtcanvas.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <cups/cups.h>

#include <cerrno>
#include <cstring>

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
        // removeAll before prepend keeps the default from appearing twice; e.g. sizes A5, A4,
        // Letter with default A4 become A4, A5, Letter.
        if (const QPageSize first = info.defaultPageSize(); first.isValid()) {
            papers.removeAll(first);
            papers.prepend(first);
        }
    }
    // Reached both for the PDF file, which has an empty name, and for a printer that reports no
    // sizes.
    if (papers.isEmpty()) {
        for (const QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::Letter, QPageSize::A3, QPageSize::A5,
                                               QPageSize::Legal, QPageSize::B5, QPageSize::Executive})
            papers.push_back(QPageSize(id));
    }
    return papers;
}

// The job options Qt's own hand-over gives a print file: the paper, one or both sides,
// the orientation, the copies.
std::vector<std::pair<std::string, std::string>> jobOptions(const QPrinter& printer)
{
    std::vector<std::pair<std::string, std::string>> options;
    // The paper is named by Qt's page size key, the same key apply matches a setup's paper
    // against.
    options.emplace_back("media", printer.pageLayout().pageSize().key().toStdString());
    const bool landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        options.emplace_back("sides", "one-sided");
        break;
    // Automatic duplex turns on the short edge in landscape and on the long edge in portrait.
    case QPrinter::DuplexAuto:
        options.emplace_back("sides", landscape ? "two-sided-short-edge" : "two-sided-long-edge");
        break;
    case QPrinter::DuplexLongSide:
        options.emplace_back("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        options.emplace_back("sides", "two-sided-short-edge");
        break;
    }
    // Sent with an empty value: the option's presence alone carries it.
    if (landscape) options.emplace_back("landscape", "");
    // A single copy is left unsaid; e.g. three copies add copies=3.
    if (printer.copyCount() > 1) options.emplace_back("copies", std::to_string(printer.copyCount()));
    return options;
}

class CupsClient : public PrintServerClient {
public:
    int printFile(const std::string& queue, const std::string& file, const std::string& title,
                  const std::vector<std::pair<std::string, std::string>>& options) override
    {
        // The entries borrow the strings of options, so that vector must stay unchanged while the
        // call runs.
        std::vector<cups_option_t> cupsOptions;
        for (const auto& [name, value] : options)
            cupsOptions.push_back({const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str())});
        // Returns the job id, or zero on failure; submitPrintJob takes any positive value as
        // success.
        return cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), file.c_str(), title.c_str(), int(cupsOptions.size()),
                              cupsOptions.empty() ? nullptr : cupsOptions.data());
    }
    std::string lastError() override
    {
        const char* said = cupsLastErrorString();
        return said != nullptr ? said : "";
    }
    bool answers() override
    {
        // Opens and at once closes a blocking connection to the configured server, waiting at most
        // 5000 ms, only to learn whether it answers.
        http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
        if (http == nullptr) return false;
        httpClose(http);
        return true;
    }
    std::string server() override { return cupsServer(); }
};

}  // namespace

PrintServerClient& printServerClient()
{
    // One client is shared by every caller and made on first use.
    static CupsClient client;
    return client;
}

std::optional<std::string> submitPrintJob(const PrintJob& job, PrintServerClient& client)
{
    // A printer's instance ("laser/draft") only chose its settings; the queue is "laser".
    const std::string queue = job.queue.substr(0, job.queue.find('/'));
    // On failure the library's last error is the reason, unless the server cannot be reached at
    // all, in which case that is reported instead.
    if (client.printFile(queue, job.file, job.title, job.options) > 0) return std::nullopt;
    std::string reason = client.lastError();
    if (!client.answers()) reason = "the print server " + client.server() + " does not answer.";
    return "The listing was not printed on " + queue + ": " + reason;
}

std::optional<std::string> submitToPrintServer(const PrintJob& job) { return submitPrintJob(job, printServerClient()); }

QtListingPrinter::QtListingPrinter(QPrinter& printer, std::string queue, JobSubmitter submit)
    : printer_(printer), queue_(std::move(queue)), submit_(std::move(submit))
{
    // A fixed-pitch face with no style, at the size a printer's text starts with.
    font_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font_.setStyle(QFont::StyleNormal);
    font_.setWeight(QFont::Normal);
    font_.setPointSize(10);
}

QtListingPrinter::~QtListingPrinter()
{
    // Ends a page run left open by a caller that never reached endJob, then puts the output name
    // back.
    if (painter_.isActive()) painter_.end();
    releaseScratch();
}

void QtListingPrinter::releaseScratch()
{
    if (!scratch_) return;
    // The name saved in output_ goes back before the temporary file is dropped, so the printer
    // never keeps naming a file that is gone; QTemporaryFile removes its file when destroyed.
    printer_.setOutputFileName(output_);
    scratch_.reset();
}

bool QtListingPrinter::beginPage(std::string& why)
{
    // The first call starts the painter, which opens the first page itself; each later call only
    // asks for a new page.
    if (!painter_.isActive()) {
        const bool pdfFile = queue_.empty() && printer_.outputFormat() == QPrinter::PdfFormat;
        // On a machine without a printer Qt makes its printer a PDF output with no file
        // until Page Setup names one: that is no printer, not a file that cannot be written.
        if (pdfFile && printer_.outputFileName().isEmpty()) {
            why = "No printer is available.";
            return false;
        }
        // A queue and a PDF file both get a temporary file, made once per job, since scratch_
        // lives until it is released.
        if ((pdfFile || !queue_.empty()) && !scratch_) {
            // Not ".pdf": a name of that kind would turn the printer into a PDF printer.
            auto scratch = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/quav-listing-XXXXXX.prn"));
            if (!scratch->open()) {
                why = (pdfFile ? "Unable to write " + printer_.outputFileName().toStdString()
                               : "Unable to write the print file for " + queue_) +
                      ": " + scratch->errorString().toStdString();
                return false;
            }
            // Closed at once because only its unique name is wanted; the QTemporaryFile object
            // keeps the file on disk until it is released.
            scratch->close();
            // The chosen output name is kept in output_ so that releaseScratch and endJob can
            // still use it after the printer has been pointed at the temporary file.
            output_ = printer_.outputFileName();
            printer_.setOutputFileName(scratch->fileName());
            scratch_ = std::move(scratch);
        }
        if (!painter_.begin(&printer_)) {
            // In the PDF case output_ holds the user's file name, because the printer now names
            // the temporary file.
            why = pdfFile ? "Unable to write " + output_.toStdString() : std::string("No printer is available.");
            releaseScratch();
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

// The height does not depend on the text: it is the font's line height measured on the printer's
// device, at its resolution.
int QtListingPrinter::textHeight(std::string_view) const { return QFontMetrics(font_, &printer_).height(); }

int QtListingPrinter::textWidth(std::string_view text) const
{
    return QFontMetrics(font_, &printer_).horizontalAdvance(qstr(text));
}

void QtListingPrinter::textOut(int x, int y, std::string_view text)
{
    painter_.setFont(font_);
    painter_.setPen(Qt::black);
    // Callers give the top of the line; adding the ascent turns that into the baseline that
    // drawText expects.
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

std::optional<std::string> QtListingPrinter::endJob()
{
    // No page was ever begun, so there is nothing to write and nothing to report.
    if (!painter_.isActive()) return std::nullopt;
    // end runs in every case, and a printer left in its error state also counts as not written.
    const bool written = painter_.end() && printer_.printerState() != QPrinter::Error;
    // Without a temporary file the printer wrote to its device directly, so only the outcome is
    // left to report.
    if (!scratch_) {
        if (written) return std::nullopt;
        return "Unable to write " + printer_.outputFileName().toStdString();
    }
    std::optional<std::string> failure;
    if (queue_.empty()) {
        // The PDF file takes the finished pages as every file of the user's work is
        // written: renamed into place, through its links, keeping its mode. Qt's own
        // writer empties the file in place, which would also empty every other name of it.
        const std::string target = output_.toStdString();
        // errno is cleared so that a system reason is given only when the read or the write itself
        // set one; otherwise the message says unknown error.
        errno = 0;
        // When painting failed, no bytes are read and the same message follows.
        const std::optional<std::string> bytes =
            written ? platform::readFile(scratch_->fileName().toStdString()) : std::nullopt;
        if (!bytes || !platform::writeFileAtomic(target, *bytes))
            failure = "Unable to write " + target + ": " + (errno != 0 ? platform::failureReason() : "unknown error");
    } else {
        const PrintJob job{queue_, scratch_->fileName().toStdString(), printer_.docName().toStdString(),
                           jobOptions(printer_)};
        // A print file that was not fully written is never submitted.
        if (!written) failure = "Unable to write the print file for " + queue_ + ": " + job.file;
        else failure = submit_(job);
    }
    // Released on success and on failure alike, which puts the user's output name back on the
    // printer.
    releaseScratch();
    return failure;
}

QtPrintTarget::QtPrintTarget(QWidget* parent) : parent_(parent) {}

QPrinter& QtPrintTarget::printer()
{
    // Made on first use and then kept, so the settings applied to it last across jobs.
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setResolution(kResolution);
    }
    return *printer_;
}

void QtPrintTarget::pageSetup(const Workbench& wb)
{
    std::vector<std::string> printers;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) printers.push_back(name.toStdString());
    const int document = wb.state.documentNumber;
    const std::string proposal = pdfFileProposal(wb.doc);
    std::optional<PrinterSetup> current = setup_;
    // A remembered setup is first passed through setupForDocument with the document it was made
    // for, the current one and this document's PDF file proposal.
    if (current) current = setupForDocument(*current, setupFor_, document, proposal);
    const PrinterSetup initial =
        initialPrinterSetup(current, printers, QPrinterInfo::defaultPrinterName().toStdString(), proposal);
    // The dialog gets papersOf to list each destination's papers, and the refusal check built on
    // printerSetupRefusal for this document.
    PageSetupDialog dialog(papersOf, parent_);
    const auto refusal = [&wb](const PrinterSetup& s) { return printerSetupRefusal(s, wb.doc); };
    // Cancelling the dialog leaves both the printer and the remembered setup unchanged.
    if (const std::optional<PrinterSetup> chosen = dialog.ask(initial, printers, refusal)) apply(*chosen, document);
}

void QtPrintTarget::apply(const PrinterSetup& setup, int document)
{
    QPrinter& p = printer();
    if (setup.printer.empty()) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromStdString(setup.pdfFile));
    } else {
        // The output file name is cleared before switching to the native format, since Qt takes an
        // empty name as no output to a file.
        p.setOutputFileName({});
        p.setOutputFormat(QPrinter::NativeFormat);
        p.setPrinterName(QString::fromStdString(setup.printer));
    }
    // Searches every Qt page size id for the key the setup names; an empty paper skips the search,
    // and an unknown key leaves the page size as it was.
    for (int id = 0; id <= int(QPageSize::LastPageSize) && !setup.paper.empty(); ++id) {
        if (QPageSize::key(QPageSize::PageSizeId(id)) == QString::fromStdString(setup.paper)) {
            p.setPageSize(QPageSize(QPageSize::PageSizeId(id)));
            break;
        }
    }
    p.setPageOrientation(setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    setup_ = setup;
    // The document number lets pageSetup and openPrinter tell whether this setup was made for
    // another document.
    setupFor_ = document;
}

std::unique_ptr<ListingPrinter> QtPrintTarget::openPrinter(const Workbench& wb, std::string& why)
{
    const int document = wb.state.documentNumber;
    // A setup made while another document was current is adapted and applied before use.
    if (setup_ && setupFor_ != document) apply(setupForDocument(*setup_, setupFor_, document, pdfFileProposal(wb.doc)), document);
    if (setup_) {
        // A setup that printerSetupRefusal rejects stops the job, with its reason left in why.
        if (std::optional<std::string> refused = printerSetupRefusal(*setup_, wb.doc)) {
            why = *refused;
            return nullptr;
        }
    }
    QPrinter& p = printer();
    // An unnamed document is titled "Untitled" in the job.
    p.setDocName(QString::fromStdString(wb.doc.g.named ? wb.doc.g.name : std::string("Untitled")));
    // An empty queue marks PDF output for QtListingPrinter, which then writes the PDF file itself.
    const std::string queue = p.outputFormat() == QPrinter::NativeFormat ? p.printerName().toStdString() : std::string();
    return std::make_unique<QtListingPrinter>(p, queue);
}

}  // namespace quav::ui
