/*
 * Produces the project listing of a document and sends it either to a printer or, as CR LF text,
 * to a file. projectListingLines builds the text lines. RQUAVPrint lays them out in pages with a
 * header, drawing the figure from drawListingFigure first, and its finish ends the print job or
 * writes the file. printProject chooses between device and file, and refuses a file that
 * outputFileRefusal judges to be a document.
 */
#include "workbench/projectlisting.h"

#include "document/rmutex.h"
#include "geometry/drawing.h"
#include "geometry/predicates.h"
#include "geometry/viewmapping.h"
#include "platform/ansi.h"
#include "platform/files.h"
#include "platform/numfmt.h"
#include "platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace quav {

namespace {

constexpr int kLeftMargin = 300;   // device pixels
constexpr int kTopOffset = 100;    // a page's first line: one line height and this below the top
constexpr double kLinePitch = 1.5;  // line heights from one line to the next
constexpr int kMarkRadius = 3;     // division marks of the drawing
constexpr int kPointRadius = 5;

// An index out of range gives a static empty string, so a list shorter than its count prints blank
// names.
const std::string& entry(const std::vector<std::string>& list, int i)
{
    static const std::string none;
    return i >= 0 && size_t(i) < list.size() ? list[size_t(i)] : none;
}

// `text` padded with blanks to `width` characters (not bytes), as "%-16s" lines them up.
std::string padRight(const std::string& text, size_t width)
{
    size_t characters = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    return characters >= width ? text : text + std::string(width - characters, ' ');
}

void disc(Canvas& canvas, int x, int y, int radius)
{
    // The bounding box has side 2*radius around (x, y), and both radial points are the rightmost
    // point (x+radius, y).
    canvas.pie(x - radius, y - radius, x + radius, y + radius, x + radius, y, x + radius, y);
}

}  // namespace

std::vector<std::string> projectListingLines(const Document& doc)
{
    using platform::format;
    std::vector<std::string> lines;
    const auto heading = [&lines](std::string text) {
        // Each heading is preceded by an empty line.
        lines.emplace_back();
        lines.push_back(std::move(text));
    };
    const auto names = [&](const char* title, int count, const std::vector<std::string>& list) {
        // A count of zero prints neither the heading nor any lines.
        if (count == 0) return;
        heading(title);
        for (int i = 0; i < count; ++i) lines.push_back(format("%4d : %s", i + 1, entry(list, i).c_str()));
    };
    names("[Variable]", doc.nv[0], doc.vnam[0]);
    names("[Sub Variable]", doc.nv[1], doc.vnam[1]);

    const InputData& ncv = doc.ncv;
    const int sets = int(ncv.rows.size());
    if (ncv.inputs != 0) {
        // Data sets are printed five columns to a block: 12 sets give blocks 1-5, 6-10 and 11-12.
        for (int first = 0; first < sets; first += 5) {
            const int last = std::min(first + 5, sets);
            std::string head = "[Input]                ";
            // Each "    No.%3d  " is 12 characters wide, the same as a "%12.4e" value below it.
            for (int d = first; d < last; ++d) head += format("    No.%3d  ", d + 1);
            heading(std::move(head));
            for (int i = 0; i < ncv.inputs; ++i) {
                std::string line = format("%4d : ", i + 1) + padRight(entry(doc.vnam[2], i), 16);
                for (int d = first; d < last; ++d) {
                    const std::vector<double>& row = ncv.rows[size_t(d)];
                    // A value missing from a shorter row prints as 0.
                    line += format("%12.4e", size_t(i) < row.size() ? row[size_t(i)] : 0.0);
                }
                lines.push_back(std::move(line));
            }
            for (int d = first; d < last; ++d)
                lines.push_back(format(">Data set No.%3d : %s", d + 1, entry(ncv.header, d).c_str()));
        }
    }
    // The input names use vnam[2], so temporaries take their names from vnam[3] under the count
    // nv[2].
    names("[Temporary]", doc.nv[2], doc.vnam[3]);

    const RControlData& g = doc.g;
    if (g.PARMT != 0) heading("[Parameter T] " + doc.coordName[0]);
    if (g.PARMX != 0) heading("[Parameter X] " + doc.coordName[1]);
    if (g.PARMY != 0) heading("[Parameter Y] " + doc.coordName[2]);

    static constexpr const char* kPageHeadings[] = {"[Assume]", "[Sub Variable definition]", "[Initial condition]",
                                                    "[Equation]"};
    for (size_t page = 0; page < doc.pages.size(); ++page) {
        // Each script page gets the heading at its own index, in order.
        heading(kPageHeadings[page]);
        for (const std::string& line : doc.pages[page]) lines.push_back(line);
    }

    heading("[Other condition]");
    lines.push_back(format(">delta t = %12.5e", g.DELT));
    lines.push_back(format(">delta phi = %12.5e", g.DELP));
    lines.push_back(format(">omega = %12.5e", g.OMEGA));
    lines.push_back(format(">alpha = %12.5e", g.ALPHA));
    lines.push_back(format(">epsilon = %12.5e", g.EPS));
    lines.push_back(format(">data set pointer = %d", ncv.selectedSet));
    lines.push_back(format(">debug flag = %d", g.IPRT));
    lines.push_back(format(">auto dt flag = %d", g.autoStep ? 1 : 0));
    lines.push_back(format(">auto dt interval = %d", g.AUTODELT));
    lines.push_back(format(">auto dt delta = %12.5e", g.EPSDIF));
    lines.push_back(format(">iteration limit = %d", g.LMAX));
    lines.push_back(format(">restart flag = %d", g.RESTART));
    lines.push_back(format(">mesh type = %d", g.MESHTYPE));
    lines.push_back(format(">method = %d", g.METHOD));
    return lines;
}

