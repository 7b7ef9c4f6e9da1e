#pragma once
#include <windows.h>

#include <functional>
#include <string>

// Gives a control the name (and, when role is not 0, the role) that screen
// readers read through its accessibility object. The name is asked for each
// time a reader asks, so it follows the control's state. Everything else a
// reader sees is the system's standard object for the control: a list's rows
// keep their own texts as names.
void SetAccessibleName(HWND control, std::function<std::string()> name, long role = 0);
void SetAccessibleName(HWND control, const std::string& name, long role = 0);
