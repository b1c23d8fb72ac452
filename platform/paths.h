// Folders and path names. Folder strings end with "/".
#pragma once

#include <string>
#include <string_view>

namespace quav::platform {

// The user's documents folder: $XDG_DOCUMENTS_DIR, else ~/Documents; ends with "/".
std::string documentsFolder();

// `folder` + `name`, with exactly one "/" between them.
std::string joinPath(std::string_view folder, std::string_view name);

// An absolute path without "." and ".." parts and without doubled "/"; relative paths are
// resolved against the current folder. Symbolic links of existing folders are resolved.
std::string canonicalPath(std::string_view path);
// canonicalPath with the file's own links resolved too, so that every name of one file (a
// symbolic link to it included) gives the same string. A link whose target does not exist
// yet gives the target's name: the file that writing through the link will create.
std::string canonicalFilePath(std::string_view path);

// The folder part of `path`, ending with "/" ("./" when there is none).
std::string folderOf(std::string_view path);
// The part after the last "/".
std::string fileNameOf(std::string_view path);
// `path` with its extension (from the last "." of the file name on) replaced by `ext`
// (which includes its dot); appended when the name has none.
std::string changeExtension(std::string_view path, std::string_view ext);
// The extension of the file name, with its dot; empty when none.
std::string extensionOf(std::string_view path);

}  // namespace quav::platform
