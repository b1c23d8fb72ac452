// The main menu of the interactive program: every menu, submenu, item and separator with
// its name, caption and short cut, in menu order. The window builds its menu bar from
// this table and finds each item's action by name (e.g. "Compile1"); the enabling rules
// (menurules.h) and the command dispatcher use the same names.
#pragma once

#include <span>
#include <string_view>

namespace quav {

enum class MenuEntryKind { Menu, Submenu, Command, Separator };

struct MenuEntry {
    MenuEntryKind kind;
    std::string_view name;      // "File1", "Import1", "New1"; separators "N1", "N2", ...
    std::string_view parent;    // the menu or submenu holding it; empty for a menu
    std::string_view caption;   // as shown; empty for a separator
    std::string_view shortcut;  // "Ctrl+N", "Del"; empty for none
    bool alwaysHidden = false;  // items without a command that never show
};

// The whole table: menus first in the order of the menu bar, each followed by its
// entries; a submenu's entries follow the submenu.
std::span<const MenuEntry> mainMenuTable();

// The entry called `name`; nullptr when there is none.
const MenuEntry* findMenuEntry(std::string_view name);

// The top-level menu that holds `name` (the name itself for a menu); empty when unknown.
std::string_view topMenuOf(std::string_view name);

// Separators whose visibility a rule decides.
inline constexpr std::string_view kIncompleteResultLine = "N_IncompleteResult";

}  // namespace quav
