// End to end: the real installer, installed over, and the uninstaller.
// Silent install into the default folder, every Add/Remove Programs value, the
// shortcut, SAGE.INI registered; an install over a running menu that closes
// it and keeps every setting; the uninstaller, which leaves SAGE.INI as it
// found it and keeps the settings that are not the program's alone; an
// install into a folder of the administrator's choice without SAGE.INI.
//
// installer_e2e.exe SETUP_EXE BUILT_EXE FIXTURES_FOLDER OUT_FOLDER
// The installed Quorvane.exe and Uninstall.exe are copied to OUT_FOLDER for
// the signature check that runs on the build machine.
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "e2e_support.h"

using e2e::Check;
using e2e::FileThere;
using e2e::FolderThere;

namespace {

using e2e::CountOf;
using e2e::kArpKey;
using e2e::kUserKey;

const char kMachineKey[] = "SOFTWARE\\Pelto\\Quorvane";
const char kMachineGlobalKey[] = "SOFTWARE\\Pelto\\GlobalSettings";
const char kMarker[] = "QvInstallerTest";  // a value of the test's own in each scope

bool KeyExists(HKEY root, const char* key, REGSAM view = KEY_WOW64_32KEY) {
    HKEY opened = nullptr;
    if (::RegOpenKeyExA(root, key, 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return false;
    ::RegCloseKey(opened);
    return true;
}

std::string Value(HKEY root, const char* key, const char* name, REGSAM view = KEY_WOW64_32KEY) {
    return e2e::RegistryText(root, key, name, view);
}

void SetValue(HKEY root, const char* key, const char* name, const std::string& value, REGSAM view = KEY_WOW64_32KEY) {
    HKEY opened = nullptr;
    ::RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_WRITE | view, nullptr, &opened, nullptr);
    ::RegSetValueExA(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
    ::RegCloseKey(opened);
}

std::string OwnEntry(const std::string& folder) {
    return "Addin1=Pelto Tools Menu," + folder + ",Quorvane.bmp,Quorvane.exe,-M,VAT,A16.bmp\r\n";
}

// Starts the installed menu (its agreement accepted) and waits for its window.
HANDLE StartMenu(const std::string& folder, const std::string& fixtures) {
    e2e::Run("\"" + fixtures + "\\accept_eula.exe\" \"" + folder + "\\Eula.rtf\"", 30000);
    HANDLE menu = e2e::Start("\"" + folder + "\\Quorvane.exe\" -M", folder);
    const DWORD id = menu ? ::GetProcessId(menu) : 0;
    Check(menu && e2e::WaitUntil([&] { return e2e::FindProcessWindow(id, "QuorvaneMenu") != nullptr; }, 30000),
          "the installed menu runs");
    return menu;
}

// The uninstaller copies itself away and returns at once: the uninstall is
// over when the program folder is gone.
void Uninstall(const std::string& folder) {
    const std::string quiet = Value(HKEY_LOCAL_MACHINE, kArpKey, "QuietUninstallString");
    Check(quiet == "\"" + folder + "\\Uninstall.exe\" /S", "QuietUninstallString: " + quiet);
    Check(e2e::Run(quiet, 60000) == 0, "the uninstaller ran");
    Check(e2e::WaitUntil([&] { return !FolderThere(folder) && !KeyExists(HKEY_LOCAL_MACHINE, kArpKey); }, 60000),
          "the program folder and the Add/Remove Programs entry are gone");
}

// Next (or Install, or Finish) on the installer's window.
void PressNext(HWND setup) {
    ::PostMessageA(setup, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(setup, 1)));
}

BOOL CALLBACK VisibleEdit(HWND child, LPARAM found) {
    char name[16] = {};
    ::GetClassNameA(child, name, sizeof name);
    if (_stricmp(name, "Edit") != 0 || !::IsWindowVisible(child)) return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

// Welcome, licence (I Agree), folder (Install), the message about SAGE.INI,
// and the finish page with "Start the Pelto Tools Menu" ticked or not. The
// menu starts as the signed-in user: only where a desktop shell runs.
void InstallThroughThePages(const std::string& setup, bool startMenu, bool shell, const std::string& foreign = {}) {
    HANDLE process = e2e::Start("\"" + setup + "\"");
    const DWORD id = process ? ::GetProcessId(process) : 0;
    const char* caption = "Pelto Tools Menu Setup";
    HWND window = nullptr;
    e2e::WaitUntil([&] { return (window = e2e::FindMessageBox(id, caption)) != nullptr; }, 30000);
    Check(window != nullptr, "the installer's window opens");
    if (!window) {
        e2e::Finish(process, 0);
        return;
    }
    for (const char* page : {"Welcome", "License Agreement", "Choose Install Location"}) {
        ::Sleep(1000);
        if (!foreign.empty() && std::string(page) == "Choose Install Location") {
            // A folder holding another program's files: the page says so and stays.
            const std::string chosen = e2e::ShellFolder(CSIDL_PROGRAM_FILESX86) + "\\Pelto\\Quorvane";
            HWND field = nullptr;
            ::EnumChildWindows(window, &VisibleEdit, reinterpret_cast<LPARAM>(&field));
            // Another process's edit tells its text only when asked by message.
            char shown[MAX_PATH] = {};
            if (field) ::SendMessageA(field, WM_GETTEXT, sizeof shown, reinterpret_cast<LPARAM>(shown));
            Check(field != nullptr && _stricmp(shown, chosen.c_str()) == 0,
                  "the folder page shows " + chosen + ": " + shown);
            if (field) {
                ::SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(foreign.c_str()));
                PressNext(window);
                HWND refusal = nullptr;
                e2e::WaitUntil([&] { return (refusal = e2e::FindMessageBox(id, caption, window)) != nullptr; }, 30000);
                const std::string said = refusal ? e2e::MessageText(refusal) : "";
                Check(said.find(foreign + " already holds other files") != std::string::npos,
                      "a folder with other files is refused: " + said);
                if (refusal) ::PostMessageA(refusal, WM_COMMAND, IDOK, 0);
                ::Sleep(1000);
                char still[MAX_PATH] = {};
                ::SendMessageA(field, WM_GETTEXT, sizeof still, reinterpret_cast<LPARAM>(still));
                Check(::IsWindowVisible(field) && foreign == still, "and the folder page stays");
                ::SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen.c_str()));
            }
        }
        std::printf("     %s: Next\n", page);
        PressNext(window);
    }
    HWND box = nullptr;
    e2e::WaitUntil([&] { return (box = e2e::FindMessageBox(id, caption, window)) != nullptr; }, 60000);
    const std::string text = box ? e2e::MessageText(box) : "";
    Check(text.find("SAGE.INI was not found") != std::string::npos, "the user is told: " + text);
    if (box) ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    HWND start = nullptr;
    e2e::WaitUntil([&] { return (start = e2e::FindChildByText(window, "Start the Pelto Tools Menu")) != nullptr; }, 30000);
    Check(start != nullptr, "the finish page offers to start the menu");
    if (start) ::SendMessageA(start, BM_SETCHECK, startMenu ? BST_CHECKED : BST_UNCHECKED, 0);
    PressNext(window);
    Check(e2e::Finish(process, 60000) == 0, "Finish ends the installer with exit code 0");
    if (!startMenu) return;
    // Started as the signed-in user, with the user's desktop's own token.
    HWND menu = nullptr;
    const bool started =
        e2e::WaitUntil([&] { return (menu = e2e::FindProcessWindow(0, "QuorvaneMenu")) != nullptr; }, shell ? 30000 : 5000);
    Check(started == shell, shell ? "the finish page started the menu through the user's desktop"
                                  : "without a desktop of the signed-in user the menu is not started");
    if (!menu) return;
    DWORD menuId = 0;
    ::GetWindowThreadProcessId(menu, &menuId);
    HANDLE running = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, menuId);
    ::PostMessageA(menu, WM_CLOSE, 0, 0);
    Check(running && ::WaitForSingleObject(running, 30000) == WAIT_OBJECT_0, "and it closes");
    if (running) ::CloseHandle(running);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::printf("usage: installer_e2e SETUP_EXE BUILT_EXE FIXTURES_FOLDER OUT_FOLDER\n");
        return 2;
    }
    const std::string setup = argv[1], built = argv[2], fixtures = argv[3], out = argv[4];
    const std::string folder = e2e::ShellFolder(CSIDL_PROGRAM_FILESX86) + "\\Pelto\\Quorvane";
    const std::string shortcut = e2e::ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\Pelto Tools Menu.lnk";
    const std::string ini = e2e::SharedSageIni();
    const std::string savedIni = e2e::ReadAll(ini);

    // A machine with an earlier installation starts clean.
    if (KeyExists(HKEY_LOCAL_MACHINE, kArpKey))
        Uninstall(Value(HKEY_LOCAL_MACHINE, kArpKey, "InstallLocation"));

    const std::string tool = "Stock Importer,C:\\Pelto\\Stock,si.bmp,StockImporter.exe,-s,VAT,a16.bmp";
    const std::string before = "[Company]\r\nName=Acme\r\n[SFWADDINS]\r\nAddin1=" + tool +
                               "\r\nAddin2=Other,C:\\O,o.bmp,O.exe,,VAT,o16.bmp\r\n[Last]\nk=v\n";
    e2e::WriteAll(ini, before);
    SetValue(HKEY_LOCAL_MACHINE, kMachineKey, kMarker, "machine");
    SetValue(HKEY_LOCAL_MACHINE, kMachineGlobalKey, kMarker, "global");
    SetValue(HKEY_CURRENT_USER, kUserKey, kMarker, "user", 0);

    // 1. A silent install into the default folder.
    Check(e2e::Run("\"" + setup + "\" /S", 120000) == 0, "the silent install ended with exit code 0");
    Check(FileThere(folder + "\\Quorvane.exe") && FileThere(folder + "\\Help.rtf") && FileThere(folder + "\\Eula.rtf") &&
              FileThere(folder + "\\Uninstall.exe"),
          "program, help, agreement and uninstaller in " + folder);
    // SAGE.INI's own entry names this picture in the program's folder.
    Check(FileThere(folder + "\\Quorvane.bmp"), "Quorvane.bmp, the add-in's picture, in " + folder);
    // The administrative templates are for the central store, not the PC.
    Check(!FileThere(folder + "\\Pelto.admx") && !FileThere(e2e::ShellFolder(CSIDL_WINDOWS) + "\\PolicyDefinitions\\Pelto.admx"),
          "no administrative template installed");
    Check(e2e::ReadAll(folder + "\\Quorvane.exe") == e2e::ReadAll(built), "the installed program is the one built");
    Check(FileThere(shortcut), "Start-menu shortcut " + shortcut);
    const struct {
        const char* name;
        std::string expected;
    } values[] = {
        {"DisplayName", "Pelto Tools Menu"},
        {"Publisher", "Pelto"},
        {"DisplayIcon", folder + "\\Quorvane.exe,0"},
        {"InstallLocation", folder},
        {"UninstallString", "\"" + folder + "\\Uninstall.exe\""},
        {"QuietUninstallString", "\"" + folder + "\\Uninstall.exe\" /S"},
        {"URLInfoAbout", "https://www.pelto.co.uk/"},
        {"NoModify", "1"},
        {"NoRepair", "1"},
    };
    for (const auto& v : values) {
        const std::string got = Value(HKEY_LOCAL_MACHINE, kArpKey, v.name);
        Check(got == v.expected, std::string("Add/Remove Programs ") + v.name + " = " + got);
    }
    const std::string version = Value(HKEY_LOCAL_MACHINE, kArpKey, "DisplayVersion");
    Check(version.find('.') != std::string::npos, "DisplayVersion = " + version);
    const std::string size = Value(HKEY_LOCAL_MACHINE, kArpKey, "EstimatedSize");
    Check(size != "<none>" && std::stoul(size) > 100, "EstimatedSize (KB) = " + size);
    Check(!KeyExists(HKEY_LOCAL_MACHINE, kArpKey, KEY_WOW64_64KEY) || KeyExists(HKEY_LOCAL_MACHINE, kArpKey, 0),
          "the entry lies in the 32-bit view");
    const std::string registered = e2e::ReadAll(ini);
    Check(registered == "[Company]\r\nName=Acme\r\n[SFWADDINS]\r\n" + OwnEntry(folder) + "Addin2=" + tool +
                            "\r\nAddin3=Other,C:\\O,o.bmp,O.exe,,VAT,o16.bmp\r\n[Last]\nk=v\n",
          "SAGE.INI has the menu's entry first");
    ::CreateDirectoryA(out.c_str(), nullptr);
    ::CopyFileA((folder + "\\Quorvane.exe").c_str(), (out + "\\installed-Quorvane.exe").c_str(), FALSE);
    ::CopyFileA((folder + "\\Uninstall.exe").c_str(), (out + "\\installed-Uninstall.exe").c_str(), FALSE);

    // 2. Installed over, while the menu runs: the menu is asked to close.
    HANDLE menu = StartMenu(folder, fixtures);
    Check(e2e::Run("\"" + setup + "\" /S", 120000) == 0, "the install over a running menu ended with exit code 0");
    Check(menu && ::WaitForSingleObject(menu, 0) == WAIT_OBJECT_0, "the running menu was closed");
    Check(e2e::Finish(menu, 1000) == 0, "and ended cleanly");
    const std::string upgraded = e2e::ReadAll(ini);
    Check(CountOf(upgraded, "Pelto Tools Menu,") == 1 && upgraded == registered, "SAGE.INI keeps exactly one own entry");
    Check(Value(HKEY_LOCAL_MACHINE, kMachineKey, kMarker) == "machine", "the machine settings stay");
    Check(Value(HKEY_CURRENT_USER, kUserKey, kMarker, 0) == "user", "the user settings stay");
    Check(e2e::ReadAll(folder + "\\Quorvane.exe") == e2e::ReadAll(built), "the program was replaced");

    // 3. The uninstaller, with the menu running.
    menu = StartMenu(folder, fixtures);
    Uninstall(folder);
    Check(menu && ::WaitForSingleObject(menu, 10000) == WAIT_OBJECT_0, "the uninstaller closed the running menu");
    e2e::Finish(menu, 1000);
    Check(!FileThere(shortcut), "the shortcut is gone");
    Check(!FolderThere(e2e::ShellFolder(CSIDL_PROGRAM_FILESX86) + "\\Pelto"), "the empty Pelto folder is gone");
    Check(e2e::ReadAll(ini) == before, "SAGE.INI is byte for byte what it was before the install");
    Check(!KeyExists(HKEY_LOCAL_MACHINE, kMachineKey), "the program's machine-wide settings are gone");
    Check(Value(HKEY_LOCAL_MACHINE, kMachineGlobalKey, kMarker) == "global", "the shared global settings stay");
    Check(Value(HKEY_CURRENT_USER, kUserKey, kMarker, 0) == "user", "the user's settings stay");

    // 4. An administrator's folder, on a computer without SAGE.INI: a silent
    // install must not stop to tell.
    ::DeleteFileA(ini.c_str());
    e2e::RemoveTree("C:\\QvInstall");
    // A folder holding another program's files is refused, and left alone.
    const std::string foreign = "C:\\QvInstall\\Other Program";
    ::SHCreateDirectoryExA(nullptr, foreign.c_str(), nullptr);
    e2e::WriteAll(foreign + "\\notes.txt", "someone else's");
    Check(e2e::Run("\"" + setup + "\" /S /D=" + foreign, 120000) == 6, "a folder with other files is refused (exit 6)");
    Check(!FileThere(foreign + "\\Quorvane.exe") && e2e::ReadAll(foreign + "\\notes.txt") == "someone else's",
          "and nothing is installed into it");
    Check(!KeyExists(HKEY_LOCAL_MACHINE, kArpKey), "nor registered");
    ::DeleteFileA((foreign + "\\notes.txt").c_str());
    ::RemoveDirectoryA(foreign.c_str());

    const std::string custom = "C:\\QvInstall\\Custom Folder";
    Check(e2e::Run("\"" + setup + "\" /S /D=" + custom, 120000) == 0, "silent install with /D and no SAGE.INI");
    Check(FileThere(custom + "\\Quorvane.exe"), "installed into " + custom);
    Check(Value(HKEY_LOCAL_MACHINE, kArpKey, "InstallLocation") == custom, "InstallLocation names it");
    Check(!FileThere(ini), "no SAGE.INI was made");
    // An upgrade naming another folder moves the program: no old copy with
    // its own uninstaller stays behind.
    const std::string moved = "C:\\QvInstall\\Moved";
    Check(e2e::Run("\"" + setup + "\" /S /D=" + moved, 120000) == 0, "upgrade with /D naming another folder");
    Check(FileThere(moved + "\\Quorvane.exe") && FileThere(moved + "\\Uninstall.exe"), "installed into " + moved);
    Check(!FolderThere(custom), "the old copy is gone: " + custom);
    Check(Value(HKEY_LOCAL_MACHINE, kArpKey, "InstallLocation") == moved, "InstallLocation names the new folder");
    Uninstall(moved);
    Check(FolderThere("C:\\QvInstall"), "a parent folder of another name stays");
    ::RemoveDirectoryA("C:\\QvInstall");

    // 5. The same through the pages: the user is told that the menu is not
    // among Sage's add-ins yet, and the finish page starts the menu.
    ::SHCreateDirectoryExA(nullptr, foreign.c_str(), nullptr);
    e2e::WriteAll(foreign + "\\notes.txt", "someone else's");
    InstallThroughThePages(setup, true, false, foreign);
    Check(e2e::ReadAll(foreign + "\\notes.txt") == "someone else's" && !FileThere(foreign + "\\Quorvane.exe"),
          "the refused folder is left alone");
    ::DeleteFileA((foreign + "\\notes.txt").c_str());
    ::RemoveDirectoryA(foreign.c_str());
    ::RemoveDirectoryA("C:\\QvInstall");
    Check(FileThere(folder + "\\Quorvane.exe"), "installed through the pages");
    {
        e2e::DesktopShell shell(fixtures);
        Check(shell.Running(), "a desktop shell for the signed-in user");
        InstallThroughThePages(setup, true, true);
    }
    Uninstall(folder);

    ::RegDeleteKeyValueA(HKEY_CURRENT_USER, kUserKey, kMarker);
    HKEY global = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMachineGlobalKey, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, &global) == 0) {
        ::RegDeleteValueA(global, kMarker);
        ::RegCloseKey(global);
    }
    if (savedIni.empty()) ::DeleteFileA(ini.c_str());
    else e2e::WriteAll(ini, savedIni);
    std::printf("%d failure(s)\n", e2e::failures);
    return e2e::failures == 0 ? 0 : 1;
}
