/*
 * Writes, reads and refreshes the Nuvex plot description file beside a document and hands it to
 * the plotting program. CreateNuvexFile chooses the outcome: layout code 0 moves an old plot file
 * to the backup; an existing file whose creator block still matches is passed through
 * UpdateFileID; any other case gets the full text of nuvexFileText. Both writing paths first take
 * the CRC-32 text of the result file and then go through replacePlotFile. Nuvex1Click reports the
 * outcome and opens the file through a PlotProgram.
 */
#include "workbench/nuvexfile.h"

#include "common/messagesink.h"
#include "document/crc32.h"
#include "document/workfiles.h"
#include "platform/ansi.h"
#include "platform/commatext.h"
#include "platform/desktopapps.h"
#include "platform/files.h"
#include "platform/numfmt.h"
#include "platform/paths.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace quav {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

// The import scripts in Nuvex's import language, fixed text: leading blanks belong to
// the lines.
constexpr auto kScript1 = std::to_array<std::string_view>({
    "$1D", "skip, skip, n1, n2, n3", "skip, skip, skip", "repeat(grid(t)){", "  t",
    "  repeat(variable){v}:end=feed", "  }:end=eof",
});
constexpr auto kScript2 = std::to_array<std::string_view>({
    "$1D", "skip, skip, n1, n2, n3", "repeat(grid1(x)){x, skip, skip}:count(n3)", "skip", "repeat(grid1){",
    "  repeat(variable){v}:end=feed", "  }",
});
// Scripts 2 and 4 differ only in which of the three items of a grid line is taken as x; scripts 3
// and 5 differ in the same way.
constexpr auto kScript3 = std::to_array<std::string_view>({
    "$1D", "skip, skip, n1, n2, n3", "repeat(grid1(x)){x, skip, skip}:count(n3)", "repeat(grid(t)){", "  t",
    "  repeat(grid1){", "    repeat(variable){v}:end=feed", "    }", "  }:end=eof",
});
constexpr auto kScript4 = std::to_array<std::string_view>({
    "$1D", "skip, skip, n1, n2, n3", "repeat(grid1(x)){skip, x, skip}:count(n3)", "skip", "repeat(grid1){",
    "  repeat(variable){v}:end=feed", "  }",
});
constexpr auto kScript5 = std::to_array<std::string_view>({
    "$1D", "skip, skip, n1, n2, n3", "repeat(grid1(x)){skip, x, skip}:count(n3)", "repeat(grid(t)){", "  t",
    "  repeat(grid1){", "    repeat(variable){v}:end=feed", "    }", "  }:end=eof",
});
// Scripts 1, 3, 5 and 7 wrap the variable block in a repeat over t that ends at the end of the
// file.
constexpr auto kScript6 = std::to_array<std::string_view>({
    "$2D", "skip, skip, n1, n2, n3", "repeat(grid(x,y)){x, y, skip}:count(n3)", "n5", "repeat(element){",
    "  polygon(grid):count(3),skip, skip, skip", "  }:count(n5)", "skip", "repeat(grid){",
    "  repeat(variable){v}:end(n4)=feed", "  }",
});
constexpr auto kScript7 = std::to_array<std::string_view>({
    "$2D", "skip, skip, n1, n2, n3", "repeat(grid(x,y)){x, y, skip}:count(n3)", "n5", "repeat(element){",
    "  polygon(grid):count(3),skip, skip, skip", "  }:count(n5)", "repeat(grid1(t)){", "  t", "  repeat(grid){",
    "    repeat(variable){v}:end(n4)=feed", "    }", "  }:end=eof",
});

// Any byte from 1 to 32 (control characters and the blank), a comma or a double quote needs
// quotes; a NUL byte and bytes above 127 pass unquoted, so UTF-8 names stay bare.
bool needsQuotes(std::string_view item)
{
    for (const char c : item) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 1 && u <= 32) || c == ',' || c == '"') return true;
    }
    return false;
}

