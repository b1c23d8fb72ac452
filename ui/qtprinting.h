// Printing the project listing with Qt's printer: the listing's printer over a QPrinter
// and the print target of the main window (its printer, kept between listings, and the
// printer set-up dialog, which chooses a printer of the print server or a PDF file).
//
// A listing is one print job whose pages follow one another (a new page is begun on the
// same painter), so a PDF printer gets one file with every page.
#pragma once

#include "workbench/printersetup.h"
#include "workbench/projectlisting.h"

#include <QFont>
#include <QPainter>
#include <QPrinter>

#include <memory>
#include <optional>

class QWidget;

namespace quav::ui {

class QtListingPrinter : public ListingPrinter {
public:
    // Prints on `printer` (not owned; outlives this) from the first beginPage on; the job
    // ends when this goes.
    explicit QtListingPrinter(QPrinter& printer);
    ~QtListingPrinter() override;

    bool beginPage(std::string& why) override;
    void endPage() override {}
    int pageWidth() const override;
    int pageHeight() const override;
    int textHeight(std::string_view text) const override;
    int textWidth(std::string_view text) const override;
    void textOut(int x, int y, std::string_view text) override;
    void draw(const std::function<void(Canvas&)>& paint) override;

private:
    QPrinter& printer_;
    QPainter painter_;
    QFont font_;
};

class QtPrintTarget : public PrintTarget {
public:
    // Device pixels per inch the listing is laid out in.
    static constexpr int kResolution = 600;

    explicit QtPrintTarget(QWidget* parent = nullptr);
    void setParent(QWidget* parent) { parent_ = parent; }

    // The printer set-up dialog (ui/dialogs/pagesetupdialog.h) over the print server's
    // printers and a PDF file proposed for `doc`; its OK sets the printer (apply).
    void pageSetup(const Document& doc) override;
    std::unique_ptr<ListingPrinter> openPrinter() override;

    // Sets the printer to `setup`: the named printer, or PDF output into its file; the
    // paper by its name (a QPageSize key), when one is given.
    void apply(const PrinterSetup& setup);
    // The set-up chosen last; nullopt before the first.
    const std::optional<PrinterSetup>& setup() const { return setup_; }

    // The printer, made when first needed: making one starts the print system's client
    // (CUPS), which a session that never prints should not pay for at start or at exit.
    QPrinter& printer();

private:
    QWidget* parent_;
    std::unique_ptr<QPrinter> printer_;
    std::optional<PrinterSetup> setup_;
};

}  // namespace quav::ui