std::string listingVersionHeader(int n)
{
    return platform::format("QUAV Ver %d.%d.%d.%d", n / 1000000 % 100, n / 10000 % 100, n / 100 % 100, n % 100);
}

std::string listingPageHeader(const Document& doc, int page)
{
    // An unnamed document gives a header that starts with ", Page".
    return platform::format("%s, Page%4d", doc.g.named ? doc.g.name.c_str() : "", page);
}

std::string printDialogCaption(const Document& doc)
{
    return "Print : " + (doc.g.named ? doc.g.name : std::string("Untitled"));
}

std::string listingFileProposal(const Document& doc)
{
    const std::string name = doc.g.named ? doc.g.name : std::string();
    const size_t dot = name.rfind('.');
    // Only the last extension is replaced: "a.b.QVS" gives "a.b.PRN"; an unnamed document gives
    // just the folder and ".PRN".
    return doc.g.dir + (dot == std::string::npos ? name : name.substr(0, dot)) + ".PRN";
}

RQUAVPrint::RQUAVPrint(const Document& doc, ListingPrinter& printer, int versionNumber)
    : doc_(doc), printer_(&printer), versionNumber_(versionNumber)
{
    // The first page is begun at once. If that fails, `failure_` is set, the page metrics keep
    // their defaults, and every later call is ignored.
    if (!openPage()) return;
    pageWidth_ = printer.pageWidth();
    pageHeight_ = printer.pageHeight();
    lineHeight_ = printer.textHeight("A");
    y_ = lineHeight_ + kTopOffset;
}

RQUAVPrint::RQUAVPrint(const Document& doc, std::string target) : doc_(doc), target_(std::move(target))
{
    pending_ = true;
}

// Because finish runs here, a listing that was never finished still ends its job or writes its
// file; finish only acts on its first call.
RQUAVPrint::~RQUAVPrint() { finish(); }

bool RQUAVPrint::openPage()
{
    std::string why;
    if (!printer_->beginPage(why)) {
        failure_ = why.empty() ? std::string("The printer cannot print.") : why;
        return false;
    }
    // `pending_` means a page has been begun and not yet ended.
    pending_ = true;
    return true;
}

void RQUAVPrint::PrintString(std::string_view line)
{
    // Once a failure is recorded or the listing is finished, further lines are dropped.
    if (failure_ || finished_) return;
    if (printer_ == nullptr) {
        text_ += line;
        text_ += "\r\n";
        return;
    }
    const double pitch = kLinePitch * lineHeight_;
    // A line that does not fit first ends the current page with its header. `page_` is raised
    // before the header, so the first page reads "Page   1".
    if (pitch > pageHeight_ - y_) {
        ++page_;
        if (pending_) {
            PrintHeader();
            printer_->endPage();
            pending_ = false;
        }
        y_ = lineHeight_ + kTopOffset;
        if (!openPage()) return;
    } else if (!pending_ && !openPage()) {
        return;
    }
    printer_->textOut(kLeftMargin, y_, line);
    // `y_` is truncated to an int after every line: a line height of 40 gives a step of 60.
    y_ = int(y_ + pitch);
}

