// The project listing: the listing file of the Poisson example against a listing checked
// by hand, the input blocks, printer pages with their headers, the figure's drawing, and
// the refusals.
#include "workbench/projectlisting.h"

#include "document/loadsave.h"
#include "document/rmutex.h"
#include "workbench/printersetup.h"
#include "tests/support/files.h"
#include "tests/support/recordingcanvas.h"
#include "tests/workbench/workbenchkit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace quav {
namespace {

using testing::CanvasCall;
using testing::readBytes;
using testing::RecordingCanvas;

constexpr int kVersion = 2040200;

// Loads the shipped example, then names it as if opened from there, so headers and proposals use
// "poisson2d.QVS". A failed load fails the calling test rather than stopping it.
Document poisson()
{
    Document doc;
    const std::string dir = std::string(QUAV_SOURCE_DIR) + "/examples/";
    EXPECT_EQ(loadfile(doc, dir, "poisson2d.QVS"), LoadOk);
    doc.g.dir = dir;
    doc.g.name = "poisson2d.QVS";
    doc.g.named = true;
    return doc;
}

RPoint point(double x, double y)
{
    RPoint p;
    p.x = x;
    p.y = y;
    return p;
}

// Splits at each CR LF. Text after the last CR LF is not returned, and the check below fails the
// test when any remains.
std::vector<std::string> linesOf(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = bytes.find("\r\n"); end != std::string::npos; end = bytes.find("\r\n", start)) {
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, bytes.size()) << "every line ends with CR LF";
    return lines;
}

// A printer of fixed metrics that keeps what each page received.
class RecordingPrinter : public ListingPrinter {
public:
    struct Text {
        int x;
        int y;
        std::string text;
    };
    struct Page {
        std::vector<Text> texts;
        RecordingCanvas drawing;
        bool ended = false;
    };
    explicit RecordingPrinter(int height) : height_(height) {}

    // When told to refuse, begins no page and gives the reason the listing must report.
    bool beginPage(std::string& why) override
    {
        if (refuse) {
            why = "no printer";
            return false;
        }
        pages.emplace_back();
        return true;
    }
    // Marks the latest page, so it relies on a page having begun.
    void endPage() override { pages.back().ended = true; }
    int pageWidth() const override { return 4000; }
    int pageHeight() const override { return height_; }
    int textHeight(std::string_view) const override { return 50; }
    int textWidth(std::string_view text) const override { return 25 * int(text.size()); }
    void textOut(int x, int y, std::string_view text) override { pages.back().texts.push_back({x, y, std::string(text)}); }
    // Each page keeps its own drawing, so the test can tell which page the figure went to.
    void draw(const std::function<void(Canvas&)>& paint) override { paint(pages.back().drawing); }
    // Counts the hand-over and returns the print server's refusal, if one is set.
    std::optional<std::string> endJob() override
    {
        ++jobsEnded;
        return refuseJob;
    }

    std::vector<Page> pages;
    bool refuse = false;
    std::optional<std::string> refuseJob;  // what the print server says when the job is handed over
    int jobsEnded = 0;

private:
    int height_;
};

// A print target without a printer: file listings never ask it for one.
class NoPrinter : public PrintTarget {
public:
    void pageSetup(const Workbench&) override {}
    std::unique_ptr<ListingPrinter> openPrinter(const Workbench&, std::string&) override { return nullptr; }
};

TEST(ProjectListing, TheListingFileOfThePoissonExampleMatchesTheHandCheckedOne)
{
    NoPrinter noPrinter;
    testing::TempFolder folder;
    Workbench wb;
    wb.doc = poisson();
    const Document& doc = wb.doc;
    // A path sends the listing to that file, and no message means success.
    EXPECT_EQ(printProject(wb, folder.file("poisson2d.PRN"), noPrinter, kVersion), std::nullopt);
    const std::string expected = readBytes(std::string(QUAV_TEST_DATA) + "/listing/poisson2d.PRN");
    EXPECT_EQ(readBytes(folder.file("poisson2d.PRN")), expected);
    // The lines the printer would get are the file's lines without their CR LF ends.
    EXPECT_EQ(projectListingLines(doc), linesOf(expected));
}

