#include "common/document.h"
#include "document/loadsave.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "tools/modes.h"

#include <cstdio>

namespace quav::tools {

int resave(const std::vector<std::string>& args)
{
    // Both paths are made absolute first: loading makes the document's folder current.
    const std::string in = platform::canonicalPath(args[0]);
    const std::string out = platform::canonicalPath(args[1]);
    // Saved under its own name, the document is replaced whole; through a descriptor of
    // this program that is open on it (`so` a link to /proc/self/fd/1, with `>> d.QVS`) it
    // would be written into, after or over the bytes it holds: that is refused, as a
    // compile's job file there is.
    if (const int fd = platform::ownOpenFile(out); fd >= 0 && platform::sameFile(out, in)) {
        std::fprintf(stderr, "qvs2dat: %s is a document: descriptor %d of this program is open on it, and the save is "
                     "not written into it\n", out.c_str(), fd);
        return 1;
    }
    Document doc;
    LoadReport report;
    const int loaded = loadfile(doc, platform::folderOf(in), platform::fileNameOf(in), &report);
    if (loaded != LoadOk) {
        std::fprintf(stderr, "qvs2dat: cannot load %s: result code %d\n", in.c_str(), loaded);
        if (!report.fault.empty()) std::fprintf(stderr, "qvs2dat: %s\n", report.fault.c_str());
        return 1;
    }
    SaveReport saveReport;
    const int saved = savefile(doc, platform::folderOf(out), platform::fileNameOf(out), &saveReport);
    if (saved != SaveOk) {
        std::fprintf(stderr, "qvs2dat: cannot save %s: result code %d\n", out.c_str(), saved);
        if (!saveReport.fault.empty()) std::fprintf(stderr, "qvs2dat: %s\n", saveReport.fault.c_str());
        return 1;
    }
    return 0;
}

}  // namespace quav::tools
