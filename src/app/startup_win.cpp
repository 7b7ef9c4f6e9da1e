#include "app/startup_win.h"

#include <commctrl.h>
#include <objbase.h>

#include "about/about_values.h"
#include "ui/background_win.h"
#include "app/command_line.h"
#include "app/crash_report_win.h"
#include "net/network_settings.h"
#include "common/shared_values.h"
#include "common/handles_win.h"
#include "common/library_win.h"
#include "common/log.h"
#include "common/log_win.h"
#include "update/update_schedule.h"
#include "ui/window_win.h"
#include "dialogs/frmHelp_win.h"
#include "dialogs/frmPath_win.h"
#include "menu/frmMain_win.h"
#include "sage/sage_ini_win.h"
#include "menu/sage_registration_win.h"
#include "resources/version.h"
#include "settings/registry_win.h"
#include "settings/settings.h"

namespace {

// Per-monitor DPI awareness is declared in the manifest; this only covers a
// start without it (some launchers strip manifests from copies).
void EnsureDpiAwareness() {
    using SetContextFn = BOOL(WINAPI*)(HANDLE);
    const auto setContext = reinterpret_cast<SetContextFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleA("user32.dll"), "SetProcessDpiAwarenessContext")));
    if (setContext) setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));  // PER_MONITOR_AWARE_V2
}

// The first start, and the first after the agreement's wording changed, shows
// the agreement before anything else; closing it unticked ends the program.
bool AgreementAccepted() {
    if (!EulaAcceptanceRequired(ProgramFolder(), Shared().EulaSuffix)) return true;
    Shared().RequestedDocument = "EULA";
    RunDocumentViewer(nullptr);
    Shared().RequestedDocument.clear();
    return !Shared().EndRequested;
}

// One menu per logon: the session's namespace holds one mutex per menu.
constexpr char kMenuMutexName[] = "Local\\Pelto.Quorvane.Menu";

// A second start hands over to the menu already open and ends. That menu may
// still be starting (the agreement first): it is given a few seconds to show.
void HandOverToRunningMenu() {
    LogLine("A menu is already open: it is brought to the front");
    HWND menu = nullptr;
    for (int i = 0; i < 50 && !menu; ++i) {
        menu = ::FindWindowA(kMenuClassName, nullptr);
        if (!menu) ::Sleep(100);
    }
    if (!menu) return;
    DWORD process = 0;
    ::GetWindowThreadProcessId(menu, &process);
    ::AllowSetForegroundWindow(process);
    ::PostMessageA(menu, kShowMenuMessage, 0, 0);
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

void SettleUpdateValues() {
    using MRegistry::ReadSettingOr;
    using MRegistry::Scope;
    // An unreadable value counts as not set.
    StartupUpdateInput in;
    in.noInternet = ReadSettingOr(Scope::Global, MRegistry::SettingName::NoInternet, "N");
    in.noUpCheck = ReadSettingOr(Scope::Global, MRegistry::SettingName::NoUpCheck, "N");
    in.lastRssCheck = ReadSettingOr(Scope::User, kLastRssCheckKey, "");
    in.rememberedVersion = ReadSettingOr(Scope::User, kNewRssVerKey, "");
    in.rememberedInfo = ReadSettingOr(Scope::User, kNewUpdateKey, "");
    in.ownVersion = QV_VERSION_TEXT;
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    in.now = LocalTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};

    const StartupUpdateDecision decision = DecideStartupUpdates(in);
    SharedValues& shared = Shared();
    shared.RssCheckPending = decision.rssCheckPending;
    shared.UpdateCheckDisabled = decision.updateCheckDisabled;
    shared.AvailableUpdate = decision.availableUpdate;
    shared.AvailableUpdateInfo = decision.availableUpdateInfo;
    if (!decision.recordLastRssCheck.empty())
        MRegistry::SaveSettingOrLog(Scope::User, kLastRssCheckKey, decision.recordLastRssCheck);
}

int RunQuorvane(HINSTANCE, const std::string& commandLine, int) {
    EnsureDpiAwareness();
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    const HRESULT ole = ::OleInitialize(nullptr);
    MRegistry::UseWindowsRegistry();
    const CommandLine parsed = ParseCommandLine(commandLine);
    const bool registration =
        parsed.action == CommandLine::Action::Register || parsed.action == CommandLine::Action::Unregister;
    // The installer and uninstaller run these elevated: such a run writes
    // nothing into the profile of the user who may have planted links there.
    const bool elevated = registration && RunningElevated();
    if (registration) QuietCrashReports(elevated);
    if (!elevated) StartFileLog(DefaultLogPath());
    LogLine(std::string("Start: ") + ProgramTitle() + " " QV_VERSION_TEXT ", arguments \"" + commandLine + "\"");
    if (registration) {
        // The installer's call: no window, no agreement, only the exit code.
        const bool registering = parsed.action == CommandLine::Action::Register;
        const RegistrationResult result =
            RunSageRegistration(registering ? SageRegistration::Register : SageRegistration::Unregister, FindSageIni(),
                                ProgramFolder());
        LogLine(std::string(registering ? "Register" : "Unregister") + ": exit code " +
                std::to_string(static_cast<int>(result)) + ", " +
                DescribeRegistrationResult(registering ? SageRegistration::Register : SageRegistration::Unregister,
                                           result));
        if (SUCCEEDED(ole)) ::OleUninitialize();
        return static_cast<int>(result);
    }
    InitAboutValues(Shared());
    // Machine-wide values become the user's own once, here and nowhere else,
    // as they always have; policies stay where the administrator put them.
    MRegistry::CopyUpSettings();

    int exitCode = 0;
    unique_handle menuMutex;
    switch (parsed.action) {
    case CommandLine::Action::Register:
    case CommandLine::Action::Unregister:
        break;
    case CommandLine::Action::ShowMenu:
        menuMutex.reset(::CreateMutexA(nullptr, FALSE, kMenuMutexName));
        if (menuMutex && ::GetLastError() == ERROR_ALREADY_EXISTS) {
            HandOverToRunningMenu();
            break;
        }
        if (!AgreementAccepted()) break;
        SettleUpdateValues();
        exitCode = RunMenu();
        // The menu is gone: a new start may open its own while this process
        // still waits for a network check below.
        menuMutex.reset();
        break;
    case CommandLine::Action::ChooseDataPath:
        // Other tools and scripts ask the user for a company this way; the
        // choice itself is in the global setting "DataPath".
        exitCode = RunDataPathDialog(nullptr) ? kDataPathChosen : kDataPathCancelled;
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
    // A check the menu no longer waited for ends within its timeout.
    WaitForBackgroundWork(static_cast<DWORD>(ReadNetworkSettings().timeoutSeconds) * 1000 + 5000);
    if (SUCCEEDED(ole)) ::OleUninitialize();
    return exitCode;
}
