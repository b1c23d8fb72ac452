#include "driver/jobdata.h"

#include "driver/codepage.h"
#include "platform/files.h"
#include "platform/numfmt.h"
#include "solver/rfile.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

namespace quav::driver {

namespace {

using solver::RFile;

// The third item of header line 5, written as 3 whatever the template held, as the
// document's job writer writes it.
constexpr int kHeaderItem3 = 3;

// Ends the load with its result code.
struct LoadFailure {
    int code;
};

class ItemReader {
public:
    explicit ItemReader(RFile& f) : f_(f) {}

    int integer()
    {
        int v = 0;
        if (solver::ReadOneInteger(f_, v) != 0) throw LoadFailure{JobLoadBadItem};
        return v;
    }
    double real()
    {
        double v = 0;
        if (solver::ReadOneFloat(f_, v) != 0) throw LoadFailure{JobLoadBadItem};
        return v;
    }
    // A count of a section: never below zero. The items that follow are read one by
    // one, so a huge count in a short file ends at the file's end, not in memory.
    int count()
    {
        const int n = integer();
        if (n < 0) throw LoadFailure{JobLoadBadItem};
        return n;
    }
    void lineFeed() { solver::DoLineFeed(f_); }

    std::vector<double> reals(int n)
    {
        std::vector<double> v;
        for (int k = 0; k < n; ++k) v.push_back(real());
        return v;
    }
    std::vector<int> integers(long long n)
    {
        std::vector<int> v;
        for (long long k = 0; k < n; ++k) v.push_back(integer());
        return v;
    }

private:
    RFile& f_;
};

std::vector<std::vector<int>> readTables(ItemReader& r)
{
    const int entries = r.count();
    std::vector<std::vector<int>> tables;
    for (int e = 0; e < entries; ++e) tables.push_back(r.integers(r.count()));
    return tables;
}

void readHeader(ItemReader& r, DriverJob& j)
{
    j.RESTART = r.integer(), j.LMAX = r.integer(), j.IPRT = r.integer(), j.IPRN = r.integer();
    j.asciiOutput = r.integer();
    r.lineFeed();
    j.TSTART = r.real(), j.DELT = r.real(), j.DELP = r.real();
    r.lineFeed();
    j.OMEGA = r.real(), j.ALPHA = r.real(), j.EPS = r.real(), j.EPSDIF = r.real();
    r.lineFeed();
    j.nvar = r.integer(), j.nsub = r.integer(), j.ntemp = r.integer(), j.nsym = r.integer();
    r.lineFeed();
    j.MISES = r.integer(), j.AUTODELT = r.integer();
    r.integer();  // kHeaderItem3, whatever the file holds
    j.METHOD = r.integer(), j.IFIL = r.integer();
    r.lineFeed();
    j.PARMX = r.integer(), j.PARMY = r.integer();
    r.lineFeed();
}

void readTimes(ItemReader& r, DriverJob& j)
{
    const int nTimes = r.count();
    r.lineFeed();
    j.times = r.reals(nTimes);
}

void readJob(ItemReader& r, DriverJob& j)
{
    readHeader(r, j);
    readTimes(r, j);

    const int n = r.count();
    r.lineFeed();
    j.x = r.reals(n);
    j.y = r.reals(n);
    j.nx = r.reals(n);
    j.ny = r.reals(n);

    const int nInputs = r.count();
    r.lineFeed();
    j.inputs = r.reals(nInputs);
    const int nConstants = r.count();
    r.lineFeed();
    j.constants = r.reals(nConstants);

    j.attributes = r.integers(n);
    j.listLengths = r.integers(n);
    long long total = 0;
    for (const int len : j.listLengths) {
        if (len < 0) throw LoadFailure{JobLoadBadItem};
        total += len;
    }
    j.lists = r.integers(total);

    j.integ1 = readTables(r);
    j.integ2 = readTables(r);

    for (auto& group : j.code) {
        const int bytes = r.count();
        r.lineFeed();
        group = r.integers(bytes);
    }

    if (j.PARMX != 0 && j.PARMY != 0) {
        const int m = r.count();
        r.lineFeed();
        for (int t = 0; t < m; ++t) {
            std::array<int, 6> tri{};
            for (int& v : tri) v = r.integer();
            j.triangles.push_back(tri);
        }
    }
    j.timeDependent = !j.times.empty() && j.times.back() >= j.TSTART ? 1 : 0;
}

// Values of one block, `perLine` to a line, each appended by `append`; a shorter last
// line is ended too and an empty block writes nothing.
template <typename T, typename Append>
void appendBlock(std::string& out, const std::vector<T>& values, int perLine, Append append)
{
    int onLine = 0;
    for (const T v : values) {
        append(v);
        if (++onLine == perLine) {
            out += "\r\n";
            onLine = 0;
        }
    }
    if (onLine > 0) out += "\r\n";
}

// The solver reads numbers only: a value that is not a finite number ("NAN", "INF" in
// the file) would end its run as an unreadable job, or run it on a wrong one.
double finite(double v, const std::string& what)
{
    if (!std::isfinite(v)) throw std::invalid_argument(what + " is not a finite number");
    return v;
}

// A block of reals, ten to a line as "%22.14E"; `what` names the values in a refusal.
// Fields follow one another without a separator, so a value that fills its field (a
// negative one with a three-digit exponent) gets a blank in front, as the document's job
// writer gives it: the readers would take it and the value before it for one item.
void appendReals(std::string& out, const std::vector<double>& values, const char* what)
{
    for (size_t k = 0; k < values.size(); ++k) finite(values[k], std::string(what) + " " + std::to_string(k + 1));
    appendBlock(out, values, 10, [&out](double v) { platform::appendRealField(out, v); });
}

// A block of integers `perLine` to a line, each as "%<width>d", with a blank in front of
// one that fills its field (an attribute of ten digits, a grid number of six).
void appendIntegers(std::string& out, const std::vector<int>& values, int perLine, int width)
{
    appendBlock(out, values, perLine, [&out, width](int v) { platform::appendIntField(out, v, width); });
}

void appendLine(std::string& out, const std::string& line)
{
    out += line;
    out += "\r\n";
}

void appendTables(std::string& out, const std::vector<std::vector<int>>& tables, const char* label)
{
    appendLine(out, platform::format("%d /%s", int(tables.size()), label));
    for (const auto& items : tables) {
        appendLine(out, platform::format("%d", int(items.size())));
        appendBlock(out, items, 30, [&out](int v) { out += platform::format(" %5d", v); });
    }
}

}  // namespace

int LoadTempFile(const std::string& path, DriverJob& job)
{
    job = DriverJob{};
    try {
        const TextFile file = readTextFile(path);
        if (file.status == TextFile::Missing) return JobLoadMissing;
        if (file.status == TextFile::Empty) return JobLoadFailed;
        RFile f;
        f.name = path;
        solver::StartText(f, file.text);
        ItemReader reader(f);
        readJob(reader, job);
        return JobLoadOk;
    } catch (const LoadFailure& failure) {
        return failure.code;
    } catch (...) {
        return JobLoadFailed;
    }
}

bool ReadJobHeader(const std::string& path, DriverJob& job)
{
    job = DriverJob{};
    bool headerRead = false;
    try {
        RFile f;
        f.name = path;
        solver::StartFile(f, solver::Encoding::Ansi, solver::Eio::Read, false);
        ItemReader reader(f);
        DriverJob header;
        readHeader(reader, header);
        job = header;
        headerRead = true;
        readTimes(reader, job);
    } catch (...) {
        // Whatever was read whole stays.
    }
    return headerRead;
}

std::string formatJob(const DriverJob& j)
{
    using platform::format;
    std::string out;
    appendLine(out, format("%d, %d, %d, %d, %d", j.RESTART, j.LMAX, j.IPRT, j.IPRN, j.asciiOutput));
    appendLine(out, format("%22.14E, %22.14E, %22.14E", finite(j.TSTART, "TSTART"), finite(j.DELT, "DELT"),
                           finite(j.DELP, "DELP")));
    appendLine(out, format("%22.14E, %22.14E, %22.14E, %22.14E", finite(j.OMEGA, "OMEGA"), finite(j.ALPHA, "ALPHA"),
                           finite(j.EPS, "EPS"), finite(j.EPSDIF, "EPSDIF")));
    appendLine(out, format("%d, %d, %d, %d", j.nvar, j.nsub, j.ntemp, j.nsym));
    appendLine(out, format("%d, %d, %d, %d, %d", j.MISES, j.AUTODELT, kHeaderItem3, j.METHOD, j.IFIL));
    appendLine(out, format("%d, %d", j.PARMX, j.PARMY));

    appendLine(out, format("%d /timegrid", int(j.times.size())));
    appendReals(out, j.times, "output time");
    appendLine(out, format("%d /grid", j.gridCount()));
    appendReals(out, j.x, "grid x");
    appendReals(out, j.y, "grid y");
    appendReals(out, j.nx, "grid normal x");
    appendReals(out, j.ny, "grid normal y");
    appendLine(out, format("%d /input", int(j.inputs.size())));
    appendReals(out, j.inputs, "input");
    appendLine(out, format("%d /constant", int(j.constants.size())));
    appendReals(out, j.constants, "constant");

    if (j.gridCount() > 0) {
        appendIntegers(out, j.attributes, 30, 10);
        appendIntegers(out, j.listLengths, 30, 6);
        size_t at = 0;
        for (const int len : j.listLengths) {
            for (int k = 0; k < len && at < j.lists.size(); ++k) platform::appendIntField(out, j.lists[at++], 6);
            out += "\r\n";
        }
    }
    appendTables(out, j.integ1, "Integral1");
    appendTables(out, j.integ2, "Integral2");

    static const char* const kGroupLabels[] = {"Assume", "Preset", "Sub Variable", "Initial", "Equation"};
    for (int g = 0; g < 5; ++g) {
        if (g == DriverJob::Preset) {
            appendLine(out, "0 /Preset");
            continue;
        }
        appendLine(out, format("%d /%s", int(j.code[g].size()), kGroupLabels[g]));
        appendBlock(out, j.code[g], 20, [&out](int v) { out += platform::format(" % 04d", v); });
    }
    if (!j.triangles.empty()) {
        appendLine(out, format("%d /Triangle information", int(j.triangles.size())));
        for (const auto& t : j.triangles) {
            for (const int v : t) platform::appendIntField(out, v, 6);
            out += "\r\n";
        }
    }
    return out;
}

bool SaveTempFile(const std::string& path, const DriverJob& job, std::string* why)
{
    const auto failed = [&](const std::string& reason) {
        if (why) *why = "cannot write " + path + ": " + reason;
        return true;
    };
    try {
        if (platform::writeFileAtomicStatus(path, formatJob(job)) == platform::WriteStatus::Ok) return false;
        return failed(platform::failureReason());
    } catch (const std::invalid_argument& notFinite) {
        return failed(notFinite.what());
    } catch (const std::bad_alloc&) {
        return failed("not enough memory");
    }
}

}  // namespace quav::driver
