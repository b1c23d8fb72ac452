// The solver's job file: everything one run needs from the document, as one text file.
//
// The job is a stream of items that its readers take strictly by position: six header
// lines, then counted sections (output times, grid, inputs, constants, node tables,
// integration tables, the five code groups, triangles), each count line carrying its
// section label after the number as a comment. Grid points are numbered from 1 in the
// job: the first three entries of GP (the mesher's enclosing points, or the placeholders
// of a line grid) never reach it, so index i becomes number i - 2.
//
// A job is either written whole or not at all. The text is checked and built in memory
// first, so a document that cannot make a correct job (a space coordinate without a
// mesh, a two-dimensional mesh without triangles, a reference that names no grid point,
// an input data set that does not exist, an output-time grid beyond its bound) is a
// failure, not a file the solver would misread. The finished text goes to a temporary
// file that is renamed over the job's name, and any old job under that name is removed
// first, so a failed write leaves no job file behind at all.
//
// The document is only read. A problem without space coordinates is written with its
// one stand-alone grid point from a record of its own, leaving GP and CT as they are.
//
// Numeric fields follow one another without separators, each one's leading blanks
// telling it from the one before. A "%6d" or "%10d" field, or a real field, whose value
// fills its whole width gets one blank in front of it, so fields never merge; every
// other field is exactly the printf form its format names.
#pragma once

#include "common/document.h"

#include <string>
#include <vector>

namespace quav {

// Results of TempFileOut.
enum JobResult : int {
    JobOk = 0,
    JobCannotCreate = 1,  // the file cannot be created (folder missing, no right to write)
    JobWriteFailed = 2,   // the document cannot make a correct job, or writing failed
};

// The most output times one job may hold.
inline constexpr int kMaxOutputTimes = 1000000;

// Writes the job of `doc` to `path` (full path) through the file gate (platform/files.h).
// When the document makes no job, or writing it fails, the name `path` is removed (a link
// as a link); what the gate refuses to write (a file this user may not write, a loop of
// links, a document, a folder) is refused with JobCannotCreate and stays. Returns a JobResult; `why` (when given) receives a one-line
// reason for a failure ("cannot write <path>: " and the system's reason when the file
// cannot be written). Shows no message: the caller reports the failure.
int TempFileOut(const Document& doc, const std::string& path, std::string* why = nullptr);

// The job text of `doc` (lines ended by CR LF) into `out`: JobOk, or JobWriteFailed
// with `out` holding nothing useful and `why` set when the document cannot make a correct
// job.
int jobFileText(const Document& doc, std::string& out, std::string* why = nullptr);

// The output times of a job with control data `g`: for a problem without time the one
// value TSTART - 1; otherwise the regular times TSTART + k * TGRID_A (when TGRID_A > 0)
// merged with the listed times TGRID_B, strictly increasing and ending with TEND. Listed
// times are taken in stored order up to the first one at or after TEND; one at or before
// TSTART or not after the last time taken is skipped, and a regular time equal to the
// one just taken is not repeated. False (with `why`) when the grid would hold more than
// kMaxOutputTimes times.
bool outputTimes(const RControlData& g, std::vector<double>& times, std::string* why = nullptr);

}  // namespace quav
