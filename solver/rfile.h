// RFile: the text-file cursor of the solver and of the batch driver's job reader.
//
// A read cursor turns a text file into a stream of numbers. It fetches one line at a
// time (LF, CR LF and CR all end a line; a last line without a line end still counts),
// drops everything from the first "/" (the job file keeps its section labels and
// comments there), splits the rest into items by the comma-text rule and hands out one
// item per call, across line ends. Lines without items are skipped.
//
// Comma-text rule: leading blanks are skipped; an item ends at a comma or at any
// character up to code 32; a double quote starts a quoted item that may hold commas
// and blanks ("" inside stands for one quote); blanks around a comma are skipped; two
// commas in a row, or a comma that is the last character of the line, give an empty
// item. An empty item is a bad item for both readers.
//
// Items are parsed strictly in the C locale: integers are whole decimal numbers with an
// optional sign that fit into 32 bits; reals are decimal numbers with a point and an
// optional exponent, where ReadOneFloat also takes D or d for the exponent. Hex, inf and
// nan are bad items.
//
// Writers use the same record only to own their output file. Lines they write end with
// CR LF, as the rest of the system's files do.
#pragma once

#include "platform/commatext.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quav::solver {

enum class Eio { Read = 0, Write = 1 };

// How a file's text is encoded. The ANSI code page is UTF-8 on this platform; the two
// differ only in the byte-order mark a new file starts with (none for ANSI).
enum class Encoding { Ansi, Utf8 };

class LineReader;  // the reading half of an open record (rfile.cpp)

struct RFile {
    RFile();
    ~RFile();
    RFile(RFile&&) noexcept;
    RFile& operator=(RFile&&) noexcept;
    RFile(const RFile&) = delete;
    RFile& operator=(const RFile&) = delete;

    bool isOpen() const { return reader != nullptr || writer != nullptr; }

    std::string name;                    // path of the file
    std::unique_ptr<LineReader> reader;  // set while open for reading
    std::FILE* writer = nullptr;         // set while open for writing (owned)
    std::string line;                    // the current line as split (comment cut off)
    platform::SplitFields items;         // its items, views into line
    size_t pos = 0;                      // index of the next item in items
    Eio mode = Eio::Read;
    // The system's error number of the first write, flush or close of the writer that
    // failed since it was opened (a full disk: ENOSPC); 0 while none has.
    int writeError = 0;
};

// Thrown by StartFile when the file cannot be opened or created.
struct FileOpenError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Opens the record on f.name, closing a previous opening first. Mode write creates the
// file (append = true continues an existing one); a new UTF-8 file starts with the
// byte-order mark. Mode read ignores append and never skips a byte-order mark.
// Throws FileOpenError, naming the file and the reason, when the file cannot be opened.
void StartFile(RFile& f, Encoding encoding, Eio mode, bool append);

// Opens the record for reading on text held in memory (name is left as it is).
void StartText(RFile& f, std::string text);

// 0: a value was read; 1: the next item is not an integer (it is consumed all the same);
// 2: the end of the file came before an item.
int ReadOneInteger(RFile& f, int& value);
// The same for a real value.
int ReadOneFloat(RFile& f, double& value);

// Drops the rest of the current line: the next read starts on the next line.
void DoLineFeed(RFile& f);

// Drops the rest of the current line and reads the next line whole, as it stands (no
// comment cut, no split). False at the end of the file or when the record is not open
// for reading.
bool ReadLine(RFile& f, std::string& line);

// Closes the record (a writer is flushed); a closed record is left unchanged. False when
// a writer's text did not all reach its file: a write failed earlier, or the last flush
// or the close did (a full disk, say). Closing a reader, or nothing, gives true.
bool EndFile(RFile& f);

// Hands what an open writer holds to the system now, not when its buffer fills, so that
// a log's lines reach the disk before a disk that fills can take their room. False when
// the record is not open for writing or the write fails (recorded as for a write).
bool FlushFile(RFile& f);

// "<file name> could not be written completely", with the system's reason in
// parentheses when one was recorded: how the run reports a writer that lost text.
std::string incompleteWrite(const RFile& f);

// Writes text to an open writer: WriteLine ends the line with CR LF. False when the
// record is not open for writing or the write fails.
bool WriteText(RFile& f, std::string_view text);
bool WriteLine(RFile& f, std::string_view text);

// The comma-text split of one line (exposed for tests and the driver).
std::vector<std::string> splitCommaText(std::string_view line);

// Strict item parsers of the readers.
bool parseIntegerItem(std::string_view item, int& value);
bool parseRealItem(std::string_view item, double& value);

}  // namespace quav::solver
