#include "driver/qvdfile.h"

#include "driver/codepage.h"
#include "geometry/grading.h"
#include "platform/ansi.h"
#include "platform/files.h"
#include "platform/numfmt.h"
#include "platform/paths.h"
#include "runner/runfiles.h"
#include "solver/rfile.h"

#include <cmath>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

namespace quav::driver {

namespace {

constexpr long long kMaxGridPoints = 10'000'000;

std::string_view trim(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

bool isEnd(std::string_view line) { return platform::asciiUpper(trim(line)) == "$END"; }

// A path of the description: relative ones are taken from the description's folder.
std::string resolve(const std::string& descriptionPath, const std::string& path)
{
    if (!path.empty() && path.front() == '/') return platform::canonicalPath(path);
    return platform::canonicalPath(platform::joinPath(platform::folderOf(descriptionPath), path));
}

bool samePath(const std::string& a, const std::string& b) { return a == b || platform::sameFile(a, b); }

// Whether `path` is a folder's name ("t.DAT/") that leads to no folder; the kernel's reason
// then goes to `refusal`.
bool refusedAsFolderName(const std::string& path, std::string& refusal)
{
    if (platform::folderNameRefusal(path) == 0) return false;
    refusal = path + ": " + platform::failureReason();
    return true;
}

// A destination that is one of the files its own run writes beside it (job.OUT, say)
// would be overwritten by that run; one whose run files include the template or the
// description would overwrite those.
bool namesARunFile(const std::string& destination, const std::string& description, const std::string& templatePath)
{
    for (const std::string& kept : {destination, description, templatePath})
        if (!runFileAt(destination, kept, true).empty()) return true;
    return false;
}

// A destination named like a document, or a link to one: writing the job there would
// overwrite the user's document.
bool namesADocument(const std::string& path) { return platform::leadsToExtension(path, ".QVS"); }

// Stops loading with a result code.
struct Stop {
    int code;
};

class Lines {
public:
    // `unreadableLast`: one more line follows `lines`, one that cannot be read.
    Lines(std::vector<std::string> lines, bool unreadableLast)
        : lines_(std::move(lines)), unreadableLast_(unreadableLast)
    {
    }
    bool atEnd() const { return next_ >= lines_.size() + (unreadableLast_ ? 1 : 0); }
    // The next line. A line that cannot be read fails with `codeOtherwise`, as does a
    // block that runs into the end of the file.
    const std::string& take(int codeOtherwise)
    {
        if (next_ >= lines_.size()) throw Stop{codeOtherwise};
        return lines_[next_++];
    }

private:
    std::vector<std::string> lines_;
    bool unreadableLast_ = false;
    size_t next_ = 0;
};

double toReal(std::string_view text)
{
    const auto v = platform::parseDouble(text);
    if (!v) throw Stop{DescriptionBadLine};
    return *v;
}

int toInt(std::string_view text)
{
    const auto v = platform::parseInt(text);
    if (!v) throw Stop{DescriptionBadLine};
    return *v;
}

// The first `n` items of a $GRID data line, converted.
template <typename T>
std::vector<T> gridItems(const std::string& line, size_t n)
{
    const auto items = solver::splitCommaText(line);
    if (items.size() < n) throw Stop{DescriptionBadLine};
    std::vector<T> out;
    for (size_t k = 0; k < n; ++k) {
        if constexpr (std::is_same_v<T, int>) out.push_back(toInt(items[k]));
        else out.push_back(toReal(items[k]));
    }
    return out;
}

void readTimeBlock(Lines& lines, DriverJob& job)
{
    if (!job.timeDependent) throw Stop{DescriptionTimeOnSteady};
    std::vector<double> values;
    for (;;) {
        const std::string& line = lines.take(DescriptionBadLine);
        if (isEnd(line)) break;
        values.push_back(toReal(line));
    }
    if (values.size() < 2) throw Stop{DescriptionShortTimes};
    // The run takes each output time from where it stands: one before its predecessor is
    // passed over without its output, and an end time (the last) before the start turns
    // the job into one without time; both runs would end as if all had gone well. Equal
    // neighbours are harmless: the later one is reached already. So is an end time at the
    // start: the run gives its results at the start and ends there, as a job of a
    // document whose end time is its start time does.
    for (size_t k = 2; k < values.size(); ++k)
        if (!(values[k] >= values[k - 1])) throw Stop{DescriptionBadLine};
    if (!(values.back() >= values.front())) throw Stop{DescriptionBadLine};
    job.TSTART = values.front();
    job.times.assign(values.begin() + 1, values.end());
}

void readInputBlock(Lines& lines, DriverJob& job)
{
    for (;;) {
        const std::string& line = lines.take(DescriptionBadLine);
        if (isEnd(line)) break;
        const auto items = solver::splitCommaText(line);
        if (items.size() < 2) throw Stop{DescriptionBadLine};
        const int k = toInt(items[0]);
        const double value = toReal(items[1]);
        if (k < 1 || size_t(k) > job.inputs.size()) throw Stop{DescriptionBadLine};
        job.inputs[size_t(k) - 1] = value;
    }
}

void readGridBlock(Lines& lines, DriverJob& job)
{
    if ((job.PARMX != 0) == (job.PARMY != 0)) throw Stop{DescriptionGridNotOneD};
    const std::string& first = lines.take(DescriptionBadLine);
    const size_t n = solver::splitCommaText(first).size();
    const auto coordinates = gridItems<double>(first, n);
    const size_t intervals = n > 0 ? n - 1 : 0;
    const auto pointAttributes = gridItems<int>(lines.take(DescriptionBadLine), n);
    const auto intervalAttributes = gridItems<int>(lines.take(DescriptionBadLine), intervals);
    const auto divisions = gridItems<int>(lines.take(DescriptionBadLine), intervals);
    const auto biases = gridItems<double>(lines.take(DescriptionBadLine), intervals);
    if (!isEnd(lines.take(DescriptionGridNotClosed))) throw Stop{DescriptionGridNotClosed};
    if (CreateGridData(job, int(n), coordinates, pointAttributes, intervalAttributes, divisions, biases) != DescriptionOk)
        throw Stop{DescriptionBadLine};
}

void skipBlock(Lines& lines)
{
    while (!isEnd(lines.take(DescriptionBadLine))) {
    }
}

// Applies one keyword line. False when the keyword is not one of the table.
bool applyKeyword(const std::string& key, const std::vector<std::string>& items, const std::string& qvdPath,
                  JobDescription& d)
{
    DriverJob& j = d.job;
    struct IntKey {
        const char* name;
        int* cell;
        bool timeOnly;
    };
    struct RealKey {
        const char* name;
        double* cell;
        bool timeOnly;
    };
    const IntKey ints[] = {{"$RESTART", &j.RESTART, false},     {"$METHOD", &j.METHOD, false},
                           {"$LMAX", &j.LMAX, false},           {"$IPRT", &j.IPRT, false},
                           {"$IPRN", &j.IPRN, false},           {"$OUTPUTINTERVAL", &j.IFIL, true},
                           {"$ASCIIOUTPUT", &j.asciiOutput, false}, {"$MANUALCLOSE", &d.manualClose, false},
                           {"$AUTODELT", &j.AUTODELT, true}};
    const RealKey reals[] = {{"$DELP", &j.DELP, false},   {"$DELT", &j.DELT, true},   {"$OMEGA", &j.OMEGA, false},
                             {"$ALPHA", &j.ALPHA, false}, {"$EPS", &j.EPS, false}, {"$EPSDIF", &j.EPSDIF, false}};

    const auto value = [&](bool timeOnly) -> const std::string& {
        if (timeOnly && !j.timeDependent) throw Stop{DescriptionTimeOnSteady};
        if (items.size() < 2) throw Stop{DescriptionBadLine};
        return items[1];
    };
    for (const auto& k : ints)
        if (key == k.name) {
            *k.cell = toInt(value(k.timeOnly));
            return true;
        }
    for (const auto& k : reals)
        if (key == k.name) {
            *k.cell = toReal(value(k.timeOnly));
            return true;
        }
    if (key == "$DESTINATION") {
        const std::string& path = value(false);
        if (path.empty()) throw Stop{DescriptionBadLine};
        d.destination = resolve(qvdPath, path);
        return true;
    }
    return false;
}

}  // namespace

std::string runFileAt(const std::string& jobPath, const std::string& path, bool readToo)
{
    for (const run::RunFile& f : run::kRunFiles) {
        if (!f.written && !readToo) continue;
        const std::string file = platform::changeExtension(jobPath, f.extension);
        if (samePath(file, path)) return file;
    }
    return {};
}

int CheckQVDFileType(const std::string& path)
{
    const TextFile file = readFirstLine(path);
    if (file.status != TextFile::Ok) return FileUnreadable;
    return platform::asciiUpper(trim(file.text)) == "$QVDRIVER" ? FileDescription : FileJob;
}

int LoadQVDFile(const std::string& path, JobDescription& d)
{
    d.templatePath.clear();
    d.destination.clear();
    d.manualClose = 0;
    d.refusal.clear();
    const TextFile file = readTextFile(path);
    if (file.status != TextFile::Ok) return DescriptionNoTemplate;
    Lines lines(platform::splitLines(file.text), file.unreadableLastLine);

    int code = DescriptionOk;
    try {
        lines.take(DescriptionNoTemplate);  // the header line, classified already
        const auto head = solver::splitCommaText(lines.take(DescriptionNoTemplate));
        if (head.size() < 2 || platform::asciiUpper(head[0]) != "$TEMPLATE") return DescriptionNoTemplate;
        d.templatePath = resolve(path, head[1]);
        if (refusedAsFolderName(d.templatePath, d.refusal) || LoadTempFile(d.templatePath, d.job) != JobLoadOk)
            return DescriptionBadTemplate;

        while (!lines.atEnd()) {
            const auto items = solver::splitCommaText(lines.take(DescriptionBadLine));
            if (items.empty()) throw Stop{DescriptionBadLine};
            const std::string key = platform::asciiUpper(items[0]);
            if (applyKeyword(key, items, path, d)) continue;
            if (key == "$TIME") readTimeBlock(lines, d.job);
            else if (key == "$INPUT") readInputBlock(lines, d.job);
            else if (key == "$GRID") readGridBlock(lines, d.job);
            else if (items.size() == 1) skipBlock(lines);
        }
    } catch (const Stop& stop) {
        if (stop.code != DescriptionBadLine) return stop.code;
        code = DescriptionBadLine;
    }
    if (d.destination.empty()) return DescriptionNoDestination;
    if (code == DescriptionOk &&
        (refusedAsFolderName(d.destination, d.refusal) || samePath(d.destination, path) ||
         samePath(d.destination, d.templatePath) || namesADocument(d.destination) ||
         namesARunFile(d.destination, path, d.templatePath)))
        return DescriptionBadDestination;
    return code;
}

int CreateGridData(DriverJob& job, int n, const std::vector<double>& p, const std::vector<int>& pointAttributes,
                   const std::vector<int>& intervalAttributes, const std::vector<int>& divisions,
                   const std::vector<double>& biases)
{
    if (n < 2 || p.size() < size_t(n) || pointAttributes.size() < size_t(n)) return DescriptionBadLine;
    const size_t intervals = size_t(n) - 1;
    if (intervalAttributes.size() < intervals || divisions.size() < intervals || biases.size() < intervals) return DescriptionBadLine;
    // Key points listed downwards describe the same grid as listed upwards: each interval
    // read from its other end, so its grading runs the other way (a bias b seen from the
    // far end is -b). The grid is built upwards, as an equal description listed that way
    // builds it, so both run alike.
    bool downwards = true;
    for (size_t i = 0; i < intervals; ++i) downwards = downwards && p[i] > p[i + 1];
    if (downwards) {
        const auto reversed = [](const auto& v, size_t count) {
            return std::vector(std::make_reverse_iterator(v.begin() + std::ptrdiff_t(count)), v.rend());
        };
        std::vector<double> upBiases = reversed(biases, intervals);
        for (double& b : upBiases) b = -b;
        return CreateGridData(job, n, reversed(p, size_t(n)), reversed(pointAttributes, size_t(n)),
                              reversed(intervalAttributes, intervals), reversed(divisions, intervals), upBiases);
    }
    // The rules of the figure's segments: each interval runs forward from its key point,
    // is divided at least once and graded by a bias that keeps its points in order.
    long long total = 1;
    for (size_t i = 0; i < intervals; ++i) {
        if (!(p[i] < p[i + 1]) || divisions[i] < 1 || !biasInRange(biases[i])) return DescriptionBadLine;
        total += divisions[i];
        if (total > kMaxGridPoints) return DescriptionBadLine;
    }
    if (total < 3) return DescriptionBadLine;

    const int count = int(total);
    const bool alongX = job.PARMX != 0;
    std::vector<double> along;
    std::vector<int> attributes;
    along.reserve(size_t(count));
    attributes.reserve(size_t(count));
    along.push_back(p[0]);
    attributes.push_back(pointAttributes[0]);
    for (size_t i = 0; i < intervals; ++i) {
        const int m = divisions[i];
        for (int k = 1; k <= m; ++k) {
            along.push_back(p[i] + calcGridPoint(double(k) / m, biases[i]) * (p[i + 1] - p[i]));
            attributes.push_back(k < m ? intervalAttributes[i] : pointAttributes[i + 1]);
        }
    }
    // Fine divisions, or key points far apart, can still round two neighbours onto one
    // value or overflow: the solver would divide by their distance.
    for (size_t k = 0; k < along.size(); ++k)
        if (!std::isfinite(along[k]) || (k > 0 && !(along[k - 1] < along[k]))) return DescriptionBadLine;

    const std::vector<double> zeros(size_t(count), 0.0);
    job.x = alongX ? along : zeros;
    job.y = alongX ? zeros : along;
    job.nx.assign(size_t(count), alongX ? 0.0 : -1.0);
    job.ny.assign(size_t(count), alongX ? 1.0 : 0.0);
    job.attributes = std::move(attributes);
    job.listLengths.assign(size_t(count), 3);
    job.lists.clear();
    for (int k = 1; k <= count; ++k) {
        if (k == 1) job.lists.insert(job.lists.end(), {1, 2, 3});
        else if (k == count) job.lists.insert(job.lists.end(), {count, count - 2, count - 1});
        else job.lists.insert(job.lists.end(), {k, k - 1, k + 1});
    }

    // Tables that name points the new grid does not have would send the solver past its
    // grid; they are emptied in place so that the other tables keep their numbers.
    for (auto* tables : {&job.integ1, &job.integ2})
        for (auto& items : *tables)
            for (const int v : items) {
                const long long a = v < 0 ? -(long long)v : v;
                if (a < 1 || a > count) {
                    items.clear();
                    break;
                }
            }
    return DescriptionOk;
}

std::string loadFailureReason(int code, const std::string& path, const JobDescription& d)
{
    // What the kernel said of a template or destination it refused says it best.
    if (!d.refusal.empty()) return d.refusal;
    const std::string& templatePath = d.templatePath;
    const std::string& destination = d.destination;
    switch (code) {
    case DescriptionBadLine:
        return "a line of " + path + " cannot be read or used: a value that is no number, an input the template "
               "does not have, a grid or output times that break their rules, or a block the file ends in";
    case DescriptionShortTimes: return "a $TIME block of " + path + " holds fewer than two times";
    case DescriptionGridNotClosed:
        return "a $GRID block of " + path + " is not closed by $END right after its five data lines";
    case DescriptionGridNotOneD:
        return path + " gives $GRID for the template " + templatePath + ", which is not one-dimensional";
    case DescriptionTimeOnSteady:
        return path + " gives a time keyword ($DELT, $OUTPUTINTERVAL, $AUTODELT or $TIME) for the template " +
               templatePath + ", which has no time";
    case DescriptionNoTemplate: return "the second line of " + path + " is not \"$TEMPLATE\" with a path";
    case DescriptionBadTemplate: {
        const std::string why = noTextReason(templatePath);
        return why.empty() ? "the template " + templatePath + " is no job file that can be read" : why;
    }
    case DescriptionNoDestination: return path + " names no $DESTINATION";
    case DescriptionBadDestination: {
        const std::string of = "the destination " + destination;
        if (samePath(destination, path)) return of + " is the description itself";
        if (samePath(destination, templatePath)) return of + " is the template";
        if (namesADocument(destination)) return of + " leads to a document, which only its own save writes";
        if (!runFileAt(destination, destination, true).empty()) return of + " is one of the files of its own run";
        for (const std::string& kept : {path, templatePath})
            if (const std::string file = runFileAt(destination, kept, true); !file.empty())
                return file + ", one of the files of the run of " + destination + ", is " +
                       (kept == path ? "the description" : "the template");
        return of + " cannot take the job";
    }
    default: return "code " + std::to_string(code);
    }
}

}  // namespace quav::driver
