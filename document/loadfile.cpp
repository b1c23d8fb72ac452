// Reading a document file into a fresh document.
//
// One pass over the records: each is applied when it is read, a record that comes again
// replaces what the earlier one set, and a keyword this program does not know is skipped
// (its line or block has already been consumed). Lists are sized from their block's line
// count before their rows are read, and every count the file states is checked against
// the lines that are really there before anything is allocated for it, so a damaged
// file can neither exhaust memory nor read past its end.
//
// A file is complete when every block it opens is closed by its "$END" line: the record
// reader refuses a block that the file ends inside, since the writer closes every block.
// A file that ends cleanly between two records is taken as it stands, whatever records
// it leaves out: short documents written by hand or by a script hold only the records
// they need, and every record left out keeps its value of the blank document. The checks
// below refuse such a file wherever it does not make a whole document (points naming
// segments the file does not hold, a triangle mesh without its triangles).
//
// Indices between records (segment lists, segment ends, outline lists, the selected data
// set) can only be checked once every block is in, since the file stores points before
// the segments they name. checkIndices runs after the last record; anything out of range
// makes the load fail with 99, so no later step ever follows an index into the void.
//
// The mesh is checked after the figure, by storedMeshFault, with the coincidence
// tolerance the window and qvs2dat give the document after a load. A broken mesh does
// not refuse the document: the mesh is only a product of the figure, so it is dropped
// (with its integration tables, for a triangle mesh), the user is told its first fault,
// and the document loads without one, as after an edit of its figure.
#include "document/loadsave.h"

#include "common/messagesink.h"
#include "document/commatext.h"
#include "document/docfile.h"
#include "document/olderformat.h"
#include "geometry/figurecheck.h"
#include "geometry/meshcheck.h"
#include "geometry/viewmapping.h"
#include "platform/paths.h"

#include <algorithm>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quav {

namespace {

[[noreturn]] void fail(const char* what) { throw DocumentFormatError(what); }

std::string_view fieldAt(const SplitFields& f, size_t i)
{
    if (i >= f.size()) fail("a row with a missing field");
    return f[i];
}
int intAt(const SplitFields& f, size_t i) { return parseIntField(fieldAt(f, i)); }
double realAt(const SplitFields& f, size_t i) { return parseRealField(fieldAt(f, i)); }

// The largest group number a point row may carry. nGroup becomes one more than the
// largest number read and then grows by one with each new point or split group, so the
// bound leaves it far from the end of int.
constexpr int kMaxGroupNumber = 999'999'999;

// A count stated in the file, which must be non-negative and, taking `linesEach` lines
// per item, fit in the `linesLeft` lines that follow it.
size_t countAt(std::string_view text, size_t linesEach, size_t linesLeft)
{
    const int n = parseIntField(text);
    if (n < 0 || size_t(n) * linesEach > linesLeft) fail("a count the block cannot hold");
    return size_t(n);
}

class Loader {
public:
    Loader(Document& doc, int version) : doc_(doc), version_(version) {}

    void apply(const std::string& keyword, const BlockBody& body);

private:
    void coordinate(int& flag, std::string& name, const BlockBody& body);
    void names(std::vector<std::string>& list, const BlockBody& body);
    void inputData(const BlockBody& body);
    void script(std::vector<std::string>& page, const BlockBody& body);
    void graphs(const BlockBody& body);
    void axisRow(std::string_view line, RAxisAttr& axis);
    void points(const BlockBody& body);
    void segments(const BlockBody& body);
    void outlines(const BlockBody& body);
    void gridPoints(const BlockBody& body);
    void triangles(const BlockBody& body);
    static std::vector<RIntegral> integrals(const BlockBody& body);