std::string quoted(std::string_view item)
{
    std::string out = "\"";
    for (const char c : item) {
        // Each double quote is doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string_view withoutBom(std::string_view bytes)
{
    // Only one leading mark is stripped.
    if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
    return bytes;
}

std::string trimmedUpper(std::string_view line) { return platform::asciiUpper(platform::trimBlanks(line)); }

// The items of a comma-text line, as the reader of the system splits it.
std::vector<std::string> commaItems(std::string_view line)
{
    std::vector<std::string> items;
    platform::splitText(platform::trimBlanks(line), ',', items);
    return items;
}

std::string plotPath(const Document& doc) { return workFilePath(doc, ".Nuvex"); }
std::string backupPath(const Document& doc) { return workFilePath(doc, ".NXbak"); }
std::string resultPath(const Document& doc) { return workFilePath(doc, ".QVO"); }

std::string systemError(int error) { return error != 0 ? std::string(std::strerror(error)) : "unknown error"; }

NuvexFileResult failed(std::string message) { return {NuvexFileResult::Outcome::Failed, std::move(message)}; }

NuvexFileResult unreadable() { return {NuvexFileResult::Outcome::Unreadable, "Unable to read Nuvex file"}; }

// The fingerprint of the result file, or why it cannot be had.
std::optional<std::string> resultIdentity(const Document& doc, std::string& why)
{
    TCrc32 crc;
    // Cleared first, so that a nonzero errno afterwards comes from this read; when it stays 0 the
    // message ends in "unknown error".
    errno = 0;
    auto id = crc.GetFileCRC32Str(resultPath(doc));
    if (!id) why = "Unable to read the result file " + resultPath(doc) + ": " + (errno != 0 ? platform::failureReason() : systemError(0));
    return id;
}

// Writes `bytes` as `path` by rename; on failure the message naming the cause.
std::optional<std::string> writeOrWhy(const std::string& path, std::string_view bytes)
{
    errno = 0;
    if (platform::writeFileAtomic(path, bytes)) return std::nullopt;
    return "Unable to write " + path + ": " + (errno != 0 ? platform::failureReason() : "unknown error");
}

// The old plot file `old` becomes the backup; the new text then replaces the plot file.
// Should the new file not reach its name, the plot file stays as it was.
NuvexFileResult replacePlotFile(const Document& doc, const std::optional<std::string>& old, std::string_view text,
                                NuvexFileResult::Outcome outcome)
{
    // When no plot file existed, `old` is empty and no backup is written, so an earlier backup
    // stays. A failing backup write stops before the plot file is touched.
    if (old) {
        if (auto why = writeOrWhy(backupPath(doc), *old)) return failed(*why);
    }
    // If this write fails after the backup succeeded, the backup already holds the old bytes, and
    // the plot file is unchanged because it is only replaced by rename.
    if (auto why = writeOrWhy(plotPath(doc), text)) return failed(*why);
    return {outcome, {}};
}

}  // namespace

std::span<const std::string_view> nuvexImportScript(int layoutCode)
{
    // Any other code gives an empty span, and nuvexFileText then writes an empty "$IMPORTFORMAT"
    // block.
    switch (layoutCode) {
    case 1: return kScript1;
    case 2: return kScript2;
    case 3: return kScript3;
    case 4: return kScript4;
    case 5: return kScript5;
    case 6: return kScript6;
    case 7: return kScript7;
    default: return {};
    }
}

std::string commaText(std::span<const std::string> items)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ',';
        // For example, {"$DATAFILE", "./my run.QVO"} gives $DATAFILE,"./my run.QVO" because of the
        // blank.
        out += needsQuotes(items[i]) ? quoted(items[i]) : items[i];
    }
    return out;
}

