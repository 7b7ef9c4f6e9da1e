/*
 * Narrows DLL loading, hooks late imports and installs the crash reporter before any other work.
 * It then runs start-up under the last-resort guard, which shows escaped errors in a message box,
 * and logs the exit code.
 */
#include <windows.h>

#include <string>

#include "app/crash_report_win.h"
#include "app/last_resort.h"
#include "app/startup_win.h"
#include "common/late_load_win.h"
#include "common/log.h"
#include "resources/version.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand) {
    // Before anything else can load a DLL or fault.
    RestrictDllSearchToSystem32();
    InstallLateImportHook();
    InstallCrashReporter();
    const int exitCode = RunWithLastResortGuard(
        [&] { return RunQuorvane(instance, commandLine ? commandLine : "", showCommand); },
        [](const std::string& text) { ::MessageBoxA(nullptr, text.c_str(), QV_PROGRAM_TITLE, MB_OK | MB_ICONSTOP); });
    LogLine("End: exit code " + std::to_string(exitCode));
    return exitCode;
}
