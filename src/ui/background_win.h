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

// Waits until every piece of work started so far has ended, at most
// timeoutMs. True when none is left running.
bool WaitForBackgroundWork(DWORD timeoutMs);

// How many pieces of work are still running.
int RunningBackgroundWork();
