// Step choice of the time loop.
//
// Every step is chosen so that the output times are reached exactly: a step that would
// pass the next output time is cut to land on it, and one that would fall just short of
// it (less than one base step left over) is cut to half the remaining distance. With an
// automatic interval (AUTODELT >= 1), every AUTODELT-th plain base step shrinks the base
// step by 0.7071068 and starts a trial pair: two steps of that length, the first one also
// solved once more as a single double step from the same level; when the two results
// agree within EPSDIF the base step is doubled. So the base step moves by about sqrt(2)
// per trial.
#pragma once

#include <span>

namespace quav::solver {

// Step modes: 0 plain, 1 reduced step followed by a trial double step, 2 second reduced
// step, checked against the trial.
inline constexpr int kStepPlain = 0, kStepTrial = 1, kStepChecked = 2;

// Chooses the coming step at time t. times: the output times (the last is TEND); k: the
// 1-based index of the next output time not yet reached (in/out); mode: in the mode of the
// step just done, out the mode of the coming step; counter: plain base steps since the
// last trial modulo AUTODELT, -1 while the step is fixed (in/out). Returns true when the
// coming step lands on output time k - 1 (1-based, after the call).
bool deltat(std::span<const double> times, double& current, double& base, double t, int& counter, int AUTODELT,
            int& k, int& mode);

}  // namespace quav::solver
