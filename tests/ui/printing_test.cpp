// File > Print and Page Setup: the project listing to a listing file through the print
// dialog, and to a PDF file chosen in the printer set-up, whose pages hold the listing's
// lines under their headers.
#include "tests/ui/uitestkit.h"

#include "document/loadsave.h"
#include "tests/support/files.h"
#include "ui/dialogs/pagesetupdialog.h"
#include "ui/dialogs/printdialog.h"
#include "ui/qtmessagesink.h"
#include "ui/qtprinting.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <cups/cups.h>

#include <filesystem>

namespace quav::testing {
namespace {

using Printing = UiTest;

const std::string kExample = std::string(QUAV_SOURCE_DIR) + "/examples/poisson2d.QVS";
const std::string kExpectedListing = std::string(QUAV_TEST_DATA) + "/listing/poisson2d.PRN";

// Passes everything on to a real printer and keeps the text of each page.
class PageRecorder : public ListingPrinter {
public:
    PageRecorder(std::unique_ptr<ListingPrinter> printer, std::vector<std::vector<std::string>>& pages)
        : printer_(std::move(printer)), pages_(pages)
    {
    }
    bool beginPage(std::string& why) override
    {
        if (!printer_->beginPage(why)) return false;
        pages_.emplace_back();
        return true;
    }
    void endPage() override { printer_->endPage(); }
    int pageWidth() const override { return printer_->pageWidth(); }
    int pageHeight() const override { return printer_->pageHeight(); }
    int textHeight(std::string_view t) const override { return printer_->textHeight(t); }
    int textWidth(std::string_view t) const override { return printer_->textWidth(t); }
    void textOut(int x, int y, std::string_view text) override
    {
        pages_.back().emplace_back(text);
        printer_->textOut(x, y, text);
    }
    void draw(const std::function<void(Canvas&)>& paint) override { printer_->draw(paint); }
    std::optional<std::string> endJob() override { return printer_->endJob(); }

private:
    std::unique_ptr<ListingPrinter> printer_;
    std::vector<std::vector<std::string>>& pages_;
};

// The pages of a PDF file: its page objects.
int pdfPages(const std::string& path)
{
    const std::string bytes = readBytes(path);
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    int n = 0;
    for (auto it = page.globalMatch(QString::fromLatin1(bytes.data(), qsizetype(bytes.size()))); it.hasNext(); it.next())
        ++n;
    return n;
}

std::string copyExample(const WorkbenchHome& home)
{
    const std::string path = home.file("poisson2d.QVS");
    std::filesystem::copy_file(kExample, path);
    return path;
}

TEST_F(Printing, TheListingFileThroughThePrintDialog)
{
    ASSERT_TRUE(start(copyExample(home)));
    std::string shownCaption;
    whenModal([&](QWidget* d) {
        auto* dialog = qobject_cast<ui::PrintDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        shownCaption = dialog->windowTitle().toStdString();
        EXPECT_TRUE(dialog->printerButton()->isChecked());
        EXPECT_FALSE(dialog->fileEdit()->isEnabled());
        dialog->fileButton()->setChecked(true);
        EXPECT_TRUE(dialog->fileEdit()->isEnabled());
        EXPECT_EQ(dialog->fileEdit()->text().toStdString(), workbench().doc.g.dir + "poisson2d.PRN");
        grab(dialog, "print");
        dialog->okButton()->click();
    });
    window().commands().run("Print1");
    EXPECT_EQ(shownCaption, "Print : poisson2d.QVS");
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(readBytes(workbench().doc.g.dir + "poisson2d.PRN"), readBytes(kExpectedListing));
    EXPECT_EQ(printTarget.setups, 0);

    window().commands().run("PageSetup1");
    EXPECT_EQ(printTarget.setups, 1);
}

TEST_F(Printing, WithoutAPrinterTheDialogSaysSoAndStaysOpen)
{
    ASSERT_TRUE(start(std::nullopt));
    bool open = false;
    whenModal([&](QWidget* d) {
        auto* dialog = qobject_cast<ui::PrintDialog*>(d);
        EXPECT_EQ(dialog->windowTitle(), "Print : Untitled");
        EXPECT_EQ(dialog->fileEdit()->text().toStdString(), workbench().doc.g.dir + ".PRN");
        dialog->fileButton()->setChecked(true);
        dialog->fileEdit()->clear();  // an empty file name prints on the printer
        dialog->okButton()->click();
        open = dialog->isVisible();
        dialog->cancelButton()->click();
    });
    window().commands().run("Print1");
    EXPECT_TRUE(open);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"No printer is available."});
}

