// Printing the project listing with Qt's printer: the listing's printer over a QPrinter
// and the print target of the main window (its printer, kept between listings, and the
// printer set-up dialog, which chooses a printer of the print server or a PDF file).
//
// A listing is one print job whose pages follow one another (a new page is begun on the
// same painter), so a PDF printer gets one file with every page.
//
// A listing for a printer of the print server is written into a scratch file and handed
// to the printer's queue by quav itself. Qt hands its print files over without looking at
// the answer, so a queue that refuses jobs, or a print server that went away after its
// printer was chosen, would lose the listing without a word; the queue's answer is what
// tells that the listing was taken.
#pragma once

#include "workbench/printersetup.h"
#include "workbench/projectlisting.h"

#include <QFont>
#include <QPainter>
#include <QPrinter>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QTemporaryFile;
class QWidget;

namespace quav::ui {

// A print file for a queue of the print server, with the job's options (name, value).
struct PrintJob {
    std::string queue;
    std::string file;
    std::string title;
    std::vector<std::pair<std::string, std::string>> options;
};

// Hands `job` to its queue; nullopt when the queue took it, else the message to show.
using JobSubmitter = std::function<std::optional<std::string>(const PrintJob& job)>;

// The print server's client (CUPS): the queue's refusal ("not accepting jobs") or a
// server that does not answer become "The listing was not printed on QUEUE: REASON".
std::optional<std::string> submitToPrintServer(const PrintJob& job);

class QtListingPrinter : public ListingPrinter {
public:
    // Prints on `printer` (not owned; outlives this) from the first beginPage on. With a
    // `queue`, the pages go into a scratch file that endJob hands to that queue of the
    // print server through `submit`; without one, the printer's own output (a PDF file)
    // takes them. A job not ended is dropped when this goes.
    explicit QtListingPrinter(QPrinter& printer, std::string queue = {}, JobSubmitter submit = submitToPrintServer);
    ~QtListingPrinter() override;

    bool beginPage(std::string& why) override;
    void endPage() override {}
    int pageWidth() const override;
    int pageHeight() const override;
    int textHeight(std::string_view text) const override;
    int textWidth(std::string_view text) const override;
    void textOut(int x, int y, std::string_view text) override;
    void draw(const std::function<void(Canvas&)>& paint) override;
    std::optional<std::string> endJob() override;

private:
    // The printer's output goes back to where it went before the scratch file.
    void releaseScratch();

    QPrinter& printer_;
    QPainter painter_;
    QFont font_;
    std::string queue_;
    JobSubmitter submit_;
    std::unique_ptr<QTemporaryFile> scratch_;
    QString output_;  // the printer's output file before the scratch file took its place
};

class QtPrintTarget : public PrintTarget {
public:
    // Device pixels per inch the listing is laid out in.
    static constexpr int kResolution = 600;

    explicit QtPrintTarget(QWidget* parent = nullptr);
    void setParent(QWidget* parent) { parent_ = parent; }

    // The printer set-up dialog (ui/dialogs/pagesetupdialog.h) over the print server's
    // printers and a PDF file proposed for `wb.doc`; its OK sets the printer (apply) for
    // that document.
    void pageSetup(const Workbench& wb) override;
    // A printer of the print server prints through its queue; a PDF file chosen for
    // another document is replaced by the one proposed for `wb.doc` first.
    std::unique_ptr<ListingPrinter> openPrinter(const Workbench& wb, std::string& why) override;

    // Sets the printer to `setup`, chosen for the document numbered `document`
    // (WindowState's documentNumber): the named printer, or PDF output into its file;
    // the paper by its name (a QPageSize key), when one is given.
    void apply(const PrinterSetup& setup, int document);
    // The set-up chosen last; nullopt before the first.
    const std::optional<PrinterSetup>& setup() const { return setup_; }

    // The printer, made when first needed: making one starts the print system's client
    // (CUPS), which a session that never prints should not pay for at start or at exit.
    QPrinter& printer();

private:
    QWidget* parent_;
    std::unique_ptr<QPrinter> printer_;
    std::optional<PrinterSetup> setup_;
    int setupFor_ = 0;  // the document the set-up was chosen for
};

}  // namespace quav::ui