TEST(ProjectListing, InputsComeInBlocksOfFiveDataSets)
{
    Document doc;
    doc.vnam[2] = {"k", "heat\xC3\xA9"};  // a name with a two-byte letter still lines up
    // The data sets are the columns and the inputs the rows. Seven sets of two inputs give one
    // block of five columns and one of two.
    doc.ncv.inputs = 2;
    for (int d = 0; d < 7; ++d) {
        doc.ncv.rows.push_back({double(d), -0.5 * d});
        doc.ncv.header.push_back("set " + std::to_string(d + 1));
    }
    // The selected set shows later in the listing as its data set pointer.
    doc.ncv.selectedSet = 6;
    doc.nv[2] = 1;
    // The fourth name list is the listing's [Temporary] block.
    doc.vnam[3] = {"tmp"};
    const std::vector<std::string> lines = projectListingLines(doc);
    const std::vector<std::string> expected{
        "",
        "[Input]                    No.  1      No.  2      No.  3      No.  4      No.  5  ",
        "   1 : k                 0.0000e+00  1.0000e+00  2.0000e+00  3.0000e+00  4.0000e+00",
        "   2 : heat\xC3\xA9            -0.0000e+00 -5.0000e-01 -1.0000e+00 -1.5000e+00 -2.0000e+00",
        ">Data set No.  1 : set 1",
        ">Data set No.  2 : set 2",
        ">Data set No.  3 : set 3",
        ">Data set No.  4 : set 4",
        ">Data set No.  5 : set 5",
        "",
        "[Input]                    No.  6      No.  7  ",
        "   1 : k                 5.0000e+00  6.0000e+00",
        "   2 : heat\xC3\xA9            -2.5000e+00 -3.0000e+00",
        ">Data set No.  6 : set 6",
        ">Data set No.  7 : set 7",
        "",
        "[Temporary]",
        "   1 : tmp",
        "",
        "[Assume]",
    };
    ASSERT_GE(lines.size(), expected.size());
    // Only the listing's leading lines are compared; the rest comes from the document's other
    // parts.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + long(expected.size())), expected);
    EXPECT_NE(std::find(lines.begin(), lines.end(), ">data set pointer = 6"), lines.end());

    // With no inputs, no [Input] block appears at all.
    doc.ncv.inputs = 0;
    for (const std::string& l : projectListingLines(doc)) EXPECT_EQ(l.find("[Input]"), std::string::npos);
}