std::string nuvexFileText(const Document& doc, std::string_view fileId)
{
    const int code = doc.g.layoutCode();
    const int variables = doc.nv[0];
    const int subVariables = doc.nv[1];
    std::string out(kBom);
    const auto line = [&out](std::string_view text) {
        out += text;
        out += kLineEnd;
    };
    line("$NUVEX,01000100");
    // The data file is named relative to the plot file's folder: "./" and the document's name with
    // the extension ".QVO".
    const std::array<std::string, 2> dataFile{"$DATAFILE", "./" + platform::changeExtension(doc.g.name, ".QVO")};
    line(commaText(dataFile));
    line("$DATAFILEENCODING,0");
    line("$CREATOR");
    // GetCreatorBlock later compares this code and these two counts against the problem to decide
    // between refreshing and rewriting.
    line(platform::format("QUAV,%d,%d,%d", code, variables, subVariables));
    line("$END");
    line("$IMPORTFORMAT");
    for (const std::string_view s : nuvexImportScript(code)) line(s);
    line("$END");
    const std::array<std::string, 2> identity{"$FILEID", std::string(fileId)};
    line(commaText(identity));
    line("$SCALARNAME");
    for (int list = 0; list < 2; ++list) {
        const std::vector<std::string>& names = doc.vnam[size_t(list)];
        // A list shorter than its count is padded with empty lines, so exactly nv[list] name lines
        // follow for each list.
        for (int i = 0; i < doc.nv[list]; ++i) line(size_t(i) < names.size() ? names[size_t(i)] : std::string());
    }
    line("$END");
    return out;
}

int GetCreatorBlock(std::string_view bytes, int& variables, int& subVariables)
{
    // These stay -1 when the creator line has fewer than four items.
    variables = -1;
    subVariables = -1;
    const std::vector<std::string> lines = platform::splitLines(withoutBom(bytes));
    size_t i = 0;
    while (i < lines.size() && trimmedUpper(lines[i]) != "$CREATOR") ++i;
    // A missing "$CREATOR" line, or one that is the last line, gives 0.
    if (i + 1 >= lines.size()) return 0;
    const std::vector<std::string> items = commaItems(lines[i + 1]);
    if (items.empty() || platform::asciiUpper(items[0]) != "QUAV") return 0;
    // A code or count that is not a number is a damaged file, like a negative code.
    const std::optional<int> code = items.size() > 1 ? platform::parseInt(items[1]) : std::nullopt;
    if (!code) return -1;
    if (items.size() >= 4) {
        const auto v = platform::parseInt(items[2]);
        const auto s = platform::parseInt(items[3]);
        if (!v || !s) return -1;
        variables = *v;
        subVariables = *s;
    }
    // "$END" must be the line right after the creator line; otherwise the result is 0 even though
    // the counts were already stored.
    if (i + 2 >= lines.size() || trimmedUpper(lines[i + 2]) != "$END") return 0;
    // A negative code written in the file comes back as it is, and CreateNuvexFile treats it as
    // unreadable.
    return *code;
}

std::string UpdateFileID(std::string_view bytes, std::string_view fileId)
{
    std::string out(kBom);
    // Every line is written back with CR LF, whatever line end it had.
    for (const std::string& line : platform::splitLines(withoutBom(bytes))) {
        std::vector<std::string> items = commaItems(line);
        // The first item is upper-cased, so "$fileid" is matched as well.
        const std::string first = items.empty() ? std::string() : platform::asciiUpper(items[0]);
        if (first == "$FILEID") {
            // A "$FILEID" line with no second item gains one; items after the second are kept.
            if (items.size() < 2) items.resize(2);
            items[1] = fileId;
            out += commaText(items);
        } else if (first == "$DATAFILE" && items.size() >= 2) {
            // The folder part is the file's own (written by another system, it may use "\").
            const size_t cut = items[1].find_last_of("/\\");
            const std::string folder = cut == std::string::npos ? std::string() : items[1].substr(0, cut + 1);
            // Only the last name part goes to changeExtension: "C:\runs\a.txt" keeps "C:\runs\"
            // and becomes "C:\runs\a.QVO".
            items[1] = folder + platform::changeExtension(items[1].substr(folder.size()), ".QVO");
            out += commaText(items);
        } else {
            // All other lines are copied unchanged apart from the line end.
            out += line;
        }
        out += kLineEnd;
    }
    return out;
}

