#include <windows.h>

#include "app/last_resort.h"
#include "app/startup_win.h"
#include "resources/version.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand) {
    return RunWithLastResortGuard(
        [&] { return RunQuorvane(instance, commandLine ? commandLine : "", showCommand); },
        [](const std::string& text) { ::MessageBoxA(nullptr, text.c_str(), QV_PROGRAM_TITLE, MB_OK | MB_ICONSTOP); });
}
