// End to end, as a screen reader sees the program: from this process, every
// visible control of every window of the real Quorvane.exe is asked for its
// name through AccessibleObjectFromWindow. A name answered only inside the
// program's own process reaches no reader. The windows that show only while
// something is awaited are held open by what they wait for: the please-wait
// notice by a running Sage that answers only when let, the RSS window by a
// server that holds its feed.
//
// names_e2e.exe QUORVANE_EXE FIXTURES_FOLDER PROGRAM_BIN
#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../fixtures/com/automation_fixture.h"
#include "dialog_support_win.h"
#include "e2e_support.h"
#include "loopback_server_win.h"

namespace {

using e2e::Check;

// Converts a BSTR to text in the ANSI code page in two passes: the first call only measures the
// bytes needed, the second fills them. The length comes from SysStringLen, so no terminator is
// counted. A null BSTR gives "".
std::string Narrow(BSTR text) {
    if (!text) return {};
    const int length = ::SysStringLen(text);
    const int bytes = ::WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text, length, result.data(), bytes, nullptr, nullptr);
    return result;
}

// The control's name as a reader in another process hears it.
std::string NameOf(HWND control) {
    // Asks oleacc for the window's client object, which is the object a reader in another process
    // is given. "<no object>" tells a missing object apart from an empty name, and CheckNames
    // fails both for any control it has no expected name for.
    IAccessible* accessible = nullptr;
    if (FAILED(::AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                            reinterpret_cast<void**>(&accessible))) ||
        !accessible)
        return "<no object>";
    // CHILDID_SELF, carried as a VT_I4 variant, asks for the name of the object itself rather than
    // of one of its children.
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    const HRESULT got = accessible->get_accName(self, &name);
    // A failed get_accName gives "", which CheckNames counts as nameless. The BSTR is freed and
    // the object released on both paths.
    std::string result = SUCCEEDED(got) ? Narrow(name) : std::string();
    if (name) ::SysFreeString(name);
    accessible->Release();
    return result;
}

// The key under HKEY_CURRENT_USER that holds NoInternet. RssWindow sets it for its run and then
// restores it.
const char kGlobalKey[] = "Software\\VB and VBA Program Settings\\Pelto\\GlobalSettings";

// GetWindowText reads only the captions of another process's windows; an
// edit box's text must be asked for.
std::string TextOf(HWND window) {
    // The buffer is zeroed, so a null window, a hung window (after 5 s) or a failed send all give
    // "". Longer text is cut to fit the 1024 bytes.
    char text[1024] = {};
    DWORD_PTR ignored = 0;
    if (window)
        ::SendMessageTimeoutA(window, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                              &ignored);
    return text;
}

std::string ClassOf(HWND window) {
    // 64 characters hold the class names compared here; a longer class name would be cut short.
    char name[64] = {};
    ::GetClassNameA(window, name, sizeof(name));
    return name;
}

// The window's controls, and those inside its panels (a dialog's group of
// controls shown together), in the order Tab walks them.
std::vector<HWND> ControlsOf(HWND window) {
    // Each panel is kept in the list itself, so it needs a name too. Its own controls follow it at
    // once, and nested panels are walked the same way by the recursive call.
    std::vector<HWND> controls;
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        controls.push_back(child);
        if (ClassOf(child) == "QuorvaneDialogPanel")
            for (HWND inner : ControlsOf(child)) controls.push_back(inner);
    }
    return controls;
}

