// Building the job text in one pass over the document, then writing it atomically.
//
// Every grid-point reference is checked against the grid being written before a byte is
// formatted, so the readers' one assumption, that every number names a node of the job,
// holds for each job this writer produces. Rows are formatted without printf: a job of a
// 100,000-node mesh is a few tens of megabytes of fixed-width fields.
#include "document/jobfile.h"

#include "document/docfile.h"
#include "platform/files.h"
#include "platform/numfmt.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>

namespace quav {

namespace {

constexpr int kEnclosing = 3;  // GP entries that never reach the job
// GP index i is grid point number i - kNumberShift of the job, which numbers from 1.
constexpr int kNumberShift = kEnclosing - 1;
// The third item of header line 5 is always 3; its readers carry it without effect.
constexpr int kHeaderItem3 = 3;

// Appends `v` right-aligned in `width` characters, exactly as "%<width>d" writes it.
void appendExact(std::string& out, long long v, int width)
{
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    const int n = int(end - buf);
    if (n < width) out.append(size_t(width - n), ' ');
    out.append(buf, size_t(n));
}

// One byte of code as " % 04d" writes it: a blank, a sign place and three digits.
void appendCodeByte(std::string& out, int8_t b)
{
    const int v = b;
    const int m = v < 0 ? -v : v;
    out += ' ';
    out += v < 0 ? '-' : ' ';
    out += char('0' + m / 100);
    out += char('0' + m / 10 % 10);
    out += char('0' + m % 10);
}

class JobText {
public:
    explicit JobText(std::string& out) : out_(out) {}

    void endLine() { out_ += "\r\n"; }
    void line(std::string_view text)
    {
        out_ += text;
        endLine();
    }
    // "%d <label>": the count line of a section.
    void countLine(long long count, std::string_view label)
    {
        appendExact(out_, count, 0);
        out_ += ' ';
        line(label);
    }

    // Items `perLine` a line: the line is ended after every full line and after a last,
    // shorter one; an empty block writes nothing.
    template <typename Item, typename Append>
    void block(std::span<const Item> items, int perLine, Append append)
    {
        int onLine = 0;
        for (const Item& item : items) {
            append(item);
            if (++onLine == perLine) {
                endLine();
                onLine = 0;
            }
        }
        if (onLine > 0) endLine();
    }
    void reals(std::span<const double> values)
    {
        block(values, 10, [this](double v) { appendRealField(out_, v); });
    }

