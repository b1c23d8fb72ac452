/*
 * Checks each file a run writes, in list order, and returns a message for the first one refused; a
 * name is checked for renaming only when it is a scratch name.
 */
#include "runner/runfilegate.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "runner/runfiles.h"

namespace quav::run {

std::string refusedRunFile(const std::string& jobPath)
{
    for (const RunFile& f : kRunFiles) {
        if (!f.written) continue;
        const std::string path = platform::changeExtension(jobPath, f.extension);
        // A written name is refused both when it leads to a document and when it leads to the job
        // itself.
        if (platform::documentRefusal(path) != 0 || platform::madeFromRefusal(path, jobPath) != 0)
            return "cannot write " + path + ": " + platform::failureReason();
        if (f.renamed && platform::renameRefusal(path) != 0)
            return "cannot rename " + path + ": " + platform::failureReason();
    }
    return {};
}

}  // namespace quav::run
