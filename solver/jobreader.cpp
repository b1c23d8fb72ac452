/*
 * Reads a job file as a stream of items, by position, into the parameter blocks and the work
 * area's real, integer and byte views. A Reader wraps each item read and turns an unreadable item,
 * a negative count or a placement reaching capacity into a ReadStop carrying a result code, which
 * datain returns. readJob reads the header, then the reals from word 0, then the integers after
 * them, then the code groups, each step returning the next free word. checkJobTables later bounds
 * the grid numbers, which are stored unchecked.
 */
#include "solver/jobreader.h"

#include <exception>
#include <string_view>

namespace quav::solver {

namespace {

// Ends the reading with a result code.
struct ReadStop {
    // One of the kRead result codes that datain returns.
    int code;
    // The text datain hands back through `why`.
    std::string why;
};

// Labels of code groups 1 to 5 in reading order, used only in messages.
constexpr std::array<std::string_view, 5> kGroupLabels{"Assume", "Preset", "Sub Variable", "Initial", "Equation"};

class Reader {
public:
    // Keeps references to the open file and the area; both must outlive the reader.
    Reader(RFile& job, const WorkArea& area) : job_(job), area_(area) {}

    int integer(std::string_view what)
    {
        int v = 0;
        // A nonzero status from the item read ends the whole reading with kReadBadItem and names
        // the section.
        if (ReadOneInteger(job_, v) != 0) throw ReadStop{kReadBadItem, "unreadable item in " + std::string(what)};
        return v;
    }

    double real(std::string_view what)
    {
        double v = 0;
        if (ReadOneFloat(job_, v) != 0) throw ReadStop{kReadBadItem, "unreadable item in " + std::string(what)};
        return v;
    }

    int count(std::string_view what)
    {
        const int v = integer(what);
        // Zero is a valid count; only a negative one stops the read.
        if (v < 0) throw ReadStop{kReadBadItem, "negative count in " + std::string(what)};
        return v;
    }

    void lineFeed() { DoLineFeed(job_); }

    // A placement that would end at `end` words (exclusive) must stay below the capacity.
    void fit(Words end, std::string_view what) const
    {
        // Uses >=, so with capacity 100 and w = 90 a section of 10 is refused while one of 9
        // passes.
        if (end >= area_.capacity())
            throw ReadStop{kReadTooSmall, "the work area is too small for " + std::string(what)};
    }

    void reals(Words at, Words n, std::string_view what)
    {
        // Stores without a capacity check, so callers call fit first.
        for (Words k = 0; k < n; ++k) area_.real[size_t(at + k)] = real(what);
    }

