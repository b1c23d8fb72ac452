/*
 * Works out the printer set-up for listings: the list of destinations, the PDF file proposed for a
 * document, the set-up the dialog shows first, whether OK may take a set-up, and the set-up
 * carried over to another document.
 */
#include "workbench/printersetup.h"

#include "platform/paths.h"
#include "workbench/projectlisting.h"

#include <algorithm>

namespace quav {

std::vector<std::string> printerDestinations(const std::vector<std::string>& printers)
{
    std::vector<std::string> destinations = printers;
    // The PDF file is always last, so the list holds it even when there are no printers.
    destinations.emplace_back(kPdfDestination);
    return destinations;
}

std::string pdfFileProposal(const Document& doc)
{
    // For example, "run.QVS" becomes "run.pdf" in the document's folder, and an unnamed document
    // gives "Untitled.pdf".
    return doc.g.dir + platform::changeExtension(doc.g.named ? doc.g.name : std::string("Untitled"), ".pdf");
}

PrinterSetup initialPrinterSetup(const std::optional<PrinterSetup>& current, const std::vector<std::string>& printers,
                                 const std::string& defaultPrinter, const std::string& pdfProposal)
{
    const auto there = [&](const std::string& name) {
        return std::find(printers.begin(), printers.end(), name) != printers.end();
    };
    PrinterSetup setup;
    if (current) {
        setup = *current;
        // An empty printer already means the PDF file, so only a named printer is looked up.
        if (!setup.printer.empty() && !there(setup.printer)) {
            // The printer went away: the PDF file, on the paper the file starts with.
            setup.printer.clear();
            setup.paper.clear();
        }
    } else if (!defaultPrinter.empty() && there(defaultPrinter)) {
        setup.printer = defaultPrinter;
    } else if (!printers.empty()) {
        setup.printer = printers.front();
    }
    // Also behind a printer: switching to the PDF file then shows the document's own.
    if (setup.pdfFile.empty()) setup.pdfFile = pdfProposal;
    return setup;
}

bool printerSetupComplete(const PrinterSetup& setup) { return !setup.printer.empty() || !setup.pdfFile.empty(); }

std::optional<std::string> printerSetupRefusal(const PrinterSetup& setup, const Document& doc)
{
    // Output to a printer is never refused.
    if (!setup.printer.empty()) return std::nullopt;
    return outputFileRefusal(setup.pdfFile, doc);
}

PrinterSetup setupForDocument(const PrinterSetup& chosen, int chosenFor, int document, const std::string& pdfProposal)
{
    PrinterSetup setup = chosen;
    // An empty PDF file name stays empty.
    if (chosenFor != document && !setup.pdfFile.empty()) setup.pdfFile = pdfProposal;
    return setup;
}

}  // namespace quav
