#include "common/document.h"
#include "document/loadsave.h"
#include "equations/compilerun.h"
#include "platform/paths.h"
#include "tools/modes.h"

#include <cstdio>

namespace quav::tools {

namespace {

// A document whose problem uses a space coordinate and that has a figure but no mesh.
bool needsMesh(const Document& doc)
{
    return (doc.g.PARMX || doc.g.PARMY) && !doc.P.empty() && doc.GP.size() <= 3;
}

// The mesh step: builds the mesh of such a document headless, through the mesh job's
// own pipeline (two-dimensional mesh job or line grid, as the interactive mesh command
// chooses). Until that pipeline is part of this build the document is refused here.
bool meshDocument(Document& /*doc*/, std::string& why)
{
    why = "the document has a figure but no mesh, and this build has no mesher";
    return false;
}

}  // namespace

int compile(const std::vector<std::string>& args)
{
    // Paths are made absolute first: loading makes the document's folder current.
    const std::string in = platform::canonicalPath(args[0]);
    const std::string out = args.size() > 1 ? platform::canonicalPath(args[1]) : std::string();
    Document doc;
    const std::string dir = platform::folderOf(in), name = platform::fileNameOf(in);
    const int loaded = loadfile(doc, dir, name);
    if (loaded != kLoadOk) {
        std::fprintf(stderr, "qvs2dat: cannot load %s: result code %d\n", in.c_str(), loaded);
        return 1;
    }
    doc.g.dir = dir;
    doc.g.name = name;
    doc.g.named = true;
    doc.g.changeLevel = 2;

    if (needsMesh(doc)) {
        std::string why;
        if (!meshDocument(doc, why)) {
            std::fprintf(stderr, "qvs2dat: %s: %s\n", in.c_str(), why.c_str());
            return 1;
        }
    }

    const CompileRunResult result = CompileRun(doc, nullptr, out).Execute();
    if (result.jobWritten) return 0;
    for (const std::string& line : result.errorList) std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
}

}  // namespace quav::tools
