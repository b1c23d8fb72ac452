// Job descriptions: a template job file changed by keyword lines.
//
// A description (.QVD) names a template job file and a destination job file and
// overrides some of the template's control values, its output times, input values and,
// for a one-dimensional job, its grid:
//
//   $QVDRIVER                       first line, any case, blanks around allowed
//   $TEMPLATE path                  relative paths are taken from the description's folder
//   $DESTINATION path               the job file written and run (required)
//   $DELT 0.005                     keyword lines: keyword, value
//   $TIME / $INPUT / $GRID ... $END blocks of data lines
//
// Lines after the first are split by the comma-text rule; keywords are compared after
// ASCII upper-casing. Unknown keywords with a value are ignored; an unknown keyword alone
// on its line hides everything up to the next "$END".
//
// LoadQVDFile's codes 2 to 7 stop loading at once; 1 and 8 are decided at the end.
#pragma once

#include "driver/jobdata.h"

#include <string>
#include <vector>

namespace quav::driver {

// Result codes of LoadQVDFile (the driver's return code is kDescriptionError + the code).
enum DescriptionResult : int {
    DescriptionOk = 0,
    // A line cannot be read or converted, or names something that does not exist (an
    // input number outside the template's inputs, a grid of fewer than two key points or
    // fewer than three grid points), or a grid breaks the figure's rules (key points
    // neither strictly increasing nor strictly decreasing, an interval without divisions,
    // a bias outside (-1, 1)), or output times of a $TIME block go backwards or end
    // before its start time, or a block reaches the end of the file.
    DescriptionBadLine = 1,
    DescriptionShortTimes = 2,       // a $TIME block with fewer than two values
    DescriptionGridNotClosed = 3,    // a $GRID block not closed by $END right after its five data lines
    DescriptionGridNotOneD = 4,      // $GRID for a template that is not one-dimensional
    DescriptionTimeOnSteady = 5,     // a time keyword ($DELT, $OUTPUTINTERVAL, $AUTODELT, $TIME), steady template
    DescriptionNoTemplate = 6,       // line 2 is not "$TEMPLATE" with a path
    DescriptionBadTemplate = 7,      // the template cannot be read (a folder's name: refusal)
    DescriptionNoDestination = 8,    // no $DESTINATION (also when the lines ended with code 1)
    // $DESTINATION names the description itself, the template or a document (the
    // extension ".QVS" in any case, or a link to such a file), or a file that its own
    // run writes beside it (job.OUT, job.LOG ...), or its run would write over the
    // template or the description; or it ends in "/" and leads to no folder (refusal).
    DescriptionBadDestination = 9,
};

// What CheckQVDFileType finds at a path.
enum FileType : int {
    FileUnreadable = -1,   // missing, unreadable or empty
    FileJob = 0,           // anything else: taken as a job file
    FileDescription = 1,   // the first line, trimmed and upper-cased, is "$QVDRIVER"
};

struct JobDescription {
    std::string templatePath;  // absolute
    std::string destination;   // absolute; empty when none was given
    int manualClose = 0;       // the value of $MANUALCLOSE
    DriverJob job;             // the template with every override applied
    // Why the template or destination was refused, for the message, where the kernel said
    // it ("PATH: Not a directory" for a folder's name that leads to a file); else empty.
    std::string refusal;
};

// The file of a run of the job at `jobPath` (its log, results, restart file, summary or
// their scratch names, each the job path with its extension replaced) that is the file
// `path`: spelled alike, or leading to one file with it (a link to it, a hard link of
// it). With `readToo`, the parameter file counts as well, which the run only reads; the
// others it writes over, renames over or removes. Empty when none is.
std::string runFileAt(const std::string& jobPath, const std::string& path, bool readToo);

// The FileType of the file at `path`.
int CheckQVDFileType(const std::string& path);

// Loads the description at `path` (absolute) into `description`; a DescriptionResult. On failure `description` holds whatever was applied so far.
int LoadQVDFile(const std::string& path, JobDescription& description);

// Why LoadQVDFile gave `code` (not DescriptionOk) for the description at `path` (absolute),
// with `description` as that load left it: one line for the refusal's message and the
// run summary ("/a/v.QVD names no $DESTINATION"); its `refusal` where the load left one.
std::string loadFailureReason(int code, const std::string& path, const JobDescription& description);

// Replaces the job's grid by the one-dimensional grid through n key points along the
// used axis (x when PARMX is non-zero, else y): `divisions[i]` graded intervals between
// key points i and i+1. Integration tables with an item that no longer names a grid
// point are emptied (kept in place, since equations know a table by its position).
// The intervals follow the figure's rules for segments: key points strictly increasing,
// at least one division each, biases strictly between -1 and 1 (grading.h). Key points
// strictly decreasing give the grid of the same key points listed increasing, each
// interval's bias negated (seen from its other end), numbered from the lowest.
// Returns DescriptionOk, or DescriptionBadLine without changing the job when n < 2, a
// vector is shorter than n or n-1, an interval breaks those rules, the grid would have
// fewer than three or more than ten million points, or two neighbouring grid points
// would not lie in increasing order as finite numbers.
int CreateGridData(DriverJob& job, int n, const std::vector<double>& coordinates,
                   const std::vector<int>& pointAttributes, const std::vector<int>& intervalAttributes,
                   const std::vector<int>& divisions, const std::vector<double>& biases);

}  // namespace quav::driver
