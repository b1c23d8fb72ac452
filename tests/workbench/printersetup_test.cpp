// The printer set-up: the destinations offered, the set-up the dialog starts from, and
// the PDF file it proposes.
#include "workbench/printersetup.h"

#include <gtest/gtest.h>

namespace quav {
namespace {

TEST(PrinterSetup, ThePdfFileIsAlwaysADestination)
{
    // The PDF file comes after every printer reported, and it is the only destination when there
    // are none.
    EXPECT_EQ(printerDestinations({}), std::vector<std::string>{"PDF file"});
    EXPECT_EQ(printerDestinations({"laser", "ink"}), (std::vector<std::string>{"laser", "ink", "PDF file"}));
}

TEST(PrinterSetup, TheDialogStartsFromTheLastChoiceWhileItsPrinterIsThere)
{
    const std::string proposal = "/work/doc.pdf";
    // An empty first field stands for the PDF file destination; the second is the PDF file's path.
    const PrinterSetup pdf{"", "/out/listing.pdf", "A3", true};
    const PrinterSetup laser{"laser", "", "Letter", false};
    struct Case {
        const char* name;
        std::optional<PrinterSetup> current;
        std::vector<std::string> printers;
        std::string defaultPrinter;
        PrinterSetup expected;
    };
    // With no earlier choice the dialog starts on the default printer, on the first printer when
    // none is the default or the default is absent, or on the PDF file when there are no printers.
    // A PDF file chosen before is kept whole. A printer chosen before is kept with its paper but
    // gets the proposed file. A printer that went away falls back to the PDF file with no paper. A
    // PDF file without a name gets the proposal and keeps its paper.
    const Case cases[] = {
        {"no print server: the PDF file proposed", std::nullopt, {}, "", {"", proposal, "", false}},
        {"the default printer", std::nullopt, {"ink", "laser"}, "laser", {"laser", proposal, "", false}},
        {"no default printer: the first", std::nullopt, {"ink", "laser"}, "", {"ink", proposal, "", false}},
        {"a default printer that is not there", std::nullopt, {"ink"}, "gone", {"ink", proposal, "", false}},
        {"the PDF file chosen before", pdf, {"laser"}, "laser", pdf},
        {"the printer chosen before", laser, {"ink", "laser"}, "ink", {"laser", proposal, "Letter", false}},
        {"the printer chosen before went away", laser, {"ink"}, "ink", {"", proposal, "", false}},
        {"a PDF file without a name", PrinterSetup{"", "", "A4", false}, {}, "", {"", proposal, "A4", false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(initialPrinterSetup(c.current, c.printers, c.defaultPrinter, proposal), c.expected) << c.name;
}

TEST(PrinterSetup, APdfFileBelongsToTheDocumentItWasChosenFor)
{
    const std::string proposal = "/work/B.pdf";
    const PrinterSetup pdf{"", "/work/A.pdf", "A3", true};
    const PrinterSetup laser{"laser", "/work/A.pdf", "Letter", false};
    struct Case {
        const char* name;
        PrinterSetup chosen;
        int chosenFor;
        int document;
        PrinterSetup expected;
    };
    // The numbers tell documents apart. For the same document the choice is kept whole; for
    // another, only the file is replaced by the proposal, whether the destination is the PDF file
    // or a printer.
    const Case cases[] = {
        {"the document it was chosen for", pdf, 3, 3, pdf},
        {"a document loaded afterwards", pdf, 3, 4, {"", proposal, "A3", true}},
        {"a printer stays the printer", laser, 3, 4, {"laser", proposal, "Letter", false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(setupForDocument(c.chosen, c.chosenFor, c.document, proposal), c.expected) << c.name;
}

TEST(PrinterSetup, APdfFileNeedsAName)
{
    // A set-up is complete when it names a printer or, for the PDF file, a file.
    EXPECT_TRUE(printerSetupComplete({"laser", "", "", false}));
    EXPECT_TRUE(printerSetupComplete({"", "a.pdf", "", false}));
    EXPECT_FALSE(printerSetupComplete({"", "", "", false}));

    Document doc;
    doc.g.dir = "/work/QUAV/";
    doc.g.name = "plate.QVS";
    doc.g.named = true;
    // The proposal is the document's folder and stem with ".pdf"; an unnamed document gets
    // "Untitled".
    EXPECT_EQ(pdfFileProposal(doc), "/work/QUAV/plate.pdf");
    doc.g.named = false;
    EXPECT_EQ(pdfFileProposal(doc), "/work/QUAV/Untitled.pdf");
}

}  // namespace
}  // namespace quav