// Qt's warnings while a test runs (what the user would read on standard error).
QStringList qtWarnings;

TEST_F(Printing, PageSetupChoosesAPdfFileThatTheListingIsPrintedInto)
{
    ASSERT_TRUE(start(copyExample(home)));
    ui::QtPrintTarget pdf(&window());
    const std::string file = home.file("listing.pdf");
    QStringList destinations;
    whenModal([&](QWidget* d) {
        auto* dialog = qobject_cast<ui::PageSetupDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        for (int i = 0; i < dialog->destinationBox()->count(); ++i) destinations.push_back(dialog->destinationBox()->itemText(i));
        dialog->destinationBox()->setCurrentIndex(dialog->destinationBox()->count() - 1);
        EXPECT_TRUE(dialog->fileEdit()->isEnabled());
        EXPECT_EQ(dialog->fileEdit()->text().toStdString(), workbench().doc.g.dir + "poisson2d.pdf");
        dialog->fileEdit()->clear();
        EXPECT_FALSE(dialog->okButton()->isEnabled()) << "a PDF file needs a name";
        dialog->fileEdit()->setText(QString::fromStdString(file));
        dialog->paperBox()->setCurrentIndex(dialog->paperBox()->findData(QStringLiteral("A4")));
        grab(dialog, "pagesetup");
        dialog->okButton()->click();
    });
    qtWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& text) {
            // The offscreen platform's own notes are not the program's.
            if (type != QtDebugMsg && type != QtInfoMsg && !text.startsWith(QStringLiteral("This plugin does not support")))
                qtWarnings.push_back(text);
        });
    pdf.pageSetup(workbench());
    qInstallMessageHandler(previous);
    EXPECT_TRUE(qtWarnings.isEmpty()) << qtWarnings.join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(destinations.isEmpty());
    EXPECT_EQ(destinations.back(), QStringLiteral("PDF file"));
    ASSERT_TRUE(pdf.setup().has_value());
    EXPECT_EQ(pdf.setup()->pdfFile, file);

    std::vector<std::vector<std::string>> pages;
    printTarget.open = [&] {
        std::string why;
        return std::make_unique<PageRecorder>(pdf.openPrinter(workbench(), why), pages);
    };
    whenModal([](QWidget* d) {
        auto* dialog = qobject_cast<ui::PrintDialog*>(d);
        dialog->printerButton()->setChecked(true);
        dialog->okButton()->click();
    });
    window().commands().run("Print1");
    EXPECT_TRUE(sink.messages.empty());

    ASSERT_GE(pages.size(), 2u) << "A4 at 600 pixels an inch holds the drawing and a few lines on the first page";
    EXPECT_EQ(pdfPages(file), int(pages.size()));
    if (const char* shots = std::getenv("QUAV_SCREENSHOTS"); shots != nullptr && *shots != '\0')
        std::filesystem::copy_file(file, std::string(shots) + "/listing.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> lines;
    for (size_t p = 0; p < pages.size(); ++p) {
        ASSERT_GE(pages[p].size(), 2u);
        EXPECT_EQ(pages[p][pages[p].size() - 2], listingVersionHeader(QUAV_VERSION_NUMBER));
        char right[64];
        std::snprintf(right, sizeof right, "poisson2d.QVS, Page%4d", int(p + 1));
        EXPECT_EQ(pages[p].back(), right);
        lines.insert(lines.end(), pages[p].begin(), pages[p].end() - 2);
    }
    std::vector<std::string> expected;
    const std::string listing = readBytes(kExpectedListing);
    for (size_t start = 0, end; (end = listing.find("\r\n", start)) != std::string::npos; start = end + 2)
        expected.push_back(listing.substr(start, end - start));
    EXPECT_EQ(lines, expected);
}

