// The result text: the solver's plain-text result file as a column listing of the
// variables the user chose, shown in the text viewer.
//
// The result file holds a header line (x switch, y switch, numbers of variables and of
// sub variables, number of grid points N), N grid-point lines (x, y, attribute), a
// triangle block when both switches are on, and then per output step a time line and
// N value lines, each with the values of all variables and then all sub variables of
// one point. The listing's layout follows the document's current coordinate switches:
// a header line of right-aligned names (once, or once per step) and one row per step or
// per grid point, led by the time, the coordinate or the coordinate pair.
//
// Value fields of the result file follow one another without separators; a negative
// value of a three-digit exponent fills its field and touches the field before it.
// Such touching fields are split where a sign follows a digit, which no single number
// can hold, so they are read apart.
//
// A result file of a long run is hundreds of megabytes, so the listing is streamed: the
// result file is read a piece at a time and the listing written as it is made, into a
// temporary file that replaces the old listing only when it is complete. What is held
// is the coordinates' text of one step and a piece of each file, never a whole file.
// When the result file proves wrong or unreadable the output file is left empty and no
// viewer is started.
#pragma once

#include "common/document.h"
#include "common/progress.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quav {

enum class ResultTextStatus {
    Ok,
    WrongDocument,  // the numbers of variables or sub variables differ from the document's
    InvalidFile,    // a missing line, a missing item or an unreadable number, or a failed write
    Cancelled,      // the user stopped the writer
};

// The significant digits a result text can show; others are clamped into this range.
inline constexpr int kMinSignificantDigits = 1;
inline constexpr int kMaxSignificantDigits = 17;

// What one result text is made from, taken from the document on the thread that asks for
// it, so that the listing can be written on another while the document lives on.
struct ResultTextJob {
    std::string resultPath;  // the result file read
    std::string outPath;     // the listing written: <work folder><document name>.Q$TXT
    int digits = 6;          // significant digits, 1 .. 17
    int variables = 0;       // the document's numbers of variables and sub variables,
    int subVariables = 0;    // which the result file's header must repeat
    bool t = false, x = false, y = false;  // the document's coordinate switches
    std::string tName;     // the time coordinate's name
    std::string usedName;  // the space coordinate's name where only one is used
    std::vector<std::string> names;  // the chosen names, as the header shows them
    // Per value of a row, in order, its item in a value line. The chosen names are matched
    // in order against the variables, then the sub variables; a chosen name that does not
    // turn up stops all later matches, so every row has the same items.
    std::vector<size_t> items;
};

// The job for the names `SelVars` (chosen variables in declaration order, then chosen
// sub variables) of the result file `path`, with `digits` significant digits (clamped to
// 1 .. 17).
ResultTextJob resultTextJob(const Document& doc, const std::vector<std::string>& SelVars, const std::string& path,
                            int digits);

// Writes the listing of job.resultPath to job.outPath as described above. Reports the
// share of the result file read through `progress` (position, in percent) and stops at
// the next piece once it is cancelled. The old listing is replaced by the new one, or by
// an empty file when the result file proves wrong or the user cancelled; a listing that
// cannot be written (InvalidFile) leaves it as it was, as does one whose name leads to the
// result file itself (InvalidFile, nothing written). Touches nothing but the two
// files, so any thread may run it.
ResultTextStatus writeResultText(const ResultTextJob& job, Progress& progress);

// Builds the listing of the result file `resultFile` (its whole text) into `out` for
// the names `SelVars` (chosen variables in declaration order, then chosen sub
// variables), with `digits` significant digits (clamped to 1 .. 17). `out` is complete
// only for ok.
ResultTextStatus resultText(const Document& doc, const std::vector<std::string>& SelVars,
                            std::string_view resultFile, int digits, std::string& out);

// Starts the viewer on a file: 0 when it started, else an error number.
using TextViewer = std::function<int(const std::string& path)>;
// Runs writeResultText for the caller and returns its status once it has ended (the
// interactive program runs it on a worker thread under a progress window).
using ResultTextWriter = std::function<ResultTextStatus(const ResultTextJob& job)>;

// Reads the result file `path`, writes the listing to <work folder><document name with
// extension ".Q$TXT"> through `writer` (writeResultText on this thread when empty) and
// opens it with `viewer` (the user's text viewer when empty). Every outcome is shown
// through the message sink: "Result file is wrong with this document.", "invalid file :"
// followed by `path`, or "can not use 'notepad'" when the viewer cannot be started; a
// cancelled listing is neither reported nor shown. Returns the status of the listing.
ResultTextStatus ResultTextOut(const Document& doc, const std::vector<std::string>& SelVars,
                               const std::string& path, int digits, const TextViewer& viewer = {},
                               const ResultTextWriter& writer = {});

}  // namespace quav