TEST(ProjectListing, PrinterPagesEachEndWithTheirHeader)
{
    const Document doc = poisson();
    const std::vector<std::string> lines = projectListingLines(doc);
    struct Case {
        const char* name;
        int height;
        size_t pages;
    };
    // 45 lines of 75 pixels after a drawing 4000 high starting at y = 150.
    const Case cases[] = {{"one page", 10000, 1}, {"two pages", 6000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPrinter printer(c.height);
        {
            // The listing goes out of scope before its pages are read.
            RQUAVPrint listing(doc, printer, kVersion);
            listing.PrintOut();
            EXPECT_EQ(listing.finish(), std::nullopt);
            EXPECT_EQ(listing.pages(), int(c.pages));
        }
        ASSERT_EQ(printer.pages.size(), c.pages);
        std::vector<std::string> printed;
        for (size_t p = 0; p < printer.pages.size(); ++p) {
            const auto& page = printer.pages[p];
            EXPECT_TRUE(page.ended);
            ASSERT_GE(page.texts.size(), 2u);
            const std::string right = "poisson2d.QVS, Page   " + std::to_string(p + 1);
            // The last two texts on each page are its header: the version at the left edge and the
            // name with the page number on the right.
            const auto& left = page.texts[page.texts.size() - 2];
            const auto& last = page.texts.back();
            EXPECT_EQ(left.text, "QUAV Ver 2.4.2.0");
            EXPECT_EQ(left.x, 0);
            EXPECT_EQ(last.text, right);
            // Right-aligned: the page width less 25 for each byte.
            EXPECT_EQ(last.x, 4000 - 25 * int(right.size()));
            EXPECT_EQ(last.y, 0);
            // The first page's lines start below the drawing; later pages start at the top margin.
            int y = p == 0 ? 150 + 4000 : 150;
            for (size_t i = 0; i + 2 < page.texts.size(); ++i) {
                EXPECT_EQ(page.texts[i].x, 300);
                EXPECT_EQ(page.texts[i].y, y);
                EXPECT_LE(y + 75, c.height) << "a line that does not fit starts a page";
                y += 75;
                printed.push_back(page.texts[i].text);
            }
            EXPECT_EQ(page.drawing.calls.empty(), p != 0) << "the drawing comes first";
        }
        EXPECT_EQ(printed, lines);
    }
}

TEST(ProjectListing, TheDrawingMarksDivisionsAndPoints)
{
    Document doc;
    // Three points, joined by a straight segment of 4 divisions and one of a single division.
    doc.P = {point(0.0, 0.0), point(1.0, 0.0), point(1.0, 1.0)};
    RSegment straight;
    straight.start = 0;
    straight.end = 1;
    straight.division = 4;
    straight.hx = 0.5;
    RSegment single = straight;
    single.start = 1;
    single.end = 2;
    single.division = 1;
    single.hx = 1.0;
    single.hy = 0.5;
    doc.S = {straight, single};
    RecordingCanvas canvas;
    // The figure is drawn on a 1000 by 1000 area.
    drawListingFigure(doc, 1000, 1000, canvas);

    // The box is the unit square: 800 pixels per unit from (100, 900).
    const auto lines = canvas.of(CanvasCall::LineTo);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].penWidth, 2);
    const auto pies = canvas.of(CanvasCall::Pie);
    ASSERT_EQ(pies.size(), 3u + 3u) << "three marks on the first segment, none on the second, three points";
    for (int k = 0; k < 3; ++k) {
        // The three inner division points lie at quarters of the first segment, at x = 300, 500
        // and 700 on the line y = 900.
        const int px = 100 + int(std::lround(800 * 0.25 * (k + 1)));
        // A division mark is a full pie of radius 3: a box from (px − 3, 897) to (px + 3, 903),
        // with its start and end both at (px + 3, 900).
        EXPECT_EQ(pies[size_t(k)].v, (std::array<int, 8>{px - 3, 897, px + 3, 903, px + 3, 900, px + 3, 900})) << k;
        EXPECT_TRUE(pies[size_t(k)].brushSolid);
    }
    // A point's mark has radius 5, here about the first point at (100, 900).
    EXPECT_EQ(pies[3].v, (std::array<int, 8>{95, 895, 105, 905, 105, 900, 105, 900}));
    // The brush is cleared after the last mark.
    EXPECT_EQ(canvas.calls.back().kind, CanvasCall::ClearBrush);

    // An arc: a quarter circle of radius 1 about the origin (a negative radius: centre left of the chord).
    doc.P = {point(1.0, 0.0), point(0.0, 1.0)};
    RSegment arc;
    arc.start = 0;
    arc.end = 1;
    arc.radius = -1.0;
    arc.division = 2;
    arc.hx = std::sqrt(0.5);
    arc.hy = std::sqrt(0.5);
    doc.S = {arc};
    RecordingCanvas arcCanvas;
    drawListingFigure(doc, 1000, 1000, arcCanvas);
    // An arc segment is drawn with one Arc call.
    ASSERT_EQ(arcCanvas.count(CanvasCall::Arc), 1u);
    const auto marks = arcCanvas.of(CanvasCall::Pie);
    // Two divisions give one inner mark, plus the marks of the two points.
    ASSERT_EQ(marks.size(), 1u + 2u);
    // The one division point lies halfway along the arc, at 45 degrees: (0.707, 0.707).
    EXPECT_EQ(marks[0].v[0] + 3, 100 + int(800 * std::sqrt(0.5) + 0.5));
    EXPECT_EQ(marks[0].v[1] + 3, int(900 - 800 * std::sqrt(0.5) + 0.5));

    // An arc on a circle far wider than the page, radius 1e12 on the unit chord from
    // (0, 0) to (1, 1): no box clamped off the page, but its line from end to end with its
    // mark halfway along it.
    doc.P = {point(0.0, 0.0), point(1.0, 1.0)};
    arc.radius = 1e12;
    arc.hx = 0.5;
    arc.hy = 0.5;
    doc.S = {arc};
    RecordingCanvas farCanvas;
    drawListingFigure(doc, 1000, 1000, farCanvas);
    // So large a radius draws no Arc call; it is drawn as a line from end to end.
    EXPECT_EQ(farCanvas.count(CanvasCall::Arc), 0u);
    const auto moves = farCanvas.of(CanvasCall::MoveTo), farLines = farCanvas.of(CanvasCall::LineTo);
    ASSERT_EQ(moves.size(), 1u);
    ASSERT_FALSE(farLines.empty());
    // The chord runs from (0, 0) at (100, 900) to (1, 1) at (900, 100).
    EXPECT_NEAR(moves[0].v[0], 100, 1);
    EXPECT_NEAR(moves[0].v[1], 900, 1);
    EXPECT_NEAR(farLines.back().v[0], 900, 1);
    EXPECT_NEAR(farLines.back().v[1], 100, 1);
    const auto farMarks = farCanvas.of(CanvasCall::Pie);
    ASSERT_EQ(farMarks.size(), 1u + 2u);
    // The mark sits at the chord's middle, (500, 500), within a pixel.
    EXPECT_NEAR(farMarks[0].v[0] + 3, 500, 1);
    EXPECT_NEAR(farMarks[0].v[1] + 3, 500, 1);
}