TEST_F(Printing, PageSetupRefusesAPdfFileThatNamesADocument)
{
    const std::string open = copyExample(home);
    ASSERT_TRUE(start(open));
    const std::string bytes = readBytes(open);
    std::filesystem::create_symlink(open, home.file("listing.pdf"));
    std::filesystem::copy_file(kExample, home.file("mywork.QVS"));
    std::filesystem::create_symlink(home.file("mywork.QVS"), home.file("mywork.pdf"));
    struct Case {
        const char* name;
        std::string file;
        bool refused;
    };
    const Case cases[] = {
        {"another document", home.file("other.QVS"), true},
        {"the open document", open, true},
        {"a link to the open document", home.file("listing.pdf"), true},
        {"a link to another document", home.file("mywork.pdf"), true},
        {"a PDF file", home.file("poisson2d.pdf"), false},
    };
    ui::QtPrintTarget pdf(&window());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.messages.clear();
        bool stillOpen = false;
        whenModal([&](QWidget* d) {
            auto* dialog = qobject_cast<ui::PageSetupDialog*>(d);
            ASSERT_NE(dialog, nullptr);
            dialog->destinationBox()->setCurrentIndex(dialog->destinationBox()->count() - 1);
            dialog->fileEdit()->setText(QString::fromStdString(c.file));
            dialog->okButton()->click();
            stillOpen = dialog->isVisible();
            if (stillOpen) dialog->cancelButton()->click();
        });
        pdf.pageSetup(workbench());
        EXPECT_EQ(stillOpen, c.refused);
        EXPECT_EQ(sink.messages, c.refused ? std::vector<std::string>{"A listing is not written over a document: " + c.file}
                                           : std::vector<std::string>{});
    }
    ASSERT_TRUE(pdf.setup().has_value());
    EXPECT_EQ(pdf.setup()->pdfFile, home.file("poisson2d.pdf"));
    EXPECT_EQ(printProject(workbench(), "", pdf, QUAV_VERSION_NUMBER), std::nullopt);
    EXPECT_EQ(readBytes(open), bytes);
    EXPECT_EQ(pdfPages(home.file("poisson2d.pdf")), 2);

    // A PDF file that came to name the open document after it was chosen is refused too.
    pdf.apply({"", home.file("listing.pdf"), "A4", false}, workbench().state.documentNumber);
    EXPECT_EQ(printProject(workbench(), "", pdf, QUAV_VERSION_NUMBER),
              "A listing is not written over a document: " + home.file("listing.pdf"));
    EXPECT_EQ(readBytes(open), bytes);
}