void RQUAVPrint::PrintHeader()
{
    if (printer_ == nullptr) return;
    printer_->textOut(0, 0, listingVersionHeader(versionNumber_));
    const std::string right = listingPageHeader(doc_, page_);
    // The page header is right-aligned at the top edge, using the measured width of its text.
    printer_->textOut(pageWidth_ - printer_->textWidth(right), 0, right);
}

void RQUAVPrint::PrintMesh()
{
    if (printer_ == nullptr || failure_ || finished_) return;
    if (!pending_ && !openPage()) return;
    // The figure takes the full page width and a height equal to the shorter page side; the text
    // lines begin below it.
    const int side = std::min(pageWidth_, pageHeight_);
    printer_->draw([&](Canvas& canvas) { drawListingFigure(doc_, pageWidth_, side, canvas); });
    y_ += side;
}

void RQUAVPrint::PrintOut()
{
    // In file mode this opens nothing and PrintMesh returns at once, so only the text lines are
    // gathered.
    if (printer_ != nullptr && !pending_ && !failure_ && !openPage()) return;
    PrintMesh();
    for (const std::string& line : projectListingLines(doc_)) PrintString(line);
}

std::optional<std::string> RQUAVPrint::finish()
{
    // Later calls return the same result again.
    if (finished_) return failure_;
    finished_ = true;
    if (failure_) return failure_;
    if (printer_ != nullptr) {
        // Counts the last page so that its header carries its number.
        ++page_;
        if (pending_) {
            PrintHeader();
            printer_->endPage();
            pending_ = false;
        }
        y_ = lineHeight_ + kTopOffset;
        // The print job's own result becomes the listing's outcome.
        failure_ = printer_->endJob();
        return failure_;
    }
    errno = 0;
    // The whole text is written in one go and reaches its name by rename.
    if (!platform::writeFileAtomic(target_, text_))
        failure_ = "Unable to write " + target_ + ": " + (errno != 0 ? platform::failureReason() : "unknown error");
    return failure_;
}

