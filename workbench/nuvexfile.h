// The plot description file that hands the results of the last run to Nuvex, the
// separate plotting program, and the test whether Nuvex is there to take it.
//
// The file lies beside the document, named after it with the extension ".Nuvex"; its
// previous version is kept as ".NXbak". It is UTF-8 with a byte-order mark, CR LF line
// ends, and tells Nuvex where the plain-text results are ("$DATAFILE", relative to the
// plot file's folder), how to read them (an import script chosen by the problem's layout
// code, the sum of 1 for t, 2 for x and 4 for y), a fingerprint of the result file
// ("$FILEID", the text form of its CRC-32) and the names of the state and sub variables.
//
// A plot file that still fits the problem (same layout code and variable counts in its
// "$CREATOR" block) is only refreshed: its "$FILEID" and "$DATAFILE" lines change and
// every other line, also lines Nuvex added, stays. Otherwise a complete new file is
// written. Either way the previous version becomes the backup, and the new file reaches
// its name by rename only: a write that fails leaves the plot file as it was and says why.
#pragma once

#include "common/document.h"
#include "workbench/desktopopener.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace quav {

// Where Nuvex is reached: whether the desktop has a program for plot files, and handing
// it a plot file. The program's own implementation asks the desktop (desktopPlotProgram);
// tests replace it.
class PlotProgram {
public:
    virtual ~PlotProgram() = default;
    // True when the desktop names a default application for the plot file type.
    virtual bool NuvexInstalled() = 0;
    // Hands `plotPath` to the desktop's opener; false when that could not be started.
    // When it started and then finds no program for the file, `failed` runs later on the
    // caller's thread (as with OpenFunction).
    virtual bool openPlotFile(const std::string& plotPath, std::function<void()> failed) = 0;
};

// The desktop's: the type of "*.Nuvex" files and its default application from the
// freedesktop MIME database, and `opener` (xdg-open) to open a plot file.
std::unique_ptr<PlotProgram> makeDesktopPlotProgram(OpenFunction opener);

// The import script of layout code 1-7, one entry per line; empty for any other code.
std::span<const std::string_view> nuvexImportScript(int layoutCode);

// The bytes of a new plot description file for `doc` with the result file identity
// `fileId`.
std::string nuvexFileText(const Document& doc, std::string_view fileId);

// The creator block of the plot file text `bytes`: its layout code (0 when the file has
// no "QUAV" creator block closed by "$END"; -1 when the code or a count is not an
// integer), and the variable counts in `variables` and `subVariables` (-1 when the
// creator line gives none).
int GetCreatorBlock(std::string_view bytes, int& variables, int& subVariables);

// `bytes` with the second item of its "$FILEID" lines set to `fileId` (added where the
// line has none) and the extension of the second item of its "$DATAFILE" lines set to
// ".QVO"; every other line stays as it was. Written with a byte-order mark and CR LF.
std::string UpdateFileID(std::string_view bytes, std::string_view fileId);

// Comma text of `items`: joined by ",", an item holding a blank, a control character, a
// comma or a double quote enclosed in double quotes with inner double quotes doubled.
std::string commaText(std::span<const std::string> items);

// What CreateNuvexFile did.
struct NuvexFileResult {
    enum class Outcome {
        Written,     // a new plot file was written
        Refreshed,   // the existing one got the new identity
        Cleared,     // layout code 0: the old file became the backup, nothing written
        Unreadable,  // the existing plot file could not be read or its creator block is bad
        Failed,      // the result file could not be read, or a file could not be written
    };
    Outcome outcome = Outcome::Failed;
    std::string message;  // what the user is told; empty when nothing is to be said

    bool plotFileUsable() const { return outcome != Outcome::Failed && outcome != Outcome::Cleared; }
};

// Writes a new plot description file for `doc` or refreshes the existing one.
NuvexFileResult CreateNuvexFile(const Document& doc);

// The Result menu's "Nuvex ...": writes or refreshes the plot file, then hands it to
// `program`. Messages go to the message sink: "Unable to read Nuvex file" (the old file
// is still handed on), the cause of a failed write (nothing is handed on), and
// "Nuvex has NOT been installed." when the plot file is missing, the opener cannot be
// started, or it finds no program for the file (then when it ends).
void Nuvex1Click(const Document& doc, PlotProgram& program);

}  // namespace quav
