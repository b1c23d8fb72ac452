// Loading a document file into the open document and saving the document to a file.
//
// loadfile never damages the document it is given: it reads into a fresh Document and
// moves that into place only when the load succeeded (result 0). What a load leaves
// alone (RESTART, the state flags changeLevel, changed, named, dir and name, the
// integration tables when the file has none, the compiler's data, the selection lists,
// the work-file flags) is carried over from the open document.
//
// savefile builds the whole file in memory and writes it to a temporary file in the
// same folder, which is renamed over the old file only when it is complete; a write
// that fails leaves the old file as it was.
#pragma once

#include "common/document.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quav {

// Result codes of loadfile.
enum LoadResult : int {
    LoadOk = 0,
    LoadCannotOpen = 1,      // the file cannot be opened
    LoadEmpty = 2,           // the end of the file comes before the first record
    LoadNotADocument = 3,    // the first record is neither "$QUAV" nor "$VERSION"
    LoadOlderTooOld = 4,     // "$VERSION" below 10600
    LoadOlderTooNew = 5,     // "$VERSION" of 20000 or more
    LoadOlderBadKeyword = 7, // older format with a keyword it does not know
    LoadLaterVersion = 8,    // "$QUAV" of 2050000 or more ("Later version required")
    LoadReadError = 99,      // a malformed or cut record or row, or an index out of range
};

// The first version number that this program refuses to load (documents of 2.5 on).
inline constexpr int kLaterVersion = 2050000;
// Documents older than this stored every script line followed by a blank one.
inline constexpr int kFirstVersionWithPlainScripts = 2000202;

// What a load found besides its result code.
struct LoadReport {
    // Result 99: why the file was refused, as a sentence for the user: the record a file
    // cut short ends inside, the record a malformed value stands in.
    std::string fault;
    // Result 0: the first fault of the mesh the file held, which the load dropped (the
    // document then has no mesh, mesh_phase 1); empty when the mesh was kept or absent.
    std::string meshDropped;
};

// Loads the file `name` in folder `dir` (ending with "/") into `doc`. The name "$" makes
// a blank document. Creates `dir` (one level) when it is missing and makes it the
// process's current folder. Shows the hourglass while it runs and, through the message
// sink, "Later version required" for result 8 and the fault of a stored mesh that it
// dropped. A file that ends inside a block (without its "$END" line) was cut short and is
// refused with 99; one that ends between two records loads with the records it holds.
// `doc` changes only on result 0; `report` (when given) is filled in.
int loadfile(Document& doc, const std::string& dir, const std::string& name, LoadReport* report = nullptr);

// Result codes of savefile.
enum SaveResult : int {
    SaveOk = 0,
    SaveFailed = 1,  // nothing was written (the old file is kept)
};

// What a failed save found besides its result code.
struct SaveReport {
    // Why the document cannot be written at all, as a sentence for the user; or, when the
    // file could not be written for a reason of the file system, "cannot write <path>: "
    // and that reason.
    std::string fault;
};

// Writes `doc` to the file `name` in folder `dir` with the running program's version
// number; a SaveResult. A document holding a value that its file cannot hold (see
// UnsavableDocument) is refused with SaveFailed and its reason in `report`, and nothing is
// written. So is a file that this user may not write, or a loop of links (the atomic
// write of platform/files.h refuses them).
int savefile(const Document& doc, const std::string& dir, const std::string& name, SaveReport* report = nullptr);

// A document holding a value that its file cannot hold: a line of a block (a script line,
// a name of a list) that reads "$END" once its blanks are set aside would end the block
// there, and the rest of the block would be read as records; a text holding a line break
// would be read as two lines. what() names the page or list and the line, or the text.
class UnsavableDocument : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A label of a segment or an outline as typed, in the form that a saved document gives
// back: without the blanks and control characters at either end, which the file drops
// from the name of the integration table that the label makes. Nothing, with `why` set to
// a sentence for the user that names the label, for a label that the file cannot hold:
// one that then reads "$END" (it would end the block of integration table names), one
// that holds a line break, and one that is not UTF-8 text (the whole file would then be
// read as Windows-1252). Every place where a label is typed keeps it in this form.
std::optional<std::string> labelAsSaved(std::string_view typed, std::string& why);

// The whole document file that savefile writes for `doc`, with `version` on its
// "$QUAV" line. Throws UnsavableDocument for a document that the file cannot hold.
//
// Every text field is written so that loading reads it back as written, and saving again
// writes the same bytes: a field that shares its row with others (a label, a tag, a graph
// text, a coordinate name) is quoted as comma text when it holds a blank, a comma or a
// double quote; blanks that the reader trims away (around a trimmed field, at the end of
// a line) are left out.
std::string documentText(const Document& doc, int version);

}  // namespace quav