void drawListingFigure(const Document& doc, int width, int height, Canvas& canvas)
{
    // The view is fitted around all points and all segment handle points.
    RCoord view(width, height);
    for (const RPoint& p : doc.P) view.widen(p.x, p.y);
    for (const RSegment& s : doc.S) view.widen(s.hx, s.hy);
    view.calcScaleData();
    // Segments whose end indices name no point are skipped.
    const auto onFigure = [&doc](int i) { return i >= 0 && size_t(i) < doc.P.size(); };

    for (const RSegment& s : doc.S) {
        if (!onFigure(s.start) || !onFigure(s.end)) continue;
        const RPoint& a = doc.P[size_t(s.start)];
        const RPoint& b = doc.P[size_t(s.end)];
        canvas.setPen(kBlack, 2);
        const auto mark = [&](double x, double y) { disc(canvas, view.calcPX(x), view.calcPY(y), kMarkRadius); };
        if (FarArc far; farArc(view, a.x, a.y, b.x, b.y, s.radius, far)) {
            drawFarArc(far, view, canvas);
            canvas.setPen(kBlack, 1);
            canvas.setSolidBrush(kBlack);
            for (int k = 1; k < s.division; ++k) {
                double x = 0.0, y = 0.0;
                // Marks are placed at the interior divisions 1 to division-1, and calcGridPoint
                // maps each fraction through the segment's bias.
                far.at(calcGridPoint(double(k) / s.division, s.bias), x, y);
                mark(x, y);
            }
        } else if (isArc(a.x, a.y, b.x, b.y, s.radius)) {
            double cx = 0.0;
            double cy = 0.0;
            segmentCenter(a.x, a.y, b.x, b.y, s.radius, cx, cy);
            const double r = std::fabs(s.radius);
            const int x1 = view.calcPX(cx - r), y1 = view.calcPY(cy - r);
            const int x2 = view.calcPX(cx + r), y2 = view.calcPY(cy + r);
            const int ax = view.calcPX(a.x), ay = view.calcPY(a.y);
            const int bx = view.calcPX(b.x), by = view.calcPY(b.y);
            // The sign of the radius sets the direction of the arc: a radius of 0 or less runs
            // from a to b, a positive one from b to a.
            if (s.radius <= 0) canvas.arc(x1, y1, x2, y2, ax, ay, bx, by);
            else canvas.arc(x1, y1, x2, y2, bx, by, ax, ay);
            canvas.setPen(kBlack, 1);
            canvas.setSolidBrush(kBlack);
            const double ux = a.x - cx;
            const double uy = a.y - cy;
            // The angle between a and b as seen from the centre: their dot product divided by the
            // squared radius.
            const double theta = arccos(((b.x - cx) * ux + (b.y - cy) * uy) / (s.radius * s.radius));
            for (int k = 1; k < s.division; ++k) {
                const double phi = calcGridPoint(double(k) / s.division, s.bias) * theta;
                const double c = std::cos(phi);
                const double n = std::sin(phi);
                // Each mark is (ux, uy) rotated by phi, in the direction the sign of the radius
                // sets.
                if (s.radius <= 0) mark(cx + ux * c - uy * n, cy + uy * c + ux * n);
                else mark(cx + ux * c + uy * n, cy + uy * c - ux * n);
            }
        } else {
            canvas.moveTo(view.calcPX(a.x), view.calcPY(a.y));
            canvas.lineTo(view.calcPX(b.x), view.calcPY(b.y));
            canvas.setPen(kBlack, 2);
            canvas.setSolidBrush(kBlack);
            for (int k = 1; k < s.division; ++k) {
                const double t = calcGridPoint(double(k) / s.division, s.bias);
                mark(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
            }
        }
    }
    // Points are drawn last, over the segments.
    for (const RPoint& p : doc.P) {
        canvas.setPen(kBlack, 2);
        canvas.setSolidBrush(kBlack);
        disc(canvas, view.calcPX(p.x), view.calcPY(p.y), kPointRadius);
    }
    canvas.setClearBrush();
}

namespace {

// Whether a copy of the program (this one or another) has the file at `path` open as its
// document: its document lock is held. The lock is taken and let go at once when free.
bool openInSomeCopy(const std::string& path)
{
    // A file that does not exist is not open anywhere.
    if (!platform::fileExists(path)) return false;
    return RMutex().Inquire(path).state() == platform::NamedLock::State::Busy;
}

}  // namespace

std::optional<std::string> outputFileRefusal(const std::string& path, const Document& doc)
{
    // A listing is never a document: a slip of the hand must not replace one. The writers
    // replace the file at the end of the name's links, so that file is judged, whatever
    // name leads to it. A second hard link to a document is safe unless it is the open
    // one: the writers rename a new file into place, which parts the name from the
    // document and leaves the document as it was.
    // A loop of links leads to no file: the write itself then fails with the system's reason.
    const std::optional<std::string> written = platform::resolvedWritePath(path);
    bool document = platform::leadsToExtension(path, ".QVS") || (written && openInSomeCopy(*written));
    if (!document && doc.g.named) {
        const std::string own = doc.g.dir + doc.g.name;
        // The document's own file is matched both by canonical path and by file identity, so
        // another name for the same file is caught too.
        document = platform::canonicalFilePath(path) == platform::canonicalFilePath(own) ||
                   platform::sameFile(path, own);
    }
    if (!document) return std::nullopt;
    return "A listing is not written over a document: " + path;
}

std::optional<std::string> printProject(const Workbench& wb, const std::string& target, PrintTarget& printer,
                                        int versionNumber)
{
    const Document& doc = wb.doc;
    // An empty target means the printer.
    if (target.empty()) {
        std::string why;
        const std::unique_ptr<ListingPrinter> device = printer.openPrinter(wb, why);
        if (!device) return why.empty() ? std::string("No printer is available.") : why;
        RQUAVPrint listing(doc, *device, versionNumber);
        listing.PrintOut();
        return listing.finish();
    }
    // The refusal is checked before anything is gathered or written.
    if (std::optional<std::string> refused = outputFileRefusal(target, doc)) return refused;
    RQUAVPrint listing(doc, target);
    listing.PrintOut();
    return listing.finish();
}

}  // namespace quav