NuvexFileResult CreateNuvexFile(const Document& doc)
{
    using Outcome = NuvexFileResult::Outcome;
    const int code = doc.g.layoutCode();
    const std::string plot = plotPath(doc);
    const bool plotExists = platform::fileExists(plot);

    if (code == 0) {
        // Nothing to plot: an old plot file must not describe results it no longer matches.
        platform::removeFile(backupPath(doc));
        if (plotExists && !platform::renameOver(plot, backupPath(doc)))
            return failed("Unable to rename " + plot + ": " + platform::failureReason());
        return {Outcome::Cleared, {}};
    }

    std::optional<std::string> old;
    if (plotExists) {
        old = platform::readFile(plot);
        // A plot file that cannot be read stops everything, and nothing is written.
        if (!old) return unreadable();
        int variables = 0;
        int subVariables = 0;
        const int r = GetCreatorBlock(*old, variables, subVariables);
        if (r < 0) return unreadable();
        // A negative count means the creator line gave no counts, so only the code must match:
        // "QUAV,3" still matches layout code 3.
        if (r == code && (variables < 0 || (variables == doc.nv[0] && subVariables == doc.nv[1]))) {
            std::string why;
            const auto id = resultIdentity(doc, why);
            if (!id) return failed(why);
            // Refreshing keeps every other line, including the lines Nuvex added, and still makes
            // the old bytes the backup.
            return replacePlotFile(doc, old, UpdateFileID(*old, *id), Outcome::Refreshed);
        }
    }
    // This is reached when there is no plot file, when the code differs, or when the counts
    // differ; an existing file still becomes the backup.
    std::string why;
    const auto id = resultIdentity(doc, why);
    if (!id) return failed(why);
    return replacePlotFile(doc, old, nuvexFileText(doc, *id), Outcome::Written);
}

void Nuvex1Click(const Document& doc, PlotProgram& program)
{
    const NuvexFileResult r = CreateNuvexFile(doc);
    // Unreadable carries a message but does not stop the call, so the old plot file is still
    // handed on.
    if (!r.message.empty()) messageSink().message(r.message);
    if (r.outcome == NuvexFileResult::Outcome::Failed) return;
    const auto notInstalled = [] { messageSink().message("Nuvex has NOT been installed."); };
    const std::string plot = plotPath(doc);
    // The existence check comes first, so the opener is never given a missing file. The same
    // notInstalled runs at once when the opener returns false, or later through the opener when it
    // finds no program.
    if (!platform::fileExists(plot) || !program.openPlotFile(plot, notInstalled)) notInstalled();
}

namespace {

class DesktopPlotProgram : public PlotProgram {
public:
    explicit DesktopPlotProgram(OpenFunction opener) : opener_(std::move(opener)) {}
    bool NuvexInstalled() override
    {
        // Asks for the type of a sample file name with the extension, so no file needs to exist.
        const auto type = platform::mimeTypeOfFileName("results.Nuvex");
        return type && platform::defaultApplicationOf(*type).has_value();
    }
    bool openPlotFile(const std::string& plotPath, std::function<void()> failed) override
    {
        // The opener is only called when the desktop names a default application, and a return
        // value of 0 counts as started.
        return NuvexInstalled() && opener_(plotPath, std::move(failed)) == 0;
    }

private:
    OpenFunction opener_;
};

}  // namespace

std::unique_ptr<PlotProgram> makeDesktopPlotProgram(OpenFunction opener)
{
    return std::make_unique<DesktopPlotProgram>(std::move(opener));
}

}  // namespace quav
