// The scratch files the interactive program keeps beside a document, and the last step of
// closing the program.
//
// A document's work files are its folder plus its name with the extension replaced: the
// job file ".Q$DAT", the compile and symbol list ".Q$SYM", the result text ".Q$TXT", a
// graph file ".Q$GRA" that nothing here writes but older programs left behind, and the
// error list ".Q$ERR". The document's `wf` flags say, in this order, which of them are
// removed.
#pragma once

#include "common/document.h"
#include "platform/settings.h"

#include <array>
#include <string>
#include <string_view>

namespace quav {

inline constexpr std::array<std::string_view, 5> kWorkFileExtensions = {".Q$DAT", ".Q$SYM", ".Q$TXT", ".Q$GRA",
                                                                         ".Q$ERR"};

// doc.g.dir + doc.g.name with its extension replaced by `extension` (dot included).
std::string workFilePath(const Document& doc, std::string_view extension);

// Removes each work file name of `doc` whose `wf` flag is set (through the file gate: a
// link goes as a link, a device or folder stays), never the document itself (one named
// like its work file, or a link to it). A name that cannot be removed is left; nothing is
// reported.
void DeleteWorkFile(const Document& doc);

// The main window's placement as the window system reports it when it closes.
struct WindowPlacement {
    int state = 0;  // 0 normal, 1 minimised, 2 maximised
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Closing the program: removes the work files of `doc` (also for a document never saved
// under a name), then stores in `settings` the DWORD values "StartupWindow" (`startmode`:
// 0 small, 1 large, 2 previous size), "WindowState", "WindowLeft", "WindowTop",
// "WindowRight" (left + width) and "WindowBottom" (top + height), keeping every other
// value of the store. Negative positions (a window partly off the left screen edge) are
// stored as the two's-complement DWORD, which readers turn back into an int. A store
// that cannot be read or written shows "Registry error" once; the exit goes on. The undo
// rings and view mappings belong to the window and end with it.
void QuavExit(const Document& doc, const WindowPlacement& window, int startmode, platform::Settings& settings);

}  // namespace quav
