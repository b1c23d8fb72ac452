// What the benchmarks of the interactive program share: file dialogs that never open, a
// scratch folder for their documents, and the unit square meshed to a given division.
#pragma once

#include "common/document.h"
#include "document/loadsave.h"
#include "mesh/meshjob.h"
#include "tests/support/figure.h"
#include "workbench/filedialogs.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace quav::bench {

class NoDialogs : public FileDialogs {
public:
    std::optional<std::string> openDocument() override { return std::nullopt; }
    std::optional<std::string> saveDocument(const std::optional<std::string>&) override { return std::nullopt; }
    std::optional<std::string> saveJobFile(const std::optional<std::string>&) override { return std::nullopt; }
};

// A folder of its own for this run's documents, made on first use; ends with "/".
inline std::string benchFolder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "quavbench-XXXXXX").string();
        return std::string(::mkdtemp(pattern.data())) + "/";
    }();
    return folder;
}

// The unit square in x and y, `division` divisions a side, one outline, meshed.
inline Document meshedSquareDocument(int division)
{
    Document doc;
    gReset(doc);
    doc.g.PARMX = 1;
    doc.g.PARMY = 1;
    doc.g.MESHTYPE = 1;
    doc.GridEpsilon = 1e-8;
    const double x[] = {0, 1, 1, 0}, y[] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) testing::addPoint(doc, x[i], y[i]);
    for (int i = 0; i < 4; ++i) testing::addSegment(doc, i, (i + 1) % 4, {.division = division});
    for (RPoint& p : doc.P) p.group = 0;  // one connected figure
    doc.nGroup = 1;
    ROutline o;
    o.segs = {0, 1, 2, 3};
    o.area = -1.0;
    doc.O.push_back(o);
    meshFigure(doc, nullptr);
    return doc;
}

}  // namespace quav::bench