// The PDF file is written as the other files of the user's work: into place by a
// rename, where the name's links lead, with the mode of the file it replaces. A second
// hard link of a document therefore gets a file of its own and the document stays whole;
// and a name that came to lead to a document after it was chosen is refused at print time.
TEST_F(Printing, APdfFileReplacesNoOtherNameOfItsFile)
{
    ASSERT_TRUE(start(copyExample(home)));
    const std::string document = home.file("mywork.QVS");
    std::filesystem::copy_file(kExample, document);
    const std::string bytes = readBytes(document);
    std::filesystem::create_hard_link(document, home.file("hard.pdf"));
    writeBytes(home.file("real.pdf"), "old");
    std::filesystem::permissions(home.file("real.pdf"), std::filesystem::perms(0640));
    std::filesystem::create_symlink(home.file("real.pdf"), home.file("link.pdf"));
    ui::QtPrintTarget pdf(&window());
    const int number = workbench().state.documentNumber;

    pdf.apply({"", home.file("hard.pdf"), "A4", false}, number);
    EXPECT_EQ(printProject(workbench(), "", pdf, QUAV_VERSION_NUMBER), std::nullopt);
    EXPECT_TRUE(readBytes(document) == bytes) << "the document is whole";
    EXPECT_EQ(pdfPages(home.file("hard.pdf")), 2);

    pdf.apply({"", home.file("link.pdf"), "A4", false}, number);
    EXPECT_EQ(printProject(workbench(), "", pdf, QUAV_VERSION_NUMBER), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_symlink(home.file("link.pdf")));
    EXPECT_EQ(pdfPages(home.file("real.pdf")), 2);
    EXPECT_EQ(std::filesystem::status(home.file("real.pdf")).permissions(), std::filesystem::perms(0640));

    std::filesystem::remove(home.file("link.pdf"));
    std::filesystem::create_symlink(document, home.file("link.pdf"));
    EXPECT_EQ(printProject(workbench(), "", pdf, QUAV_VERSION_NUMBER),
              "A listing is not written over a document: " + home.file("link.pdf"));
    EXPECT_TRUE(readBytes(document) == bytes) << "the document is whole";
}

// Print, "File :" with a name that is a link to a document: the box says so (a box of
// the program's own, looked at here), the dialog stays open, and the document is whole.
TEST_F(Printing, TheListingFileRefusesALinkToADocument)
{
    ASSERT_TRUE(start(copyExample(home)));
    const std::string document = home.file("keep.QVS");
    std::filesystem::copy_file(kExample, document);
    const std::string bytes = readBytes(document);
    const std::string file = home.file("keep.PRN");
    std::filesystem::create_symlink(document, file);
    ui::QtMessageSink boxes(&window());
    setMessageSink(&boxes);
    QString said;
    bool open = false;
    whenModal([&](QWidget* d) {
        auto* dialog = qobject_cast<ui::PrintDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        dialog->fileButton()->setChecked(true);
        dialog->fileEdit()->setText(QString::fromStdString(file));
        whenModal([&](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(message, nullptr);
            said = message->text();
            grab(dialog, "print-refused-dialog");
            grab(message, "print-refused");
            message->accept();
        });
        dialog->okButton()->click();
        open = dialog->isVisible();
        dialog->cancelButton()->click();
    });
    window().commands().run("Print1");
    setMessageSink(&sink);
    EXPECT_TRUE(open);
    EXPECT_EQ(said.toStdString(), "A listing is not written over a document: " + file);
    EXPECT_EQ(readBytes(document), bytes);
    EXPECT_TRUE(std::filesystem::is_symlink(file));
}

// The PDF file chosen for one document is not where the next document's listing goes: a
// document opened or made afterwards (an untitled one after an untitled one too) prints
// into, and proposes, a PDF file named after itself.
TEST_F(Printing, APdfFileChosenForOneDocumentIsNotTheNextOnes)
{
    ASSERT_TRUE(start(copyExample(home)));
    std::filesystem::copy_file(kExample, home.file("second.QVS"));
    ui::QtPrintTarget pdf(&window());
    // Page Setup with the PDF file: chooses `file` (none: the one offered); what it offered.
    const auto pageSetup = [&](const std::string& file) {
        std::string offered;
        whenModal([&](QWidget* d) {
            auto* dialog = qobject_cast<ui::PageSetupDialog*>(d);
            ASSERT_NE(dialog, nullptr);
            dialog->destinationBox()->setCurrentIndex(dialog->destinationBox()->count() - 1);
            offered = dialog->fileEdit()->text().toStdString();
            if (!file.empty()) dialog->fileEdit()->setText(QString::fromStdString(file));
            dialog->okButton()->click();
        });
        pdf.pageSetup(workbench());
        return offered;
    };
    struct Step {
        const char* name;
        const char* command;
        std::string opened;  // queued for the open dialog
        const char* ownName;
    };
    const Step steps[] = {
        {"File New after a named document", "New1", "", "Untitled.pdf"},
        {"File New after an untitled document", "New1", "", "Untitled.pdf"},
        {"File Open", "Open1", home.file("second.QVS"), "second.pdf"},
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::string chosen = home.file("chosen" + std::to_string(++n) + ".pdf");
        pageSetup(chosen);
        EXPECT_EQ(printProject(workbench(), "", pdf, QUAV_VERSION_NUMBER), std::nullopt);
        const std::string first = readBytes(chosen);
        ASSERT_FALSE(first.empty());

        if (!step.opened.empty()) dialogs.open.push_back(step.opened);
        window().commands().run(step.command);
        const std::string own = workbench().doc.g.dir + step.ownName;
        std::filesystem::remove(own);
        EXPECT_EQ(printProject(workbench(), "", pdf, QUAV_VERSION_NUMBER), std::nullopt);
        EXPECT_EQ(readBytes(chosen), first) << "the PDF file of the document before is left alone";
        EXPECT_GE(pdfPages(own), 1);
        EXPECT_EQ(pageSetup(""), own);
    }
    EXPECT_TRUE(sink.messages.empty());
}