    std::string& out() { return out_; }

private:
    std::string& out_;
};

// The grid as the job sees it: points 1 .. N, either the document's mesh from index 3
// on or the one stand-alone point of a problem without space coordinates.
struct JobGrid {
    std::span<const RGridPoint> points;
    RGridPoint standAlone;
    int count() const { return int(points.size()); }
};

bool fail(std::string* why, const std::string& reason)
{
    if (why) *why = reason;
    return false;
}

bool makeGrid(const Document& doc, JobGrid& grid, std::string* why)
{
    const RControlData& g = doc.g;
    if (!g.PARMX && !g.PARMY) {
        grid.standAlone.x = 1.0;
        grid.standAlone.y = 1.0;
        grid.points = std::span<const RGridPoint>(&grid.standAlone, 1);
        return true;
    }
    if (doc.GP.size() <= size_t(kEnclosing))
        return fail(why, "the problem uses a space coordinate but the document has no mesh");
    if (doc.GP.size() - kEnclosing > size_t(INT32_MAX / 2))
        return fail(why, "the mesh has more grid points than a job can number");
    grid.points = std::span<const RGridPoint>(doc.GP).subspan(kEnclosing);
    if (g.PARMX && g.PARMY && doc.CT.empty())
        return fail(why, "the two-dimensional mesh has grid points but no triangles");
    return true;
}

// True when internal index `index` is a grid point of the job.
bool namesPoint(long long index, int n) { return index >= kEnclosing && index - kNumberShift <= n; }

bool checkReferences(const Document& doc, const JobGrid& grid, std::string* why)
{
    const int n = grid.count();
    if (grid.points.data() != &grid.standAlone) {
        for (int i = 0; i < n; ++i)
            for (int k : grid.points[size_t(i)].nbrs)
                if (!namesPoint(k, n))
                    return fail(why, platform::format("grid point %d lists a neighbour that is no grid point", i + 1));
    }
    const auto tables = [&](const std::vector<RIntegral>& list, const char* kind, bool chainEnds) {
        for (size_t t = 0; t < list.size(); ++t)
            for (int item : list[t].items) {
                const long long index = chainEnds && item <= 0 ? -(long long)item : item;
                if (!namesPoint(index, n))
                    return fail(why, platform::format("%s integration table %zu (%s) names no grid point of the job",
                                                      kind, t + 1, list[t].name.c_str()));
            }
        return true;
    };
    if (!tables(doc.Integ1, "boundary", true) || !tables(doc.Integ2, "area", false)) return false;
    if (grid.points.data() == &grid.standAlone) return true;
    const long long m = (long long)doc.CT.size();
    for (size_t t = 0; t < doc.CT.size(); ++t) {
        const RCellTriangle& c = doc.CT[t];
        for (int k = 0; k < 3; ++k) {
            if (!namesPoint(c.v[k], n))
                return fail(why, platform::format("triangle %zu has a vertex that is no grid point", t + 1));
            if (c.nbr[k] < -1 || c.nbr[k] >= m)
                return fail(why, platform::format("triangle %zu has a neighbour that is no triangle", t + 1));
        }
    }
    return true;
}

// Rough size of the job text, so that it is built without regrowing.
size_t estimatedSize(const Document& doc, const JobGrid& grid, size_t times)
{
    size_t items = times + doc.ncv.constants.size() + size_t(std::max(doc.ncv.inputs, 0));
    size_t bytes = items * 23 + size_t(grid.count()) * (4 * 23 + 10 + 6 + 2);
    for (const RGridPoint& p : grid.points) bytes += (p.nbrs.size() + 1) * 7 + 2;
    for (const auto* list : {&doc.Integ1, &doc.Integ2})
        for (const RIntegral& t : *list) bytes += t.items.size() * 7 + 12;
    for (const auto& code : doc.equcode) bytes += code.size() * 5 + code.size() / 20 * 2 + 24;
    if (grid.points.data() != &grid.standAlone) bytes += doc.CT.size() * 40;
    return bytes + 1024;
}

// The values of the selected input data set, one per input (none without inputs); false
// (with `why`) when that set does not exist or holds too few values.
bool selectedInputs(const InputData& ncv, std::span<const double>& inputs, std::string* why)
{
    if (ncv.inputs <= 0) return true;
    if (ncv.selectedSet < 0 || size_t(ncv.selectedSet) >= ncv.rows.size()) {
        fail(why, platform::format("the selected input data set %d does not exist", ncv.selectedSet + 1));
        return false;
    }
    const std::vector<double>& row = ncv.rows[size_t(ncv.selectedSet)];
    if (row.size() < size_t(ncv.inputs)) {
        fail(why, "the selected input data set holds fewer values than there are inputs");
        return false;
    }
    inputs = std::span<const double>(row).first(size_t(ncv.inputs));
    return true;
}

}  // namespace

bool outputTimes(const RControlData& g, std::vector<double>& times, std::string* why)
{
    times.clear();
    if (!g.PARMT) {
        times.push_back(g.TSTART - 1.0);
        return true;
    }
    const double step = g.TGRID_A > 0 ? g.TGRID_A : std::fabs(g.TEND - g.TSTART) * 1.5;
    const auto tooMany = [&]() {
        return fail(why, platform::format("the output times would be more than %d", kMaxOutputTimes));
    };
    double last = g.TSTART;
    const auto take = [&](double t) {
        if (!(t > last)) return true;
        if (times.size() >= size_t(kMaxOutputTimes)) return false;
        times.push_back(t);
        last = t;
        return true;
    };
    // Regular point k is computed by multiplication, never by summing steps, so that
    // rounding does not drift over a long run.
    long long k = 1;
    const auto regularBefore = [&](double until) {
        for (double r = g.TSTART + double(k) * step; until > r; r = g.TSTART + double(k) * step) {
            if (k > kMaxOutputTimes || !take(r)) return false;
            ++k;
        }
        return true;
    };
    for (const double b : g.TGRID_B) {
        if (b >= g.TEND) break;
        if (!regularBefore(b) || !take(b)) return tooMany();
    }
    if (!regularBefore(g.TEND)) return tooMany();
    if (times.size() >= size_t(kMaxOutputTimes)) return tooMany();
    times.push_back(g.TEND);
    return true;
}

int jobFileText(const Document& doc, std::string& out, std::string* why)
{
    const RControlData& g = doc.g;
    JobGrid grid;
    std::vector<double> times;
    if (!makeGrid(doc, grid, why) || !checkReferences(doc, grid, why) || !outputTimes(g, times, why))
        return JobWriteFailed;

    const InputData& ncv = doc.ncv;
    std::span<const double> inputs;
    if (!selectedInputs(ncv, inputs, why)) return JobWriteFailed;

    out.clear();
    out.reserve(estimatedSize(doc, grid, times.size()));
    JobText w(out);
    w.line(platform::format("%d, %d, %d, %d, %d", g.RESTART, g.LMAX, g.IPRT, g.IPRN, g.asciiOutput));
    const auto realsLine = [&](std::initializer_list<double> values) {
        bool first = true;
        for (double v : values) {
            if (!first) out += ", ";
            appendE22(out, v);
            first = false;
        }
        w.endLine();
    };
    realsLine({g.TSTART, g.DELT, g.DELP});
    realsLine({g.OMEGA, g.ALPHA, g.EPS, g.EPSDIF});
    w.line(platform::format("%d, %d, %d, %d", doc.nv[0], doc.nv[1], doc.nv[2], doc.nv[3]));
    w.line(platform::format("%d, %d, %d, %d, %d", g.MISES, g.autoStep ? g.AUTODELT : 0, kHeaderItem3, g.METHOD,
                            g.IFIL));
    w.line(platform::format("%d, %d", g.PARMX, g.PARMY));

    w.countLine((long long)times.size(), "/timegrid");
    w.reals(times);

    const int n = grid.count();
    w.countLine(n, "/grid");
    std::vector<double> column(static_cast<size_t>(n));
    for (double RGridPoint::*member : {&RGridPoint::x, &RGridPoint::y, &RGridPoint::nx, &RGridPoint::ny}) {
        for (int i = 0; i < n; ++i) column[size_t(i)] = grid.points[size_t(i)].*member;
        w.reals(column);
    }

    w.countLine((long long)inputs.size(), "/input");
    w.reals(inputs);
    w.countLine((long long)ncv.constants.size(), "/constant");
    w.reals(ncv.constants);

    w.block(grid.points, 30, [&](const RGridPoint& p) { appendIntField(out, p.attribute, 10); });
    w.block(grid.points, 30, [&](const RGridPoint& p) { appendIntField(out, (long long)p.nbrs.size() + 1, 6); });
    for (int i = 0; i < n; ++i) {
        appendIntField(out, i + 1, 6);
        for (int k : grid.points[size_t(i)].nbrs) appendIntField(out, k - kNumberShift, 6);
        w.endLine();
    }

    const auto tables = [&](const std::vector<RIntegral>& list, const char* label) {
        w.countLine((long long)list.size(), label);
        for (const RIntegral& t : list) {
            appendExact(out, (long long)t.items.size(), 0);  // the item count stands alone
            w.endLine();
            w.block(std::span<const int>(t.items), 30, [&](int item) {
                out += ' ';
                appendExact(out, item > 0 ? item - kNumberShift : item + kNumberShift, 5);
            });
        }
    };
    tables(doc.Integ1, "/Integral1");
    tables(doc.Integ2, "/Integral2");

    const auto code = [&](std::span<const int8_t> bytes, std::string_view label) {
        w.countLine((long long)bytes.size(), label);
        w.block(bytes, 20, [&](int8_t b) { appendCodeByte(out, b); });
    };
    code(doc.equcode[Assume], "/Assume");
    code({}, "/Preset");
    code(doc.equcode[SubVariable], "/Sub Variable");
    code(doc.equcode[Initial], "/Initial");
    code(doc.equcode[Equation], "/Equation");

    if (grid.points.data() != &grid.standAlone && !doc.CT.empty()) {
        w.countLine((long long)doc.CT.size(), "/Triangle information");
        for (const RCellTriangle& c : doc.CT) {
            for (int k = 0; k < 3; ++k) appendIntField(out, c.v[k] - kNumberShift, 6);
            for (int k = 0; k < 3; ++k) appendIntField(out, c.nbr[k] + 1, 6);
            w.endLine();
        }
    }
    return JobOk;
}

int TempFileOut(const Document& doc, const std::string& path, std::string* why)
{
    // An old job never outlives a failed write: it would no longer match the document.
    // The name goes (a link as a link); one the gate keeps from being written (a file this
    // user may not write, a document, a device) is no job of this write's and stays.
    std::string text;
    int result = JobOk;
    try {
        result = jobFileText(doc, text, why);
    } catch (const std::bad_alloc&) {
        fail(why, "not enough memory for the job text");
        result = JobWriteFailed;
    }
    if (result != JobOk) {
        platform::removeFile(path);
        return result;
    }
    const platform::WriteStatus status = platform::writeFileAtomicStatus(path, text);
    if (status == platform::WriteStatus::Ok) return JobOk;
    fail(why, "cannot write " + path + ": " + platform::failureReason());
    if (status == platform::WriteStatus::WriteFailed) {
        const int cause = errno;
        platform::removeFile(path);
        errno = cause;
    }
    return status == platform::WriteStatus::CannotCreate ? JobCannotCreate : JobWriteFailed;
}

}  // namespace quav
