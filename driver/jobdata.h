// The batch driver's copy of a solver job file.
//
// The driver reads a template job into memory, lets a job description change some of
// it, and writes it out again in the job-file format. It never interprets the compiled
// code, the mesh or the integration tables: it carries them from the template to the new
// file exactly as read (job numbers counted from 1, negated chain ends, triangle
// neighbours counted from 1 with 0 for none), so a template read and written without
// changes gives the same file. Two things are normalised on the way: the third item of
// header line 5 is always written as 3, and Preset code is always written empty.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace quav::driver {

struct DriverJob {
    // Header line 1.
    int RESTART = 0, LMAX = 0, IPRT = 0, IPRN = 0, asciiOutput = 0;
    // Header lines 2 and 3.
    double TSTART = 0, DELT = 0, DELP = 0;
    double OMEGA = 0, ALPHA = 0, EPS = 0, EPSDIF = 0;
    // Header line 4: state variables, sub variables, temporaries, symbol-table entries.
    int nvar = 0, nsub = 0, ntemp = 0, nsym = 0;
    // Header lines 5 and 6 (the third item of line 5 is read and dropped).
    int MISES = 0, AUTODELT = 0, METHOD = 0, IFIL = 0;
    int PARMX = 0, PARMY = 0;

    std::vector<double> times;        // output times; the last one is the end time
    std::vector<double> x, y, nx, ny;  // grid: N values each
    std::vector<double> inputs, constants;
    std::vector<int> attributes;   // N node attributes
    std::vector<int> listLengths;  // N list lengths (the node itself + its neighbours)
    std::vector<int> lists;        // all node lists one after another
    std::vector<std::vector<int>> integ1, integ2;  // boundary and area integration tables
    enum CodeGroup { Assume, Preset, SubVariable, Initial, Equation };
    std::array<std::vector<int>, 5> code;  // bytes as read (-128..127)
    std::vector<std::array<int, 6>> triangles;

    // 1 when the last output time is not below TSTART (a steady job's single output time
    // is TSTART - 1); a job without output times is not time-dependent.
    int timeDependent = 0;

    int gridCount() const { return int(x.size()); }
};

// Result codes of LoadTempFile.
enum JobLoadResult : int {
    JobLoadOk = 0,
    JobLoadBadItem = 2,   // an item is missing (the file ends early), does not convert, or is a count below zero
    JobLoadMissing = 9,   // the file does not exist
    JobLoadFailed = 99,   // any other failure (an empty file included)
};

// Reads the job file at `path` into `job` (replacing what it held); a JobLoadResult.
// The text may be in any encoding the detector recognises. Triangles are read only when
// PARMX and PARMY are both non-zero.
int LoadTempFile(const std::string& path, DriverJob& job);

// Reads the header lines and the output times of the job file at `path` into `job`, the
// way the solver reads them (its bytes as they are), and nothing after them; the other
// fields stay empty. False when the six header lines cannot all be read: the solver then
// takes none of them, and `job` holds zeros. The output times are left empty unless all
// of them read.
bool ReadJobHeader(const std::string& path, DriverJob& job);

// The job as job-file text (CR LF line ends). A number that fills its fixed-width field
// gets one blank in front of it, as in every job the document writes, so that it never
// runs into the number before it; every other field is exactly its printf form. Throws
// std::invalid_argument, naming the value, when a real of the job is not a finite number:
// the file holds numbers only.
std::string formatJob(const DriverJob& job);

// Writes the job to `path` through a temporary file renamed over it, so a failed write
// leaves any old file as it was. Returns false when written, true when writing failed
// (a value that is not a finite number included); then `why`, when given, receives
// "cannot write <path>: " and the reason.
bool SaveTempFile(const std::string& path, const DriverJob& job, std::string* why = nullptr);

}  // namespace quav::driver
