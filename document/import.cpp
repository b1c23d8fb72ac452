// Import of the scripts or the figure and mesh of another document.
//
// The scripts are four blocks that need no row parsing, so importEquation reads the
// source record by record and keeps the four pages it finds. importMesh needs every row
// of the figure and mesh blocks and every index between them checked, which is exactly
// what the loader does: it first walks the records to check the first one and the
// coordinate flags (cheap, no rows are parsed), then loads the source into a document
// of its own and moves its figure and mesh over. Taking the whole figure and mesh, and
// nothing but them, means no list kept from the open document can index into points,
// segments or grid points it no longer has.
#include "document/import.h"

#include "common/messagesink.h"
#include "document/commatext.h"
#include "document/docfile.h"
#include "document/loadsave.h"
#include "platform/paths.h"

#include <array>
#include <new>

namespace quav {

namespace {

constexpr int kFirstUnconvertible = 20000;

// Opens the source and checks its first record; ImportOk with the "$QUAV" version.
int openSource(DocReader& reader, const std::string& path, int& version)
{
    if (!reader.open(path)) return ImportReadError;
    std::string keyword;
    BlockBody body;
    if (read1block(reader, keyword, body) < 0) return ImportEmpty;
    if (keyword == "$VERSION")
        return parseIntField(body.text()) < kFirstUnconvertible ? ImportOlderFormat : ImportOlderTooNew;
    if (keyword != "$QUAV") return ImportNotADocument;
    version = parseIntField(body.text());
    return version >= kLaterVersion ? ImportLaterVersion : ImportOk;
}

std::vector<std::string> scriptLines(const BlockBody& body, int version)
{
    const size_t step = version >= kFirstVersionWithPlainScripts ? 1 : 2;
    std::vector<std::string> lines;
    lines.reserve(body.size() / step + 1);
    for (size_t i = 0; i < body.size(); i += step) lines.emplace_back(scriptLineText(body[i]));
    return lines;
}

int scriptPage(const std::string& keyword)
{
    if (keyword == "$DOMAIN") return Equation;
    if (keyword == "$INITIAL") return Initial;
    if (keyword == "$SUBVAR") return SubVariable;
    if (keyword == "$ASSUME") return Assume;
    return -1;
}

int readEquations(Document& doc, const std::string& path)
{
    DocReader reader;
    int version = 0;
    if (const int r = openSource(reader, path, version); r != ImportOk) return r;
    std::array<std::vector<std::string>, 4> pages;
    std::string keyword;
    BlockBody body;
    while (read1block(reader, keyword, body) == 0) {
        const int page = scriptPage(keyword);
        if (page >= 0) pages[size_t(page)] = scriptLines(body, version);
    }
    doc.pages = std::move(pages);
    return ImportOk;
}

// The coordinate flags that the source states, compared with the open document's.
bool sameCoordinates(const Document& doc, DocReader& reader)
{
    std::string keyword;
    BlockBody body;
    SplitFields fields;
    while (read1block(reader, keyword, body) == 0) {
        const int* flag = keyword == "$PARMX" ? &doc.g.PARMX : keyword == "$PARMY" ? &doc.g.PARMY : nullptr;
        if (!flag) continue;
        const std::string value = body.text();
        splitFields(value, ',', fields);
        if (fields.empty() || parseIntField(fields[0]) != *flag) return false;
    }
    return true;
}

int readMesh(Document& doc, const std::string& path)
{
    {
        DocReader reader;
        int version = 0;
        if (const int r = openSource(reader, path, version); r != ImportOk) return r;
        if (!sameCoordinates(doc, reader)) return ImportCoordinatesDiffer;
    }
    // The folder is already part of the path: the loader then neither creates nor
    // enters a folder.
    Document source;
    if (loadfile(source, std::string(), path) != LoadOk) return ImportReadError;

    doc.P = std::move(source.P);
    doc.S = std::move(source.S);
    doc.O = std::move(source.O);
    doc.path.clear();
    doc.nGroup = source.nGroup;
    doc.GP = std::move(source.GP);
    doc.CT = std::move(source.CT);
    doc.Integ1 = std::move(source.Integ1);
    doc.Integ2 = std::move(source.Integ2);
    doc.mesh_phase = source.mesh_phase;
    for (auto* list : {&doc.selP, &doc.selS, &doc.selO, &doc.selG, &doc.RegSegR, &doc.RegSegL}) list->clear();
    doc.CanRedo = 0;
    return ImportOk;
}

template <typename Body>
int guarded(Body body)
{
    const BusyCursor busy;
    try {
        return body();
    } catch (const DocumentFormatError&) {
        return ImportReadError;
    } catch (const std::bad_alloc&) {
        return ImportReadError;
    } catch (const std::length_error&) {
        return ImportReadError;
    }
}

}  // namespace

int importEquation(Document& doc, const std::string& dir, const std::string& name)
{
    return guarded([&] { return readEquations(doc, platform::joinPath(dir, name)); });
}

int importMesh(Document& doc, const std::string& dir, const std::string& name)
{
    return guarded([&] { return readMesh(doc, platform::joinPath(dir, name)); });
}

}  // namespace quav