// A listing for a printer of the print server goes into a scratch file that is handed to
// the printer's queue; what the queue answers is the listing's outcome, and the scratch
// file goes either way. (A PDF printer stands in for the server's printer here.)
TEST_F(Printing, TheQueuesAnswerIsTheListingsOutcome)
{
    Workbench wb;
    std::filesystem::copy_file(kExample, home.file("poisson2d.QVS"));
    ASSERT_EQ(loadfile(wb.doc, home.folder().dir(), "poisson2d.QVS"), LoadOk);
    const std::string refusal = "The listing was not printed on laser: Destination \"laser\" is not accepting jobs.";
    struct Case {
        const char* name;
        std::optional<std::string> answer;
    };
    const Case cases[] = {{"taken", std::nullopt}, {"refused", refusal}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPrinter printer(QPrinter::HighResolution);
        printer.setResolution(ui::QtPrintTarget::kResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setDocName(QStringLiteral("poisson2d.QVS"));
        std::vector<ui::PrintJob> jobs;
        int pagesHandedOver = 0;
        ui::QtListingPrinter device(printer, "laser", [&](const ui::PrintJob& job) {
            jobs.push_back(job);
            pagesHandedOver = pdfPages(job.file);
            return c.answer;
        });
        RQUAVPrint listing(wb.doc, device, QUAV_VERSION_NUMBER);
        listing.PrintOut();
        EXPECT_EQ(listing.finish(), c.answer);
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].queue, "laser");
        EXPECT_EQ(jobs[0].title, "poisson2d.QVS");
        EXPECT_EQ(pagesHandedOver, listing.pages());
        EXPECT_NE(std::find(jobs[0].options.begin(), jobs[0].options.end(), std::pair<std::string, std::string>{"media", "A4"}),
                  jobs[0].options.end());
        EXPECT_FALSE(std::filesystem::exists(jobs[0].file)) << "the scratch file goes";
        EXPECT_TRUE(printer.outputFileName().isEmpty()) << "the printer prints where it did before";
    }
}

// Print, Printer, OK with a queue that refuses the listing: the dialog says so and stays.
TEST_F(Printing, APrintTheQueueRefusesKeepsTheDialogOpen)
{
    ASSERT_TRUE(start(copyExample(home)));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string refusal = "The listing was not printed on laser: Destination \"laser\" is not accepting jobs.";
    printTarget.open = [&] {
        return std::make_unique<ui::QtListingPrinter>(printer, "laser", [&](const ui::PrintJob&) { return refusal; });
    };
    bool open = false;
    whenModal([&](QWidget* d) {
        auto* dialog = qobject_cast<ui::PrintDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        dialog->printerButton()->setChecked(true);
        dialog->okButton()->click();
        open = dialog->isVisible();
        dialog->cancelButton()->click();
    });
    window().commands().run("Print1");
    EXPECT_TRUE(open);
    EXPECT_EQ(sink.messages, std::vector<std::string>{refusal});
}

