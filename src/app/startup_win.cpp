#include "app/startup_win.h"

#include <commctrl.h>
#include <objbase.h>

#include "app/command_line.h"
#include "app/window_win.h"
#include "menu/frmMain_win.h"
#include "settings/registry_win.h"

namespace {

// Per-monitor DPI awareness is declared in the manifest; this only covers a
// start without it (some launchers strip manifests from copies).
void EnsureDpiAwareness() {
    using SetContextFn = BOOL(WINAPI*)(HANDLE);
    const auto setContext = reinterpret_cast<SetContextFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleA("user32.dll"), "SetProcessDpiAwarenessContext")));
    if (setContext) setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));  // PER_MONITOR_AWARE_V2
}

int RunMenu() {
    frmMain menu;
    if (!menu.Load() && !menu.Hwnd()) return 0;
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return 0;
}

}  // namespace

int RunQuorvane(HINSTANCE, const std::string& commandLine, int) {
    EnsureDpiAwareness();
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    const HRESULT ole = ::OleInitialize(nullptr);
    MRegistry::UseWindowsRegistry();

    const CommandLine parsed = ParseCommandLine(commandLine);
    int exitCode = 0;
    switch (parsed.action) {
    case CommandLine::Action::ShowMenu:
        exitCode = RunMenu();
        break;
    case CommandLine::Action::ShowUsage:
        ::MessageBoxA(nullptr, UsageText().c_str(), ProgramTitle(), MB_OK | MB_ICONINFORMATION);
        break;
    case CommandLine::Action::Unknown:
        ::MessageBoxA(nullptr,
                      ("Unknown command line argument \"" + parsed.unknownArgument + "\".\r\n\r\n" + UsageText()).c_str(),
                      ProgramTitle(), MB_OK | MB_ICONEXCLAMATION);
        exitCode = 2;
        break;
    }
    if (SUCCEEDED(ole)) ::OleUninitialize();
    return exitCode;
}
