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
// The listing is built in memory and written atomically; when the result file proves
// wrong or unreadable the output file is left empty and no viewer is started.
#pragma once

#include "common/document.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quav {

enum class ResultTextStatus {
    Ok,
    WrongDocument,  // the numbers of variables or sub variables differ from the document's
    InvalidFile,    // a missing line, a missing item or an unreadable number
};

// The significant digits a result text can show; others are clamped into this range.
inline constexpr int kMinSignificantDigits = 1;
inline constexpr int kMaxSignificantDigits = 17;

// Builds the listing of the result file `resultFile` (its whole text) into `out` for
// the names `SelVars` (chosen variables in declaration order, then chosen sub
// variables), with `digits` significant digits (clamped to 1 .. 17). `out` is complete
// only for ok.
ResultTextStatus resultText(const Document& doc, const std::vector<std::string>& SelVars,
                            std::string_view resultFile, int digits, std::string& out);

// Starts the viewer on a file: 0 when it started, else an error number.
using TextViewer = std::function<int(const std::string& path)>;

// Reads the result file `path`, writes the listing to <work folder><document name with
// extension ".Q$TXT"> and opens it with `viewer` (the user's text viewer when empty).
// Every outcome is shown through the message sink: "Result file is wrong with this
// document.", "invalid file :" followed by `path`, or "can not use 'notepad'" when the
// viewer cannot be started. Returns the status of the listing.
ResultTextStatus ResultTextOut(const Document& doc, const std::vector<std::string>& SelVars,
                               const std::string& path, int digits, const TextViewer& viewer = {});

}  // namespace quav
