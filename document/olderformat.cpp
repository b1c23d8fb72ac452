// Conversion of documents of the older line format.
//
// The conversion runs in two passes over the lines after "$VERSION". The first reads
// the records from top to bottom: settings, symbol lists, input data, the graphs and the
// one-dimensional domain of "$DIVX" go straight into the document, and the script
// blocks are kept as they stand. The second pass rewrites the kept blocks onto the
// script pages and adds the closing lines. Where a script lands (the EQUATION page for a
// problem in time, else the INITIAL page), whether a boundary block is wrapped in an
// "%if:attribute(1)" test and which x name the derivative brackets get all depend on
// "$PARMT" and "$PARMX"; reading everything first lets those records stand anywhere in
// the file and still govern every block, instead of only the blocks after them.
//
// Every count a record states (names, data sets, segments, graphs, axes, values) is
// checked against the lines that are left before anything is sized by it, so a damaged
// file can neither exhaust memory nor make the reader invent lines. Cost: one split per
// line, linear in the file.
//
// The format has no record that every file holds (a file of the "$VERSION" line alone is
// a blank document), so a file may end after any whole record. It may not end inside one:
// a block without its "$END", a comment without its "$REMEND", fewer lines than a
// record's count or layout takes. Such a file was cut short and is refused with the
// record it ends inside.
#include "document/olderformat.h"

#include "common/messagesink.h"
#include "document/commatext.h"
#include "document/loadsave.h"

#include <vector>

namespace quav {

namespace {

constexpr int kOldestConvertible = 10600;
constexpr int kFirstUnconvertible = 20000;
// Files from this version on carry the axis labels themselves.
constexpr int kFirstVersionWithLabels = 10607;

[[noreturn]] void fail(const char* what) { throw DocumentFormatError(what); }

std::string_view fieldAt(const SplitFields& f, size_t i)
{
    if (i >= f.size()) fail("a line with a missing value");
    return f[i];
}
int intAt(const SplitFields& f, size_t i) { return parseIntField(fieldAt(f, i)); }
double realAt(const SplitFields& f, size_t i) { return parseRealField(fieldAt(f, i)); }

// The lines after "$VERSION", taken from the reader before anything is converted. A read
// past the last line gives an empty line and marks the file as cut short.
class Lines {
public:
    explicit Lines(DocReader& reader)
    {
        while (!reader.atEnd()) lines_.push_back(reader.readLine());
    }
    bool atEnd() const { return next_ >= lines_.size(); }
    std::string_view read()
    {
        if (atEnd()) {
            pastEnd_ = true;
            return {};
        }
        return lines_[next_++];
    }
    size_t left() const { return lines_.size() - next_; }
    // The file ends before a line that a record needs.
    [[noreturn]] void cutShort()
    {
        pastEnd_ = true;
        fail("the file ends inside a record");
    }
    bool pastEnd() const { return pastEnd_; }

private:
    std::vector<std::string_view> lines_;  // views into the reader's text
    size_t next_ = 0;
    bool pastEnd_ = false;
};

// A count stated in the file: non-negative and, at `linesEach` lines per item, within
// the lines that are left.
size_t countAt(const SplitFields& f, size_t i, size_t linesEach, Lines& lines)
{
    const int n = intAt(f, i);
    if (n < 0) fail("a negative count");
    if (size_t(n) * linesEach > lines.left()) lines.cutShort();
    return size_t(n);
}

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The first position of `what` (upper case) in `s` compared without ASCII case, or npos.
size_t findNoCase(std::string_view s, std::string_view what, size_t from = 0)
{
    for (size_t i = from; i + what.size() <= s.size(); ++i) {
        size_t k = 0;
        while (k < what.size() && upperAscii(s[i + k]) == what[k]) ++k;
        if (k == what.size()) return i;
    }
    return std::string_view::npos;
}

void replaceAll(std::string& s, std::string_view from, std::string_view to)
{
    std::string out;
    size_t pos = 0;
    for (size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
        out.append(s, pos, hit - pos);
        out += to;
    }
    if (pos == 0) return;
    out.append(s, pos, std::string::npos);
    s = std::move(out);
}

enum class BlockKind { Domain, Left, Right, SubVariable, Initial };

struct ScriptBlock {
    BlockKind kind;
    std::vector<std::string_view> lines;  // trailing blanks removed
};

class Converter {
public:
    Converter(Document& doc, int version) : doc_(doc), version_(version) {}

