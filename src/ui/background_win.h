#pragma once
#include <windows.h>

#include <functional>

// Work that must not hold up the user-interface thread (network requests).
// Each piece runs on its own thread. When it ends it posts message to the
// window notify, if that window still exists; the window then takes the
// result from wherever the work left it (shared state that outlives both).
//
// The threads belong to the program: nothing kills them. A window that no
// longer wants a result just forgets it; the program waits for the threads
// before it ends (WaitForBackgroundWork), so no thread is left running
// into the process's shutdown.
void StartBackgroundWork(std::function<void()> work, HWND notify, UINT message);

// The one way work reports to a window. StartWindowWork runs work as above
// and posts kWorkDoneMessage to window when it ends; meanwhile the window's
// timer kWatchdogTimer ticks every kWatchdogMs, so that the window can show
// progress and give up on work gone quiet (a request stuck inside WinHTTP
// cannot be interrupted). The window forwards both to whatever owns the work
// and calls StopWatchdog once it has its result or has given up.
inline constexpr UINT kWorkDoneMessage = WM_APP + 1;
inline constexpr UINT_PTR kWatchdogTimer = 0x5157;
inline constexpr UINT kWatchdogMs = 250;
void StartWindowWork(HWND window, std::function<void()> work);
void StopWatchdog(HWND window);

// Waits until every piece of work started so far has ended, at most
// timeoutMs. True when none is left running.
bool WaitForBackgroundWork(DWORD timeoutMs);

// How many pieces of work are still running.
int RunningBackgroundWork();