    Document& doc_;
    const int version_;
    SplitFields f_;  // reused for every row
};

void Loader::apply(const std::string& keyword, const BlockBody& body)
{
    RControlData& g = doc_.g;
    struct IntRecord { const char* keyword; int RControlData::*field; };
    struct RealRecord { const char* keyword; double RControlData::*field; };
    static constexpr IntRecord kInts[] = {
        {"$RESTART", &RControlData::RESTART}, {"$MESHTYPE", &RControlData::MESHTYPE},
        {"$METHOD", &RControlData::METHOD},   {"$LMAX", &RControlData::LMAX},
        {"$IPRT", &RControlData::IPRT},       {"$IPRN", &RControlData::IPRN},
        {"$IFIL", &RControlData::IFIL},       {"$MISES", &RControlData::MISES},
    };
    static constexpr RealRecord kReals[] = {
        {"$DELT", &RControlData::DELT},     {"$TSTART", &RControlData::TSTART},
        {"$TEND", &RControlData::TEND},     {"$TGRID_A", &RControlData::TGRID_A},
        {"$DELP", &RControlData::DELP},     {"$OMEGA", &RControlData::OMEGA},
        {"$ALPHA", &RControlData::ALPHA},   {"$EPS", &RControlData::EPS},
        {"$EPSDIF", &RControlData::EPSDIF},
    };
    for (const auto& r : kInts) {
        if (keyword == r.keyword) {
            g.*r.field = parseIntField(body.text());
            return;
        }
    }
    for (const auto& r : kReals) {
        if (keyword == r.keyword) {
            g.*r.field = parseRealField(body.text());
            return;
        }
    }
    if (keyword == "$AUTODELT") {
        g.AUTODELT = parseIntField(body.text());
        g.autoStep = true;
    } else if (keyword == "$PARMX") {
        coordinate(g.PARMX, doc_.coordName[1], body);
    } else if (keyword == "$PARMY") {
        coordinate(g.PARMY, doc_.coordName[2], body);
    } else if (keyword == "$PARMT") {
        coordinate(g.PARMT, doc_.coordName[0], body);
    } else if (keyword == "$TGRID_B") {
        std::vector<double> times(body.size());
        for (size_t i = 0; i < body.size(); ++i) times[i] = parseRealField(body[i]);
        g.TGRID_B = std::move(times);
    } else if (keyword == "$VARATTR") {
        names(doc_.vnam[0], body);
        doc_.nv[0] = int(doc_.vnam[0].size());
    } else if (keyword == "$SUBVATTR") {
        names(doc_.vnam[1], body);
        doc_.nv[1] = int(doc_.vnam[1].size());
    } else if (keyword == "$INPATTR") {
        names(doc_.vnam[2], body);
        doc_.ncv.inputs = int(doc_.vnam[2].size());
    } else if (keyword == "$TEMPATTR") {
        names(doc_.vnam[3], body);
        doc_.nv[2] = int(doc_.vnam[3].size());
    } else if (keyword == "$INPDATA") {
        inputData(body);
    } else if (keyword == "$DOMAIN") {
        script(doc_.pages[Equation], body);
    } else if (keyword == "$INITIAL") {
        script(doc_.pages[Initial], body);
    } else if (keyword == "$SUBVAR") {
        script(doc_.pages[SubVariable], body);
    } else if (keyword == "$ASSUME") {
        script(doc_.pages[Assume], body);
    } else if (keyword == "$GRAPH") {
        graphs(body);
    } else if (keyword == "$SEG_POINT") {
        points(body);
    } else if (keyword == "$SEG_LINE") {
        segments(body);
    } else if (keyword == "$SEG_PATH") {
        outlines(body);
    } else if (keyword == "$GRID_POINT") {
        gridPoints(body);
    } else if (keyword == "$CELL_TRIANGLE") {
        triangles(body);
    } else if (keyword == "$INTEGRAL1") {
        doc_.Integ1 = integrals(body);
    } else if (keyword == "$INTEGRAL2") {
        doc_.Integ2 = integrals(body);
    }
    // Any other keyword, a second "$QUAV" included, is skipped.
}

void Loader::coordinate(int& flag, std::string& name, const BlockBody& body)
{
    const std::string text = body.text();
    splitFields(text, ',', f_);
    const int value = intAt(f_, 0);
    name = std::string(trimBlanks(fieldAt(f_, 1)));
    flag = value;
}

void Loader::names(std::vector<std::string>& list, const BlockBody& body)
{
    std::vector<std::string> read;
    read.reserve(body.size());
    for (size_t i = 0; i < body.size(); ++i) read.emplace_back(trimBlanks(body[i]));
    list = std::move(read);
}

// Line 0 "D,selected"; D names, one a line; then one line per input holding that input's
// value in each of the D data sets. A value line with fewer values leaves the missing
// ones at 0; one with more values than data sets is malformed.
void Loader::inputData(const BlockBody& body)
{
    InputData& ncv = doc_.ncv;
    if (body.empty()) fail("an input data block without its head line");
    splitFields(body[0], ',', f_);
    const size_t inputs = size_t(ncv.inputs);
    const size_t sets = countAt(fieldAt(f_, 0), 1, body.size() - 1);
    const int selected = intAt(f_, 1);
    if (body.size() - 1 - sets < inputs) fail("an input data block without all its value lines");
    std::vector<std::string> header(sets);
    for (size_t k = 0; k < sets; ++k) header[k] = body[1 + k];
    std::vector<std::vector<double>> rows(sets, std::vector<double>(inputs, 0.0));
    for (size_t i = 0; i < inputs; ++i) {
        splitFields(body[1 + sets + i], ',', f_);
        if (f_.size() > sets) fail("more input values than data sets");
        for (size_t k = 0; k < f_.size(); ++k) rows[k][i] = parseRealField(f_[k]);
    }
    ncv.selectedSet = selected;
    ncv.header = std::move(header);
    ncv.rows = std::move(rows);
}

// Documents written before 2.0.2.2 stored a blank line after every script line.
void Loader::script(std::vector<std::string>& page, const BlockBody& body)
{
    if (version_ >= kFirstVersionWithPlainScripts) {
        std::vector<std::string> lines;
        lines.reserve(body.size());
        for (size_t i = 0; i < body.size(); ++i) lines.emplace_back(scriptLineText(body[i]));
        page = std::move(lines);
    } else {
        for (size_t i = 0; i < body.size(); i += 2) page.emplace_back(scriptLineText(body[i]));
    }
}

void Loader::axisRow(std::string_view line, RAxisAttr& axis)
{
    splitFields(line, ',', f_);
    axis.label = std::string(trimBlanks(fieldAt(f_, 0)));
    axis.number = intAt(f_, 1);
    axis.gridLine = intAt(f_, 2);
    axis.minorTick = intAt(f_, 3);
    axis.outsideTick = intAt(f_, 4);
    axis.logScale = intAt(f_, 5);
    axis.fixedScale = intAt(f_, 6);
    axis.minimum = realAt(f_, 7);
    axis.interval = realAt(f_, 8);
    axis.minorInterval = realAt(f_, 9);
    axis.majorTicks = intAt(f_, 10);
    axis.exponent = intAt(f_, 11);
}

// One group of lines per graph: name, number, "real1,real2,text", its own axis row, the
// variable-axis data sets (a row and its values each), the further axis rows.
void Loader::graphs(const BlockBody& body)
{
    std::vector<RGraphAttr> read;
    size_t next = 0;
    auto line = [&]() -> std::string_view {
        if (next >= body.size()) fail("a graph block that ends inside a graph");
        return body[next++];
    };
    // A count line, followed by at least as many lines.
    auto count = [&](std::string_view text) { return countAt(text, 1, body.size() - next); };
    while (next < body.size()) {
        RGraphAttr graph;
        splitFields(line(), ',', f_);
        graph.name = std::string(fieldAt(f_, 0));
        graph.number = parseIntField(line());
        splitFields(line(), ',', f_);
        graph.real1 = realAt(f_, 0);
        graph.real2 = realAt(f_, 1);
        graph.text = std::string(trimBlanks(fieldAt(f_, 2)));
        axisRow(line(), graph.axis);
        graph.data.resize(count(line()));
        for (RVaxisData& d : graph.data) {
            splitFields(line(), ',', f_);
            d.name = std::string(trimBlanks(fieldAt(f_, 0)));
            d.real1 = realAt(f_, 1);
            d.real2 = realAt(f_, 2);
            d.int1 = intAt(f_, 3);
            d.int2 = intAt(f_, 4);
            d.real3 = realAt(f_, 5);
            d.real4 = realAt(f_, 6);
            d.values.resize(count(fieldAt(f_, 7)));
            for (double& v : d.values) {
                splitFields(line(), ',', f_);
                v = realAt(f_, 0);
            }
        }
        graph.axes.resize(count(line()));
        for (RAxisAttr& axis : graph.axes) axisRow(line(), axis);
        read.push_back(std::move(graph));
    }
    doc_.ga = std::move(read);
}

// "%22.14E%22.14E%12d%6d%6d" x, y, region, group, n, then n segment indices.
void Loader::points(const BlockBody& body)
{
    std::vector<RPoint> P(body.size());
    for (size_t i = 0; i < P.size(); ++i) {
        splitFields(body[i], ',', f_);
        RPoint& p = P[i];
        p.x = realAt(f_, 0);
        p.y = realAt(f_, 1);
        p.region = intAt(f_, 2);
        p.group = intAt(f_, 3);
        const std::string_view count = fieldAt(f_, 4);
        const size_t n = countAt(count, 1, f_.size() - 5);
        p.segs.resize(n);
        for (size_t k = 0; k < n; ++k) p.segs[k] = intAt(f_, 5 + k);
        if (p.group < 0) fail("a negative group number");
        if (p.group > kMaxGroupNumber) fail("a group number out of range");
        if (p.group >= doc_.nGroup) doc_.nGroup = p.group + 1;
    }
    doc_.P = std::move(P);
}

// "%6d%6d%22.14E%22.14E%22.14E%6d%6d%12d%22.14E,%s" start, end, hx, hy, radius,
// division, type, region, bias, tag (absent in rows of nine fields).
void Loader::segments(const BlockBody& body)
{
    std::vector<RSegment> S(body.size());
    for (size_t i = 0; i < S.size(); ++i) {
        splitFields(body[i], ',', f_);
        RSegment& s = S[i];
        s.start = intAt(f_, 0);
        s.end = intAt(f_, 1);
        s.hx = realAt(f_, 2);
        s.hy = realAt(f_, 3);
        s.radius = realAt(f_, 4);
        s.division = intAt(f_, 5);
        s.type = intAt(f_, 6);
        s.region = intAt(f_, 7);
        s.bias = realAt(f_, 8);
        if (f_.size() >= 10) s.tag = std::string(f_[9]);
    }
    doc_.S = std::move(S);
}

// "%12d%22.14E%22.14E%22.14E%6d" region, x, y, area, n, then n segment indices, then
// ",label" (absent when the row ends with the indices).
void Loader::outlines(const BlockBody& body)
{
    std::vector<ROutline> O(body.size());
    for (size_t i = 0; i < O.size(); ++i) {
        splitFields(body[i], ',', f_);
        ROutline& o = O[i];
        o.region = intAt(f_, 0);
        o.x = realAt(f_, 1);
        o.y = realAt(f_, 2);
        o.area = realAt(f_, 3);
        const std::string_view count = fieldAt(f_, 4);
        const size_t n = countAt(count, 1, f_.size() - 5);
        o.segs.resize(n);
        for (size_t k = 0; k < n; ++k) o.segs[k] = intAt(f_, 5 + k);
        if (f_.size() > 5 + n) o.label = std::string(f_[5 + n]);
    }
    doc_.O = std::move(O);
}

// "%22.14E%22.14E%6d%6d%12d%22.14E%22.14E" x, y, source, kind, attribute, nx, ny, then
// the neighbours: every further field.
void Loader::gridPoints(const BlockBody& body)
{
    std::vector<RGridPoint> GP(body.size());
    for (size_t i = 0; i < GP.size(); ++i) {
        splitFields(body[i], ',', f_);
        if (f_.size() < 7) fail("a grid point row with a missing field");
        RGridPoint& p = GP[i];
        p.x = realAt(f_, 0);
        p.y = realAt(f_, 1);
        p.source = intAt(f_, 2);
        p.kind = intAt(f_, 3);
        p.attribute = intAt(f_, 4);
        p.nx = realAt(f_, 5);
        p.ny = realAt(f_, 6);
        p.nbrs.resize(f_.size() - 7);
        for (size_t k = 0; k < p.nbrs.size(); ++k) p.nbrs[k] = parseIntField(f_[7 + k]);
    }
    if (!GP.empty()) doc_.mesh_phase = 2;
    doc_.GP = std::move(GP);
}

// "%6d" x 12, "%3d%3d%22.14E%3d": v, apex, nbr, seg (three each), orient, marker, key,
// worstEdge.
void Loader::triangles(const BlockBody& body)
{
    std::vector<RCellTriangle> CT(body.size());
    for (size_t i = 0; i < CT.size(); ++i) {
        splitFields(body[i], ',', f_);
        if (f_.size() < 16) fail("a triangle row with a missing field");
        RCellTriangle& t = CT[i];
        for (int k = 0; k < 3; ++k) {
            t.v[k] = parseIntField(f_[k]);
            t.apex[k] = parseIntField(f_[3 + k]);
            t.nbr[k] = parseIntField(f_[6 + k]);
            t.seg[k] = parseIntField(f_[9 + k]);
        }
        t.orient = parseIntField(f_[12]);
        t.marker = parseIntField(f_[13]);
        t.key = parseRealField(f_[14]);
        t.worstEdge = parseIntField(f_[15]);
    }
    if (!CT.empty()) doc_.mesh_phase = 2;
    doc_.CT = std::move(CT);
}

// Line 0 the number of tables; per table its name (the whole line), its item count and
// one item a line.
std::vector<RIntegral> Loader::integrals(const BlockBody& body)
{
    if (body.empty()) fail("an integration block without its count");
    size_t next = 1;
    std::vector<RIntegral> tables(countAt(body[0], 2, body.size() - 1));
    for (RIntegral& table : tables) {
        if (body.size() - next < 2) fail("an integration block that ends inside a table");
        table.name = std::string(body[next++]);
        const std::string_view count = body[next++];
        table.items.resize(countAt(count, 1, body.size() - next));
        for (int& item : table.items) item = parseIntField(body[next++]);
    }
    return tables;
}

bool inRange(long long i, size_t n) { return i >= 0 && size_t(i) < n; }

void checkIndices(const Document& doc)
{
    const size_t nP = doc.P.size(), nS = doc.S.size();
    for (const RPoint& p : doc.P)
        for (int s : p.segs)
            if (!inRange(s, nS)) fail("a point lists a segment that does not exist");
    for (const RSegment& s : doc.S)
        if (!inRange(s.start, nP) || !inRange(s.end, nP)) fail("a segment ends at a point that does not exist");
    for (const ROutline& o : doc.O)
        for (int s : o.segs)
            if (!inRange(s, nS)) fail("an outline lists a segment that does not exist");
    if (!inRange(doc.ncv.selectedSet, doc.ncv.rows.size())) fail("the selected data set does not exist");
}

// The input data sets hold exactly one value per input: a later "$INPATTR" may have
// changed the count after "$INPDATA" sized them, and missing values are 0.
void fitInputRows(Document& doc)
{
    for (auto& row : doc.ncv.rows) row.resize(size_t(doc.ncv.inputs), 0.0);
    doc.ncv.header.resize(doc.ncv.rows.size());
}

// A copy of `doc` without the lists that a load replaces in any case, so that the copy
// costs nothing for a large mesh. Everything a load leaves alone comes along.
Document freshDocument(Document& doc)
{
    struct Lent {
        Document& doc;
        std::vector<RPoint> P;
        std::vector<RSegment> S;
        std::vector<ROutline> O;
        std::vector<RPath> path;
        std::vector<RGridPoint> GP;
        std::vector<RCellTriangle> CT;
        std::vector<RGraphAttr> ga;
        std::array<std::vector<std::string>, 4> pages;
        std::array<std::vector<std::string>, 4> vnam;
        explicit Lent(Document& d)
            : doc(d), P(std::move(d.P)), S(std::move(d.S)), O(std::move(d.O)), path(std::move(d.path)),
              GP(std::move(d.GP)), CT(std::move(d.CT)), ga(std::move(d.ga)), pages(std::move(d.pages)),
              vnam(std::move(d.vnam))
        {
        }
        ~Lent()
        {
            doc.P = std::move(P);
            doc.S = std::move(S);
            doc.O = std::move(O);
            doc.path = std::move(path);
            doc.GP = std::move(GP);
            doc.CT = std::move(CT);
            doc.ga = std::move(ga);
            doc.pages = std::move(pages);
            doc.vnam = std::move(vnam);
        }
    };
    const Lent lent(doc);
    Document fresh = doc;
    return fresh;
}

// "Make dir the current folder", creating it when missing (one level).
void enterFolder(const std::string& dir)
{
    if (dir.empty()) return;
    ::mkdir(dir.c_str(), 0777);
    if (::chdir(dir.c_str()) != 0) {
        // Not reported: the file is opened by its full name all the same.
    }
}

// A loaded document's figure and mesh, checked as the last step of a load that read the
// file whole. A figure that breaks an invariant of the editor (a point list naming a
// segment that does not end there, a bias of 1, a position that is no number) refuses
// the document, so that nothing meshes, draws or edits it. A broken mesh is dropped; its
// fault goes to `meshDropped` and to the user.
int checkedFigureAndMesh(Document& fresh, int result, std::string& meshDropped)
{
    if (result != LoadOk) return result;
    if (const std::string fault = figureFault(fresh); !fault.empty()) fail(("the figure is broken: " + fault).c_str());
    // GridEpsilon as the view fitting after the load sets it: the mesher's tolerance.
    RCoord view(640, 480);
    updateScaleData(fresh, view);
    // The window once meshed with its start tolerance until its first refit, so a mesh it
    // made then is judged by the smaller of the two: a sound mesh is never dropped for it.
    const double fitted = fresh.GridEpsilon;
    fresh.GridEpsilon = std::min(fitted, kStartGridEpsilon);
    meshDropped = storedMeshFault(fresh);
    fresh.GridEpsilon = fitted;
    if (meshDropped.empty()) return result;
    const bool triangles = fresh.g.PARMX > 0 && fresh.g.PARMY > 0;
    fresh.GP.clear();
    fresh.CT.clear();
    // A triangle mesh's tables name its grid points; the next mesh makes new ones. A line
    // grid has none of its own, so the tables stay as the file holds them.
    if (triangles) {
        fresh.Integ1.clear();
        fresh.Integ2.clear();
    }
    fresh.mesh_phase = 1;
    messageSink().message("The mesh stored in the document is damaged (" + meshDropped +
                          ") and was dropped. The figure must be meshed again.");
    return result;
}

int readDocument(Document& fresh, DocReader& reader, std::string& meshDropped)
{
    std::string keyword;
    BlockBody body;
    if (read1block(reader, keyword, body) < 0) return LoadEmpty;
    if (keyword == "$VERSION") {
        const int converted = convertOlderDocument(fresh, reader, parseIntField(body.text()));
        return checkedFigureAndMesh(fresh, converted, meshDropped);
    }
    if (keyword != "$QUAV") return LoadNotADocument;
    const int version = parseIntField(body.text());
    if (version >= kLaterVersion) {
        messageSink().message("Later version required");
        return LoadLaterVersion;
    }
    gReset(fresh);
    Loader loader(fresh, version);
    while (read1block(reader, keyword, body) == 0) {
        try {
            loader.apply(keyword, body);
        } catch (const DocumentCutError&) {
            throw;
        } catch (const DocumentFormatError& e) {
            throw DocumentFormatError("its \"" + keyword + "\" record holds " + e.what());
        }
    }
    fitInputRows(fresh);
    checkIndices(fresh);
    return checkedFigureAndMesh(fresh, LoadOk, meshDropped);
}

}  // namespace

