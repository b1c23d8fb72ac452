// Writing the document file: every record in its fixed order, lines ended by CR LF.
//
// The text is built in memory in one pass (rows are formatted without printf, which
// keeps a 100,000-node mesh well under a second) and then written atomically. A value
// the file cannot hold stops the pass before anything is written.
#include "document/loadsave.h"

#include "document/commatext.h"
#include "document/docfile.h"
#include "platform/ansi.h"
#include "platform/files.h"
#include "platform/numfmt.h"
#include "platform/paths.h"
#include "platform/version.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quav {

namespace {

[[noreturn]] void refuse(const std::string& what, const char* why)
{
    throw UnsavableDocument("The document cannot be saved: " + what + " " + why + ".");
}

bool holdsLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A line of a block that the reader would take for the block's end.
bool readsEnd(std::string_view line) { return trimBlanks(line) == "$END"; }

// A text written within a line: the reader would cut it at a line break (which a
// single-line edit takes in from a paste). `describe` names it for the user.
template <class Describe>
std::string_view oneLine(std::string_view s, Describe describe)
{
    if (holdsLineBreak(s)) refuse(describe(), "holds a line break, which the document file cannot hold");
    return s;
}

class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}

    void line(std::string_view text)
    {
        out_ += text;
        out_ += "\r\n";
    }
    // A line of a block that holds a text of the document: line `number` (from 1) of
    // `list`, as the user knows it. The reader would take a line that reads "$END" for
    // the end of the block.
    void textLine(std::string_view text, std::string_view list, size_t number)
    {
        const auto where = [&] { return "line " + std::to_string(number) + " of " + std::string(list); };
        if (readsEnd(text))
            refuse(where(), "reads \"$END\" (blanks aside), which would end its block in the document file");
        line(oneLine(text, where));
    }
    void end() { line("$END"); }

    // Fixed-width fields of one row; the first of a row is written exactly, the others
    // get a blank in front when they fill their width.
    void beginRow() { first_ = true; }
    void intField(long long v, int width)
    {
        if (first_) appendExact(v, width);
        else appendIntField(out_, v, width);
        first_ = false;
    }
    void realField(double v)
    {
        if (first_) appendE22(out_, v);
        else appendRealField(out_, v);
        first_ = false;
    }
    void text(std::string_view s) { out_ += s; }
    void endRow() { out_ += "\r\n"; }

private:
    void appendExact(long long v, int width)
    {
        const std::string s = std::to_string(v);
        if (s.size() < size_t(width)) out_.append(size_t(width) - s.size(), ' ');
        out_ += s;
    }

    std::string& out_;
    bool first_ = true;
};

// A text field that shares its row with other fields, as comma text reads it back: quoted
// when it holds a blank, a comma or a double quote. An empty field stays empty (the
// separator before or after it marks it).
std::string rowField(std::string_view s) { return s.empty() ? std::string() : DQuotedStr(s); }

// The name list's count is its authority. The reader trims each name.
void nameBlock(Writer& w, const char* keyword, const std::vector<std::string>& names, int count, const char* list)
{
    if (count <= 0) return;
    w.line(keyword);
    for (int i = 0; i < count; ++i)
        w.textLine(size_t(i) < names.size() ? trimBlanks(names[size_t(i)]) : "", list, size_t(i) + 1);
    w.end();
}

void inputBlock(Writer& w, const InputData& ncv, const std::vector<std::string>& names)
{
    nameBlock(w, "$INPATTR", names, ncv.inputs, "the input names");
    if (ncv.inputs <= 0) return;
    const size_t sets = ncv.rows.size();
    w.line("$INPDATA");
    w.line(platform::format("%d,%d", int(sets), ncv.selectedSet));
    for (size_t k = 0; k < sets; ++k)
        w.textLine(k < ncv.header.size() ? trimRightBlanks(ncv.header[k]) : "", "the data set names", k + 1);
    for (size_t i = 0; i < size_t(ncv.inputs); ++i) {
        w.beginRow();
        for (size_t k = 0; k < sets; ++k) w.realField(i < ncv.rows[k].size() ? ncv.rows[k][i] : 0.0);
        w.endRow();
    }
    w.end();
}