TEST(ProjectListing, CaptionsProposalsAndRefusals)
{
    Workbench wb;
    Document& doc = wb.doc;
    // The document's name is set but it is not named, so every caption treats it as untitled.
    doc.g.dir = "/work/folder/";
    doc.g.name = "default.qvs";
    doc.g.named = false;
    EXPECT_EQ(printDialogCaption(doc), "Print : Untitled");
    // An unnamed document proposes a listing file with an empty stem, not "Untitled".
    EXPECT_EQ(listingFileProposal(doc), "/work/folder/.PRN");
    EXPECT_EQ(listingPageHeader(doc, 3), ", Page   3");
    doc.g.name = "plate.QVS";
    doc.g.named = true;
    EXPECT_EQ(printDialogCaption(doc), "Print : plate.QVS");
    EXPECT_EQ(listingFileProposal(doc), "/work/folder/plate.PRN");
    // The page number is right-aligned in three places: "  3" and " 12".
    EXPECT_EQ(listingPageHeader(doc, 12), "plate.QVS, Page  12");
    EXPECT_EQ(listingVersionHeader(2030011), "QUAV Ver 2.3.0.11");

    testing::TempFolder folder;
    NoPrinter noPrinter;
    // An empty path sends the listing to a printer, and NoPrinter has none.
    EXPECT_EQ(printProject(wb, "", noPrinter, kVersion), std::string("No printer is available."));
    // A name with the document extension, in any case, is refused and no file is created.
    const auto refused = printProject(wb, folder.file("other.qvs"), noPrinter, kVersion);
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(std::filesystem::exists(folder.file("other.qvs")));

    const auto failed = printProject(wb, folder.file("missing/x.PRN"), noPrinter, kVersion);
    ASSERT_TRUE(failed.has_value());
    // A folder that does not exist fails with the system's reason.
    EXPECT_NE(failed->find("No such file or directory"), std::string::npos) << *failed;

    RecordingPrinter printer(6000);
    printer.refuse = true;
    // The printer refuses its first page, and finish reports the printer's reason.
    RQUAVPrint listing(doc, printer, kVersion);
    listing.PrintOut();
    EXPECT_EQ(listing.finish(), std::string("no printer"));
}

// A listing that was printed but that the print server did not take is no success.
TEST(ProjectListing, AJobThePrinterDoesNotTakeIsAFailure)
{
    const Document doc = poisson();
    RecordingPrinter printer(6000);
    printer.refuseJob = "The listing was not printed on laser: Destination \"laser\" is not accepting jobs.";
    RQUAVPrint listing(doc, printer, kVersion);
    listing.PrintOut();
    // finish passes on the print server's refusal word for word.
    EXPECT_EQ(listing.finish(), printer.refuseJob);
    // The poisson listing at height 6000 takes two pages, as in the paging test.
    EXPECT_EQ(printer.pages.size(), 2u) << "every page was printed first";
    EXPECT_EQ(printer.jobsEnded, 1);
}