// Qt's printer on a machine without a print server: PDF output with no file until Page
// Setup names one. Printing there is "no printer", said without a warning on stderr.
TEST_F(Printing, QtsPrinterWithoutAPrintServerIsNoPrinter)
{
    QPrinter printer(QPrinter::HighResolution);
    // In this order: clearing the name makes it the print server's default printer where
    // there is one.
    printer.setOutputFileName(QString());
    printer.setOutputFormat(QPrinter::PdfFormat);
    ASSERT_TRUE(printer.outputFileName().isEmpty());
    qtWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type != QtDebugMsg && type != QtInfoMsg) qtWarnings.push_back(text);
        });
    std::string why;
    {
        ui::QtListingPrinter listing(printer);
        EXPECT_FALSE(listing.beginPage(why));
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(why, "No printer is available.");
    EXPECT_TRUE(qtWarnings.isEmpty()) << qtWarnings.join(QLatin1Char('\n')).toStdString();
}

// A print server client that answers as told and keeps what it was handed.
class ScriptedPrintServer : public ui::PrintServerClient {
public:
    int printFile(const std::string& queue, const std::string& file, const std::string& title,
                  const std::vector<std::pair<std::string, std::string>>& options) override
    {
        handed.push_back({queue, file, title, options});
        return jobNumber;
    }
    std::string lastError() override { return error; }
    bool answers() override { return answering; }
    std::string server() override { return "/run/cups/cups.sock"; }

    int jobNumber = 0;
    std::string error;
    bool answering = true;
    std::vector<ui::PrintJob> handed;
};

// The hand-over of a listing to the print server: a job number is the queue's yes;
// without one the listing was not printed, for the reason the server gave, or because
// it does not answer.
TEST(PrintServer, AJobWithoutANumberIsTheServersNo)
{
    const ui::PrintJob job{"laser/draft", "/tmp/quav-listing-1.prn", "poisson2d.QVS", {{"media", "A4"}, {"landscape", ""}}};
    struct Case {
        const char* name;
        int jobNumber;
        const char* error;
        bool answering;
        std::optional<std::string> outcome;
    };
    const Case cases[] = {
        {"taken", 17, "", true, std::nullopt},
        {"refused by the queue", 0, "Destination \"laser\" is not accepting jobs.", true,
         "The listing was not printed on laser: Destination \"laser\" is not accepting jobs."},
        {"a failure without a number", -1, "Forbidden", true, "The listing was not printed on laser: Forbidden"},
        {"no print server", 0, "No such file or directory", false,
         "The listing was not printed on laser: the print server /run/cups/cups.sock does not answer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrintServer server;
        server.jobNumber = c.jobNumber;
        server.error = c.error;
        server.answering = c.answering;
        EXPECT_EQ(ui::submitPrintJob(job, server), c.outcome);
        ASSERT_EQ(server.handed.size(), 1u);
        EXPECT_EQ(server.handed[0].queue, "laser") << "an instance prints on its printer's queue";
        EXPECT_EQ(server.handed[0].file, job.file);
        EXPECT_EQ(server.handed[0].title, job.title);
        EXPECT_EQ(server.handed[0].options, job.options);
    }
}

// The client library itself, with a print server that is not there (a socket that does
// not exist): its failure is the listing's.
TEST(PrintServer, TheClientLibrarysFailureIsTheListings)
{
    TempFolder folder;
    const std::string socket = folder.file("cups.sock");
    writeBytes(folder.file("listing.prn"), "%!PS\n");
    cupsSetServer(socket.c_str());
    const std::optional<std::string> outcome =
        ui::submitToPrintServer({"laser", folder.file("listing.prn"), "poisson2d.QVS", {}});
    cupsSetServer(nullptr);
    EXPECT_EQ(outcome, "The listing was not printed on laser: the print server " + socket + " does not answer.");
}

}  // namespace
}  // namespace quav::testing
