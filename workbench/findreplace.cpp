/*
 * Connects the find dialog's OK and the repeat commands to ReplaceString, which gets 1 in the
 * Replace mode and 0 in the Find mode.
 */
#include "workbench/findreplace.h"

namespace quav {

const char* findDialogCaption(FindMode mode) { return mode == FindMode::Replace ? "Replace" : "Find"; }

int acceptFindDialog(Document& doc, TextEditor& memo, TextUndoRing& ring, FindReplaceState& fr,
                     const FindReplaceState& fields, FindMode mode)
{
    // The settings are stored before the search runs, so a later repeatSearch uses them even when
    // this search finds nothing.
    fr = fields;
    return ReplaceString(doc, memo, ring, fr, mode == FindMode::Replace ? 1 : 0);
}

std::optional<int> repeatSearch(Document& doc, TextEditor& memo, TextUndoRing& ring, const FindReplaceState& fr,
                                FindMode mode)
{
    if (fr.searchText.empty()) return std::nullopt;
    return ReplaceString(doc, memo, ring, fr, mode == FindMode::Replace ? 1 : 0);
}

}  // namespace quav
