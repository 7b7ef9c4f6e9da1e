/*
 * Turns a snapshot of the menu window's state into its context-menu entries, and into the guard a
 * command must pass before it runs. One table of rows holds each command's text and place, plus
 * three rules over MenuCommandState: whether it is enabled, whether it is checked, and whether it
 * is offered at all. ContextMenuItems walks the table in order. MenuCommandAllowed looks up one
 * row and reads the same enabled rule, so the menu and the keys cannot disagree.
 */
#include "menu/menu_commands.h"

namespace {

using Rule = bool (*)(const MenuCommandState&);

struct CommandRow {
    MenuCommand command;
    const char* text;
    bool separatorBefore;
    bool isDefault;
    // Sets the item's enabled flag and, through MenuCommandAllowed, whether the command may run at
    // all.
    Rule allowed;
    Rule checked;
    Rule shown = nullptr;  // always, when not given
};

bool Always(const MenuCommandState&) { return true; }
bool Never(const MenuCommandState&) { return false; }
bool NotBusy(const MenuCommandState& s) { return !s.busy; }

// A new command is one row here and one case where the window runs it.
constexpr CommandRow kCommands[] = {
    {MenuCommand::Start, "&Start\tEnter", false, true,
     [](const MenuCommandState& s) { return s.toolSelected && !s.busy; }, Never},
    {MenuCommand::Pin, "&Pin the menu", false, false, Always, [](const MenuCommandState& s) { return s.pinned; }},
    {MenuCommand::CheckForUpdate, "Check for &Update...", false, false,
     [](const MenuCommandState& s) { return s.updateKnown && !s.busy; }, Never,
     [](const MenuCommandState& s) { return s.updateKnown; }},
    {MenuCommand::Refresh, "&Refresh\tF5", true, false,
     [](const MenuCommandState& s) { return !s.refreshing && !s.busy; }, Never},
    {MenuCommand::Help, "&Help\tF1", false, false, NotBusy, Never},
    {MenuCommand::About, "&About...", false, false, NotBusy, Never},
    {MenuCommand::GlobalOptions, "&Global Options...", false, false, NotBusy, Never},
    {MenuCommand::CompanyDataPath, "Company &Data Path...", false, false, NotBusy, Never},
    {MenuCommand::Close, "&Close\tEsc", true, false, Always, Never},
};

}  // namespace

std::vector<MenuCommandItem> ContextMenuItems(const MenuCommandState& state) {
    std::vector<MenuCommandItem> items;
    for (const CommandRow& row : kCommands) {
        // A row with no shown rule is always listed; CheckForUpdate drops out while updateKnown is
        // false, and the entries after it move up.
        if (row.shown && !row.shown(state)) continue;
        MenuCommandItem item;
        item.command = row.command;
        item.text = row.text;
        item.separatorBefore = row.separatorBefore;
        item.isDefault = row.isDefault;
        item.enabled = row.allowed(state);
        item.checked = row.checked(state);
        items.push_back(item);
    }
    return items;
}

bool MenuCommandAllowed(MenuCommand command, const MenuCommandState& state) {
    for (const CommandRow& row : kCommands)
        if (row.command == command) return row.allowed(state);
    // A command with no row, MenuCommand::None included, is never allowed.
    return false;
}