// The reader drops a line's trailing blanks; they are not written, so that a document
// saved again after a load is the same file.
void scriptBlock(Writer& w, const char* keyword, const std::vector<std::string>& page, const char* pageName)
{
    w.line(keyword);
    for (size_t i = 0; i < page.size(); ++i) w.textLine(trimRightBlanks(scriptLineText(page[i])), pageName, i + 1);
    w.end();
}

// `graph` and `axis` count from 1; axis 0 is the graph's own.
void axisRow(std::string& out, const RAxisAttr& a, size_t graph, size_t axis)
{
    out += DQuotedStr(oneLine(trimBlanks(a.label), [&] {
        return "the label of " + (axis == 0 ? std::string("the axis") : "axis " + std::to_string(axis)) + " of graph " +
               std::to_string(graph);
    }));
    out += platform::format(",%d,%d,%d,%d,%d,%d,", a.number, a.gridLine, a.minorTick, a.outsideTick,
                            a.logScale, a.fixedScale);
    appendE22(out, a.minimum);
    out += ',';
    appendE22(out, a.interval);
    out += ',';
    appendE22(out, a.minorInterval);
    out += platform::format(",%d,%d\r\n", a.majorTicks, a.exponent);
}

void graphBlock(Writer& w, std::string& out, const std::vector<RGraphAttr>& ga)
{
    if (ga.empty()) return;
    w.line("$GRAPH");
    for (size_t n = 1; n <= ga.size(); ++n) {
        const RGraphAttr& g = ga[n - 1];
        const auto ofGraph = [n](const std::string& what) { return what + " of graph " + std::to_string(n); };
        oneLine(g.name, [&] { return ofGraph("the name"); });
        // A name alone on its line: one that reads "$END" is quoted, or it would end the block.
        w.line(g.name == "$END" ? "\"$END\"" : DQuotedStr(g.name));
        w.line(std::to_string(g.number));
        appendE22(out, g.real1);
        out += ',';
        appendE22(out, g.real2);
        out += ',';
        w.line(rowField(oneLine(trimBlanks(g.text), [&] { return ofGraph("the text"); })));
        axisRow(out, g.axis, n, 0);
        w.line(std::to_string(g.data.size()));
        for (size_t k = 1; k <= g.data.size(); ++k) {
            const RVaxisData& d = g.data[k - 1];
            const auto series = [&] { return ofGraph("the name of series " + std::to_string(k)); };
            out += rowField(oneLine(trimBlanks(d.name), series));
            out += ',';
            appendE22(out, d.real1);
            out += ',';
            appendE22(out, d.real2);
            out += platform::format(",%d,%d,", d.int1, d.int2);
            appendE22(out, d.real3);
            out += ',';
            appendE22(out, d.real4);
            w.line(platform::format(",%d", int(d.values.size())));
            for (double v : d.values) {
                appendE22(out, v);
                w.endRow();
            }
        }
        w.line(std::to_string(g.axes.size()));
        for (size_t k = 1; k <= g.axes.size(); ++k) axisRow(out, g.axes[k - 1], n, k);
    }
    w.end();
}

