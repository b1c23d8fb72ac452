// What the Run, Result and Help menus' commands decide, without a window.
//
// Compile follows the change level: at 2 the scripts are compiled in the compile log
// window, at 1 only the job file is written again. At level 0 the job file normally
// matches the document and there is nothing to do; when it has been deleted behind the
// program's back the command writes it again as at level 1, so the menu's promise
// (Compile is enabled because the job is missing) leads to a runnable job.
//
// The list viewers, the result text, the manual and the web page are shown by other
// programs; each is started through a launcher function (the text viewer, or the desktop
// opener of workbench/desktopopener, in the program; stand-ins in tests) that answers 0
// when the program started, and a start that fails gives its message and changes nothing.
// The desktop opener may fail only after it started; the same message then comes when
// its end is known.
#pragma once

#include "document/resulttext.h"
#include "workbench/desktopopener.h"
#include "workbench/workbench.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quav {

// Starts another program on a file or address; 0 when it started, else an error number.
using LaunchFunction = std::function<int(const std::string& target)>;

// The manual beside the program.
inline constexpr std::string_view kManualFileName = "QUAV_Manual.PDF";

// What Compile does for a document at its change level, given whether its job file exists.
enum class CompileStep {
    Nothing,        // level 0 and the job file is there
    WriteJob,       // level 1, or level 0 without its job file
    CompileWindow,  // level 2 or more: the compile log window compiles the scripts
};
CompileStep compileStep(int changeLevel, bool jobExists);

// The job file of the document: work folder + name with ".Q$DAT" (the path Execute runs).
std::string jobFilePath(const Document& doc);

// Writes the job file without compiling: TempFileOut to jobFilePath(doc). Written: the
// change level becomes 0. Otherwise "File I/O error" is shown and the level stays.
// True when written.
bool writeJobFile(Document& doc);

// "Compile Log : NAME", or "Compile Log : Untitled" for a document without a file.
std::string compileLogCaption(const Document& doc);

// Shows the file `path` in the text viewer; "can not use 'notepad'" when it cannot be
// started.
void showInViewer(const std::string& path, const LaunchFunction& viewer);
// The same for the document's work file with extension `ext` (".Q$ERR", ".Q$SYM", ".LOG").
void showWorkFile(const Document& doc, std::string_view ext, const LaunchFunction& viewer);

// The names the Select Variables dialog lists: the state variables, then the sub
// variables, each in declaration order.
std::vector<std::string> selectableVariables(const Document& doc);

// The chosen names in list order: the entries of `names` whose `selected` flag is set.
// `selected` may be shorter than `names` (missing flags count as not selected).
std::vector<std::string> chosenVariables(const std::vector<std::string>& names, const std::vector<bool>& selected);

// Show Result Text for the results file with extension `ext` (".QVO" finished, ".Q$ASC"
// incomplete): with a non-empty `SelVars` the result text is built with `digits`
// significant digits into ".Q$TXT" by `writer` (on this thread when empty) and opened in
// `viewer` (ResultTextOut, which shows its own messages); an empty selection does nothing.
void showResultText(const Document& doc, std::string_view ext, const std::vector<std::string>& SelVars, int digits,
                    const LaunchFunction& viewer, const ResultTextWriter& writer = {});

// Help: opens `programFolder` + "QUAV_Manual.PDF" with `opener` when the file is there;
// "Manual.PDF open error" when it is not, the opener cannot be started, or it finds no
// application for the file (then when it ends).
void openManual(const std::string& programFolder, const OpenFunction& opener);

// Visit Website: the product's site (`site`, the update check's "UpdateSite") through
// `opener`; "Web Browser open error" when the opener cannot be started or finds no
// browser (then when it ends).
void visitWebsite(const std::string& site, const OpenFunction& opener);

}  // namespace quav