    // First pass. 0 at the end of the file, 7 at a keyword the format does not know
    // ("File format ERROR" shown); the records before it are applied.
    int readRecords(Lines& lines);
    // Second pass: the kept script blocks onto their pages, the coordinate names into
    // the graphs, and the closing steps.
    void finish();

private:
    bool record(std::string_view keyword, Lines& lines);
    void names(int list, Lines& lines);
    void stateVariables(Lines& lines);
    void inputData(Lines& lines);
    void domain1D(Lines& lines);
    void graphs(Lines& lines);
    bool graph(RGraphAttr& graph, Lines& lines);
    void variableAxis(RVaxisData& data, RAxisAttr& axis, int j, Lines& lines);
    static void scaleFields(RAxisAttr& axis, const SplitFields& f);
    void block(BlockKind kind, Lines& lines);
    std::vector<std::string>& domainPage() { return doc_.pages[doc_.g.PARMT ? Equation : Initial]; }
    void add(std::vector<std::string>& page, std::string_view prefix, std::string_view line, int& counter);

    Document& doc_;
    const int version_;
    SplitFields f_;
    std::vector<ScriptBlock> blocks_;
    std::vector<bool> graphOnTime_;  // per graph: its abscissa is t (else x)
    int domainEquations_ = 0;
};

int Converter::readRecords(Lines& lines)
{
    while (!lines.atEnd()) {
        splitFields(trimBlanks(lines.read()), ',', f_);
        if (f_.empty()) fail("an empty line where a keyword is expected");
        const std::string keyword(f_[0]);
        bool known = false;
        try {
            known = record(keyword, lines);
        } catch (const DocumentFormatError& e) {
            if (lines.pastEnd()) throw DocumentCutError(keyword);
            throw DocumentFormatError("its \"" + keyword + "\" record holds " + e.what());
        }
        if (lines.pastEnd()) throw DocumentCutError(keyword);
        if (!known) {
            messageSink().message("File format ERROR");
            return LoadOlderBadKeyword;
        }
    }
    return LoadOk;
}

bool Converter::record(std::string_view keyword, Lines& lines)
{
    RControlData& g = doc_.g;
    struct IntRecord { const char* keyword; int RControlData::*field; };
    struct RealRecord { const char* keyword; double RControlData::*field; };
    static constexpr IntRecord kInts[] = {
        {"$RESTART", &RControlData::RESTART}, {"$IFIL", &RControlData::IFIL},
        {"$LMAX", &RControlData::LMAX},       {"$IPRT", &RControlData::IPRT},
        {"$IPRN", &RControlData::IPRN},
    };
    static constexpr RealRecord kReals[] = {
        {"$DELT", &RControlData::DELT},   {"$DELP", &RControlData::DELP},
        {"$OMEGA", &RControlData::OMEGA}, {"$ALPHA", &RControlData::ALPHA},
        {"$TEND", &RControlData::TEND},
    };
    for (const auto& r : kInts) {
        if (keyword == r.keyword) {
            g.*r.field = intAt(f_, 1);
            return true;
        }
    }
    for (const auto& r : kReals) {
        if (keyword == r.keyword) {
            g.*r.field = realAt(f_, 1);
            return true;
        }
    }
    if (keyword == "$TITLE") {
        lines.read();
    } else if (keyword == "$NO" || keyword == "$MISES") {
        // Carried by the format, used by nothing here.
    } else if (keyword == "$PARMX" || keyword == "$PARMT") {
        const int value = intAt(f_, 1);
        const std::string name(trimBlanks(fieldAt(f_, 2)));
        (keyword == "$PARMX" ? g.PARMX : g.PARMT) = value;
        doc_.coordName[keyword == "$PARMX" ? 1 : 0] = name;
    } else if (keyword == "$DIVX") {
        domain1D(lines);
    } else if (keyword == "$VARATTR") {
        stateVariables(lines);
    } else if (keyword == "$SUBVATTR") {
        names(1, lines);
    } else if (keyword == "$INPATTR") {
        names(2, lines);
    } else if (keyword == "$TEMPATTR") {
        names(3, lines);
    } else if (keyword == "$INPDATA") {
        inputData(lines);
    } else if (keyword == "$GRAPH") {
        graphs(lines);
    } else if (keyword == "$DOMAIN") {
        block(BlockKind::Domain, lines);
    } else if (keyword == "$BCL") {
        block(BlockKind::Left, lines);
    } else if (keyword == "$BCR") {
        block(BlockKind::Right, lines);
    } else if (keyword == "$SUBVAR") {
        block(BlockKind::SubVariable, lines);
    } else if (keyword == "$INITIAL") {
        block(BlockKind::Initial, lines);
    } else if (keyword == "$REMSTART") {
        while (trimBlanks(lines.read()) != "$REMEND")
            if (lines.pastEnd()) return true;
    } else {
        return false;
    }
    return true;
}

// Sub variables (1), inputs (2) and temporaries (3): one trimmed name a line.
void Converter::names(int list, Lines& lines)
{
    const size_t n = countAt(f_, 1, 1, lines);
    std::vector<std::string> read(n);
    for (std::string& name : read) name = trimBlanks(lines.read());
    doc_.vnam[size_t(list)] = std::move(read);
    if (list == 1) doc_.nv[1] = int(n);
    else if (list == 2) doc_.ncv.inputs = int(n);
    else doc_.nv[2] = int(n);
}

// One "name, tolerance" line per state variable; the largest tolerance becomes EPS.
void Converter::stateVariables(Lines& lines)
{
    const size_t n = countAt(f_, 1, 1, lines);
    std::vector<std::string> read(n);
    doc_.g.EPS = 0.0;
    for (std::string& name : read) {
        splitFields(trimBlanks(lines.read()), ',', f_);
        name = trimBlanks(fieldAt(f_, 0));
        const double tolerance = realAt(f_, 1);
        if (tolerance > doc_.g.EPS) doc_.g.EPS = tolerance;
    }
    doc_.vnam[0] = std::move(read);
    doc_.nv[0] = int(n);
}

// "$INPDATA sets, selected": one header line per data set, then one line per input
// holding that input's value in each data set. Values a line does not give are 0.
void Converter::inputData(Lines& lines)
{
    InputData& ncv = doc_.ncv;
    const size_t sets = countAt(f_, 1, 1, lines);
    const int selected = intAt(f_, 2);
    // The selected set indexes the sets from here on: it must be one of them.
    if (selected < 1 || size_t(selected) > sets) fail("a selected data set that does not exist");
    const size_t inputs = size_t(ncv.inputs);
    if (inputs > lines.left() - sets) lines.cutShort();
    std::vector<std::string> header(sets);
    for (std::string& h : header) h = trimRightBlanks(lines.read());
    std::vector<std::vector<double>> rows(sets, std::vector<double>(inputs, 0.0));
    for (size_t i = 0; i < inputs; ++i) {
        splitFields(trimBlanks(lines.read()), ',', f_);
        if (f_.empty()) fail("an empty line where input values are expected");
        if (f_.size() > sets) fail("more input values than data sets");
        for (size_t k = 0; k < f_.size(); ++k) rows[k][i] = parseRealField(f_[k]);
    }
    ncv.header = std::move(header);
    ncv.rows = std::move(rows);
    ncv.selectedSet = selected - 1;
}

// "$DIVX", then "m, x0" and m lines "division, x": m straight segments along the x axis,
// the left end in region 1 and the right end in region 2, which the boundary blocks test.
void Converter::domain1D(Lines& lines)
{
    splitFields(trimBlanks(lines.read()), ',', f_);
    const size_t m = countAt(f_, 0, 1, lines);
    std::vector<RPoint> P(m + 1);
    std::vector<RSegment> S(m);
    P[0].x = realAt(f_, 1);
    P[0].region = 1;
    for (size_t i = 0; i < m; ++i) {
        splitFields(trimBlanks(lines.read()), ',', f_);
        const int division = intAt(f_, 0);
        const double x = realAt(f_, 1);
        P[i].segs.push_back(int(i));
        RPoint& next = P[i + 1];
        next.x = x;
        next.region = i + 1 == m ? 2 : 0;
        next.segs = {int(i)};
        RSegment& s = S[i];
        s.radius = 0.0;
        s.start = int(i);
        s.end = int(i + 1);
        s.type = 0;
        s.division = division;
        s.region = 0;
        s.bias = 0.0;
        s.hx = (P[i].x + x) * 0.5;
        s.hy = 0.0;
    }
    doc_.P = std::move(P);
    doc_.S = std::move(S);
    doc_.nGroup = 1;
}

void Converter::graphs(Lines& lines)
{
    // A graph takes at least its head line and its closing line.
    std::vector<RGraphAttr> read(countAt(f_, 1, 2, lines));
    std::vector<bool> onTime(read.size());
    for (size_t i = 0; i < read.size(); ++i) onTime[i] = graph(read[i], lines);
    doc_.ga = std::move(read);
    graphOnTime_ = std::move(onTime);
}

// One graph; true when its abscissa is the time coordinate, false for x.
bool Converter::graph(RGraphAttr& graph, Lines& lines)
{
    graph.name.clear();
    graph.number = 0;
    splitFields(trimBlanks(lines.read()), ',', f_);
    // Each variable axis takes at least three lines, and the closing line follows.
    const size_t a = countAt(f_, 1, 3, lines);
    if (version_ >= kFirstVersionWithLabels) graph.axis.label = trimBlanks(fieldAt(f_, 2));
    graph.axes.resize(a);
    graph.data.resize(a);
    for (size_t j = 0; j < a; ++j) variableAxis(graph.data[j], graph.axes[j], int(j), lines);
    splitFields(trimBlanks(lines.read()), ',', f_);
    const bool onTime = intAt(f_, 0) != 0;
    scaleFields(graph.axis, f_);
    graph.real2 = realAt(f_, 7);
    graph.real1 = realAt(f_, 8);
    return onTime;
}

void Converter::variableAxis(RVaxisData& data, RAxisAttr& axis, int j, Lines& lines)
{
    splitFields(trimBlanks(lines.read()), ',', f_);
    data.int2 = intAt(f_, 0);
    data.real3 = realAt(f_, 1);
    data.name = trimBlanks(fieldAt(f_, 2));
    axis.label = version_ >= kFirstVersionWithLabels ? std::string(trimBlanks(fieldAt(f_, 3))) : data.name;

    splitFields(trimBlanks(lines.read()), ',', f_);
    // The variable shown, counted from 1; 0 takes the axis's own position.
    const int variable = intAt(f_, 0);
    if (variable < 0) fail("an axis of a variable numbered below 1");
    data.int1 = variable != 0 ? variable - 1 : j;
    axis.number = j;
    scaleFields(axis, f_);
    data.real2 = realAt(f_, 7);
    data.real1 = realAt(f_, 8);

    splitFields(trimBlanks(lines.read()), ',', f_);
    if (intAt(f_, 0) < 0) {
        splitFields(trimBlanks(lines.read()), ',', f_);
        data.real4 = realAt(f_, 1);
        data.values.clear();
        return;
    }
    data.values.resize(countAt(f_, 0, 1, lines));
    for (double& v : data.values) {
        splitFields(trimBlanks(lines.read()), ',', f_);
        v = realAt(f_, 0);
    }
    data.real4 = -1.0;
}

// Fields 1 to 6 of an axis line: packed scale flags, minimum, interval, major ticks,
// exponent, minor interval.
void Converter::scaleFields(RAxisAttr& axis, const SplitFields& f)
{
    DecodeScale(&axis, intAt(f, 1));
    axis.minimum = realAt(f, 2);
    axis.interval = realAt(f, 3);
    axis.majorTicks = intAt(f, 4);
    axis.exponent = intAt(f, 5);
    axis.minorInterval = realAt(f, 6);
}

// The lines up to "$END"; a block that the file ends inside makes the file cut short.
void Converter::block(BlockKind kind, Lines& lines)
{
    ScriptBlock b{kind, {}};
    for (;;) {
        if (lines.atEnd()) lines.cutShort();
        const std::string_view line = lines.read();
        if (trimBlanks(line) == "$END") break;
        b.lines.push_back(trimRightBlanks(line));
    }
    blocks_.push_back(std::move(b));
}

void Converter::add(std::vector<std::string>& page, std::string_view prefix, std::string_view line, int& counter)
{
    std::string converted;
    ConvertEquation(doc_, line, converted, counter);
    page.emplace_back(scriptLineText(std::string(prefix) + converted));
}

void Converter::finish()
{
    const RControlData& g = doc_.g;
    for (const ScriptBlock& b : blocks_) {
        int counter = 0;
        switch (b.kind) {
        case BlockKind::Domain:
            for (std::string_view line : b.lines) add(domainPage(), "", line, counter);
            domainEquations_ = counter;
            break;
        case BlockKind::Left:
        case BlockKind::Right:
            if (g.PARMX) domainPage().push_back(b.kind == BlockKind::Left ? "%if:attribute(1)~1" : "%if:attribute(1)~2");
            for (std::string_view line : b.lines) add(domainPage(), "  ", line, counter);
            if (g.PARMX) domainPage().push_back("%end if");
            break;
        case BlockKind::SubVariable:
            doc_.pages[SubVariable].clear();
            for (std::string_view line : b.lines) add(doc_.pages[SubVariable], "", line, counter);
            break;
        case BlockKind::Initial:
            doc_.pages[Assume].clear();
            for (std::string_view line : b.lines) add(doc_.pages[Assume], "", line, counter);
            break;
        }
    }

    for (size_t i = 0; i < doc_.ga.size(); ++i) {
        RGraphAttr& graph = doc_.ga[i];
        graph.text = graphOnTime_[i] ? doc_.coordName[0] : doc_.coordName[1];
        if (version_ < kFirstVersionWithLabels) graph.axis.label = graph.text;
    }

    // Every data set holds one value per input, whichever of "$INPATTR" and "$INPDATA"
    // came first.
    for (auto& row : doc_.ncv.rows) row.resize(size_t(doc_.ncv.inputs), 0.0);

    if (!g.PARMX) {
        doc_.P.clear();
        doc_.S.clear();
        doc_.nGroup = 0;
    }
    for (int k = 1; k <= domainEquations_; ++k) domainPage().push_back("%equ:QUAV_Equation_" + std::to_string(k));
    if (g.PARMT) {
        for (const std::string& v : doc_.vnam[0])
            doc_.pages[Initial].push_back("%equ:" + v + "[" + doc_.coordName[0] + "]");
    }
}

}  // namespace

void ConvertEquation(const Document& doc, std::string_view line, std::string& out, int& counter)
{
    constexpr std::string_view kMarker = "%EQU:";
    const size_t comment = line.find('#');
    const size_t marker = findNoCase(line, kMarker);
    out.clear();
    if (marker != std::string_view::npos && (comment == std::string_view::npos || marker < comment)) {
        ++counter;
        const std::string name = "QUAV_Equation_" + std::to_string(counter) + "=";
        size_t pos = 0;
        for (size_t hit; (hit = findNoCase(line, kMarker, pos)) != std::string_view::npos; pos = hit + kMarker.size()) {
            out.append(line.substr(pos, hit - pos));
            out += name;
        }
        out.append(line.substr(pos));
    } else {
        out.assign(line);
    }
    const std::string& x = doc.coordName[1];
    replaceAll(out, "[0]", "[" + x + ",0]");
    replaceAll(out, "[1]", "[" + x + ",1]");
    replaceAll(out, "[2]", "[" + x + ",2]");
}

int convertOlderDocument(Document& doc, DocReader& reader, int version)
{
    if (version < kOldestConvertible) return LoadOlderTooOld;
    if (version >= kFirstUnconvertible) return LoadOlderTooNew;
    gReset(doc);
    for (auto& page : doc.pages) page.clear();
    Lines lines(reader);
    Converter converter(doc, version);
    const int result = converter.readRecords(lines);
    converter.finish();
    if (result == LoadOk) messageSink().message("V1.6 file conversion completed.");
    return result;
}

}  // namespace quav
