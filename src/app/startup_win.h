#pragma once
#include <windows.h>

#include <string>

// The program's start-up: reads the command line, gives the shared values
// their first state, initialises COM and the common controls, and runs the
// requested window until the program ends. Returns the process exit code.
int RunQuorvane(HINSTANCE instance, const std::string& commandLine, int showCommand);

// Gives RssCheckPending, UpdateCheckDisabled and AvailableUpdate their first
// state from the options and the record of earlier checks, and notes the
// time when today's RSS check is due.
void SettleUpdateValues();
