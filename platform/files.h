// Whole-file reads, atomic writes and line splitting.
//
// Files that hold the user's work are written to a temporary file in the same folder and
// renamed over the old one, so an interrupted write never leaves a half file under the
// real name. Every reader accepts LF, CR LF and CR line ends.
//
// The temporary file of NAME is "NAME.quav-tmp-XXXXXX", locked (flock) by its writer
// until it is renamed or removed. A write that was killed leaves one behind; the next
// write of the same NAME removes such leftovers: files of that pattern, of this user, that
// no writer holds and that have not changed for a minute (so one just being made, not
// yet locked, is never taken).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::platform {

// The file's bytes, or nullopt when it cannot be opened or read (a folder, for one).
// Files that are not regular (pipes, devices) are read to their end too.
std::optional<std::string> readFile(const std::string& path);

// At most the first `maxBytes` bytes of the file (all of a shorter one), or nullopt when it
// cannot be opened or read.
std::optional<std::string> readFilePrefix(const std::string& path, size_t maxBytes);

// Writes `bytes` to a temporary file beside `path`, flushes it to the disk and renames it
// over `path`; the file keeps the permissions of the one it replaces. Returns false (and
// leaves any old file intact) on any failure.
bool writeFileAtomic(const std::string& path, std::string_view bytes);

// How far an atomic write got: the temporary file could not be created (nothing was
// written anywhere), or it was created but writing, flushing or renaming it failed (the
// temporary file is removed again and any old file at `path` is left intact). After a
// failure errno holds its cause.
enum class WriteStatus { Ok, CannotCreate, WriteFailed };
// Whether an atomic write waits until the new file is on the disk before the rename.
// `Skip` is for a file rewritten again and again during a run, where an interrupted
// write must leave the previous file whole but a power loss may cost the last few; it
// also leaves the search for leftovers to the caller (removeStaleTemporaries, once per
// run), since that reads the folder.
enum class DiskSync { Wait, Skip };
WriteStatus writeFileAtomicStatus(const std::string& path, std::string_view bytes,
                                  DiskSync sync = DiskSync::Wait);

// The pattern of the temporary files of `path` without its six random characters:
// `path` followed by ".quav-tmp-".
std::string temporaryPrefix(const std::string& path);

// Removes the leftover temporary files of earlier atomic writes of `path` (see above);
// the number removed.
int removeStaleTemporaries(const std::string& path);

// Splits text into lines at LF, CR LF or CR. A line end after the last line adds no
// empty line; an empty text gives no lines.
std::vector<std::string> splitLines(std::string_view text);

bool fileExists(const std::string& path);
bool removeFile(const std::string& path);

}  // namespace quav::platform
