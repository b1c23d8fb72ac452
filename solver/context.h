// The state of one QVSolver call.
//
// Everything a run needs lives in one RunContext, created fresh by each call and gone
// when it returns: the caller's cells, the file table, the private parameter blocks,
// the work-area views and layout, the decoded equation code and the interpreter's
// run-wide state. Nothing survives between calls, so a run after a failed one starts
// clean, and two runs in one process never share anything.
#pragma once

#include "platform/files.h"
#include "solver/code.h"
#include "solver/interpreter.h"
#include "solver/markers.h"
#include "solver/resultfile.h"
#include "solver/rfile.h"
#include "solver/stencils.h"
#include "solver/workarea.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::solver {

// Entries of the file table, named from the job path by replacing its extension.
enum FileSlot : int {
    SlotJob = 0, SlotRst, SlotQRst, SlotOut, SlotQOut, SlotLog, SlotPrm, SlotQvo, SlotQAsc, FileSlotCount
};

// The extension of each entry (the job keeps its own name).
inline constexpr std::array<const char*, FileSlotCount> kFileExtensions{
    "", ".RST", ".Q$RST", ".OUT", ".Q$OUT", ".LOG", ".PRM", ".QVO", ".Q$ASC"};

// The caller's cells as QVSolver received them. Any pointer may be null; a null cell
// is neither read nor written.
struct RunCall {
    const char* jobPath = nullptr;
    int* kpmem = nullptr;
    double* real = nullptr;
    int* ints = nullptr;
    char* bytes = nullptr;
    std::array<int*, 12> jobCells{};   // iptime .. ipmequ
    std::array<int*, 33> workCells{};  // ipphi0 .. ipfd2, in argument order
    std::array<int*, 4> tableCells{};  // ipgrid1, ipgdp1, ipgrid2, ipgdp2
    int* input = nullptr;
    int* iparm0 = nullptr;     // 100 integers
    double* rparm0 = nullptr;  // 100 reals
    int* nerr = nullptr;
    int* nwrn = nullptr;
    int* istep = nullptr;
    double* tstep = nullptr;
    int* istop = nullptr;
    void** hEvent = nullptr;
    int* isolve = nullptr;
};

// Counters of a run for benchmarks and tests: what the work cost, not what it computed.
struct RunStats {
    double readSeconds = 0.0;       // reading and checking the job file
    double stencilSeconds = 0.0;    // dcoef / dcoef1
    int newtonSolves = 0;
    int newtonIterations = 0;
    std::int64_t nz = 0;            // entries of the last matrix assembled
    double assemblySeconds = 0.0;   // residuals and Jacobian rows, all iterations
    double sparseSeconds = 0.0;     // QF_Sparse (factorisation and solve), all iterations
    std::vector<double> sparseEach; // QF_Sparse of each iteration, in order
    std::vector<std::int64_t> nzEach;  // entries assembled in each iteration, in order
    std::int64_t pointsEvaluated = 0;  // element form: point evaluations run
    std::int64_t pointsShared = 0;     // element form: point evaluations taken from another
    int sweepsThreaded = 0;            // element form: sweeps kept from more than one thread
};

class NodeSetups;

struct RunContext {
    explicit RunContext(const RunCall& c);

    RunCall call;
    std::array<RFile, FileSlotCount> files;

    ParamBlocks blocks;         // private copies of the caller's blocks
    RunParameters p;            // their named values
    int nfilprm = 0;            // values per parameter-file line (0: none)
    bool parameterFileInvalid = false;
    std::vector<std::string> parameterLines;  // the parameter-file line of each step
    int floating_error = 0;     // the FloatingError setting
    int version = 0;            // the library's version number

    WorkArea area;
    JobOffsets job;
    WorkOffsets work;
    std::array<int, 6> groups{};  // cumulative ends of the code groups from job.ipmequ
    Words firstFree = 0;          // first word after the job's data
    Words kmatrx = 0;             // matrix entries the layout holds
    Words total = 0;              // words the whole layout needs

    CompiledCode code;
    EvalState eval;
    double t = 0.0;  // time of the run

