#include "document/resulttext.h"

#include "common/messagesink.h"
#include "document/commatext.h"
#include "platform/ansi.h"
#include "platform/files.h"
#include "platform/launch.h"
#include "platform/numfmt.h"
#include "platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace quav {

namespace {

struct InvalidFile {};
struct Stopped {};      // the user cancelled
struct WriteFailed {};  // the listing could not be written

// The size of the pieces the result file is read in and the listing is written in.
constexpr size_t kPiece = size_t(1) << 20;

// The lines of a text in memory, split as platform::splitLines splits them.
class TextLines {
public:
    explicit TextLines(std::string_view text) : text_(text) {}

    // The next line without its line end; false after the last line.
    bool next(std::string_view& line)
    {
        if (pos_ >= text_.size()) return false;
        const char* begin = text_.data() + pos_;
        const char* end = text_.data() + text_.size();
        const char* stop = platform::lineEnd(begin, end);
        line = std::string_view(begin, size_t(stop - begin));
        pos_ += line.size() + 1;
        if (stop != end && *stop == '\r' && stop + 1 != end && stop[1] == '\n') ++pos_;
        return true;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// Opens `path` to be read. A FIFO is read as long as a program writes into it, but the
// open never waits for a writer: one that nobody writes ends at once, as an empty file.
int openWithoutWaiting(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const int flags = fd >= 0 ? ::fcntl(fd, F_GETFL) : -1;
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

// The lines of a file, read a piece at a time, split as splitLines splits the file's
// text; a byte-order mark at its start is dropped, as the ANSI reader drops it. A line
// stays valid until the next one is asked for. Reports the share read and stops at each
// piece when the user has cancelled.
class FileLines {
public:
    FileLines(const std::string& path, Progress& progress)
        : fd_(openWithoutWaiting(path)), progress_(progress)
    {
        if (fd_ < 0) throw InvalidFile{};
        struct stat st;
        if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) size_ = std::uint64_t(st.st_size);
    }
    ~FileLines() { ::close(fd_); }
    FileLines(const FileLines&) = delete;
    FileLines& operator=(const FileLines&) = delete;

    bool next(std::string_view& line)
    {
        for (;;) {
            const char* begin = buf_.get() + begin_;
            const char* end = buf_.get() + end_;
            const char* stop = platform::lineEnd(begin, end);
            // A CR as the last byte read may be the first half of a CR LF.
            if (stop != end && (*stop == '\n' || stop + 1 != end || eof_)) {
                line = std::string_view(begin, size_t(stop - begin));
                begin_ += line.size() + 1;
                if (*stop == '\r' && stop + 1 != end && stop[1] == '\n') ++begin_;
                return true;
            }
            if (eof_) {
                if (begin_ == end_) return false;
                line = std::string_view(begin, size_t(end - begin));
                begin_ = end_;
                return true;
            }
            fill();
        }
    }

private:
    // Reads the next piece behind the unfinished line, which moves to the front.
    void fill()
    {
        if (progress_.cancelled()) throw Stopped{};
        if (begin_ > 0) {
            std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        if (end_ == capacity_) {  // one line longer than a piece
            auto larger = std::make_unique_for_overwrite<char[]>(2 * capacity_);
            std::memcpy(larger.get(), buf_.get(), end_);
            buf_ = std::move(larger);
            capacity_ *= 2;
        }
        ssize_t n = 0;
        do n = ::read(fd_, buf_.get() + end_, capacity_ - end_);
        while (n < 0 && errno == EINTR);
        if (n < 0) throw InvalidFile{};
        // A read from a pipe may have waited long.
        if (progress_.cancelled()) throw Stopped{};
        eof_ = n == 0;
        end_ += size_t(n);
        read_ += std::uint64_t(n);
        if (atStart_ && (end_ >= 3 || eof_ || std::memcmp(buf_.get(), "\xEF\xBB\xBF", end_) != 0)) {
            atStart_ = false;
            if (end_ >= 3 && std::memcmp(buf_.get(), "\xEF\xBB\xBF", 3) == 0) begin_ = 3;
        }
        if (size_ > 0) {
            const int percent = int(std::min<std::uint64_t>(100, read_ * 100 / size_));
            if (percent != percent_) progress_.position(percent_ = percent);
        }
    }

    int fd_;
    Progress& progress_;
    std::unique_ptr<char[]> buf_ = std::make_unique_for_overwrite<char[]>(kPiece);
    size_t capacity_ = kPiece;
    size_t begin_ = 0, end_ = 0;  // the bytes read and not yet handed out
    bool eof_ = false;
    bool atStart_ = true;  // whether a byte-order mark may still be ahead
    std::uint64_t size_ = 0, read_ = 0;
    int percent_ = -1;
};

// Where the listing goes: `text`, which a file, when there is one, takes over a piece at a
// time.
class Sink {
public:
    explicit Sink(std::string& text, platform::AtomicFileWriter* file = nullptr) : text_(text), file_(file) {}

    std::string& text() { return text_; }
    void spill()
    {
        if (file_ != nullptr && text_.size() >= kPiece) flush();
    }
    void flush()
    {
        if (file_ != nullptr && !file_->write(text_)) throw WriteFailed{};
        text_.clear();
    }

private:
    std::string& text_;
    platform::AtomicFileWriter* file_;
};

// The items of one line by the comma-text rule, touching value fields split apart, into
// `out`.
void items(std::string_view line, SplitFields& fields, std::vector<std::string_view>& out)
{
    splitFields(line, ',', fields);
    out.clear();
    for (size_t i = 0; i < fields.size(); ++i) {
        std::string_view f = fields[i];
        size_t start = 0;
        for (size_t k = 1; k < f.size(); ++k) {
            const bool sign = f[k] == '+' || f[k] == '-';
            if (sign && f[k - 1] >= '0' && f[k - 1] <= '9') {
                out.push_back(f.substr(start, k - start));
                start = k;
            }
        }
        out.push_back(f.substr(start));
    }
}

int intItem(const std::vector<std::string_view>& it, size_t i)
{
    if (i >= it.size()) throw InvalidFile{};
    const std::optional<int> v = platform::parseInt(it[i]);
    if (!v) throw InvalidFile{};
    return *v;
}

// An item as platform::parseDouble reads it. The plain decimal forms that make up result
// files go through from_chars, which rounds as strtod does; everything else (a leading
// "+", a value past the double range, a text parseDouble refuses) takes parseDouble.
double realItem(const std::vector<std::string_view>& it, size_t i)
{
    if (i >= it.size()) throw InvalidFile{};
    const std::string_view s = it[i];
    const char* p = s.data();
    const char* end = p + s.size();
    const char* digits = p != end && *p == '-' ? p + 1 : p;
    if (digits != end && ((*digits >= '0' && *digits <= '9') || *digits == '.')) {
        double v = 0;
        const auto [stop, ec] = std::from_chars(p, end, v, std::chars_format::general);
        if (ec == std::errc() && stop == end) return v;
    }
    const std::optional<double> v = platform::parseDouble(s);
    if (!v) throw InvalidFile{};
    return *v;
}

// The next line, which must be there.
template <class Lines>
std::string_view need(Lines& lines)
{
    std::string_view line;
    if (!lines.next(line)) throw InvalidFile{};
    return line;
}

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && platform::asciiUpper(a) == platform::asciiUpper(b);
}

// Characters (code points) of UTF-8 text.
size_t characters(std::string_view s)
{
    return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void blanks(std::string& out, int n) { out.append(size_t(std::max(n, 0)), ' '); }

void rightAligned(std::string& out, std::string_view s, int width)
{
    blanks(out, width - int(characters(s)));
    out += s;
}

// Appends v as "%*.*E" writes it with `width` and `precision` in the C locale. to_chars
// gives printf's digits exactly (both round the exact binary value, ties to even) in a
// tenth of its time; only the case of the exponent's letter differs.
void appendE(std::string& out, double v, int width, int precision)
{
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, precision);
    if (r.ec != std::errc() || !std::isfinite(v)) {
        out += platform::format("%*.*E", width, precision, v);
        return;
    }
    const size_t n = size_t(r.ptr - text);
    char* e = static_cast<char*>(std::memchr(text, 'e', n));
    if (e != nullptr) *e = 'E';
    if (int(n) < width) out.append(size_t(width) - n, ' ');
    out.append(text, n);
}

class Listing {
public:
    Listing(const ResultTextJob& job, Sink& sink) : job_(job), d_(job.digits), sink_(sink), out_(sink.text())
    {
        for (const std::string& name : job.names) rightAligned(names_, name, d_ + 7);
        names_ += " __________";
    }

    template <class Lines>
    ResultTextStatus write(Lines& lines);

private:
    void value(double v) { appendE(out_, v, d_ + 7, d_ - 1); }
    void label(std::string& out, std::string_view name, double v)
    {
        rightAligned(out, name, 8);
        out += '=';
        appendE(out, v, d_ + 7, d_ - 1);
    }
    void pair(std::string& out, double x, double y)
    {
        out += '(';
        appendE(out, x, d_ + 6, d_ - 1);
        out += ',';
        appendE(out, y, d_ + 6, d_ - 1);
        out += ')';
    }
    void endLine()
    {
        out_ += "\r\n";
        sink_.spill();
    }
    // The chosen values of one grid point's value line.
    void selected(std::string_view line)
    {
        if (trimBlanks(line).empty()) throw InvalidFile{};
        if (job_.items.empty()) return;
        items(line, fields_, items_);
        for (const size_t i : job_.items) value(realItem(items_, i));
    }

    const ResultTextJob& job_;
    int d_;
    Sink& sink_;
    std::string& out_;
    std::string names_;  // the header's names and its end
    SplitFields fields_;
    std::vector<std::string_view> items_;
};

template <class Lines>
ResultTextStatus Listing::write(Lines& lines)
{
    items(need(lines), fields_, items_);
    const int xSwitch = intItem(items_, 0), ySwitch = intItem(items_, 1);
    if (intItem(items_, 2) != job_.variables || intItem(items_, 3) != job_.subVariables)
        return ResultTextStatus::WrongDocument;
    const int n = intItem(items_, 4);
    if (n < 0) throw InvalidFile{};

    const bool t = job_.t, x = job_.x, y = job_.y;
    // What leads each point's row (the coordinate pair or label), the same at every step.
    std::string leads;
    std::vector<size_t> leadEnds;
    for (int i = 0; i < n; ++i) {
        items(need(lines), fields_, items_);
        const double px = realItem(items_, 0), py = realItem(items_, 1);
        if (x && y) pair(leads, px, py);
        else if (x || y) label(leads, job_.usedName, x ? px : py);
        if (x || y) leadEnds.push_back(leads.size());
    }
    if (xSwitch > 0 && ySwitch > 0) {
        items(need(lines), fields_, items_);
        const int triangles = intItem(items_, 0);
        for (int i = 0; i < triangles; ++i) need(lines);
    }

    if (!t && !x && !y) {
        out_ += names_;
        endLine();
    }
    for (bool first = true;; first = false) {
        // Blank lines between steps carry no meaning.
        std::string_view timeLine, line;
        while (timeLine.empty() && lines.next(line)) timeLine = trimBlanks(line);
        if (timeLine.empty()) break;
        items(timeLine, fields_, items_);
        const double time = realItem(items_, 0);

        if (!t && !x && !y) {
            if (n > 0) selected(need(lines));
            return ResultTextStatus::Ok;  // the text ends without a line end
        }
        if (t && !x && !y) {
            if (first) {
                blanks(out_, d_ + 16);
                out_ += names_;
                endLine();
            }
            label(out_, job_.tName, time);
            for (int i = 0; i < n; ++i) {
                const std::string_view row = need(lines);
                if (i == 0) selected(row);
                else if (trimBlanks(row).empty()) throw InvalidFile{};
            }
            endLine();
            continue;
        }
        if (t) {
            label(out_, job_.tName, time);
            if (x && y) blanks(out_, d_ - 1);
        } else {
            blanks(out_, x && y ? 2 * d_ + 15 : d_ + 16);
        }
        out_ += names_;
        endLine();
        size_t lead = 0;
        for (int i = 0; i < n; ++i) {
            out_.append(leads, lead, leadEnds[size_t(i)] - lead);
            lead = leadEnds[size_t(i)];
            selected(need(lines));
            endLine();
        }
    }
    return ResultTextStatus::Ok;
}

}  // namespace

ResultTextJob resultTextJob(const Document& doc, const std::vector<std::string>& SelVars, const std::string& path,
                            int digits)
{
    ResultTextJob job;
    job.resultPath = path;
    job.outPath = doc.g.dir + platform::changeExtension(doc.g.name, ".Q$TXT");
    job.digits = std::clamp(digits, kMinSignificantDigits, kMaxSignificantDigits);
    job.variables = doc.nv[0];
    job.subVariables = doc.nv[1];
    job.t = doc.g.PARMT != 0;
    job.x = doc.g.PARMX != 0;
    job.y = doc.g.PARMY != 0;
    job.tName = doc.coordName[0];
    job.usedName = job.x ? doc.coordName[1] : doc.coordName[2];
    job.names = SelVars;
    size_t j = 0;
    const auto pick = [&](const std::vector<std::string>& names, int count, int offset) {
        const int n = std::min(count, int(names.size()));
        for (int k = 0; k < n; ++k) {
            if (j < SelVars.size() && sameName(SelVars[j], names[size_t(k)])) {
                job.items.push_back(size_t(offset + k));
                ++j;
            }
        }
    };
    pick(doc.vnam[0], doc.nv[0], 0);
    pick(doc.vnam[1], doc.nv[1], doc.nv[0]);
    return job;
}

ResultTextStatus resultText(const Document& doc, const std::vector<std::string>& SelVars,
                            std::string_view resultFile, int digits, std::string& out)
{
    const ResultTextJob job = resultTextJob(doc, SelVars, {}, digits);
    out.clear();
    Sink sink(out);
    Listing listing(job, sink);
    TextLines lines(resultFile);
    ResultTextStatus status = ResultTextStatus::InvalidFile;
    try {
        status = listing.write(lines);
    } catch (const InvalidFile&) {
    }
    if (status != ResultTextStatus::Ok) out.clear();
    return status;
}

ResultTextStatus writeResultText(const ResultTextJob& job, Progress& progress)
{
    // A listing in the place of its own results would replace (or, failing, empty) them.
    if (platform::madeFromRefusal(job.outPath, job.resultPath) != 0) return ResultTextStatus::InvalidFile;
    ResultTextStatus status = ResultTextStatus::InvalidFile;
    {
        platform::AtomicFileWriter file(job.outPath);
        std::string piece;
        piece.reserve(kPiece + kPiece / 4);
        try {
            FileLines lines(job.resultPath, progress);
            Sink sink(piece, &file);
            Listing listing(job, sink);
            status = listing.write(lines);
            if (status == ResultTextStatus::Ok) {
                sink.flush();
                if (file.commit() != platform::WriteStatus::Ok) throw WriteFailed{};
            }
        } catch (const InvalidFile&) {
            status = ResultTextStatus::InvalidFile;
        } catch (const Stopped&) {
            status = ResultTextStatus::Cancelled;
        } catch (const WriteFailed&) {
            // The old listing stays, as the write that failed found it.
            return ResultTextStatus::InvalidFile;
        }
    }
    // A listing that proved wrong or was stopped halfway leaves an empty file, so that no
    // listing of older results outlives the attempt.
    if (status != ResultTextStatus::Ok) platform::writeFileAtomic(job.outPath, {});
    return status;
}

ResultTextStatus ResultTextOut(const Document& doc, const std::vector<std::string>& SelVars,
                               const std::string& path, int digits, const TextViewer& viewer,
                               const ResultTextWriter& writer)
{
    const ResultTextJob job = resultTextJob(doc, SelVars, path, digits);
    Progress unseen;
    const ResultTextStatus status = writer ? writer(job) : writeResultText(job, unseen);
    switch (status) {
    case ResultTextStatus::Cancelled:
        return status;
    case ResultTextStatus::WrongDocument:
        messageSink().message("Result file is wrong with this document.");
        return status;
    case ResultTextStatus::InvalidFile:
        messageSink().message("invalid file :" + path);
        return status;
    case ResultTextStatus::Ok:
        break;
    }
    const int started = viewer ? viewer(job.outPath) : platform::openTextViewer(job.outPath);
    if (started != 0) messageSink().message("can not use 'notepad'");
    return status;
}

}  // namespace quav
