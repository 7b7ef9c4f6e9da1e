#pragma once

#include <string>
#include <vector>

// The menu window's commands, as its context menu and its keys offer them.
// The mouse forms (the logo, the title, the pins) stay where they are; this
// table gathers every command in one place so that none needs the mouse.
enum class MenuCommand {
    None = 0,
    Start,
    Pin,
    CheckForUpdate,  // the yellow bulb's click, offered while it shows
    Refresh,
    Help,
    About,
    GlobalOptions,
    CompanyDataPath,
    Close,
};

// What the commands' availability depends on.
struct MenuCommandState {
    bool toolSelected = false;  // a row of the list is selected
    bool pinned = false;
    bool busy = false;        // MenuBusy: a modal window of the menu is up
    bool refreshing = false;  // a refresh of the list is running
    bool updateKnown = false; // the yellow bulb shows
};

// One entry of the context menu, in display order.
struct MenuCommandItem {
    MenuCommand command = MenuCommand::None;
    std::string text;  // with its mnemonic and, after a tab, its key
    bool separatorBefore = false;
    bool isDefault = false;
    bool enabled = true;
    bool checked = false;
};

std::vector<MenuCommandItem> ContextMenuItems(const MenuCommandState& state);

// Whether command may run now: the same guards as its mouse form. The keys
// (F5, F1, Enter, Esc) go through this as well as the context menu.
bool MenuCommandAllowed(MenuCommand command, const MenuCommandState& state);
