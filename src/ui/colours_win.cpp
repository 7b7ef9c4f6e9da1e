/*
 * Chooses between the windows' design colours and the system colours, asking the system for the
 * high-contrast state on every call unless a test has fixed it with PretendHighContrast.
 */
#include "ui/colours_win.h"

namespace {

// -1 means ask the system; 0 and 1 are the states a test forced.
int g_pretend = -1;

BOOL CALLBACK TellChild(HWND child, LPARAM) {
    ::SendMessageA(child, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}

}  // namespace

bool HighContrast() {
    if (g_pretend >= 0) return g_pretend == 1;
    // cbSize, the first member, must hold the structure's size; if the query fails, high contrast
    // counts as off.
    HIGHCONTRASTA contrast{sizeof(contrast)};
    return ::SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

void PretendHighContrast(int state) { g_pretend = state; }

COLORREF ThemeColour(COLORREF design, int systemColour) {
    return HighContrast() ? ::GetSysColor(systemColour) : design;
}

HBRUSH ThemeBrush(HBRUSH design, int systemColour) {
    return HighContrast() ? ::GetSysColorBrush(systemColour) : design;
}

bool FollowThemeChange(HWND window, UINT message, WPARAM wParam) {
    const bool colours = message == WM_SYSCOLORCHANGE;
    const bool contrast = message == WM_SETTINGCHANGE && wParam == SPI_SETHIGHCONTRAST;
    // WM_THEMECHANGED only repaints; only WM_SYSCOLORCHANGE is passed on to the children, and
    // EnumChildWindows reaches every descendant, not just direct children.
    if (!colours && !contrast && message != WM_THEMECHANGED) return false;
    // Common controls keep their own copies of the system colours.
    if (colours) ::EnumChildWindows(window, &TellChild, 0);
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return true;
}
