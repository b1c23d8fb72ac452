// The grading of the division points of a segment: where they lie, and which biases can
// grade at all.
//
// On its own, without the rest of the figure, so that the batch driver, which builds a
// one-dimensional grid from the key points of a job description, grades its intervals
// exactly as the figure grades its segments and refuses the biases the figure refuses.
#pragma once

namespace quav {

// Whether `bias` can grade a segment: strictly between -1 and 1. At -1 or 1 the graded
// fraction below divides zero by zero at one end of the segment; beyond them its
// denominator changes sign inside the segment, and the points fold back past its ends.
inline bool biasInRange(double bias) { return bias > -1.0 && bias < 1.0; }

// Graded fraction of the division point at fraction a (0..1) of a segment with bias b
// (biasInRange(b)): a(b + 1) / ((2a - 1)b + 1). Maps 0 to 0 and 1 to 1 and rises
// strictly between them; b = 0 is uniform; b > 0 crowds the points towards the segment's
// end, b < 0 towards its start. Division point k of n lies at
// calcGridPoint(double(k) / n, bias).
inline double calcGridPoint(double a, double b) { return a * (b + 1.0) / ((2.0 * a - 1.0) * b + 1.0); }

}  // namespace quav