    RunStats stats;
    // Whether the element form takes a point's residuals from an earlier evaluation with
    // the same inputs (PointMemo, elementform.h): where an evaluation costs enough for it to
    // pay (automatic), or always or never (tests compare the two).
    enum class PointSharing { automatic, always, never };
    PointSharing sharePoints = PointSharing::automatic;
    // Threads the element-form rows of an iteration are shared out between (elementsweep.h);
    // 0: as many as the node count makes worth it. Results do not depend on it.
    int sweepThreads = 0;
    // Whether the element form's sweeps find a node's twin points from what the equations
    // can read at its attribute (elementsweep.h); tests turn it off to compare. Results do
    // not depend on it.
    bool twinsByAttribute = true;
    // What the element sweeps decided from the byte code, per (Sub Variable group, residual
    // group): the code does not change during a run, so each pair is looked at once
    // (elementsweep.cpp).
    struct SweepPlan {
        int subGroup = 0, residualGroup = 0;
        bool shareable = false, attributeTwins = false;
        std::vector<char> watchedAtPoints;  // the stored values the points must not read first
    };
    std::vector<SweepPlan> sweepPlans;
    // The element form's node setups, kept from one Newton iteration to the next.
    std::shared_ptr<NodeSetups> nodeSetups;
    std::unique_ptr<RQuav2io> quav2io;  // the encoder of ".Q$OUT" while it is open
    std::string failureDetail;          // why the run is ending, logged after its marker
    bool logMade = false;               // the log was opened (it may have been closed since)
    bool callerTold = false;            // closeAll has left the log's reasons on the run event
    // Where each whole part (header, table, record) of a scratch result file ends, by
    // file slot, in the order written: the first is where the run began to write.
    std::array<std::vector<long long>, FileSlotCount> wholeEnds;
    // Gives a scratch file its final name (0, or -1 with errno), replacing the file a
    // symbolic link of that name leads to. Tests put another program's hand in between.
    std::function<int(const std::string& from, const std::string& to)> renameFile =
        [](const std::string& from, const std::string& to) { return platform::renameOver(from, to) ? 0 : -1; };

    // A line to the log when the log level asks for it (IPRN nonzero) and the log is open.
    void log(std::string_view line);
    // Hands the log's lines so far to the system: done once the run is set up and after
    // every step, so that what the log said is on the disk before a disk that fills can
    // take the room, and its last lines may still fit the room it has. Not after every
    // line, which would double the time of a run that logs its values.
    void flushLog();
    // Ends the run with `code`: isolve = code, one more error, every file closed.
    void endWith(int returnCode);
    // Logs the marker of `code` (and failureDetail, when set) and ends the run with it.
    void failWith(int returnCode);
    // Closes every file of the table, in table order with the log last. A written file
    // whose text did not all reach it is one more error (E0008, and the run's code when it
    // had none), unless the run ends for that very loss already. A log asked for that
    // could not be made, or that lost text (a FIFO whose reader went, a full device), cannot
    // say why the run ended: its reason ("cannot write PATH: Broken pipe"), the run's
    // failureDetail and a lost file's line are left on the caller's run event instead,
    // once a run.
    void closeAll();
    // Notes that the scratch result file of `slot`, if open, ends with a whole part here.
    void markWhole(FileSlot slot);
    // Closes the scratch result file of `slot`; false when it lost text. Such a file is cut
    // back to its last whole part on the disk: what stays reads as results (the
    // interactive program shows an unfinished run's), and the room of the cut part goes
    // back to a disk that may be full, for the log and the run's summary.
    bool endResultFile(FileSlot slot);
    // Signals the caller's run event, if any.
    void signalEvent() const;
    // True when the caller asks the run to stop.
    bool stopRequested() const;

    // The run-wide arrays of the work area for the interpreter; the built-ins read the
    // state values from `values` (nvar*nn, node-major), ipphi1 when it is null.
    EvalField field(const double* values = nullptr) const;
    // The job's mesh and the stencil arrays of the work area.
    NodeMesh mesh() const;
    StencilTable stencils();
    // A view of the real array at a work-area offset.
    double* real(Words offset) { return area.real.data() + offset; }
    // The point arrays of the work area for node i (0-based): state variables and their
    // derivatives from ipphi .. ipphxy, sub variables from ipsphd, coordinates, normal and
    // neighbour list of the node; the residual slice is left to the caller. For the Assume
    // group the caller points u at the node's slice of ipphi1, so its stores set the node.
    EvalPoint point(int node);

    // Offsets of the layout, for the caller's cells.
    void publishJobOffsets() const;
    void publishWorkOffsets() const;
};

}  // namespace quav::solver
