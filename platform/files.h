// Whole-file reads, atomic writes and line splitting.
//
// Files that hold the user's work are written to a temporary file in the same folder and
// renamed over the old one, so an interrupted write never leaves a half file under the
// real name. Every reader accepts LF, CR LF and CR line ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::platform {

// The file's bytes, or nullopt when it cannot be read.
std::optional<std::string> readFile(const std::string& path);

// Writes `bytes` to a temporary file beside `path`, flushes it and renames it over
// `path`. Returns false (and leaves any old file intact) on any failure.
bool writeFileAtomic(const std::string& path, std::string_view bytes);

// How far an atomic write got: the temporary file could not be created (nothing was
// written anywhere), or it was created but writing, flushing or renaming it failed (the
// temporary file is removed again and any old file at `path` is left intact).
enum class WriteStatus { ok, cannotCreate, writeFailed };
WriteStatus writeFileAtomicStatus(const std::string& path, std::string_view bytes);

// Splits text into lines at LF, CR LF or CR. A line end after the last line adds no
// empty line; an empty text gives no lines.
std::vector<std::string> splitLines(std::string_view text);

bool fileExists(const std::string& path);
bool removeFile(const std::string& path);

}  // namespace quav::platform