// Every visible control of the window has a name from outside; those named
// in expected (by control id) have exactly that one.
void CheckNames(const char* window, HWND hwnd, const std::map<int, std::string>& expected) {
    // A window that never opened is reported once and then skipped, so callers can pass on a null
    // HWND from WaitForWindow.
    Check(hwnd != nullptr, std::string(window) + " is open");
    if (!hwnd) return;
    // Records which expected ids were met among the visible controls, for the check after the
    // loop.
    std::map<int, bool> seen;
    int controls = 0;
    for (HWND child : ControlsOf(hwnd)) {
        // Hidden controls are neither counted nor checked. An expected id that is only on a hidden
        // control is therefore reported as not shown.
        if (!::IsWindowVisible(child)) continue;
        ++controls;
        // Controls that share an id are each checked against the same expected name.
        const int id = ::GetDlgCtrlID(child);
        const std::string name = NameOf(child);
        std::printf("     %s #%d %s: \"%s\"\n", window, id, ClassOf(child).c_str(), name.c_str());
        const auto wanted = expected.find(id);
        if (wanted != expected.end()) {
            seen[id] = true;
            Check(name == wanted->second, std::string(window) + " control " + std::to_string(id) + " is named \"" +
                                              wanted->second + "\": \"" + name + "\"");
        } else {
            // Controls with no expected name pass with any name at all, as long as it is not
            // empty.
            Check(!name.empty() && name != "<no object>",
                  std::string(window) + " control " + std::to_string(id) + " (" + ClassOf(child) + ") has a name");
        }
    }
    // Reports each expected id that was not found on a visible control.
    for (const auto& [id, name] : expected)
        Check(seen.count(id) != 0, std::string(window) + " shows control " + std::to_string(id) + " (" + name + ")");
    // A window with no visible controls fails, even when expected is empty.
    Check(controls > 0, std::string(window) + " has controls");
}

// Returns null when no window of that class appears in the process within 20 s.
HWND WaitForWindow(DWORD process, const char* className) {
    HWND found = nullptr;
    e2e::WaitUntil([&] { return (found = e2e::FindProcessWindow(process, className)) != nullptr; }, 20000);
    return found;
}

// Closes a dialog as Esc does and waits until it is gone.
void CloseDialog(HWND dialog) {
    // The close is posted rather than sent, so a dialog running its own modal loop cannot block
    // the test. A window that is destroyed and one that is only hidden both count as gone.
    if (!dialog) return;
    ::PostMessageA(dialog, WM_CLOSE, 0, 0);
    e2e::WaitUntil([&] { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); }, 10000);
}

void MenuAndItsDialogs(const std::string& root) {
    // Each step starts its own copy of the program, with root as its working folder.
    HANDLE process = e2e::Start("\"" + root + "\\Quorvane\\Quorvane.exe\" -M", root);
    Check(process != nullptr, "Quorvane.exe -M started");
    if (!process) return;
    const DWORD id = ::GetProcessId(process);
    HWND menu = WaitForWindow(id, "QuorvaneMenu");
    CheckNames("menu", menu,
               {{101, "Pin the menu"}, {104, "Pelto tools"}, {106, "Pelto Tools Menu"}, {107, "About Pelto Tools Menu"}});
    // Without a menu, none of the later steps can be reached.
    if (!menu) {
        e2e::Finish(process, 0);
        return;
    }
    // Pinned, the other pin shows and is named for what it does now.
    ::PostMessageA(menu, WM_COMMAND, MAKEWPARAM(101, STN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(menu, 101)));
    // Clicking pin control 101 should bring up control 100 within 5 s. The click posted afterwards
    // unpins again, leaving the menu as it started.
    e2e::WaitUntil([&] { return ::IsWindowVisible(::GetDlgItem(menu, 100)) != FALSE; }, 5000);
    Check(NameOf(::GetDlgItem(menu, 100)) == "Unpin the menu",
          "the unpin button is named \"Unpin the menu\": \"" + NameOf(::GetDlgItem(menu, 100)) + "\"");
    ::PostMessageA(menu, WM_COMMAND, MAKEWPARAM(100, STN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(menu, 100)));

    ::PostMessageA(::GetDlgItem(menu, 107), WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    // The About window is opened by a right-button release posted to control 107.
    HWND about = WaitForWindow(id, "QuorvaneAbout");
    CheckNames("About", about, {{IDOK, "Exit"}});
    if (about) {
        // The update control is found by its text. A posted right-button press and release opens
        // Global Options above About.
        HWND update = e2e::FindChildByText(about, "Check for Update");
        ::PostMessageA(update, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 3));
        ::PostMessageA(update, WM_RBUTTONUP, 0, MAKELPARAM(3, 3));
        HWND options = WaitForWindow(id, "QuorvaneGlobalOptions");
        CheckNames("Global Options", options, {});
        // Global Options is closed before the About window it was opened from.
        CloseDialog(options);
        CloseDialog(about);
    }

    ::PostMessageA(::GetDlgItem(menu, 104), WM_KEYDOWN, VK_F1, 0);
    // F1 posted to control 104 opens the help viewer.
    HWND help = WaitForWindow(id, "QuorvaneDocumentViewer");
    CheckNames("document viewer", help, {{100, "Quorvane - Help Document"}});
    CloseDialog(help);

    ::PostMessageA(menu, WM_CLOSE, 0, 0);
    Check(e2e::Finish(process, 15000) == 0, "the menu closed with exit code 0");
}

