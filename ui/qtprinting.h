// Printing the project listing with Qt's printer: the listing's printer over a QPrinter
// and the print target of the main window (its printer, kept between listings, and the
// platform's page set-up dialog).
//
// A listing is one print job whose pages follow one another (a new page is begun on the
// same painter), so a PDF printer gets one file with every page.
#pragma once

#include "workbench/projectlisting.h"

#include <QFont>
#include <QPainter>
#include <QPrinter>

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

    void pageSetup() override;
    std::unique_ptr<ListingPrinter> openPrinter() override;

    QPrinter& printer() { return printer_; }

private:
    QWidget* parent_;
    QPrinter printer_;
};

}  // namespace quav::ui
