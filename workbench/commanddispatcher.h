// The one way a menu command runs: every command is registered with the menu entry it
// belongs to and the page kind it serves, and run() checks the entry's enabling rule
// against a fresh snapshot right before the command acts. A menu's enabling is therefore
// the same whether the user opened the menu or pressed a short cut, and a command never
// runs while its rule is false (the platform does not recompute a menu before a short
// cut).
//
// An entry is enabled when its menu's rule enables it (menurules.h) and a command is
// registered for it on the current page kind; an entry without a command stays disabled,
// so later parts of the program enable their items just by registering their commands.
//
// A command that throws is reported through the message sink with the exception's text,
// and the program goes on; nothing thrown leaves run().
#pragma once

#include "workbench/menurules.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quav {

// Which page a command serves: a script page, the MESH page, or either.
enum class PageScope { Any, Script, Mesh };

class CommandDispatcher {
public:
    using Command = std::function<void()>;
    using SnapshotSource = std::function<MenuSnapshot()>;

    // `snapshot` gives the state the rules look at; called before every command and
    // whenever a menu's states are asked.
    explicit CommandDispatcher(SnapshotSource snapshot) : snapshot_(std::move(snapshot)) {}

    // Registers the command of menu entry `name` for `scope`, replacing an earlier one of
    // the same entry and scope. A command for Any serves the pages that have no command
    // of their own.
    void add(std::string_view name, PageScope scope, Command command);

    // Whether entry `name` has a command for the page kind (`meshing`: the MESH page).
    bool hasCommand(std::string_view name, bool meshing) const;

    // The state the menu shows for entry `name` in snapshot `s`: the rule's, disabled
    // when no command serves the page.
    ItemState state(std::string_view name, const MenuSnapshot& s) const;

    // Runs the command of entry `name` when its rule allows it now. True when it ran
    // (also when it threw; the exception has been reported).
    bool run(std::string_view name);

    // Runs `action` (a drop, a page switch: work that is not a menu command) with the
    // same exception guard and the same after-hook.
    void guard(const std::function<void()>& action);

    // Called after every command and guarded action (the window shows the new state).
    void setAfterCommand(std::function<void()> hook) { after_ = std::move(hook); }

    MenuSnapshot snapshot() const { return snapshot_(); }

private:
    const Command* find(std::string_view name, bool meshing) const;

    SnapshotSource snapshot_;
    std::function<void()> after_;
    std::map<std::pair<std::string, PageScope>, Command> commands_;
};

}  // namespace quav
