// The menu window without the mouse: its commands from the keyboard and the
// context menu, and the names screen readers read for its controls.
#include "menu/frmMain_win.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>

#include "common/shared_values.h"
#include "dialogs/frmGlobal_win.h"
#include "dialogs/frmHelp_win.h"
#include "dialogs/frmPath_win.h"
#include "ui/accessible_win.h"
#include "ui/keyboard_win.h"

namespace {

constexpr UINT kCommandBase = 0x100;

UINT MenuId(MenuCommand command) { return kCommandBase + static_cast<UINT>(command); }

}  // namespace

MenuCommandState frmMain::CommandState() const {
    MenuCommandState state;
    HWND list = controls_[lviMenu];
    // A note in the list (no Sage found) is no tool.
    const int selected = list ? ListView_GetNextItem(list, -1, LVNI_SELECTED) : -1;
    state.toolSelected = selected >= 0 && static_cast<std::size_t>(selected) < records_.size();
    state.pinned = Pinned();
    // A modal window of the menu's own disables it, MenuBusy or not.
    state.busy = Shared().MenuBusy || (Hwnd() && !::IsWindowEnabled(Hwnd()));
    state.refreshing = refreshing_;
    state.updateKnown = ::IsWindowVisible(controls_[picBulbY]) != FALSE;
    return state;
}

HMENU frmMain::CreateContextMenu() const {
    HMENU menu = ::CreatePopupMenu();
    for (const MenuCommandItem& item : ContextMenuItems(CommandState())) {
        if (item.separatorBefore) ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        UINT flags = MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED) | (item.checked ? MF_CHECKED : 0);
        ::AppendMenuA(menu, flags, MenuId(item.command), item.text.c_str());
        if (item.isDefault) ::SetMenuDefaultItem(menu, MenuId(item.command), FALSE);
    }
    return menu;
}

POINT frmMain::ContextMenuPoint() const {
    HWND list = controls_[lviMenu];
    POINT point{0, 0};
    const int selected = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    RECT row{};
    if (selected >= 0 && ListView_GetItemRect(list, selected, &row, LVIR_LABEL)) {
        RECT client{};
        ::GetClientRect(list, &client);
        // A row scrolled out of sight: the menu stays at the list's edge.
        point = POINT{row.left + (row.bottom - row.top) / 2, std::min(std::max(row.bottom, 0L), client.bottom)};
    }
    ::ClientToScreen(list, &point);
    return point;
}

void frmMain::ShowContextMenu(POINT screen, bool fromKeyboard) {
    if (closing_ || !Hwnd()) return;
    if (fromKeyboard) screen = ContextMenuPoint();
    HMENU menu = CreateContextMenu();
    // The window must be the foreground one, or the menu does not close when
    // the user clicks elsewhere.
    ::SetForegroundWindow(Hwnd());
    const UINT chosen = static_cast<UINT>(::TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, screen.x, screen.y, 0, Hwnd(), nullptr));
    ::DestroyMenu(menu);
    ::PostMessageA(Hwnd(), WM_NULL, 0, 0);
    launchArmed_ = false;  // a right-click on the list armed it; its release went to the menu
    if (chosen > kCommandBase) RunCommand(static_cast<MenuCommand>(chosen - kCommandBase));
}

bool frmMain::RunCommand(MenuCommand command) {
    if (closing_ || !Hwnd() || !MenuCommandAllowed(command, CommandState())) return false;
    switch (command) {
    case MenuCommand::Start:
        ListKeyDown(VK_RETURN);
        return true;
    case MenuCommand::Pin:
        PinClick(Pinned() ? 1 : 0);
        return true;
    case MenuCommand::CheckForUpdate:
        BulbYClick();
        return true;
    case MenuCommand::Refresh:
        TitleMouseUp(2);
        return true;
    case MenuCommand::Help:
        ShowHelp();
        return true;
    case MenuCommand::About:
        ShowAbout();
        return true;
    case MenuCommand::GlobalOptions:
        ShowGlobalOptions();
        return true;
    case MenuCommand::CompanyDataPath:
        RunDataPathDialog(Hwnd());
        return true;
    case MenuCommand::Close:
        ::PostMessageA(Hwnd(), WM_CLOSE, 0, 0);
        return true;
    case MenuCommand::None:
        break;
    }
    return false;
}

void frmMain::ShowHelp() {
    Shared().RequestedDocument.clear();  // the help document, not the agreement
    RunDocumentViewer(Hwnd());
}

void frmMain::ShowGlobalOptions() { RunGlobalOptions(Hwnd()); }

// Keys the list passes to the menu: F5, F1, the Menu key and Shift+F10. True
// when the key was the menu's (the list then does not see it).
bool frmMain::ListCommandKey(UINT message, WPARAM key) {
    switch (ContextMenuKey(message, key)) {
    case ContextKey::Request:
        ShowContextMenu(POINT{}, true);
        return true;
    case ContextKey::Swallow:
        return true;
    case ContextKey::None:
        break;
    }
    switch (message) {
    case WM_KEYDOWN:
        if (key == VK_F5) return RunCommand(MenuCommand::Refresh), true;
        if (key == VK_F1) return RunCommand(MenuCommand::Help), true;
        return false;
    case 0x004D:  // WM_KEYF1: the system's own help request for the F1 already handled
    case WM_HELP:
        return true;
    default:
        return false;
    }
}

void frmMain::NameControls() {
    SetAccessibleName(controls_[picPin0], "Pin the menu", ROLE_SYSTEM_PUSHBUTTON);
    SetAccessibleName(controls_[picPin1], "Unpin the menu", ROLE_SYSTEM_PUSHBUTTON);
    // The bulbs say what their tooltips say, which changes with the update found.
    for (Control bulb : {picBulbR, picBulbY})
        SetAccessibleName(controls_[bulb], [this, bulb] { return tooltips_.Text(controls_[bulb]); },
                          bulb == picBulbY ? ROLE_SYSTEM_PUSHBUTTON : ROLE_SYSTEM_GRAPHIC);
    SetAccessibleName(controls_[imgLogo], "About Pelto Tools Menu", ROLE_SYSTEM_GRAPHIC);
    SetAccessibleName(controls_[lviMenu], "Pelto tools");
}
