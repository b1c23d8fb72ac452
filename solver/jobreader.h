// The job-file reader: header lines and counted sections into the parameter blocks and
// the front of the work area.
//
// The job file is one stream of items (rfile.h); sections are found by position, never
// by label. Each section is placed at the next free position and checked against the
// capacity before anything is stored, so a job that does not fit is refused with the
// work area untouched past its end. Placement, in order:
//
//   reals      output times (iptime), x, y, normal x, normal y (ipx .. ipnrmy),
//              inputs (ipinp), constants (ipcons)
//   integers   node attributes (ipireg), list lengths (ipmcon), list starts (ipixcn),
//              the node lists (ipmpjt), boundary tables (ipgdp1 ends, ipgrid1 items),
//              area tables (ipgdp2, ipgrid2); the integer part starts at a word and ends
//              rounded up to a whole word
//   bytes      the five code groups, one after another, from ipmequ, rounded up to a word
//
// A placement fails when its end would reach the capacity (a section ending exactly at
// the last word already fails). Counts below zero, fewer than one output time and code
// bytes outside -100 .. 123 are unreadable items. Grid numbers are stored as they stand
// (1-based); checkJobTables verifies afterwards that every one names a node.
#pragma once

#include "solver/rfile.h"
#include "solver/workarea.h"

#include <array>
#include <string>

namespace quav::solver {

// Results of datain.
inline constexpr int kReadOk = 0;
inline constexpr int kReadTooSmall = 1;    // the work area is too small
inline constexpr int kReadBadItem = 2;     // an unreadable item, or the end of the file
inline constexpr int kReadFailure = 99;    // anything else went wrong while reading

// Smallest and largest byte of the equation code (-100 ends a base-100 operand of 99,
// 123 is the highest opcode).
inline constexpr int kMinCodeByte = -100;
inline constexpr int kMaxCodeByte = 123;

// Reads the job from `job` (opened by the caller, left open) into `blocks` and `area`.
// Sets `firstFree` to the first word after the job's data, the offsets in `o`, and
// `groupOffsets` to 0 and the five cumulative ends of the code groups (group g occupies
// bytes groupOffsets[g-1] .. groupOffsets[g]-1 from o.ipmequ). On failure the blocks and
// the area keep what was stored so far and `why` (when given) says what failed.
// Returns kReadOk, kReadTooSmall, kReadBadItem or kReadFailure; never throws.
int datain(RFile& job, const WorkArea& area, std::array<int, 6>& groupOffsets, ParamBlocks& blocks,
           Words& firstFree, JobOffsets& o, std::string* why = nullptr);

// Verifies the tables that hold grid numbers after a successful datain: every node list
// has at least its own entry and names nodes 1 .. nn, every boundary-table item is a grid
// number or a negated one, every area-table item a grid number. False (with `why`) when
// one does not, so nothing downstream ever indexes outside the node arrays.
bool checkJobTables(const WorkArea& area, const RunParameters& p, const JobOffsets& o, std::string* why = nullptr);

}  // namespace quav::solver
