// A run writes its log, results, restart file and summary beside its job, under the job's
// name with their own extensions (runfiles.h). None of those names may lead to a document
// or to the job itself: its run would write over it. Nor may a scratch name lead to an
// open file of the program (a link to /proc/self/fd/1): the run renames its scratch files
// to their final names, which would take that name away and put it in the place of the
// earlier results. Both callers of the solver ask before a run, so that such a run is
// refused before anything of it is written.
#pragma once

#include <string>

namespace quav::run {

// Why a run of the job at `jobPath` may not start because one of the files it writes leads
// to a document ("cannot write /d/h.LOG: it leads to the document /d/c.QVS, which only its
// own save writes") or is the job, or a scratch file leads to an open file of the program
// ("cannot rename /d/h.Q$OUT: it leads to an open file of this program, which is never
// renamed"); empty when none does.
std::string refusedRunFile(const std::string& jobPath);

}  // namespace quav::run
