// The project listing: the whole project printed, or written to a listing file (.PRN).
//
// On the printer the listing starts with a drawing of the figure (points, segments and
// their division marks, nothing else), followed by text lines: the state and sub
// variables, the input data sets in blocks of five columns, the temporaries, the
// coordinate names, the four script pages and the control values. Every heading (a line
// in square brackets) follows an empty line. A listing file holds the same lines without
// the drawing and without page headers, UTF-8 with CR LF line ends; it is written by
// rename, so a listing that fails leaves an earlier file of that name whole.
//
// Printer pages. Lines are drawn 300 device pixels from the left edge, one every 1.5 line
// heights (the line height is that of "A" in the printer font), from y = line height +
// 100 on each page; a line that no longer fits starts the next page. Each page gets its
// header just before it is finished: "QUAV Ver %d.%d.%d.%d" with the program's version
// at the top left and "%s, Page%4d" with the document's file name and the page number at
// the top right.
#pragma once

#include "common/document.h"
#include "geometry/canvas.h"
#include "workbench/workbench.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav {

// The printer as the listing sees it: a page of printable device pixels with a text font
// (a fixed-pitch face, no style) and a canvas for the drawing. Pages are opened and
// finished by the listing, which then ends the job (endJob); a job not ended is dropped
// when the printer goes.
class ListingPrinter {
public:
    virtual ~ListingPrinter() = default;
    // Opens a page (the first one starts the job); false when the printer cannot print,
    // with `why` saying so.
    virtual bool beginPage(std::string& why) = 0;
    // The page opened last is complete.
    virtual void endPage() = 0;
    virtual int pageWidth() const = 0;   // printable width in device pixels
    virtual int pageHeight() const = 0;  // printable height
    virtual int textHeight(std::string_view text) const = 0;
    virtual int textWidth(std::string_view text) const = 0;
    // Draws `text` with its top-left corner at (x, y) of the open page.
    virtual void textOut(int x, int y, std::string_view text) = 0;
    // Runs `paint` with a canvas on the open page (pixels of the printable area).
    virtual void draw(const std::function<void(Canvas&)>& paint) = 0;
    // After the last page: hands the job over (to the print server, into the file).
    // Nullopt when it was taken, else what went wrong: a queue that refuses jobs, a print
    // server that does not answer, a file that cannot be written.
    virtual std::optional<std::string> endJob() { return std::nullopt; }
};

// The platform's printer: its set-up dialog and a printer for one listing. The window
// implements it with the platform's printing; tests print to a recording printer or a
// PDF file.
class PrintTarget {
public:
    virtual ~PrintTarget() = default;
    // "Page Setup ...": the printer set-up dialog (the printer or a PDF file, the paper)
    // for the listings of the open document `wb.doc`; its outcome is kept by the printer
    // for the next listing (a PDF file only for that document).
    virtual void pageSetup(const Workbench& wb) = 0;
    // A printer for one listing of `wb.doc`; nullptr with `why` saying why there is none
    // (empty: no printer at all).
    virtual std::unique_ptr<ListingPrinter> openPrinter(const Workbench& wb, std::string& why) = 0;
};

// The text lines of the listing of `doc` (the file's lines; the printer draws the same).
std::vector<std::string> projectListingLines(const Document& doc);

// "QUAV Ver %d.%d.%d.%d" of a version number.
std::string listingVersionHeader(int versionNumber);
// "%s, Page%4d" with the document's file name (empty for an untitled document).
std::string listingPageHeader(const Document& doc, int page);

// The print dialog's caption: "Print : " and the file name, or "Print : Untitled".
std::string printDialogCaption(const Document& doc);
// The listing file it offers: the work folder and the file name with ".PRN" (the name is
// empty for an untitled document).
std::string listingFileProposal(const Document& doc);

// Why a listing or a printed PDF may not be written to `path`: the name, or the file its
// links lead to (the file a write replaces, platform::resolvedWritePath), is a document
// (".QVS" in any case) or a document that a copy of the program has open (its lock is
// held), or it is `doc`'s own file under any of its names (a hard link too); nullopt
// when it may.
std::optional<std::string> outputFileRefusal(const std::string& path, const Document& doc);

// The listing printer (RQUAVPrint): prints the listing line by line on a printer, or
// writes it to a listing file.
class RQUAVPrint {
public:
    // A printer target; `versionNumber` is the running program's.
    RQUAVPrint(const Document& doc, ListingPrinter& printer, int versionNumber);
    // A file target: `target` is the listing file's path.
    RQUAVPrint(const Document& doc, std::string target);
    ~RQUAVPrint();
    RQUAVPrint(const RQUAVPrint&) = delete;
    RQUAVPrint& operator=(const RQUAVPrint&) = delete;

    void PrintString(std::string_view line);
    void PrintHeader();
    // The figure's drawing across the page width, as high as the page is wide (at most the
    // page height); nothing on a file target.
    void PrintMesh();
    void PrintOut();
    // Finishes the last page, or writes the listing file. Nullopt when all went well,
    // else what failed. Later calls do nothing.
    std::optional<std::string> finish();

    int pages() const { return page_; }

private:
    bool openPage();

    const Document& doc_;
    ListingPrinter* printer_ = nullptr;
    int versionNumber_ = 0;
    int page_ = 0;
    int pageWidth_ = 0;
    int pageHeight_ = 0;
    int lineHeight_ = 0;
    int y_ = 0;
    bool pending_ = false;
    std::string target_;
    std::string text_;  // the listing file's bytes so far
    std::optional<std::string> failure_;
    bool finished_ = false;
};

// DrawSub: the figure in a width x height area at the top left of `canvas`, fitted to 80 %
// of it: segments black, 2 pixels wide, with discs of 3 pixels' half-width at their
// division points, and points as discs of 5.
void drawListingFigure(const Document& doc, int width, int height, Canvas& canvas);

// The print dialog's OK: the listing of `wb.doc` on `printer` (an empty target) or into
// the file `target`. Nullopt when it was printed and the printer took the job, or the
// file was written; else the message to show.
std::optional<std::string> printProject(const Workbench& wb, const std::string& target, PrintTarget& printer,
                                        int versionNumber);

}  // namespace quav
