// The files a run of a job makes, reads or renames beside it: its log, results, restart
// file, parameter file, summary and their scratch names, each the job's path with its
// extension replaced. All but the parameter file are written over, renamed over or
// removed by a run, so no file the user keeps may have one of these names beside a job.
#pragma once

namespace quav::run {

struct RunFile {
    const char* extension;  // with its dot, as the run spells it
    bool written;           // false: only read (the parameter file)
    bool renamed = false;   // a scratch file, renamed to its final name at the run's end
};

inline constexpr RunFile kRunFiles[] = {{".LOG", true},         {".OUT", true},         {".RST", true},
                                        {".QVO", true},         {".ERR", true},         {".PRM", false},
                                        {".Q$OUT", true, true}, {".Q$ASC", true, true}, {".Q$RST", true, true}};

}  // namespace quav::run
