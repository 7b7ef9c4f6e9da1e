#pragma once
#include <windows.h>

// Runs the RSS version check for the menu window menu: modal (the yellow
// bulb) or loaded without waiting (start-up). It reports through the menu's
// GetRssExit when the check ends.
void StartRssCheck(HWND menu, bool modal);
