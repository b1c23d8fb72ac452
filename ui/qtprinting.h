// Printing the project listing with Qt's printer: the listing's printer over a QPrinter
// and the print target of the main window (its printer, kept between listings, and the
// printer set-up dialog, which chooses a printer of the print server or a PDF file).
//
// A listing is one print job whose pages follow one another (a new page is begun on the
// same painter), so a PDF printer gets one file with every page.
//
// A listing is first printed into a scratch file. A PDF file is then written from it as
// the other files of the user's work are, renamed into place: Qt's PDF writer would empty
// the file in place, and with it every other name of that file (a hard link to a
// document). A listing for a printer of the print server is handed from the scratch file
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

// The calls of the print server's client library that a hand-over makes; the program's
// is CUPS (printServerClient), tests give their own.
class PrintServerClient {
public:
    virtual ~PrintServerClient() = default;
    // Queues `file` on `queue` with `title` and `options`; the job's number, or 0 or less
    // when the server did not take it.
    virtual int printFile(const std::string& queue, const std::string& file, const std::string& title,
                          const std::vector<std::pair<std::string, std::string>>& options) = 0;
    // Why the last call failed, as the server said it.
    virtual std::string lastError() = 0;
    // Whether the print server answers a connection now.
    virtual bool answers() = 0;
    // The print server's name (a host, or the path of a local socket).
    virtual std::string server() = 0;
};

// The client library of CUPS; lives as long as the program.
PrintServerClient& printServerClient();

// Hands `job` to its queue through `client`: a printer's instance ("laser/draft") prints
// on its queue ("laser"). The queue's refusal ("not accepting jobs") or a server that
// does not answer become "The listing was not printed on QUEUE: REASON".
std::optional<std::string> submitPrintJob(const PrintJob& job, PrintServerClient& client);

// submitPrintJob through the program's print server.
std::optional<std::string> submitToPrintServer(const PrintJob& job);

class QtListingPrinter : public ListingPrinter {
public:
    // Prints on `printer` (not owned; outlives this) from the first beginPage on. The
    // pages go into a scratch file. With a `queue`, endJob hands it to that queue of the
    // print server through `submit`; without one, endJob writes it as the printer's output
    // file (a PDF file) by an atomic write (platform/files.h). A job not ended is dropped
    // when this goes, and the output file is left as it was.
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
