#pragma once
#include <windows.h>

// Shows the About dialog modally, owned by owner, and returns when it closes.
void RunAboutDialog(HWND owner);
