/*
 * Holds the main menu as one array built at compile time from small helper constructors, in menu
 * order. Lookups scan it by name. topMenuOf follows parent names up to the top-level menu, whose
 * parent is empty. All names and captions are views of string literals, so the returned entries
 * and views stay valid for the whole run.
 */
#include "workbench/menutable.h"

#include <array>

namespace quav {

namespace {

using K = MenuEntryKind;

// A menu's parent is left empty, and that empty parent is where topMenuOf stops climbing.
constexpr MenuEntry menu(std::string_view name, std::string_view caption) { return {K::Menu, name, {}, caption, {}}; }
constexpr MenuEntry sub(std::string_view name, std::string_view parent, std::string_view caption)
{
    return {K::Submenu, name, parent, caption, {}};
}
// An omitted shortcut stays empty, which the table reads as no short cut.
constexpr MenuEntry item(std::string_view name, std::string_view parent, std::string_view caption,
                         std::string_view shortcut = {})
{
    return {K::Command, name, parent, caption, shortcut};
}
// A command entry with alwaysHidden set and no short cut, used for the graph commands that never
// show.
constexpr MenuEntry hidden(std::string_view name, std::string_view parent, std::string_view caption)
{
    return {K::Command, name, parent, caption, {}, true};
}
// Separators carry no caption; here only "N_Graph" passes alwaysHidden as true.
constexpr MenuEntry line(std::string_view name, std::string_view parent, bool alwaysHidden = false)
{
    return {K::Separator, name, parent, {}, {}, alwaysHidden};
}

// std::to_array takes its size from the list. Names must be unique, since findMenuEntry returns
// the first match. A separator whose visibility a rule decides takes its name from a shared
// constant, so the rules and the table cannot spell it differently.
constexpr auto kTable = std::to_array<MenuEntry>({
    menu("File1", "File"),
    item("New1", "File1", "New", "Ctrl+N"),
    item("Open1", "File1", "Open ...", "Ctrl+O"),
    line("N1", "File1"),
    item("Save1", "File1", "Save", "Ctrl+S"),
    item("SaveAs1", "File1", "Save As ..."),
    line("N2", "File1"),
    sub("Import1", "File1", "Import"),
    item("Equation1", "Import1", "Equation ..."),
    item("Mesh1", "Import1", "Mesh ..."),
    sub("Export1", "File1", "Export"),
    item("Temporaryfile1", "Export1", "Temporary file ..."),
    line("N3", "File1"),
    item("Preference1", "File1", "Preference ..."),
    line("N4", "File1"),
    item("PageSetup1", "File1", "Page Setup ..."),
    item("Print1", "File1", "Print ...", "Ctrl+P"),
    line("N5", "File1"),
    item("Exit1", "File1", "Exit", "Ctrl+Q"),

    menu("Edit1", "Edit"),
    item("Undo1", "Edit1", "Undo", "Ctrl+Z"),
    item("Redo1", "Edit1", "Redo", "Ctrl+B"),
    line("N6", "Edit1"),
    item("Cut1", "Edit1", "Cut", "Ctrl+X"),
    item("Move1", "Edit1", "Move ..."),
    item("Copy1", "Edit1", "Copy", "Ctrl+C"),
    item("Paste1", "Edit1", "Paste", "Ctrl+V"),
    item("Delete1", "Edit1", "Delete", "Del"),
    item("SelectAll1", "Edit1", "Select All", "Ctrl+A"),
    line("N7", "Edit1"),
    item("ShowClipboard1", "Edit1", "Show Clipboard"),

    menu("Search1", "Search"),
    item("Find1", "Search1", "Find ...", "Ctrl+F"),
    item("FindSame1", "Search1", "Find Same", "Ctrl+G"),
    line("N8", "Search1"),
    item("Replace1", "Search1", "Replace ..."),
    item("ReplaceSame1", "Search1", "Replace Same", "Ctrl+T"),

    menu("Run1", "Run"),
    item("DefineSymbol1", "Run1", "Define Symbol ..."),
    line("N9", "Run1"),
    item("SetControldata1", "Run1", "Set Control data ..."),
    item("SetInputdata1", "Run1", "Set Input data ..."),
    line("N10", "Run1"),
    item("Compile1", "Run1", "Compile"),
    item("Execute1", "Run1", "Execute"),

    menu("Result1", "Result"),
    item("ShowErrorList1", "Result1", "Show Error List"),
    item("ShowCompileList1", "Result1", "Show Compile List"),
    line("N11", "Result1"),
    item("ShowLogList1", "Result1", "Show Log List"),
    item("ShowResultText1", "Result1", "Show Result Text ..."),
    line("N12", "Result1"),
    item("Nuvex1", "Result1", "Nuvex ..."),
    line("N_Graph", "Result1", true),
    hidden("ConfigureGraph1", "Result1", "Configure Graph ..."),
    hidden("ShowGraph1", "Result1", "Show Graph"),
    line(kIncompleteResultLine, "Result1"),
    sub("IncompleteResult1", "Result1", "Incomplete Result"),
    item("ShowResultText2", "IncompleteResult1", "Show Result Text ..."),
    hidden("ShowGraph2", "IncompleteResult1", "Show Graph"),

    menu("Help1", "Help"),
    item("Help2", "Help1", "Help"),
    item("Version1", "Help1", "Version"),
    item("CheckUpdate1", "Help1", "Check Update ..."),
    line("N13", "Help1"),
    item("VisitWebsite1", "Help1", "Visit Website"),
});

}  // namespace

// The span views the static array, so it never dangles.
std::span<const MenuEntry> mainMenuTable() { return kTable; }

const MenuEntry* findMenuEntry(std::string_view name)
{
    // Linear scan in table order; the first entry with an equal name wins.
    for (const MenuEntry& e : kTable)
        if (e.name == name) return &e;
    return nullptr;
}

std::string_view topMenuOf(std::string_view name)
{
    const MenuEntry* e = findMenuEntry(name);
    while (e != nullptr && !e->parent.empty()) e = findMenuEntry(e->parent);
    return e != nullptr ? e->name : std::string_view{};
}

}  // namespace quav