void DataPathDialog(const std::string& root) {
    // Closing this dialog without a change ends the process with exit code 1.
    HANDLE process = e2e::Start("\"" + root + "\\Quorvane\\Quorvane.exe\" --data-path", root);
    Check(process != nullptr, "Quorvane.exe --data-path started");
    if (!process) return;
    HWND dialog = WaitForWindow(::GetProcessId(process), "QuorvaneDataPath");
    CheckNames("Sage Data Path", dialog,
               {{101, "Sage Path"}, {103, "Company"}, {105, "Version"}, {115, "Quick Access List"}});
    CloseDialog(dialog);
    Check(e2e::Finish(process, 15000) == 1, "Sage Data Path closed unchanged: exit code 1");
}

// A Sage running in this session (the automation fixture in the running
// object table), served by a thread of this program that takes no call until
// Answer: whoever asks it waits meanwhile.
class HeldSage {
public:
    // Members are initialised in declaration order, so the registration and all three events exist
    // before thread_, declared last, starts Serve. The constructor waits up to 30 s for ready_, so
    // running_ is set before Running is read.
    HeldSage() : registration_("Sage50Accounts.Application") {
        thread_ = std::thread([this] { Serve(); });
        ::WaitForSingleObject(ready_, 30000);
    }
    // Answer must come first, or Serve would stay in its first wait and never see stop_. The
    // thread is joined before the events close, because Serve still waits on them.
    ~HeldSage() {
        Answer();
        ::SetEvent(stop_);
        thread_.join();
        ::CloseHandle(ready_);
        ::CloseHandle(answer_);
        ::CloseHandle(stop_);
    }
    // Copying is deleted because the thread has captured this.
    HeldSage(const HeldSage&) = delete;
    HeldSage& operator=(const HeldSage&) = delete;

    bool Running() const { return running_; }
    // The events are manual-reset, so a second Answer, such as the one in the destructor, changes
    // nothing.
    void Answer() { ::SetEvent(answer_); }

private:
    // A single-threaded apartment receives calls from other processes as window messages on this
    // thread. Until answer_ is set nothing pumps messages, so every caller blocks.
    void Serve() {
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        CLSID clsid{};
        // Widens the fixture's CLSID text one character at a time; sizeof minus 1 drops the
        // terminating null.
        std::wstring clsidText(QV_FIXTURE_CLSID_TEXT, QV_FIXTURE_CLSID_TEXT + sizeof(QV_FIXTURE_CLSID_TEXT) - 1);
        ::CLSIDFromString(clsidText.data(), &clsid);
        IUnknown* sage = nullptr;
        DWORD cookie = 0;
        // Registration is only tried after creation succeeds, and running_ is true only when both
        // succeed.
        running_ = SUCCEEDED(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                                reinterpret_cast<void**>(&sage))) &&
                   SUCCEEDED(::RegisterActiveObject(sage, clsid, ACTIVEOBJECT_STRONG, &cookie));
        ::SetEvent(ready_);
        // Calls from other apartments come as messages: none is taken yet.
        ::WaitForSingleObject(answer_, INFINITE);
        // Pumps messages until stop_ is signalled. Only stop_ gives WAIT_OBJECT_0; waiting input
        // gives WAIT_OBJECT_0 + 1.
        while (::MsgWaitForMultipleObjects(1, &stop_, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
        }
        // A zero cookie means nothing was registered. The entry is revoked before the last
        // reference is released.
        if (cookie) ::RevokeActiveObject(cookie, nullptr);
        if (sage) sage->Release();
        ::CoUninitialize();
    }