int loadfile(Document& doc, const std::string& dir, const std::string& name, LoadReport* report)
{
    const BusyCursor busy;
    LoadReport ignored;
    LoadReport& out = report ? *report : ignored;
    out = LoadReport{};
    try {
        Document fresh = freshDocument(doc);
        for (auto& page : fresh.pages) page.clear();
        // A document holds exactly the integration tables its own file stores: tables of the
        // document open before would name grid points of another mesh.
        fresh.Integ1.clear();
        fresh.Integ2.clear();
        enterFolder(dir);
        if (name == "$") {
            gReset(fresh);
            doc = std::move(fresh);
            return LoadOk;
        }
        DocReader reader;
        if (!reader.open(platform::joinPath(dir, name))) return LoadCannotOpen;
        std::string meshDropped;
        const int result = readDocument(fresh, reader, meshDropped);
        if (result == LoadOk) {
            doc = std::move(fresh);
            out.meshDropped = std::move(meshDropped);
        }
        return result;
    } catch (const DocumentCutError& e) {
        out.fault = std::string("The document is cut short: ") + e.what() + ".";
    } catch (const DocumentFormatError& e) {
        out.fault = std::string("The document is malformed: ") + e.what() + ".";
    } catch (const std::bad_alloc&) {
        out.fault = "There is not enough memory to load the document.";
    } catch (const std::length_error&) {
        out.fault = "There is not enough memory to load the document.";
    }
    return LoadReadError;
}

}  // namespace quav
