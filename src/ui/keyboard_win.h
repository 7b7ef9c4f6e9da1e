#pragma once
#include <windows.h>

#include <functional>

// The keyboard's request for a context menu (the Menu key, Shift+F10) as a
// control's own key messages show it: Request when it is made, Swallow for
// the key messages around it that must not reach the system (which would
// make the request a second time, or open the window menu).
enum class ContextKey { None, Request, Swallow };
ContextKey ContextMenuKey(UINT message, WPARAM key);

// Shows a focus rectangle around marked while control has the focus: for
// controls that show none of their own, such as a check box without a
// caption (marked is then its label) or a link label (marked is itself).
void ShowFocusOn(HWND control, HWND marked);

// Makes a link label a keyboard control: a tab stop that shows a focus
// rectangle and runs open on Enter or Space, as a click does.
void MakeKeyboardLink(HWND label, std::function<void()> open);