    // Kept for the object's lifetime and constructed before the thread that creates the fixture.
    dialog_test::FixtureRegistration registration_;
    // Set once running_ holds its final value.
    HANDLE ready_ = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Releases the message pump.
    HANDLE answer_ = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Ends the message pump.
    HANDLE stop_ = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Written only by the serving thread, before ready_ is set.
    bool running_ = false;
    std::thread thread_;
};

// Sage Data Path's Last asks the running Sage behind the please-wait notice,
// which stays while Sage has not answered.
void PleaseWaitNotice(const std::string& root) {
    const std::string company = root + "\\Sage\\Company.003\\ACCDATA";
    ::SetEnvironmentVariableA("QV_FIXTURE_DATAPATH", (company + "\\").c_str());
    // Created before the program starts, so the object is registered before Last asks for it. It
    // is destroyed at the end of the function, which also releases the held calls.
    HeldSage sage;
    Check(sage.Running(), "a Sage runs in this session, answering only when let");
    HANDLE process = e2e::Start("\"" + root + "\\Quorvane\\Quorvane.exe\" --data-path", root);
    Check(process != nullptr, "Quorvane.exe --data-path started");
    if (!process) return;
    const DWORD id = ::GetProcessId(process);
    HWND dialog = WaitForWindow(id, "QuorvaneDataPath");
    // BM_CLICK is posted to the button found by the text "Last".
    if (HWND last = dialog ? e2e::FindChildByText(dialog, "Last") : nullptr) ::PostMessageA(last, BM_CLICK, 0, 0);
    HWND notice = WaitForWindow(id, "QuorvanePleaseWait");
    // The names are checked while the fixture still holds its answer, since the notice stays only
    // that long.
    CheckNames("please-wait notice", notice, {{1, ">> Please Wait <<"}});
    sage.Answer();
    // The first Edit child of the dialog is the field that Last fills.
    HWND path = dialog ? ::FindWindowExA(dialog, nullptr, "Edit", nullptr) : nullptr;
    const bool filled = e2e::WaitUntil([&] { return TextOf(path) == company; }, 30000);
    Check(filled, "once Sage answered, Last filled its company: \"" + TextOf(path) + "\"");
    // A notice that has been destroyed also counts as not visible.
    Check(!::IsWindowVisible(notice), "and the notice went");
    CloseDialog(dialog);
    Check(e2e::Finish(process, 15000) == 1, "Sage Data Path closed unchanged: exit code 1");
    ::SetEnvironmentVariableA("QV_FIXTURE_DATAPATH", nullptr);
}

