// The find and replace commands of the script pages and the model of their dialog.
//
// The dialog opens in the "Find" or the "Replace" mode (its caption), filled from the
// stored settings; the replace text and the replace-all box take input only in the
// "Replace" mode. OK stores all five fields (the replace-all box too, also where it was
// disabled) and runs ReplaceString in the dialog's mode; Cancel stores nothing. "Find
// Same" and "Replace Same" repeat the last search without the dialog, unless there is
// no search text yet, in which case they open it.
#pragma once

#include "common/document.h"
#include "equations/textutil.h"

#include <optional>
#include <string>

namespace quav {

enum class FindMode { Find, Replace };

// The dialog's caption for a mode: "Find" or "Replace".
const char* findDialogCaption(FindMode mode);

// Whether the replace text and the replace-all box take input.
inline bool replaceControlsEnabled(FindMode mode) { return mode == FindMode::Replace; }

// The dialog's OK: stores `fields` as the settings and runs the find (mode Find) or the
// replace on `memo`. Returns ReplaceString's count.
int acceptFindDialog(Document& doc, TextEditor& memo, TextUndoRing& ring, FindReplaceState& fr,
                     const FindReplaceState& fields, FindMode mode);

// Find Same (mode Find) and Replace Same (mode Replace): nullopt when there is no search
// text, and the caller shows the dialog in that mode instead; else ReplaceString's count.
std::optional<int> repeatSearch(Document& doc, TextEditor& memo, TextUndoRing& ring, const FindReplaceState& fr,
                                FindMode mode);

}  // namespace quav
