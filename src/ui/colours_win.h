#pragma once
#include <windows.h>

// The windows' own colours (white, light cyan, blue links, a red hint) give
// way to the system's colours while Windows runs a high-contrast theme.

// Whether a high-contrast theme is on (SPI_GETHIGHCONTRAST), asked each time
// so that a change of theme while a window is open shows at its next paint.
bool HighContrast();
// For the tests: 1 pretends high contrast is on, 0 off, -1 asks the system.
void PretendHighContrast(int state);

// The design's colour, or the system colour that stands for it.
COLORREF ThemeColour(COLORREF design, int systemColour);
HBRUSH ThemeBrush(HBRUSH design, int systemColour);

// Call from a window procedure: on a change of colours or of the contrast
// setting the window's common controls are told and everything repaints.
// True when message was such a change.
bool FollowThemeChange(HWND window, UINT message, WPARAM wParam);
