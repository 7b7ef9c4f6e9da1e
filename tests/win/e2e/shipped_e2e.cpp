// End to end: the shipped Quorvane.exe through every path that loads a
// library late, as a user meets them: About over a fake Sage engine, Browse
// and Last in Sage Data Path, Print in the help viewer and in the licence
// agreement, Global Options' Test over a fake running Sage, a refresh that
// reads the tools' version information. The program must survive each one
// and show what it found. Then a fault injected from outside (a thread of
// the program's made to run at address 0, which nothing in the program can
// be asked to do) must end in a crash report, and a menu closed while its
// start-up check still waits on a server must not keep the next start from
// opening its own menu, and a start without internet shows the menu alone.
//
// shipped_e2e.exe QUORVANE_EXE FIXTURES_FOLDER
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../fixtures/com/automation_fixture.h"
#include "dialog_support_win.h"
#include "e2e_support.h"
#include "loopback_server_win.h"

using e2e::Check;

namespace {

const char kProgramKey[] = "Software\\VB and VBA Program Settings\\Pelto\\Quorvane";
const char kGlobalKey[] = "Software\\VB and VBA Program Settings\\Pelto\\GlobalSettings";
// Passed to the fixture engine through QV_FIXTURE_DLLVERSION. About must show it after "SDOEngine:
// ".
const char kEngineVersion[] = "27.0.10.1";
// The data path that the fake running application reports, given to it through QV_FIXTURE_DATAPATH
// with a trailing backslash added in main. Last and Test are checked against it.
const std::string kRunningSagePath = "C:\\QvShipped\\Sage\\Company.007\\ACCDATA";

struct Program {
    std::string folder;  // where Quorvane.exe and its documents are
    std::string exe;
};

void SetValue(const char* key, const char* name, const std::string& value) {
    if (value == "<none>") ::RegDeleteKeyValueA(HKEY_CURRENT_USER, key, name);
    else ::RegSetKeyValueA(HKEY_CURRENT_USER, key, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

std::string Value(const char* key, const char* name) { return e2e::RegistryText(HKEY_CURRENT_USER, key, name, 0); }

// Polls like e2e::WaitUntil, letting this thread's messages run meanwhile:
// the fake running Sage lives on this thread and answers from here.
template <typename Done>
bool PumpUntil(Done done, DWORD timeoutMs) {
    // The elapsed time is an unsigned difference, so it stays right when GetTickCount wraps
    // around.
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        // done is tested after the queue is drained. A reply that arrives as a message has
        // therefore run before the test.
        if (done()) return true;
        if (::GetTickCount() - start >= timeoutMs) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}

// A null handle counts as not running. With a zero wait, WAIT_TIMEOUT means the process has not
// ended.
bool Alive(HANDLE process) { return process && ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

// A visible dialog box (#32770) of the process other than except, whatever
// its caption.
HWND AnyBoxOf(DWORD process, HWND except = nullptr) {
    // Walks the top-level windows of class #32770, the class of message boxes and the file dialog,
    // and stops at the first visible one owned by the process.
    HWND found = nullptr;
    for (HWND w = ::FindWindowExA(nullptr, nullptr, "#32770", nullptr); w && !found;
         w = ::FindWindowExA(nullptr, w, "#32770", nullptr)) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(w, &owner);
        if (owner == process && w != except && ::IsWindowVisible(w)) found = w;
    }
    return found;
}

// GetWindowText reads only the captions of another process's windows; an
// edit box's text must be asked for.
std::string TextOf(HWND window) {
    char text[1024] = {};
    DWORD_PTR ignored = 0;
    // A null window gives an empty string, so callers can pass a lookup result straight in.
    if (window) ::SendMessageTimeoutA(window, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                                      5000, &ignored);
    return text;
}

struct FindPart {
    const char* part;
    HWND found;
};

BOOL CALLBACK FindPartProc(HWND child, LPARAM param) {
    auto* find = reinterpret_cast<FindPart*>(param);
    // A substring match, not a whole-text match. Returning FALSE stops the enumeration at the
    // first hit.
    if (TextOf(child).find(find->part) == std::string::npos) return TRUE;
    find->found = child;
    return FALSE;
}

// A child whose text contains part.
HWND ChildWithText(HWND parent, const char* part) {
    FindPart find{part, nullptr};
    ::EnumChildWindows(parent, &FindPartProc, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

BOOL CALLBACK FindTickBoxProc(HWND child, LPARAM param) {
    char name[32] = {};
    ::GetClassNameA(child, name, sizeof(name));
    const LONG style = ::GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK;
    // The class is compared without case. Both automatic and plain check boxes are accepted, and
    // the first one found is kept.
    if (lstrcmpiA(name, "Button") != 0 || (style != BS_AUTOCHECKBOX && style != BS_CHECKBOX)) return TRUE;
    *reinterpret_cast<HWND*>(param) = child;
    return FALSE;
}

struct Menu {
    HANDLE process = nullptr;
    // Zero when the start failed. No window then matches it.
    DWORD id = 0;
    HWND window = nullptr;
};

Menu StartMenu(const Program& program, const std::string& arguments = "-M") {
    Menu menu;
    menu.process = e2e::Start("\"" + program.exe + "\" " + arguments, program.folder);
    menu.id = menu.process ? ::GetProcessId(menu.process) : 0;
    // Waits up to 60 seconds, and window stays null if the menu never appears.
    e2e::WaitUntil([&] { return (menu.window = e2e::FindProcessWindow(menu.id, "QuorvaneMenu")) != nullptr; }, 60000);
    return menu;
}

HWND WaitForWindow(const Menu& menu, const char* className) {
    HWND window = nullptr;
    // Stops early, with null, once the process has ended, so a crash does not cost the full
    // minute.
    PumpUntil([&] { return (window = e2e::FindProcessWindow(menu.id, className)) != nullptr || !Alive(menu.process); },
              60000);
    return window;
}

HWND WaitForBox(const Menu& menu, HWND except = nullptr) {
    HWND box = nullptr;
    PumpUntil([&] { return (box = AnyBoxOf(menu.id, except)) != nullptr || !Alive(menu.process); }, 60000);
    return box;
}

void Press(HWND window, const char* caption) {
    HWND button = e2e::FindChildByText(window, caption);
    Check(button != nullptr, std::string("the window has \"") + caption + "\"");
    // Posted, so the call returns at once even when the click opens a modal box.
    if (button) ::PostMessageA(button, BM_CLICK, 0, 0);
}

// The logo lets mouse messages through to the window behind it, as Windows
// does for static controls: the right button's release is given to it.
HWND OpenAbout(const Menu& menu) {
    HWND about = nullptr;
    // Up to three tries, each pumping this thread's messages for up to 10 seconds while waiting
    // for About.
    for (int attempt = 0; attempt < 3 && !about; ++attempt) {
        ::Sleep(500);
        RECT client{};
        ::GetClientRect(menu.window, &client);
        HWND logo = ::ChildWindowFromPointEx(menu.window, POINT{client.right / 2, 30}, CWP_SKIPINVISIBLE);
        ::PostMessageA(logo, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
        ::PostMessageA(logo, WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
        PumpUntil([&] { return (about = e2e::FindProcessWindow(menu.id, "QuorvaneAbout")) != nullptr; }, 10000);
    }
    return about;
}

int CloseMenu(Menu& menu) {
    // A window already gone is not posted to. The process is set to null afterwards, so Alive
    // reports false.
    if (::IsWindow(menu.window)) ::PostMessageA(menu.window, WM_CLOSE, 0, 0);
    const int code = e2e::Finish(menu.process, 30000);
    menu.process = nullptr;
    return code;
}

void AboutShowsTheFakeSageEngine(const Program& program) {
    std::printf("-- About over a fake Sage engine\n");
    // QV_SDO_ENGINE_27_CLSID_TEXT is registered under the name "SDOEngine.27" for the length of
    // this function.
    dialog_test::FixtureRegistration engine("SDOEngine.27", QV_SDO_ENGINE_27_CLSID_TEXT);
    ::SetEnvironmentVariableA("QV_FIXTURE_DLLVERSION", kEngineVersion);
    // The variable is set only around this start, so later starts in this run do not get it.
    Menu menu = StartMenu(program);
    ::SetEnvironmentVariableA("QV_FIXTURE_DLLVERSION", nullptr);
    Check(menu.window != nullptr, "the menu appeared");
    HWND about = menu.window ? OpenAbout(menu) : nullptr;
    Check(about != nullptr, "a right-click on the logo opened About");
    if (about) {
        HWND version = nullptr;
        // The version line may be filled in after About appears, so it is polled for up to 10
        // seconds.
        e2e::WaitUntil([&] { return (version = ChildWithText(about, "SDOEngine: ")) != nullptr; }, 10000);
        const std::string line = version ? TextOf(version) : "";
        std::printf("     version line: %s\n", line.c_str());
        Check(line.find(std::string("SDOEngine: ") + kEngineVersion) != std::string::npos,
              "the version line shows the engine's DLLVersion");
        Check(ChildWithText(about, "SDO: v27") != nullptr, "the region line names release 27");
        Check(Alive(menu.process), "the program is still running with About open");
        ::PostMessageA(about, WM_CLOSE, 0, 0);
        e2e::WaitUntil([&] { return !::IsWindow(about); }, 10000);
    }
    // A refresh reads every tool's description from its program file again.
    if (HWND list = ::FindWindowExA(menu.window, nullptr, WC_LISTVIEWA, nullptr)) {
        ::PostMessageA(list, WM_KEYDOWN, VK_F5, 0);
        ::Sleep(1500);
    }
    Check(Alive(menu.process), "the program is still running after a refresh");
    // The id is kept for the log check that follows once the process has ended.
    const DWORD id = menu.id;
    Check(CloseMenu(menu) == 0, "the menu ends with exit code 0");
    Check(e2e::Logged(id, "End: exit code 0"), "the log notes the end and its exit code");
}

// Sage Data Path: Browse opens the file dialog, which is cancelled; with a
// Sage running, Last fills the path of the company open in it.
void DataPathBrowseAndLast(const Program& program) {
    std::printf("-- Sage Data Path: Browse and Last\n");
    // A Menu is used only to hold the process and its id. Its window stays null.
    Menu dialog;
    dialog.process = e2e::Start("\"" + program.exe + "\" --data-path", program.folder);
    dialog.id = dialog.process ? ::GetProcessId(dialog.process) : 0;
    HWND path = WaitForWindow(dialog, "QuorvaneDataPath");
    Check(path != nullptr, "--data-path opened Sage Data Path");
    if (!path) {
        // With no dialog, the process gets 1 second to end.
        e2e::Finish(dialog.process, 1000);
        return;
    }
    Press(path, "Browse");
    // The file dialog is a #32770 box of the same process.
    HWND browse = WaitForBox(dialog);
    Check(browse != nullptr, "Browse opened the file dialog: \"" + TextOf(browse) + "\"");
    if (browse) ::PostMessageA(browse, WM_COMMAND, IDCANCEL, 0);
    // If no box was found, IsWindow on null is false and the wait ends at once.
    PumpUntil([&] { return !::IsWindow(browse); }, 10000);
    Check(Alive(dialog.process) && ::IsWindowVisible(path), "after Cancel the dialog is still there");

    Press(path, "Last");
    HWND box = nullptr;
    std::string typed;
    // Ends on whichever comes first: a message box, the path in the edit box, or the process
    // ending. The fake application answers from this thread, so messages must be pumped meanwhile.
    PumpUntil(
        [&] {
            box = AnyBoxOf(dialog.id);
            // FindWindowEx with a parent looks only at direct children, so this is the dialog's
            // first direct Edit child.
            typed = TextOf(::FindWindowExA(path, nullptr, "Edit", nullptr));
            return box != nullptr || typed.find(kRunningSagePath) != std::string::npos || !Alive(dialog.process);
        },
        60000);
    Check(typed.find(kRunningSagePath) != std::string::npos,
          "Last filled the company open in the running Sage: \"" + typed + "\"");
    // A box, if one came up, is dismissed so that Cancel can be pressed.
    if (box) ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    Check(Alive(dialog.process), "the program is still running after Last");
    Press(path, "Cancel");
    // Cancel must end the process with exit code 1, not 0.
    Check(e2e::Finish(dialog.process, 30000) == 1, "Cancel ends --data-path with exit code 1");
}

void GlobalOptionsTest(const Program& program) {
    std::printf("-- Global Options: Test over a running Sage\n");
    Menu menu = StartMenu(program);
    HWND about = menu.window ? OpenAbout(menu) : nullptr;
    Check(about != nullptr, "About opened");
    if (!about) {
        CloseMenu(menu);
        return;
    }
    HWND update = e2e::FindChildByText(about, "Check for Update");
    // The same posted right-click as on the logo, at (5, 5) in the button's client coordinates.
    if (update) {
        ::PostMessageA(update, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
        ::PostMessageA(update, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    }
    HWND options = WaitForWindow(menu, "QuorvaneGlobalOptions");
    Check(options != nullptr, "a right-click on Check for Update opened Global Options");
    if (options) {
        Press(options, "Test");
        HWND box = WaitForBox(menu);
        const std::string text = box ? e2e::MessageText(box) : "";
        std::printf("     test box: %s\n", text.c_str());
        // Both parts must be present: the data path line and the fixture's user name.
        Check(text.find("Data Path = " + kRunningSagePath) != std::string::npos &&
                  text.find(QV_FIXTURE_USERNAME) != std::string::npos,
              "Test shows the running Sage's data path and user name");
        if (box) ::PostMessageA(box, WM_COMMAND, IDOK, 0);
        PumpUntil([&] { return !::IsWindow(box); }, 10000);
        Check(Alive(menu.process), "the program is still running after Test");
        ::PostMessageA(options, WM_CLOSE, 0, 0);
        PumpUntil([&] { return !::IsWindow(options); }, 10000);
    }
    ::PostMessageA(about, WM_CLOSE, 0, 0);
    PumpUntil([&] { return !::IsWindow(about); }, 10000);
    Check(CloseMenu(menu) == 0, "the menu ends with exit code 0");
}

// The design prints to the default printer; this prefix has none, so Print
// ends in the message saying so, and the viewer stays.
void PrintIn(const Menu& menu, HWND viewer, const std::string& what) {
    Press(viewer, "Print");
    HWND box = WaitForBox(menu);
    const std::string text = box ? e2e::MessageText(box) : "";
    // Any message containing "printer" passes.
    Check(text.find("printer") != std::string::npos, what + ": Print asked for the default printer: \"" + text + "\"");
    if (box) ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    e2e::WaitUntil([&] { return !::IsWindow(box); }, 10000);
    Check(Alive(menu.process) && ::IsWindow(viewer), what + ": the program and the viewer are still there");
}

void PrintHelpAndAgreement(const Program& program) {
    std::printf("-- Print in the help viewer and in the agreement\n");
    Menu menu = StartMenu(program);
    Check(menu.window != nullptr, "the menu appeared");
    // F1 goes to the menu's list view.
    if (HWND list = ::FindWindowExA(menu.window, nullptr, WC_LISTVIEWA, nullptr))
        ::PostMessageA(list, WM_KEYDOWN, VK_F1, 0);
    HWND viewer = WaitForWindow(menu, "QuorvaneDocumentViewer");
    Check(viewer != nullptr, "F1 opened the help viewer");
    if (viewer) {
        PrintIn(menu, viewer, "help");
        ::PostMessageA(viewer, WM_CLOSE, 0, 0);
        e2e::WaitUntil([&] { return !::IsWindow(viewer); }, 10000);
    }
    Check(CloseMenu(menu) == 0, "the menu ends with exit code 0");

    // The agreement at a first start: printed, then accepted.
    SetValue(kProgramKey, "EulaAccepted", "<none>");
    // EulaAccepted was just deleted, so this start shows the agreement before any menu.
    Menu first;
    first.process = e2e::Start("\"" + program.exe + "\" -M", program.folder);
    first.id = first.process ? ::GetProcessId(first.process) : 0;
    HWND agreement = WaitForWindow(first, "QuorvaneDocumentViewer");
    Check(agreement != nullptr, "a first start shows the agreement");
    if (agreement) {
        PrintIn(first, agreement, "agreement");
        HWND tick = nullptr;
        ::EnumChildWindows(agreement, &FindTickBoxProc, reinterpret_cast<LPARAM>(&tick));
        Check(tick != nullptr, "the agreement has its tick box");
        if (tick) ::PostMessageA(tick, BM_CLICK, 0, 0);
        ::Sleep(300);
        ::PostMessageA(agreement, WM_CLOSE, 0, 0);
    }
    // The menu comes only after the agreement closes, so it is looked for afresh.
    first.window = nullptr;
    e2e::WaitUntil([&] { return (first.window = e2e::FindProcessWindow(first.id, "QuorvaneMenu")) != nullptr; }, 60000);
    Check(first.window != nullptr, "accepted, the menu follows");
    Check(e2e::Logged(first.id, "Licence agreement accepted"), "the log notes the acceptance");
    Check(CloseMenu(first) == 0, "the menu ends with exit code 0");
}

// A thread of the program's own made to run at address 0: a fault no part of
// the program handles, brought about from outside, so the shipped program
// needs no switch that could be used to crash it.
void CrashEndsInAReport(const Program& program) {
    std::printf("-- a fault ends in a crash report\n");
    // The crash folder sits under the user's local application data.
    const std::string folder = e2e::ShellFolder(CSIDL_LOCAL_APPDATA) + "\\Pelto\\Quorvane\\Crashes";
    ::SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    // Six older reports and a file of someone else's: five reports are kept.
    std::vector<std::string> old;
    for (int i = 0; i < 6; ++i) {
        // The names differ only in the digit i + 1, so they sort in creation order.
        const std::string name = folder + "\\Quorvane-0.9.0-2020010" + std::to_string(i + 1) + "-120000.dmp";
        e2e::WriteAll(name, "MDMP old");
        HANDLE file = ::CreateFileA(name.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        // The high part is the same for all six and the low part grows with i, so i = 0 gets the
        // oldest write time and i = 5 the newest.
        FILETIME when{static_cast<DWORD>(i) * 1000000u, 0x01D5C000u};
        ::SetFileTime(file, nullptr, nullptr, &when);
        ::CloseHandle(file);
        old.push_back(name);
    }
    // The name does not match Quorvane-*.dmp, so the pruning must leave it alone.
    const std::string foreign = folder + "\\notes.txt";
    e2e::WriteAll(foreign, "kept");

    Menu menu = StartMenu(program);
    Check(menu.window != nullptr, "the menu appeared");
    // A null start routine makes the new thread run at address 0 in the program. That is an access
    // violation, status 0xc0000005, which the log check below expects.
    HANDLE thread = menu.process ? ::CreateRemoteThread(menu.process, nullptr, 0, nullptr, nullptr, 0, nullptr) : nullptr;
    Check(thread != nullptr, "a faulting thread was started in the program");
    if (thread) ::CloseHandle(thread);
    HWND box = nullptr;
    // Ends when a box appears or the process is gone.
    e2e::WaitUntil([&] { return (box = AnyBoxOf(menu.id)) != nullptr || !Alive(menu.process); }, 60000);
    const std::string text = box ? e2e::MessageText(box) : "";
    std::printf("     message: %s\n", text.c_str());
    Check(text.find("stopped unexpectedly") != std::string::npos, "the user is told the program stopped");
    // The message must name a path that begins with the crash folder and "\Quorvane-".
    Check(text.find(folder + "\\Quorvane-") != std::string::npos, "and where the report is");
    if (box) ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    const DWORD id = menu.id;
    const int code = e2e::Finish(menu.process, 30000);
    Check(code == 9, "the program ended with exit code 9: " + std::to_string(code));

    std::vector<std::string> reports;
    WIN32_FIND_DATAA found{};
    HANDLE find = ::FindFirstFileA((folder + "\\Quorvane-*.dmp").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do reports.push_back(found.cFileName);
        while (::FindNextFileA(find, &found));
        ::FindClose(find);
    }
    std::string fresh;
    for (const std::string& name : reports)
        if (name.rfind("Quorvane-0.9.0-", 0) != 0) fresh = name;
    // Worked example: six old reports plus one new make seven. Keeping five means the two with the
    // oldest write times, those made for i = 0 and i = 1, must be gone.
    Check(reports.size() == 5, "the newest five reports are kept: " + std::to_string(reports.size()));
    Check(!fresh.empty() && e2e::ReadAll(folder + "\\" + fresh).rfind("MDMP", 0) == 0,
          "the new report is a minidump: " + fresh);
    Check(std::find(reports.begin(), reports.end(), "Quorvane-0.9.0-20200101-120000.dmp") == reports.end() &&
              std::find(reports.begin(), reports.end(), "Quorvane-0.9.0-20200102-120000.dmp") == reports.end(),
          "the two oldest went");
    Check(e2e::ReadAll(foreign) == "kept", "a file that is not a report stays");
    Check(e2e::Logged(id, "Crash: exception 0xc0000005"), "the log names the fault");
    Check(e2e::Logged(id, "End: exit code 9 after a crash"), "and the end after it");
    // Clears what is left so the next run starts from an empty folder.
    for (const std::string& name : reports) ::DeleteFileA((folder + "\\" + name).c_str());
    ::DeleteFileA(foreign.c_str());
}

// A menu closed while its start-up check waits on a server that never
// answers, then started again at once, as a user clicking the add-in twice.
void ReopenWhileACheckIsInFlight(const Program& program) {
    std::printf("-- a new start while the last one's check is in flight\n");
    LoopbackServer server({});
    Check(server.Running(), "the test server runs: " + server.Error());
    if (!server.Running()) return;
    // The path is stored under ".hold/". Only after ReleaseHeld, called once the second menu has
    // closed, is the first process expected to finish its check.
    server.Put(".hold/rss/quorvane.xml", "");
    // Read before anything changes, and written back at the end of the function.
    const std::string noInternet = Value(kGlobalKey, "NoInternet"), rssHost = Value(kProgramKey, "RssHost"),
                      lastCheck = Value(kProgramKey, "LastRssCheck"), timeout = Value(kProgramKey, "NetTimeout");
    SetValue(kGlobalKey, "NoInternet", "N");
    SetValue(kProgramKey, "RssHost", server.HostAndPort());
    // Deleted so no record from an earlier check is in place at this start.
    SetValue(kProgramKey, "LastRssCheck", "<none>");
    SetValue(kProgramKey, "NetTimeout", "120");

    Menu first = StartMenu(program);
    Check(first.window != nullptr, "the first menu appeared");
    const bool asked = e2e::WaitUntil([&] { return server.Asked("/rss/quorvane.xml"); }, 60000);
    Check(asked, "its start-up check is waiting on the server");
    ::PostMessageA(first.window, WM_CLOSE, 0, 0);
    e2e::WaitUntil([&] { return !::IsWindow(first.window); }, 30000);
    // The window is gone but the process must still be alive, held by its pending request.
    Check(Alive(first.process), "closed, its process still waits for the check");

    Menu second = StartMenu(program);
    Check(second.window != nullptr, "a start right after it opens its own menu");
    // The second menu must come up while the first process has not yet ended.
    Check(Alive(first.process), "while the first process is still finishing");
    Check(CloseMenu(second) == 0, "the second menu ends with exit code 0");
    server.ReleaseHeld();
    // Up to 60 seconds after the release for the first process to end with 0.
    Check(e2e::Finish(first.process, 60000) == 0, "the first process ends with exit code 0 once the check ends");

    SetValue(kGlobalKey, "NoInternet", noInternet);
    SetValue(kProgramKey, "RssHost", rssHost);
    SetValue(kProgramKey, "LastRssCheck", lastCheck);
    SetValue(kProgramKey, "NetTimeout", timeout);
}

// A PC without internet: the start-up check (by name, so through the user's
// proxy settings) finds nothing listening; the menu shows alone, and the
// failure is kept for the About box.
void OfflineStartStaysQuiet(const Program& program) {
    std::printf("-- a start without internet\n");
    const std::string noInternet = Value(kGlobalKey, "NoInternet"), rssHost = Value(kProgramKey, "RssHost"),
                      lastCheck = Value(kProgramKey, "LastRssCheck"), timeout = Value(kProgramKey, "NetTimeout");
    SetValue(kGlobalKey, "NoInternet", "N");
    // Port 1 on localhost, where nothing is expected to listen.
    SetValue(kProgramKey, "RssHost", "localhost:1");
    SetValue(kProgramKey, "LastRssCheck", "<none>");
    SetValue(kProgramKey, "NetTimeout", "10");
    // Deleted so that a value found afterwards comes from this start.
    SetValue(kProgramKey, "UpdateLog", "<none>");

    Menu menu = StartMenu(program);
    Check(menu.window != nullptr, "the menu appeared");
    const bool failed = e2e::WaitUntil([&] { return e2e::Logged(menu.id, "RSS check: failed"); }, 60000);
    Check(failed, "the check failed and the log says so");
    ::Sleep(500);
    Check(e2e::FindProcessWindow(menu.id, "QuorvaneRssCheck") == nullptr && AnyBoxOf(menu.id) == nullptr,
          "no window or message but the menu");
    Check(Value(kProgramKey, "UpdateLog") != "<none>", "the failure is kept in UpdateLog: " + Value(kProgramKey, "UpdateLog"));
    Check(CloseMenu(menu) == 0, "the menu ends with exit code 0");

    SetValue(kGlobalKey, "NoInternet", noInternet);
    SetValue(kProgramKey, "RssHost", rssHost);
    SetValue(kProgramKey, "LastRssCheck", lastCheck);
    SetValue(kProgramKey, "NetTimeout", timeout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::printf("usage: shipped_e2e QUORVANE_EXE FIXTURES_FOLDER\n");
        return 2;
    }
    const std::string exe = argv[1], fixtures = argv[2];
    // The folder of the built program, from which it and its two documents are copied.
    const std::string bin = exe.substr(0, exe.find_last_of("\\/"));
    const std::string root = "C:\\QvShipped";
    const Program program{root + "\\Quorvane", root + "\\Quorvane\\Quorvane.exe"};
    ::SHCreateDirectoryExA(nullptr, program.folder.c_str(), nullptr);
    // Each copy is checked, since every test below runs the copied program.
    for (const char* file : {"Quorvane.exe", "Help.rtf", "Eula.rtf"})
        Check(::CopyFileA((bin + "\\" + file).c_str(), (program.folder + "\\" + file).c_str(), FALSE) != 0,
              std::string("installed ") + file);
    const std::string tool = root + "\\Tools\\StockImporter";
    ::SHCreateDirectoryExA(nullptr, tool.c_str(), nullptr);
    ::CopyFileA((fixtures + "\\StockImporter.exe").c_str(), (tool + "\\StockImporter.exe").c_str(), FALSE);
    // The shared ini's former text is kept and written back at the end.
    const std::string ini = e2e::SharedSageIni();
    const std::string savedIni = e2e::ReadAll(ini);
    // One add-in entry naming the tool's folder and StockImporter.exe, the program file that the
    // F5 refresh reads.
    e2e::WriteAll(ini, "[SFWADDINS]\r\nAddin1=Pelto Stock Importer," + tool +
                           ",s.bmp,StockImporter.exe,-stock,VAT,a16.bmp\r\n");
    SetValue(kProgramKey, "PinMenu", "Y");
    e2e::Run("\"" + fixtures + "\\accept_eula.exe\" \"" + program.folder + "\\Eula.rtf\"", 30000);

    AboutShowsTheFakeSageEngine(program);
    {
        // Sage running in this session: its application object in the
        // running object table, served from this thread.
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        dialog_test::FixtureRegistration application("Sage50Accounts.Application");
        ::SetEnvironmentVariableA("QV_FIXTURE_DATAPATH", (kRunningSagePath + "\\").c_str());
        CLSID clsid{};
        // Each character of the narrow text is widened one by one, and sizeof minus 1 drops the
        // terminating null.
        std::wstring clsidText(QV_FIXTURE_CLSID_TEXT, QV_FIXTURE_CLSID_TEXT + sizeof(QV_FIXTURE_CLSID_TEXT) - 1);
        ::CLSIDFromString(clsidText.data(), &clsid);
        IUnknown* sage = nullptr;
        DWORD cookie = 0;
        // Both creating the object and registering it in the running object table must succeed.
        const bool running =
            SUCCEEDED(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                         reinterpret_cast<void**>(&sage))) &&
            SUCCEEDED(::RegisterActiveObject(sage, clsid, ACTIVEOBJECT_STRONG, &cookie));
        Check(running, "a fake Sage runs in this session");
        DataPathBrowseAndLast(program);
        GlobalOptionsTest(program);
        // The object is revoked from the table before this thread's reference is released.
        if (cookie) ::RevokeActiveObject(cookie, nullptr);
        if (sage) sage->Release();
        ::SetEnvironmentVariableA("QV_FIXTURE_DATAPATH", nullptr);
    }
    PrintHelpAndAgreement(program);
    CrashEndsInAReport(program);
    ReopenWhileACheckIsInFlight(program);
    OfflineStartStaysQuiet(program);

    // PinMenu is set to "N" at the end, not to whatever it held before.
    SetValue(kProgramKey, "PinMenu", "N");
    // An ini that was empty or absent before is deleted rather than rewritten.
    if (savedIni.empty()) ::DeleteFileA(ini.c_str());
    else e2e::WriteAll(ini, savedIni);
    std::printf("%d failure(s)\n", e2e::failures);
    return e2e::failures == 0 ? 0 : 1;
}