void figureBlocks(Writer& w, const Document& doc)
{
    if (!doc.P.empty()) {
        w.line("$SEG_POINT");
        for (const RPoint& p : doc.P) {
            w.beginRow();
            w.realField(p.x);
            w.realField(p.y);
            w.intField(p.region, 12);
            w.intField(p.group, 6);
            w.intField(static_cast<long long>(p.segs.size()), 6);
            for (int s : p.segs) w.intField(s, 6);
            w.endRow();
        }
        w.end();
    }
    if (!doc.S.empty()) {
        w.line("$SEG_LINE");
        for (size_t i = 0; i < doc.S.size(); ++i) {
            const RSegment& s = doc.S[i];
            w.beginRow();
            w.intField(s.start, 6);
            w.intField(s.end, 6);
            w.realField(s.hx);
            w.realField(s.hy);
            w.realField(s.radius);
            w.intField(s.division, 6);
            w.intField(s.type, 6);
            w.intField(s.region, 12);
            w.realField(s.bias);
            w.text(",");
            w.text(rowField(oneLine(s.tag, [i] { return "the label of segment " + std::to_string(i + 1); })));
            w.endRow();
        }
        w.end();
    }
    if (!doc.O.empty()) {
        w.line("$SEG_PATH");
        for (size_t i = 0; i < doc.O.size(); ++i) {
            const ROutline& o = doc.O[i];
            w.beginRow();
            w.intField(o.region, 12);
            w.realField(o.x);
            w.realField(o.y);
            w.realField(o.area);
            w.intField(static_cast<long long>(o.segs.size()), 6);
            for (int s : o.segs) w.intField(s, 6);
            w.text(",");
            w.text(rowField(oneLine(o.label, [i] { return "the label of outline " + std::to_string(i + 1); })));
            w.endRow();
        }
        w.end();
    }
}

void meshBlocks(Writer& w, const Document& doc)
{
    if (doc.mesh_phase < 2) return;
    w.line("$GRID_POINT");
    for (const RGridPoint& p : doc.GP) {
        w.beginRow();
        w.realField(p.x);
        w.realField(p.y);
        w.intField(p.source, 6);
        w.intField(p.kind, 6);
        w.intField(p.attribute, 12);
        w.realField(p.nx);
        w.realField(p.ny);
        for (int n : p.nbrs) w.intField(n, 6);
        w.endRow();
    }
    w.end();
    w.line("$CELL_TRIANGLE");
    for (const RCellTriangle& t : doc.CT) {
        w.beginRow();
        for (int k = 0; k < 3; ++k) w.intField(t.v[k], 6);
        for (int k = 0; k < 3; ++k) w.intField(t.apex[k], 6);
        for (int k = 0; k < 3; ++k) w.intField(t.nbr[k], 6);
        for (int k = 0; k < 3; ++k) w.intField(t.seg[k], 6);
        w.intField(t.orient, 3);
        w.intField(t.marker, 3);
        w.realField(t.key);
        w.intField(t.worstEdge, 3);
        w.endRow();
    }
    w.end();
}

// A table's name is read as its whole line, without trailing blanks.
void integralBlock(Writer& w, const char* keyword, const std::vector<RIntegral>& tables, const char* list)
{
    if (tables.empty()) return;
    w.line(keyword);
    w.line(std::to_string(tables.size()));
    for (size_t i = 0; i < tables.size(); ++i) {
        const RIntegral& t = tables[i];
        w.textLine(trimRightBlanks(t.name), list, i + 1);
        w.line(std::to_string(t.items.size()));
        for (int item : t.items) w.line(std::to_string(item));
    }
    w.end();
}

// "$PARMX %d,%s": the value is the keyword line's second field, which keyword splitting
// ends at a blank. The name is quoted as comma text, and the value once more when it
// then holds a blank; the reader trims the name.
std::string coordinateRecord(const char* keyword, int flag, std::string_view name, char coordinate)
{
    const auto describe = [coordinate] { return std::string("the name of the ") + coordinate + " coordinate"; };
    std::string value = std::to_string(flag) + ',' + rowField(oneLine(trimBlanks(name), describe));
    if (std::any_of(value.begin(), value.end(), isBlank)) value = DQuotedStr(value);
    return std::string(keyword) + ' ' + value;
}

size_t estimatedSize(const Document& doc)
{
    size_t n = 4096 + doc.P.size() * 100 + doc.S.size() * 140 + doc.O.size() * 120 +
               doc.GP.size() * 150 + doc.CT.size() * 120;
    for (const auto& page : doc.pages)
        for (const auto& l : page) n += l.size() + 2;
    for (const auto& t : doc.Integ1) n += t.items.size() * 8;
    for (const auto& t : doc.Integ2) n += t.items.size() * 8;
    return n;
}

}  // namespace

