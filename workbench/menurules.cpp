/*
 * Maps a top menu's name to its rule function, then answers for single items and commands by
 * combining those states with the menu table's static flags.
 */
#include "workbench/menurules.h"

#include "workbench/menutable.h"

namespace quav {

MenuStates menuStates(std::string_view menu, const MenuSnapshot& s)
{
    if (menu == "File1") return fileMenuStates(s);
    if (menu == "Edit1") return editMenuStates(s);
    if (menu == "Search1") return searchMenuStates(s);
    if (menu == "Run1") return runMenuStates(s);
    if (menu == "Result1") return resultMenuStates(s);
    return {};
}

ItemState itemState(std::string_view name, const MenuSnapshot& s)
{
    const MenuEntry* entry = findMenuEntry(name);
    // An unknown item is neither visible nor enabled. A known item that its menu's rules do not
    // mention keeps a default ItemState.
    if (entry == nullptr) return {false, false, {}};
    const MenuStates states = menuStates(topMenuOf(name), s);
    ItemState state;
    if (const auto it = states.find(name); it != states.end()) state = it->second;
    if (entry->alwaysHidden) state.visible = false;
    return state;
}

bool commandAllowed(std::string_view name, const MenuSnapshot& s)
{
    const MenuEntry* entry = findMenuEntry(name);
    if (entry == nullptr || entry->kind != MenuEntryKind::Command) return false;
    const MenuStates states = menuStates(topMenuOf(name), s);
    // Walks from the command up through its parents until a Menu entry is reached. An
    // always-hidden entry, or a state that is not both visible and enabled, refuses the command,
    // so a hidden submenu also blocks its items' short cuts.
    for (const MenuEntry* e = entry; e != nullptr && e->kind != MenuEntryKind::Menu; e = findMenuEntry(e->parent)) {
        if (e->alwaysHidden) return false;
        if (const auto it = states.find(e->name); it != states.end() && !(it->second.visible && it->second.enabled))
            return false;
    }
    return true;
}

}  // namespace quav
