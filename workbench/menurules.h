// The enabling rules of the main menu: for each menu, the visible and enabled states
// (and changed captions) of its entries as a pure function of a MenuSnapshot. The window
// applies a menu's states when the menu opens, and the command dispatcher asks
// commandAllowed before any command runs, so a short cut never runs a command whose
// item is disabled or hidden.
//
// Each menu's rule lives in its own file (filemenu.cpp, editmenu.cpp, searchmenu.cpp,
// runmenu.cpp, resultmenu.cpp; the Help menu has none: all its items are always there).
#pragma once

#include "workbench/menusnapshot.h"

#include <string_view>

namespace quav {

MenuStates fileMenuStates(const MenuSnapshot& s);
MenuStates editMenuStates(const MenuSnapshot& s);
MenuStates searchMenuStates(const MenuSnapshot& s);
MenuStates runMenuStates(const MenuSnapshot& s);
MenuStates resultMenuStates(const MenuSnapshot& s);

// The states of the top-level menu `menu` ("File1", "Edit1", ...); empty for a menu
// without a rule.
MenuStates menuStates(std::string_view menu, const MenuSnapshot& s);

// The state of one entry: what its menu's rule says, with the entries that are always
// hidden hidden.
ItemState itemState(std::string_view name, const MenuSnapshot& s);

// Whether the command of entry `name` may run now: the entry and every submenu above it
// are visible and enabled. False for unknown names and for separators.
bool commandAllowed(std::string_view name, const MenuSnapshot& s);

}  // namespace quav
