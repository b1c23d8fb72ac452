// The printer set-up of "Page Setup ...": where printed listings go and on what paper.
//
// The destinations are the print server's printers and, always, a PDF file the user
// names; so a machine without a print server can still print the listing, into a file.
// The set-up chosen last is kept for the next listing and offered again; its PDF file
// belongs to the document it was chosen for, and another document loaded afterwards
// prints into a PDF file named after itself. A PDF file is never a document.
#pragma once

#include "common/document.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav {

struct PrinterSetup {
    std::string printer;  // the printer's name; empty: the PDF file
    std::string pdfFile;  // the PDF file, when `printer` is empty
    std::string paper;    // the paper's name; empty: the destination's default
    bool landscape = false;
    bool operator==(const PrinterSetup&) const = default;
};

// The PDF file's entry among the destinations.
inline constexpr std::string_view kPdfDestination = "PDF file";

// The destinations to choose from: the printers in the order given, then the PDF file.
std::vector<std::string> printerDestinations(const std::vector<std::string>& printers);

// The PDF file offered for `doc`: the work folder and the document's name with ".pdf"
// ("Untitled.pdf" for a document without a file).
std::string pdfFileProposal(const Document& doc);

// What the set-up dialog shows first: the set-up chosen before (`current`) while its
// printer is still there, else the default printer when there is one, else the PDF file;
// a PDF file without a name gets `pdfProposal` (also while a printer is chosen, as the
// file offered when the PDF file is chosen instead).
PrinterSetup initialPrinterSetup(const std::optional<PrinterSetup>& current, const std::vector<std::string>& printers,
                                 const std::string& defaultPrinter, const std::string& pdfProposal);

// Whether OK can take `setup`: a PDF file needs a name.
bool printerSetupComplete(const PrinterSetup& setup);

// Why OK refuses `setup` for the listings of `doc`: a PDF file that names a document
// (outputFileRefusal); nullopt when it takes it.
std::optional<std::string> printerSetupRefusal(const PrinterSetup& setup, const Document& doc);

// The set-up for a listing of the document numbered `document` (WindowState's
// documentNumber) when `chosen` was chosen for the document numbered `chosenFor`: the
// same, but a PDF file chosen for another document becomes `pdfProposal`.
PrinterSetup setupForDocument(const PrinterSetup& chosen, int chosenFor, int document, const std::string& pdfProposal);

}  // namespace quav