std::optional<std::string> labelAsSaved(std::string_view typed, std::string& why)
{
    const std::string_view label = trimBlanks(typed);
    const char* fault = nullptr;
    if (readsEnd(label)) fault = "the document file would take it for the end of a block";
    else if (holdsLineBreak(label)) fault = "it holds a line break, which the document file cannot hold";
    else if (!platform::isValidUtf8(label)) fault = "it is not UTF-8 text";
    if (fault == nullptr) return std::string(label);
    why = "The label \"" + std::string(label) + "\" cannot be saved: " + fault + ".";
    return std::nullopt;
}

std::string documentText(const Document& doc, int version)
{
    using platform::format;
    const RControlData& g = doc.g;
    std::string out;
    out.reserve(estimatedSize(doc));
    Writer w(out);

    w.line(format("$QUAV %d", version));
    w.line(format("$RESTART %d", g.RESTART));
    w.line(format("$MESHTYPE %d", g.MESHTYPE));
    w.line(format("$METHOD %d", g.METHOD));
    w.line(format("$LMAX %d", g.LMAX));
    w.line(format("$IPRT %d", g.IPRT));
    w.line(format("$IPRN %d", g.IPRN));
    w.line(coordinateRecord("$PARMX", g.PARMX, doc.coordName[1], 'x'));
    w.line(coordinateRecord("$PARMY", g.PARMY, doc.coordName[2], 'y'));
    w.line(coordinateRecord("$PARMT", g.PARMT, doc.coordName[0], 't'));
    auto real = [&](const char* keyword, double v) {
        out += keyword;
        out += ' ';
        appendE22(out, v);
        out += "\r\n";
    };
    real("$DELT", g.DELT);
    if (g.autoStep) w.line(format("$AUTODELT %d", g.AUTODELT));
    real("$TSTART", g.TSTART);
    real("$TEND", g.TEND);
    real("$TGRID_A", g.TGRID_A);
    if (!g.TGRID_B.empty()) {
        w.line("$TGRID_B");
        for (double t : g.TGRID_B) {
            appendE22(out, t);
            w.endRow();
        }
        w.end();
    }
    real("$DELP", g.DELP);
    real("$OMEGA", g.OMEGA);
    real("$ALPHA", g.ALPHA);
    real("$EPS", g.EPS);
    real("$EPSDIF", g.EPSDIF);
    w.line(format("$IFIL %d", g.IFIL));

    nameBlock(w, "$VARATTR", doc.vnam[0], doc.nv[0], "the variable names");
    nameBlock(w, "$SUBVATTR", doc.vnam[1], doc.nv[1], "the sub variable names");
    inputBlock(w, doc.ncv, doc.vnam[2]);
    nameBlock(w, "$TEMPATTR", doc.vnam[3], doc.nv[2], "the temporary names");

    scriptBlock(w, "$DOMAIN", doc.pages[Equation], "the EQUATION page");
    scriptBlock(w, "$INITIAL", doc.pages[Initial], "the INITIAL page");
    scriptBlock(w, "$SUBVAR", doc.pages[SubVariable], "the SUB VARIABLE page");
    scriptBlock(w, "$ASSUME", doc.pages[Assume], "the ASSUME page");

    graphBlock(w, out, doc.ga);
    figureBlocks(w, doc);
    meshBlocks(w, doc);
    // The tables take their names from the segments' and outlines' labels.
    integralBlock(w, "$INTEGRAL1", doc.Integ1, "the boundary integration names");
    integralBlock(w, "$INTEGRAL2", doc.Integ2, "the area integration names");
    return out;
}

int savefile(const Document& doc, const std::string& dir, const std::string& name, SaveReport* report)
{
    if (report) *report = SaveReport{};
    std::string text;
    try {
        text = documentText(doc, platform::ownVersionNumber());
    } catch (const UnsavableDocument& e) {
        if (report) report->fault = e.what();
        return SaveFailed;
    }
    const std::string path = platform::joinPath(dir, name);
    if (platform::writeFileAtomic(path, text, platform::WriteKind::Document)) return SaveOk;
    if (report) report->fault = "cannot write " + path + ": " + platform::failureReason();
    return SaveFailed;
}

}  // namespace quav