    void integers(Words at, Words n, std::string_view what)
    {
        for (Words k = 0; k < n; ++k) area_.ints[size_t(at + k)] = integer(what);
    }

private:
    RFile& job_;
    const WorkArea& area_;
};

void readHeader(Reader& in, ParamBlocks& blocks)
{
    int h1[5], h4[4], h5[5], h6[2];
    double h2[3], h3[4];
    for (int& v : h1) v = in.integer("header line 1");
    in.lineFeed();
    for (double& v : h2) v = in.real("header line 2");
    in.lineFeed();
    for (double& v : h3) v = in.real("header line 3");
    in.lineFeed();
    for (int& v : h4) v = in.count("header line 4");
    in.lineFeed();
    for (int& v : h5) v = in.integer("header line 5");
    in.lineFeed();
    for (int& v : h6) v = in.integer("header line 6");
    in.lineFeed();

    auto& i = blocks.i;
    auto& r = blocks.r;
    i[islot::RESTART] = h1[0];
    i[islot::LMAX] = h1[1];
    i[islot::IPRT] = h1[2];
    i[islot::IPRN] = h1[3];
    i[islot::ascii] = h1[4];
    r[rslot::TSTART] = h2[0];
    r[rslot::DELT] = h2[1];
    r[rslot::DELP] = h2[2];
    r[rslot::OMEGA] = h3[0];
    r[rslot::ALPHA] = h3[1];
    r[rslot::EPS] = h3[2];
    r[rslot::EPSDIF] = h3[3];
    i[islot::nvar] = h4[0];
    i[islot::nsub] = h4[1];
    i[islot::ntemp] = h4[2];
    i[islot::nsym] = h4[3];
    i[islot::MISES] = h5[0];
    i[islot::AUTODELT] = h5[1];
    i[islot::item3] = h5[2];
    i[islot::IFIL] = h5[4];
    i[islot::PARMX] = h6[0];
    i[islot::PARMY] = h6[1];

    // Without a space coordinate only the difference form applies; 0 asks for the form
    // that suits the coordinates.
    const int parmx = h6[0], parmy = h6[1];
    int method = h5[3];
    // For example, parmx = 1, parmy = 0 with method 0 gives 1, and method 2 with parmx = parmy = 0
    // also gives 1.
    if (method == 0) method = (parmx >= 1 && parmy >= 1) ? 2 : 1;
    else if (parmx == 0 && parmy == 0) method = 1;
    i[islot::METHOD] = method;
}

// Places a section of `n` reals at word `w` and reads it; the section's offset. `w` moves
// past it.
int realSection(Reader& in, Words& w, Words n, std::string_view what)
{
    in.fit(w + n, what);
    const int at = int(w);
    in.reals(w, n, what);
    w += n;
    return at;
}

// The real part from word 0: output times, the grid's coordinates and normals, inputs and
// constants; the first word after it.
Words readReals(Reader& in, const WorkArea& area, ParamBlocks& blocks, JobOffsets& o)
{
    Words w = 0;
    const int nout = in.count("the output times");
    in.lineFeed();
    blocks.i[islot::nout] = nout;
    if (nout < 1) throw ReadStop{kReadBadItem, "a job needs at least one output time"};
    o.iptime = realSection(in, w, nout, "the output times");
    // TEND is the last output time, at w - 1; the check for nout >= 1 above keeps this inside the
    // section.
    blocks.r[rslot::TEND] = area.real[size_t(w - 1)];

    const int nn = in.count("the grid");
    in.lineFeed();
    blocks.i[islot::nn] = nn;
    // The four grid arrays are checked in two steps: x and y against w + 2 nn, then the normals at
    // ipy + 3 nn, the same end as w + 4 nn from the start.
    in.fit(w + 2 * Words(nn), "the grid");
    o.ipx = int(w);
    in.reals(w, nn, "the grid (x)");
    w += nn;
    o.ipy = int(w);
    in.reals(w, nn, "the grid (y)");
    w += nn;
    in.fit(o.ipy + 3 * Words(nn), "the grid");
    o.ipnrmx = int(w);
    in.reals(w, nn, "the grid (normal x)");
    w += nn;
    o.ipnrmy = int(w);
    in.reals(w, nn, "the grid (normal y)");
    w += nn;

    const int ninp = in.count("the inputs");
    in.lineFeed();
    blocks.i[islot::ninp] = ninp;
    o.ipinp = realSection(in, w, ninp, "the inputs");

    const int ncons = in.count("the constants");
    in.lineFeed();
    blocks.i[islot::ncons] = ncons;
    o.ipcons = realSection(in, w, ncons, "the constants");
    return w;
}

// The integer part of the `nn` nodes from integer index 2w: node attributes, node lists,
// the boundary and the area integration tables; the first whole word after it.
Words readIntegers(Reader& in, const WorkArea& area, int nn, Words w, JobOffsets& o)
{
    // Integers have an index of their own, two to a word, so the integer part begins at index 2w.
    // fitInts rounds an integer count up to words: 5 integers need 3.
    const Words base = 2 * w;
    Words t = 0;  // integers placed so far
    const auto fitInts = [&](Words n, std::string_view what) { in.fit(w + (n + 1) / 2, what); };
    o.ipireg = int(base);
    t = nn;
    fitInts(t, "the node attributes");
    in.integers(base, nn, "the node attributes");
    o.ipmcon = o.ipireg + nn;
    t = 2 * Words(nn);
    fitInts(t, "the node list lengths");
    // Each length is read as a count, so a negative list length stops the read.
    for (int i = 0; i < nn; ++i) area.ints[size_t(o.ipmcon + i)] = in.count("the node list lengths");
    o.ipixcn = o.ipmcon + nn;
    // The lists themselves follow the 3 nn slots of attributes, lengths and starts.
    o.ipmpjt = o.ipmcon + 2 * nn;
    t = 3 * Words(nn);
    fitInts(t, "the node lists");
    Words listed = 0;
    for (int i = 0; i < nn; ++i) {
        const Words len = area.ints[size_t(o.ipmcon + i)];
        // A list starts at the total length of the lists before it: lengths 2, 3, 1 give starts 0,
        // 2, 5.
        area.ints[size_t(o.ipixcn + i)] = int(listed);
        // Each list is checked against capacity before its items are read.
        fitInts(t + len, "the node lists");
        in.integers(o.ipmpjt + listed, len, "the node lists");
        listed += len;
        t += len;
    }

    // A table set: its count, then each table's length and items; `ends` holds the
    // cumulative ends, `items` the items one after another.
    const auto readTables = [&](int& ends, int& items, std::string_view what) {
        const int count = in.count(what);
        ends = int(base + t);
        t += count;
        fitInts(t, what);
        items = ends + count;
        Words used = 0;
        for (int e = 0; e < count; ++e) {
            const int m = in.count(what);
            fitInts(t + m, what);
            in.integers(items + used, m, what);
            used += m;
            t += m;
            area.ints[size_t(ends + e)] = int(used);
        }
    };
    readTables(o.ipgdp1, o.ipgrid1, "the boundary integration tables");
    readTables(o.ipgdp2, o.ipgrid2, "the area integration tables");
    // The integers placed so far are rounded up to whole words past w.
    return w + (t + 1) / 2;
}

// The five code groups one after another from byte 8w; the first whole word after them.
Words readCodeGroups(Reader& in, const WorkArea& area, Words w, std::array<int, 6>& groups, JobOffsets& o)
{
    // There are eight bytes to a word, so the code begins at byte index 8w of the byte view.
    o.ipmequ = int(8 * w);
    Words b = 0;
    groups[0] = 0;
    for (int g = 1; g <= 5; ++g) {
        const std::string what = "the code group " + std::string(kGroupLabels[size_t(g - 1)]);
        const int n = in.count(what);
        in.lineFeed();
        // The check covers every byte placed so far plus this group, rounded up to words: b = 10
        // and n = 7 need 3 words past w.
        in.fit(w + (b + n + 7) / 8, what);
        for (int k = 0; k < n; ++k) {
            const int v = in.integer(what);
            // Bytes are checked one at a time, so the bytes before a bad one are already stored
            // when the read stops.
            if (v < kMinCodeByte || v > kMaxCodeByte)
                throw ReadStop{kReadBadItem, "code byte " + std::to_string(v) + " out of range in " + what +
                                                 " at byte " + std::to_string(k + 1)};
            area.bytes[size_t(o.ipmequ + b + k)] = static_cast<signed char>(v);
        }
        b += n;
        groups[size_t(g)] = int(b);
    }
    // The first free word after the code, rounded up: 17 bytes in all give w + 3.
    return w + (b + 7) / 8;
}

void readJob(Reader& in, const WorkArea& area, std::array<int, 6>& groups, ParamBlocks& blocks, Words& firstFree,
             JobOffsets& o)
{
    // firstFree is set only after the last step, so a failed read leaves it at 0.
    firstFree = 0;
    readHeader(in, blocks);
    Words w = readReals(in, area, blocks, o);
    // nn comes from the parameter block that readReals has just filled.
    w = readIntegers(in, area, blocks.i[islot::nn], w, o);
    firstFree = readCodeGroups(in, area, w, groups, o);
}

}  // namespace

int datain(RFile& job, const WorkArea& area, std::array<int, 6>& groupOffsets, ParamBlocks& blocks,
           Words& firstFree, JobOffsets& o, std::string* why)
{
    // Every failure becomes a return code: a ReadStop keeps its code and text, a standard
    // exception becomes kReadFailure with its message, anything else kReadFailure with a fixed
    // text.
    try {
        Reader in(job, area);
        readJob(in, area, groupOffsets, blocks, firstFree, o);
        return kReadOk;
    } catch (const ReadStop& stop) {
        if (why) *why = stop.why;
        return stop.code;
    } catch (const std::exception& e) {
        if (why) *why = e.what();
        return kReadFailure;
    } catch (...) {
        if (why) *why = "unexpected failure while reading";
        return kReadFailure;
    }
}

// Checks that each node's list length is at least 1 and that every listed number lies in 1 to nn.
// It then walks both table sets, taking the table count as the gap between the ends and items
// offsets.
bool checkJobTables(const WorkArea& area, const RunParameters& p, const JobOffsets& o, std::string* why)
{
    const Words nn = p.nn;
    const auto fail = [why](std::string text) {
        if (why) *why = std::move(text);
        return false;
    };
    const auto at = [&area](Words i) { return area.ints[size_t(i)]; };
    for (Words i = 0; i < nn; ++i) {
        const int len = at(o.ipmcon + i);
        if (len < 1) return fail("node " + std::to_string(i + 1) + " has an empty node list");
        const Words start = o.ipmpjt + at(o.ipixcn + i);
        for (int k = 0; k < len; ++k) {
            const int g = at(start + k);
            if (g < 1 || g > nn)
                return fail("node list of node " + std::to_string(i + 1) + " names node " + std::to_string(g));
        }
    }
    const auto checkTables = [&](int ends, int items, bool negatedAllowed, std::string_view what) {
        const int count = items - ends;
        // With no tables the total is 0 and no item is read; otherwise the last cumulative end is
        // the item count, so ends 4, 6 give 6.
        const int total = count > 0 ? at(ends + count - 1) : 0;
        for (int k = 0; k < total; ++k) {
            const Words g = at(items + k);
            // Boundary items may be negated, so -3 is checked as node 3; area items must be
            // positive as they stand.
            const Words node = negatedAllowed && g < 0 ? -g : g;
            if (node < 1 || node > nn)
                return fail(std::string(what) + " item " + std::to_string(k + 1) + " names node " + std::to_string(g));
        }
        return true;
    };
    // The boundary tables are checked first, and a failure there skips the area tables.
    return checkTables(o.ipgdp1, o.ipgrid1, true, "boundary integration table") &&
           checkTables(o.ipgdp2, o.ipgrid2, false, "area integration table");
}

}  // namespace quav::solver
