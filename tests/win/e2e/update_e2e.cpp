// End to end: the update chain as a user meets it. Version N is installed
// silently; the tests' HTTPS server publishes N+1 (the same program built
// with a higher version), signed with publish.py and a throw-away release key
// that both builds carry. The installed menu is started, About opened and
// "Check for Update" pressed: a tampered package and one signed with another
// key are refused with a message and nothing changes; the good one is
// downloaded, verified and installed silently, and the menu comes back as
// N+1 with SAGE.INI and the settings as they were.
//
// update_e2e.exe SETUP_N SETUP_N1 VERSION_N1 RELEASE_KEY_PEM FIXTURES_FOLDER
// (RELEASE_KEY_PEM is a Linux path: the server signs with it.)
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "e2e_support.h"
#include "loopback_server_win.h"

using e2e::Check;

namespace {

using e2e::CountOf;
using e2e::kArpKey;
using e2e::kUserKey;

const char kUserGlobalKey[] = "Software\\VB and VBA Program Settings\\Pelto\\GlobalSettings";
const char kMarker[] = "QvUpdateTest";

std::string Value(HKEY root, const char* key, const char* name, REGSAM view) {
    return e2e::RegistryText(root, key, name, view);
}

std::string UserValue(const char* key, const char* name) { return Value(HKEY_CURRENT_USER, key, name, 0); }

// Sets a user value, or removes it for "<none>".
void SetUserValue(const char* key, const char* name, const std::string& value) {
    if (value == "<none>") {
        ::RegDeleteKeyValueA(HKEY_CURRENT_USER, key, name);
        return;
    }
    ::RegSetKeyValueA(HKEY_CURRENT_USER, key, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

// The logo is a picture that lets mouse messages through to the window
// behind it, as Windows does for static controls: the release of the right
// button is given to it directly.
// The logo is centred at the top of the menu.
void RightClickLogo(HWND window) {
    RECT client{};
    ::GetClientRect(window, &client);
    HWND logo = ::ChildWindowFromPointEx(window, POINT{client.right / 2, 30}, CWP_SKIPINVISIBLE);
    ::PostMessageA(logo, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
    ::PostMessageA(logo, WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
}

HANDLE StartMenu(const std::string& folder, const std::string& fixtures, HWND& window) {
    e2e::Run("\"" + fixtures + "\\accept_eula.exe\" \"" + folder + "\\Eula.rtf\"", 30000);
    HANDLE menu = e2e::Start("\"" + folder + "\\Quorvane.exe\" -M", folder);
    const DWORD id = menu ? ::GetProcessId(menu) : 0;
    window = nullptr;
    e2e::WaitUntil([&] { return (window = e2e::FindProcessWindow(id, "QuorvaneMenu")) != nullptr; }, 30000);
    Check(window != nullptr, "the installed menu runs");
    return menu;
}

// Right-click on the logo, then "Check for Update" in the About box; the
// About box's window, or nullptr.
HWND CheckForUpdate(HANDLE menu, HWND window) {
    const DWORD id = ::GetProcessId(menu);
    HWND about = nullptr;
    for (int attempt = 0; attempt < 3 && !about; ++attempt) {
        // Wait for the menu's top-most placement, then right-click the logo.
        ::Sleep(500);
        RightClickLogo(window);
        e2e::WaitUntil([&] { return (about = e2e::FindProcessWindow(id, "QuorvaneAbout")) != nullptr; }, 5000);
    }
    Check(about != nullptr, "a right-click on the logo opens About");
    if (!about) return nullptr;
    HWND button = e2e::FindChildByText(about, "Check for Update");
    Check(button != nullptr, "About has Check for Update");
    if (button) ::PostMessageA(button, BM_CLICK, 0, 0);
    return about;
}

void CloseMenu(HANDLE menu, HWND about, HWND window) {
    if (about && ::IsWindow(about)) ::PostMessageA(about, WM_CLOSE, 0, 0);
    ::Sleep(300);
    if (::IsWindow(window)) ::PostMessageA(window, WM_CLOSE, 0, 0);
    Check(e2e::Finish(menu, 15000) == 0, "the menu ends on a close request");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::printf("usage: update_e2e SETUP_N SETUP_N1 VERSION_N1 RELEASE_KEY_PEM FIXTURES_FOLDER\n");
        return 2;
    }
    const std::string setupN = argv[1], setupN1 = argv[2], versionN1 = argv[3], key = argv[4], fixtures = argv[5];
    const std::string folder = e2e::ShellFolder(CSIDL_PROGRAM_FILESX86) + "\\Pelto\\Quorvane";
    const std::string exe = folder + "\\Quorvane.exe";
    const std::string ini = e2e::SharedSageIni();
    const std::string savedIni = e2e::ReadAll(ini);

    LoopbackServer::Options options;
    options.package = setupN1;
    options.releaseVersion = versionN1;
    options.releaseKey = key;
    LoopbackServer server(options);
    Check(server.Running(), "the update server runs, publishing " + versionN1 + " " + server.Error());
    if (!server.Running()) return 1;

    const std::string savedHost = UserValue(kUserKey, "UpdateHost");
    const std::string savedNoUpCheck = UserValue(kUserGlobalKey, "NoUpCheck");
    SetUserValue(kUserKey, "UpdateHost", server.HostAndPort());
    SetUserValue(kUserGlobalKey, "NoUpCheck", "N");
    SetUserValue(kUserKey, "UpdateChk", "<none>");
    SetUserValue(kUserKey, "UpdateLog", "<none>");
    SetUserValue(kUserKey, kMarker, "kept");
    if (Value(HKEY_LOCAL_MACHINE, kArpKey, "QuietUninstallString", KEY_WOW64_32KEY) != "<none>")
        e2e::Run(Value(HKEY_LOCAL_MACHINE, kArpKey, "QuietUninstallString", KEY_WOW64_32KEY), 60000);
    e2e::WaitUntil([&] { return ::GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES; }, 60000);
    const std::string tool = "Stock Importer,C:\\Pelto\\Stock,si.bmp,StockImporter.exe,-s,VAT,a16.bmp";
    e2e::WriteAll(ini, "[SFWADDINS]\r\nAddin1=" + tool + "\r\n");

    // 1. Version N, installed silently.
    Check(e2e::Run("\"" + setupN + "\" /S", 120000) == 0, "version N installed silently");
    const std::string versionN = e2e::FileVersion(exe);
    Check(versionN != "<none>" && versionN != versionN1, "installed version N = " + versionN);
    const std::string installedN = e2e::ReadAll(exe);
    const std::string registered = e2e::ReadAll(ini);
    Check(CountOf(registered, "Pelto Tools Menu,") == 1, "SAGE.INI holds the menu's entry");

    // 2. Packages that must be refused: nothing is installed, the user is told.
    const struct {
        const char* answer;
        const char* what;
    } refused[] = {{"tampered", "a tampered package"}, {"otherkey", "a package signed with another key"}};
    for (const auto& r : refused) {
        server.UseAnswer(r.answer);
        HWND window = nullptr;
        HANDLE menu = StartMenu(folder, fixtures, window);
        HWND about = CheckForUpdate(menu, window);
        HWND box = nullptr;
        if (about) e2e::WaitUntil([&] { return (box = e2e::FindMessageBox(::GetProcessId(menu), "Check for Updates")) != nullptr; }, 60000);
        const std::string text = box ? e2e::MessageText(box) : "";
        Check(box != nullptr && !text.empty(), std::string(r.what) + ": the user is told: " + text);
        if (box) ::PostMessageA(box, WM_COMMAND, IDOK, 0);
        ::Sleep(500);
        Check(::WaitForSingleObject(menu, 0) == WAIT_TIMEOUT, std::string(r.what) + ": the menu stays");
        CloseMenu(menu, about, window);
        Check(e2e::ReadAll(exe) == installedN && e2e::FileVersion(exe) == versionN,
              std::string(r.what) + ": version N stays");
    }

    // 3. The good package: downloaded, verified, installed, and the menu back
    // as N+1, started through the signed-in user's desktop.
    e2e::DesktopShell shell(fixtures);
    Check(shell.Running(), "a desktop shell for the signed-in user");
    server.UseAnswer("good");
    HWND window = nullptr;
    HANDLE menu = StartMenu(folder, fixtures, window);
    const DWORD oldId = ::GetProcessId(menu);
    CheckForUpdate(menu, window);
    Check(e2e::Finish(menu, 120000) == 0, "the menu ends so that the update can be installed");
    HWND again = nullptr;
    DWORD newId = 0;
    e2e::WaitUntil(
        [&] {
            again = e2e::FindProcessWindow(0, "QuorvaneMenu");
            if (again) ::GetWindowThreadProcessId(again, &newId);
            return again && newId != oldId && e2e::FileVersion(exe) == versionN1;
        },
        180000);
    Check(again && newId != oldId, "the menu starts again after the update");
    Check(e2e::FileVersion(exe) == versionN1, "the installed program is now version " + e2e::FileVersion(exe));
    Check(Value(HKEY_LOCAL_MACHINE, kArpKey, "DisplayVersion", KEY_WOW64_32KEY) == versionN1,
          "Add/Remove Programs shows " + versionN1);
    const std::string after = e2e::ReadAll(ini);
    Check(CountOf(after, "Pelto Tools Menu,") == 1 && after == registered, "SAGE.INI keeps exactly one own entry");
    Check(UserValue(kUserKey, kMarker) == "kept", "the user's settings stay");
    const std::string updateLog = UserValue(kUserKey, "UpdateLog");
    Check(UserValue(kUserKey, "UpdateChk") != "<none>", "UpdateChk = " + UserValue(kUserKey, "UpdateChk"));
    Check(updateLog.find("Update Downloaded - Installing") != std::string::npos, "UpdateLog = " + updateLog);
    if (again) {
        HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, newId);
        ::PostMessageA(again, WM_CLOSE, 0, 0);
        Check(e2e::Finish(process, 15000) == 0, "the updated menu ends on a close request");
    }

    // Everything back as it was.
    const std::string quiet = Value(HKEY_LOCAL_MACHINE, kArpKey, "QuietUninstallString", KEY_WOW64_32KEY);
    if (quiet != "<none>") e2e::Run(quiet, 60000);
    e2e::WaitUntil([&] { return ::GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES; }, 60000);
    SetUserValue(kUserKey, "UpdateHost", savedHost);
    SetUserValue(kUserGlobalKey, "NoUpCheck", savedNoUpCheck);
    SetUserValue(kUserKey, kMarker, "<none>");
    if (savedIni.empty()) ::DeleteFileA(ini.c_str());
    else e2e::WriteAll(ini, savedIni);
    std::printf("%d failure(s)\n", e2e::failures);
    return e2e::failures == 0 ? 0 : 1;
}