// Neither a listing nor a printed PDF is ever written over a document: no ".QVS" file,
// not the open document under another of its names, and no document that some copy of
// the program has open; each judged at the file the name's links lead to, which is the
// file a write replaces.
TEST(ProjectListing, AListingOrPdfFileNeverNamesADocument)
{
    testing::WorkbenchHome home;  // its own lock folder
    const testing::TempFolder& folder = home.folder();
    Document doc;
    doc.g.dir = folder.dir();
    doc.g.name = "plate.QVS";
    doc.g.named = true;
    testing::writeBytes(folder.file("plate.QVS"), "$QUAV 2040200\n");
    testing::writeBytes(folder.file("mywork.QVS"), "$QUAV 2040200\n");
    testing::writeBytes(folder.file("held.dat"), "$QUAV 2040200\n");
    testing::writeBytes(folder.file("notes.txt"), "notes\n");
    // The links cover every way a name can lead to a document: symbolic and hard links, relative
    // and chained links, and a link to a document not yet made. They also cover links to files
    // that are no documents.
    std::filesystem::create_symlink(folder.file("plate.QVS"), folder.file("link.PRN"));
    std::filesystem::create_hard_link(folder.file("plate.QVS"), folder.file("second.pdf"));
    std::filesystem::create_symlink(folder.file("mywork.QVS"), folder.file("listing.pdf"));
    std::filesystem::create_symlink("mywork.QVS", folder.file("relative.PRN"));
    std::filesystem::create_symlink(folder.file("listing.pdf"), folder.file("chain.PRN"));
    std::filesystem::create_symlink(folder.file("fresh.QVS"), folder.file("dangling.pdf"));
    std::filesystem::create_symlink(folder.file("held.dat"), folder.file("held.PRN"));
    std::filesystem::create_symlink(folder.file("notes.txt"), folder.file("notes.PRN"));
    std::filesystem::create_hard_link(folder.file("mywork.QVS"), folder.file("hard.PRN"));
    // Another copy of the program has "held.dat" open as its document.
    RMutex other;
    // A second lock object holds "held.dat", so the code under test sees it as open in another
    // copy of the program.
    RMutex::Handle held = other.Inquire(folder.file("held.dat"));
    ASSERT_TRUE(held.held());
    struct Case {
        const char* name;
        std::string path;
        bool refused;
    };
    const Case cases[] = {
        {"the listing file proposed", folder.file("plate.PRN"), false},
        {"the PDF file proposed", folder.file("plate.pdf"), false},
        {"another document", folder.file("other.qvs"), true},
        {"the open document", folder.file("plate.QVS"), true},
        {"a link to the open document", folder.file("link.PRN"), true},
        {"a second name of the open document", folder.file("second.pdf"), true},
        {"a link to another document", folder.file("listing.pdf"), true},
        {"a relative link to another document", folder.file("relative.PRN"), true},
        {"a link to a link to another document", folder.file("chain.PRN"), true},
        {"a link that names a new document", folder.file("dangling.pdf"), true},
        {"a document open in another copy", folder.file("held.dat"), true},
        {"a link to a document open in another copy", folder.file("held.PRN"), true},
        {"a link to a file that is no document", folder.file("notes.PRN"), false},
        // A write renames a new file into place, which parts this name from the document.
        {"a second name of a document not open", folder.file("hard.PRN"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Plain names that lead to no document are accepted, as are a link to a non-document and a
        // hard link of a document that is not open.
        const std::optional<std::string> refusal = outputFileRefusal(c.path, doc);
        EXPECT_EQ(refusal.has_value(), c.refused);
        if (refusal) {
            EXPECT_EQ(*refusal, "A listing is not written over a document: " + c.path);
        }
        // A PDF destination is judged exactly like a listing file; a printer destination is never
        // refused.
        EXPECT_EQ(printerSetupRefusal({"", c.path, "", false}, doc), refusal) << "as a PDF file";
        EXPECT_EQ(printerSetupRefusal({"laser", c.path, "", false}, doc), std::nullopt) << "a printer writes no file";
    }
    EXPECT_TRUE(RMutex().Inquire(folder.file("notes.txt")).held()) << "a look at a file keeps no lock";
}

// The listing file is written where its name's links lead, so a name that leads to a
// document is refused and the document stays as it was; a second hard link of a document
// gets the listing as a file of its own.
TEST(ProjectListing, AListingFileThatLeadsToADocumentLeavesItWhole)
{
    testing::WorkbenchHome home;
    const testing::TempFolder& folder = home.folder();
    Workbench wb;
    wb.doc = poisson();
    const std::string document = "$QUAV 2040200\nkeep\n";
    testing::writeBytes(folder.file("keep.QVS"), document);
    // One symbolic link and one hard link, both to the same document.
    std::filesystem::create_symlink(folder.file("keep.QVS"), folder.file("keep.PRN"));
    std::filesystem::create_hard_link(folder.file("keep.QVS"), folder.file("hard.PRN"));
    NoPrinter noPrinter;
    // Following the symbolic link reaches the document, so the listing is refused.
    EXPECT_EQ(printProject(wb, folder.file("keep.PRN"), noPrinter, kVersion),
              "A listing is not written over a document: " + folder.file("keep.PRN"));
    EXPECT_EQ(readBytes(folder.file("keep.QVS")), document);
    // The refusal leaves the link itself in place.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("keep.PRN")));

    // The hard link is no document by its name and leads to no open document, so the listing is
    // written.
    EXPECT_EQ(printProject(wb, folder.file("hard.PRN"), noPrinter, kVersion), std::nullopt);
    // The listing replaces only the hard link's name, so the document keeps its bytes and
    // "hard.PRN" holds the listing.
    EXPECT_EQ(readBytes(folder.file("keep.QVS")), document);
    EXPECT_EQ(readBytes(folder.file("hard.PRN")), readBytes(std::string(QUAV_TEST_DATA) + "/listing/poisson2d.PRN"));
}

}  // namespace
}  // namespace quav
