#include "common/document.h"
#include "document/loadsave.h"
#include "platform/paths.h"
#include "tools/modes.h"

#include <cstdio>

namespace quav::tools {

int resave(const std::vector<std::string>& args)
{
    // Both paths are made absolute first: loading makes the document's folder current.
    const std::string in = platform::canonicalPath(args[0]);
    const std::string out = platform::canonicalPath(args[1]);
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
