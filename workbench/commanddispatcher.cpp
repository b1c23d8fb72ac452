/*
 * Commands sit in a map keyed by entry name and page scope; a lookup tries the current page's own
 * scope before Any. run() takes a fresh snapshot, checks the entry's rule, copies the command and
 * hands it to guard(), which reports anything thrown and then calls the after-hook.
 */
#include "workbench/commanddispatcher.h"

#include "common/messagesink.h"
#include "workbench/menutable.h"

#include <exception>

namespace quav {

void CommandDispatcher::add(std::string_view name, PageScope scope, Command command)
{
    commands_[{std::string(name), scope}] = std::move(command);
}

const CommandDispatcher::Command* CommandDispatcher::find(std::string_view name, bool meshing) const
{
    const std::string key(name);
    // A command registered for the page's own scope wins over one registered for Any.
    if (const auto it = commands_.find({key, meshing ? PageScope::Mesh : PageScope::Script}); it != commands_.end())
        return &it->second;
    if (const auto it = commands_.find({key, PageScope::Any}); it != commands_.end()) return &it->second;
    return nullptr;
}

bool CommandDispatcher::hasCommand(std::string_view name, bool meshing) const { return find(name, meshing) != nullptr; }

ItemState CommandDispatcher::state(std::string_view name, const MenuSnapshot& s) const
{
    ItemState st = itemState(name, s);
    const MenuEntry* entry = findMenuEntry(name);
    // Only entries of the Command kind are disabled for lacking a command; other entry kinds keep
    // the rule's state.
    if (entry != nullptr && entry->kind == MenuEntryKind::Command && !hasCommand(name, s.meshing)) st.enabled = false;
    return st;
}

bool CommandDispatcher::run(std::string_view name)
{
    const MenuSnapshot s = snapshot_();
    const Command* command = find(name, s.meshing);
    // A refused command returns false without calling the after-hook.
    if (command == nullptr || !commandAllowed(name, s)) return false;
    // A copy: a command may register commands (and so move the map's entries).
    const Command action = *command;
    guard(action);
    return true;
}

void CommandDispatcher::guard(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        messageSink().message(e.what());
    } catch (...) {
        // An exception that is not a std::exception is reported with empty text.
        messageSink().message("");
    }
    // The hook runs whether the action returned or threw.
    if (after_) after_();
}

}  // namespace quav
