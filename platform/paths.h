// Folders and path names. Folder strings end with "/".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quav::platform {

// The user's home folder: $HOME when it is an absolute path, else the home folder of the
// user's own account entry; nullopt when neither names one. Ends with "/".
std::optional<std::string> homeFolder();

// The documents folder that the text of a "user-dirs.dirs" file names, read as
// xdg-user-dir reads it: the last line XDG_DOCUMENTS_DIR="VALUE" (blanks may lead, a
// comment may follow), VALUE an absolute path or "$HOME" followed by a path in the home
// folder `home` ("$HOME" or "$HOME/" alone: the home folder itself); "\" escapes as in the
// shell's double quotes. Lines in another form are passed over, as are "$HOME" values
// while no home folder is known. nullopt when no line names a folder. Ends with "/".
std::optional<std::string> userDirsDocuments(std::string_view text, const std::optional<std::string>& home);

// The user's folder of settings for the home folder `home`: $XDG_CONFIG_HOME when it is an
// absolute path, else ~/.config; nullopt when neither is known. Ends with "/".
std::optional<std::string> configFolderFor(const std::optional<std::string>& home);

// The user's documents folder for the home folder `home`: $XDG_DOCUMENTS_DIR when it is an
// absolute path, else the one that "user-dirs.dirs" in $XDG_CONFIG_HOME (default
// ~/.config) names, else ~/Documents; nullopt when none is known (no home folder and no
// absolute path named). Ends with "/".
std::optional<std::string> documentsFolderFor(const std::optional<std::string>& home);
// The documents folder of this user: documentsFolderFor(homeFolder()).
std::optional<std::string> documentsFolder();

// Whether `path` names a folder by its form alone: it ends in "/" or in a "." or ".." part
// ("x/", "x//", "x/.", "x/./", "x/.."). The kernel takes such a name only to a folder: one
// whose text leads, through its links, to any other file opens nothing (ENOTDIR, "Not a
// directory"), and neither its closing "/" nor its links may be given up to reach that file.
bool namesFolder(std::string_view path);

// `folder` + `name`, with exactly one "/" between them.
std::string joinPath(std::string_view folder, std::string_view name);

// The absolute path of the file the kernel opens for `path`, for comparing names: relative
// paths count from the current folder, and the folder part is resolved by the system, its
// links and its "." and ".." parts as the kernel walks them ("lnk/../x" with lnk a link to
// a/b is a/x). The last part is kept as given (a link stays a link; see canonicalFilePath).
// Where the folder part cannot be walked to its end (a folder is missing), its walked part
// is resolved and the rest kept without "." parts and doubled "/", its ".." parts too:
// such a name opens nothing, and the text must not make it name a file that exists.
// A relative path is returned as it stands when the current folder cannot be named
// (checkedCanonicalPath): it then still names a file of the current folder itself, which
// the system finds by its own descriptor, and never one of another folder.
// A name that names a folder by its form (namesFolder) is that folder, resolved; where the
// kernel finds no folder there, its closing "/" and "." parts stay as given after the
// canonical name before them ("lnk/" with lnk -> k.txt is "/d/lnk/", never "/d/k.txt"),
// so that it opens nothing either.
std::string canonicalPath(std::string_view path);
// canonicalPath, or nullopt when `path` is relative and the current folder cannot be named
// (its path is longer than PATH_MAX, or the folder has been removed): `why`, when given,
// then receives "the current folder cannot be named: " and the system's reason. Names a
// user gives (the programs' command lines) are taken so and refused with that reason.
std::optional<std::string> checkedCanonicalPath(std::string_view path, std::string* why = nullptr);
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