// A click on the yellow bulb checks the feed again in the RSS window, which
// stays while the server holds its answer.
void RssWindow(const std::string& root) {
    // The feed path is registered with the .hold prefix, so the request waits until ReleaseHeld is
    // called.
    LoopbackServer server({});
    Check(server.Running(), "the test server runs: " + server.Error());
    if (!server.Running()) return;
    server.Put(".hold/rss/quorvane.xml", "");
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    // 14 digits (year, month, day, hour, minute, second) plus the null fit in 16 bytes.
    char today[16] = {};
    std::snprintf(today, sizeof(today), "%04u%02u%02u%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    // No check at start-up (one ran today); a newer version found earlier
    // shows the yellow bulb.
    const std::vector<std::pair<const char*, std::string>> values{
        {"RssHost", server.HostAndPort()}, {"LastRssCheck", today}, {"NewRssVer", "99.0.0"}, {"NetTimeout", "120"}};
    std::vector<std::string> saved;
    for (const auto& [name, value] : values) {
        saved.push_back(e2e::RegistryText(HKEY_CURRENT_USER, e2e::kUserKey, name, 0));
        ::RegSetKeyValueA(HKEY_CURRENT_USER, e2e::kUserKey, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
    }
    // NoInternet is set to N so that the check may reach the server.
    const std::string noInternet = e2e::RegistryText(HKEY_CURRENT_USER, kGlobalKey, "NoInternet", 0);
    ::RegSetKeyValueA(HKEY_CURRENT_USER, kGlobalKey, "NoInternet", REG_SZ, "N", 2);

    HANDLE process = e2e::Start("\"" + root + "\\Quorvane\\Quorvane.exe\" -M", root);
    Check(process != nullptr, "Quorvane.exe -M started");
    const DWORD id = process ? ::GetProcessId(process) : 0;
    HWND menu = process ? WaitForWindow(id, "QuorvaneMenu") : nullptr;
    HWND bulb = menu ? ::GetDlgItem(menu, 103) : nullptr;
    // Control 103 is the bulb. It must become visible within 10 s.
    const bool bulbShown = bulb && e2e::WaitUntil([&] { return ::IsWindowVisible(bulb) != FALSE; }, 10000);
    Check(bulbShown, "the yellow bulb shows");
    if (bulb) ::PostMessageA(menu, WM_COMMAND, MAKEWPARAM(103, STN_CLICKED), reinterpret_cast<LPARAM>(bulb));
    HWND rss = menu ? WaitForWindow(id, "QuorvaneRssCheck") : nullptr;
    // The request has reached the server and is held, so the window is in its waiting state when
    // its names are checked.
    const bool asked = e2e::WaitUntil([&] { return server.Asked("/rss/quorvane.xml"); }, 30000);
    Check(asked, "the check waits on the server");
    CheckNames("RSS check", rss, {{100, "RSS Version Check"}});
    // The server hangs up without a word: the window says so, with Exit.
    server.ReleaseHeld();
    // The Exit control is found by its text. It becomes visible once the released request has
    // failed, within 60 s.
    HWND exit = rss ? e2e::FindChildByText(rss, "Exit") : nullptr;
    const bool failed = exit && e2e::WaitUntil([&] { return ::IsWindowVisible(exit) != FALSE; }, 60000);
    Check(failed, "the failed check shows Exit");
    // After the failure, the Buttons panel (102) and Exit (IDCANCEL) must also be shown and named.
    CheckNames("RSS check failed", rss, {{100, "RSS Version Check"}, {102, "Buttons"}, {IDCANCEL, "Exit"}});
    CloseDialog(rss);
    if (menu) ::PostMessageA(menu, WM_CLOSE, 0, 0);
    if (process) Check(e2e::Finish(process, 60000) == 0, "the menu closed with exit code 0");

    for (std::size_t i = 0; i < values.size(); ++i) {
        // Values that were absent before are deleted; the others are written back as they were.
        if (saved[i] == "<none>") ::RegDeleteKeyValueA(HKEY_CURRENT_USER, e2e::kUserKey, values[i].first);
        else ::RegSetKeyValueA(HKEY_CURRENT_USER, e2e::kUserKey, values[i].first, REG_SZ, saved[i].c_str(),
                               static_cast<DWORD>(saved[i].size() + 1));
    }
    // NoInternet is restored the same way as the other values.
    if (noInternet == "<none>") ::RegDeleteKeyValueA(HKEY_CURRENT_USER, kGlobalKey, "NoInternet");
    else ::RegSetKeyValueA(HKEY_CURRENT_USER, kGlobalKey, "NoInternet", REG_SZ, noInternet.c_str(),
                           static_cast<DWORD>(noInternet.size() + 1));
}

// The first start shows the agreement with its tick box.
void Agreement(const std::string& root, const std::string& programBin) {
    ::CopyFileA((programBin + "\\Eula.rtf").c_str(), (root + "\\Quorvane\\Eula.rtf").c_str(), FALSE);
    ::RegDeleteKeyValueA(HKEY_CURRENT_USER, e2e::kUserKey, "EulaAccepted");
    // Eula.rtf is put beside the program and EulaAccepted is cleared, so the agreement is shown at
    // start-up.
    HANDLE process = e2e::Start("\"" + root + "\\Quorvane\\Quorvane.exe\" -M", root);
    Check(process != nullptr, "Quorvane.exe -M started with an agreement to accept");
    if (process) {
        // The agreement appears in the same viewer class as the help.
        HWND agreement = WaitForWindow(::GetProcessId(process), "QuorvaneDocumentViewer");
        CheckNames("agreement", agreement,
                   {{100, "Quorvane - End User Licence Agreement (EULA)"}, {103, "I have read and agree to the EULA and Privacy Notice"}});
        // Closing the agreement brings up a message box, which is answered Yes. The exit code is
        // not checked.
        if (agreement) {
            ::PostMessageA(agreement, WM_CLOSE, 0, 0);
            HWND box = nullptr;
            e2e::WaitUntil([&] { return (box = e2e::FindMessageBox(::GetProcessId(process), nullptr)) != nullptr; },
                           10000);
            if (box) ::PostMessageA(box, WM_COMMAND, IDYES, 0);
        }
        e2e::Finish(process, 15000);
    }
    ::DeleteFileA((root + "\\Quorvane\\Eula.rtf").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 marks bad arguments, apart from 1 for failed checks.
    if (argc < 4) {
        std::printf("usage: names_e2e QUORVANE_EXE FIXTURES_FOLDER PROGRAM_BIN\n");
        return 2;
    }
    const std::string exe = argv[1], fixtures = argv[2], programBin = argv[3];
    ::CoInitialize(nullptr);
    // The program is copied to a fixed folder, beside one tool that the add-in entry written below
    // points to.
    const std::string root = "C:\\QvNames";
    ::CreateDirectoryA(root.c_str(), nullptr);
    ::CreateDirectoryA((root + "\\Quorvane").c_str(), nullptr);
    ::CreateDirectoryA((root + "\\Tools").c_str(), nullptr);
    Check(::CopyFileA(exe.c_str(), (root + "\\Quorvane\\Quorvane.exe").c_str(), FALSE) != 0, "program installed");
    ::CopyFileA((programBin + "\\Help.rtf").c_str(), (root + "\\Quorvane\\Help.rtf").c_str(), FALSE);
    ::CopyFileA((fixtures + "\\StockImporter.exe").c_str(), (root + "\\Tools\\StockImporter.exe").c_str(), FALSE);

    // The shared ini is saved, then replaced with one add-in entry. At the end it is restored, or
    // deleted if it read as empty before.
    const std::string ini = e2e::SharedSageIni();
    const std::string savedIni = e2e::ReadAll(ini);
    e2e::WriteAll(ini, "[SFWADDINS]\r\nAddin1=Pelto Stock Importer," + root +
                           "\\Tools,s.bmp,StockImporter.exe,-stock,VAT,a16.bmp\r\n");
    ::RegSetKeyValueA(HKEY_CURRENT_USER, e2e::kUserKey, "PinMenu", REG_SZ, "N", 2);

    // Only the last step puts Eula.rtf beside the program and clears EulaAccepted. The steps
    // before it run with EulaAccepted as it stood.
    MenuAndItsDialogs(root);
    DataPathDialog(root);
    PleaseWaitNotice(root);
    RssWindow(root);
    Agreement(root, programBin);

    if (savedIni.empty()) ::DeleteFileA(ini.c_str());
    else e2e::WriteAll(ini, savedIni);
    ::CoUninitialize();
    // The exit code is 1 if any check failed.
    std::printf("%d failure(s)\n", e2e::failures);
    return e2e::failures == 0 ? 0 : 1;
}
