// End to end: what an administrator's machine policy looks like in the real
// program. With NoInternet, NoUpCheck, NoQuikList and DataPath set by policy
// (the user's own values saying otherwise), `Quorvane.exe --data-path` shows
// the policy's company, fixed, with its ways of choosing another turned off
// and a line saying that the administrator turned the quick access list off;
// Global Options, opened from the menu's About box, shows the three options
// ticked and not changeable, the others free. Every locked control has the
// administrator's tooltip. Each window is saved as OUT_FOLDER\<name>-<dpi>dpi.bmp.
//
// policy_e2e.exe QUORVANE_EXE FIXTURES_FOLDER OUT_FOLDER DPI
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "../../common/window_picture_win.h"
#include "e2e_support.h"

using e2e::Check;

namespace {

// Every file this test makes lives under this folder: the program's copy in its Quorvane subfolder
// and the company folder that the DataPath policy names.
const char kRoot[] = "C:\\QvPolicyE2E";
// Machine policy values go under HKEY_LOCAL_MACHINE. The user's own values under kUserGlobalKey
// are set to the opposite, so each check shows which of the two the program obeyed.
const char kPolicyKey[] = "SOFTWARE\\Policies\\Pelto\\GlobalSettings";
const char kUserGlobalKey[] = "Software\\VB and VBA Program Settings\\Pelto\\GlobalSettings";

// Group Policy writes machine policies into the 64-bit view.
void SetMachinePolicy(const char* name, const std::string& value) {
    // The value is stored as REG_SZ with its terminating null counted, so "Y" takes 2 bytes.
    // Creating a key under HKEY_LOCAL_MACHINE needs the test to run with administrator rights.
    HKEY key = nullptr;
    ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kPolicyKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key,
                      nullptr);
    ::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
    ::RegCloseKey(key);
}

// The child key is deleted before its parent because RegDeleteKeyEx removes only a key that has no
// subkeys. It runs before the policies are set, so values from an earlier run are cleared, and
// again at the end.
void RemoveMachinePolicies() {
    ::RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kPolicyKey, KEY_WOW64_64KEY, 0);
    ::RegDeleteKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Policies\\Pelto", KEY_WOW64_64KEY, 0);
}

std::string UserGlobal(const char* name) { return e2e::RegistryText(HKEY_CURRENT_USER, kUserGlobalKey, name, 0); }

void SetUserGlobal(const char* name, const std::string& value) {
    if (value == "<none>") {
        ::RegDeleteKeyValueA(HKEY_CURRENT_USER, kUserGlobalKey, name);
        return;
    }
    ::RegSetKeyValueA(HKEY_CURRENT_USER, kUserGlobalKey, name, REG_SZ, value.c_str(),
                      static_cast<DWORD>(value.size() + 1));
}

// One tool of a tooltip control in the program's process, copied into this process.
struct Tip {
    HWND control;  // the tool's window, or the dialog for an area
    // The tool's rectangle, in the client coordinates of the window that owns the tool. It matters
    // only when the tool is an area and not a window of its own.
    RECT area;
    // The tool's text, cut at its first null and at most 1024 characters.
    std::string text;
};

// The tools of the window, read from outside its process from every tooltip
// the process has.
std::vector<Tip> TipsOf(HANDLE process, HWND window) {
    // TTM_ENUMTOOLS gets a pointer that the tooltip uses inside its own process. So the
    // TTTOOLINFOA and a 1024-byte text buffer are laid out one after the other in one block,
    // allocated in the target process.
    std::vector<Tip> tips;
    const std::vector<HWND> tooltips = e2e::TooltipsOf(::GetProcessId(process));
    const std::size_t textSize = 1024;
    char* remote = static_cast<char*>(
        ::VirtualAllocEx(process, nullptr, sizeof(TTTOOLINFOA) + textSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    // If the remote block cannot be allocated, no tips come back, and every HasAdministratorTip
    // check in the caller then fails.
    if (!remote) return tips;
    for (HWND tooltip : tooltips) {
    const int count = static_cast<int>(::SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // cbSize is set as the first member and the rest is zeroed. lpszText below points at the
        // remote text buffer, an address that has meaning only in the target process.
        TTTOOLINFOA tool{sizeof(tool)};
        tool.lpszText = remote + sizeof(TTTOOLINFOA);
        SIZE_T done = 0;
        ::WriteProcessMemory(process, remote, &tool, sizeof(tool), &done);
        // A zero result skips the index, so a failed lookup costs one tool and not the rest.
        if (!::SendMessageA(tooltip, TTM_ENUMTOOLSA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(remote)))
            continue;
        ::ReadProcessMemory(process, remote, &tool, sizeof(tool), &done);
        std::string text(textSize, '\0');
        ::ReadProcessMemory(process, remote + sizeof(TTTOOLINFOA), text.data(), textSize, &done);
        // The whole buffer is kept when no null is found in its 1024 bytes.
        text.resize(text.find('\0') == std::string::npos ? textSize : text.find('\0'));
        // With TTF_IDISHWND, uId holds the tool's own window. Otherwise the tool is an area of
        // tool.hwnd, and that window stands for it.
        const HWND control = (tool.uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.uId) : tool.hwnd;
        // Only tools owned by the given window are kept. Tips of the process's other windows are
        // dropped.
        if (tool.hwnd == window) tips.push_back({control, tool.rect, text});
    }
    }
    ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return tips;
}

// Whether the control has the administrator's tip: its own, or an area of
// its window over it (a disabled control gets no mouse).
bool HasAdministratorTip(const std::vector<Tip>& tips, HWND control) {
    // The control's screen rectangle is mapped into its parent's client coordinates. Both corners
    // move, the two POINTs of the RECT, so it is in the same space as an area tool's rect on the
    // parent.
    RECT rect{};
    ::GetWindowRect(control, &rect);
    HWND parent = ::GetParent(control);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    for (const Tip& tip : tips) {
        // The match is case-sensitive on the word "administrator". Any other tip is ignored.
        if (tip.text.find("administrator") == std::string::npos) continue;
        if (tip.control == control) return true;
        // Worked example: a rect of {10, 20, 110, 40} gives the centre (60, 30). An area tool on
        // the parent that covers (60, 30) counts for the control.
        POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        if (tip.control == parent && ::PtInRect(&tip.area, centre)) return true;
    }
    return false;
}

// Repainted first: a control changed a moment ago may not have drawn yet.
bool SaveWindow(HWND window, const std::string& path) {
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ::Sleep(500);
    return SaveWindowPicture(window, path);
}

// Filled by CollectChild through EnumChildWindows, which visits every descendant, not only direct
// children.
struct Children {
    std::vector<HWND> all;
};

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM param) {
    reinterpret_cast<Children*>(param)->all.push_back(hwnd);
    // Returning TRUE keeps the enumeration going to the last window.
    return TRUE;
}

std::vector<HWND> ChildrenOf(HWND window) {
    Children children;
    ::EnumChildWindows(window, &CollectChild, reinterpret_cast<LPARAM>(&children));
    return children.all;
}

std::string ClassOf(HWND hwnd) {
    // The name is cut at 63 characters, which is enough for "Button", "Edit" and the list view
    // class compared here.
    char name[64] = {};
    ::GetClassNameA(hwnd, name, sizeof(name));
    return name;
}

// A control's text across processes (GetWindowText reads only the caption
// the control was made with).
std::string TextOf(HWND control) {
    // The system marshals WM_GETTEXT across processes. The 5-second limit and SMTO_ABORTIFHUNG
    // keep a hung program from holding the test, and on a timeout the text stays empty.
    char text[1024] = {};
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutA(control, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                          &ignored);
    return text;
}

// Posted, so the test does not wait on the program's handler. The point is in the control's client
// coordinates.
void RightClick(HWND control, POINT at) {
    ::PostMessageA(control, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
    ::PostMessageA(control, WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

void CheckDataPath(const std::string& exe, const std::string& folder, const std::string& company,
                   const std::string& shot) {
    HANDLE process = e2e::Start("\"" + exe + "\" --data-path", folder);
    // A failed start gives id 0, which matches no window, so the wait below runs its full 30
    // seconds and the check fails.
    const DWORD id = process ? ::GetProcessId(process) : 0;
    HWND dialog = nullptr;
    e2e::WaitUntil([&] { return (dialog = e2e::FindProcessWindow(id, "QuorvaneDataPath")) != nullptr; }, 30000);
    Check(dialog != nullptr, "--data-path opens Sage Data Path");
    if (!dialog) {
        // With no dialog nothing else can be checked. A zero timeout tells Finish not to wait.
        e2e::Finish(process, 0);
        return;
    }
    // The company is looked at once the window is up.
    HWND path = nullptr;
    e2e::WaitUntil(
        [&] {
            // The text must equal the policy's path exactly, so a box showing the user's own
            // C:\Mine\ACCDATA does not count.
            for (HWND child : ChildrenOf(dialog))
                if (ClassOf(child) == "Edit" && TextOf(child) == company) path = child;
            return path != nullptr;
        },
        10000);
    Check(path && ClassOf(path) == "Edit", "the path box shows the policy's company " + company);
    if (path) {
        Check((::GetWindowLongA(path, GWL_STYLE) & ES_READONLY) != 0, "the path box cannot be changed");
    }
    // Read once and used for both the path box and the hint line.
    const std::vector<Tip> tips = TipsOf(process, dialog);
    if (path) Check(HasAdministratorTip(tips, path), "the path box's tooltip names the administrator");
    // A button that cannot be found fails its check, just as an enabled one does.
    for (const char* button : {"Practice", "Demo", "Last", "Browse"}) {
        HWND b = e2e::FindChildByText(dialog, button);
        Check(b && !::IsWindowEnabled(b), std::string(button) + " is turned off");
    }
    bool listShown = false;
    // Only a visible list view counts. A hidden one passes the check.
    for (HWND child : ChildrenOf(dialog))
        if (ClassOf(child) == WC_LISTVIEWA && ::IsWindowVisible(child)) listShown = true;
    Check(!listShown, "no quick access list");
    HWND hint = e2e::FindChildByText(dialog, "The quick access list is turned off by your administrator.");
    Check(hint && ::IsWindowVisible(hint), "a line says the administrator turned the list off");
    if (hint) Check(HasAdministratorTip(tips, hint), "and its tooltip says the same");
    Check(SaveWindow(dialog, shot), "picture " + shot);
    ::PostMessageA(dialog, WM_CLOSE, 0, 0);
    // Finish is given 15 seconds, and a result of -1 fails the check.
    Check(e2e::Finish(process, 15000) != -1, "Sage Data Path closes");
}

void CheckGlobalOptions(const std::string& exe, const std::string& folder, const std::string& shot) {
    // "-M" starts the menu, and About and Global Options are reached from it.
    HANDLE menu = e2e::Start("\"" + exe + "\" -M", folder);
    const DWORD id = menu ? ::GetProcessId(menu) : 0;
    HWND window = nullptr;
    e2e::WaitUntil([&] { return (window = e2e::FindProcessWindow(id, "QuorvaneMenu")) != nullptr; }, 30000);
    Check(window != nullptr, "the menu runs");
    HWND about = nullptr, global = nullptr;
    // At most three tries. Each one posts a right-click and waits up to 5 seconds for About. The
    // loop stops once About is found, or at once if the menu never appeared.
    for (int attempt = 0; window && attempt < 3 && !about; ++attempt) {
        ::Sleep(500);  // the menu joins the top-most band first
        RECT client{};
        ::GetClientRect(window, &client);
        // The middle of the client width, 30 pixels down. If no visible child covers that point,
        // ChildWindowFromPointEx returns the menu window itself, and the right-click goes there.
        HWND logo = ::ChildWindowFromPointEx(window, POINT{client.right / 2, 30}, CWP_SKIPINVISIBLE);
        RightClick(logo, POINT{20, 20});
        e2e::WaitUntil([&] { return (about = e2e::FindProcessWindow(id, "QuorvaneAbout")) != nullptr; }, 5000);
    }
    Check(about != nullptr, "a right-click on the logo opens About");
    HWND update = about ? e2e::FindChildByText(about, "Check for Update") : nullptr;
    if (update) {
        RightClick(update, POINT{5, 5});
        e2e::WaitUntil([&] { return (global = e2e::FindProcessWindow(id, "QuorvaneGlobalOptions")) != nullptr; },
                       10000);
    }
    Check(global != nullptr, "a right-click on Check for Update opens Global Options");
    if (global) {
        ::Sleep(500);
        // Only tools owned by the Global Options window are read.
        const std::vector<Tip> tips = TipsOf(menu, global);
        int locked = 0, free = 0;
        for (HWND child : ChildrenOf(global)) {
            // The low four style bits are the button type. Only BS_AUTOCHECKBOX counts, so push
            // buttons, radio buttons and plain check boxes are skipped.
            if (ClassOf(child) != "Button" || (::GetWindowLongA(child, GWL_STYLE) & 0xF) != BS_AUTOCHECKBOX) continue;
            if (::IsWindowEnabled(child)) {
                ++free;
                Check(!HasAdministratorTip(tips, child), "a free option does not name the administrator");
            } else {
                ++locked;
                Check(::SendMessageA(child, BM_GETCHECK, 0, 0) == BST_CHECKED, "a locked option shows the policy's Y");
                Check(HasAdministratorTip(tips, child), "a locked option's tooltip names the administrator");
            }
        }
        // Exactly three disabled and two enabled are expected. The message shows the counts found,
        // for example "4 and 1".
        Check(locked == 3 && free == 2, "three options locked, two free: " + std::to_string(locked) + " and " +
                                            std::to_string(free));
        Check(SaveWindow(global, shot), "picture " + shot);
        ::PostMessageA(global, WM_CLOSE, 0, 0);
        e2e::WaitUntil([&] { return !::IsWindow(global); }, 5000);
    }
    // About closes after Global Options and before the menu, with a 300 ms pause before the menu
    // is asked to close.
    if (about && ::IsWindow(about)) ::PostMessageA(about, WM_CLOSE, 0, 0);
    ::Sleep(300);
    if (window && ::IsWindow(window)) ::PostMessageA(window, WM_CLOSE, 0, 0);
    Check(e2e::Finish(menu, 15000) == 0, "the menu ends on a close request");
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 for a usage error, kept apart from 1 for failed checks.
    if (argc < 5) {
        std::printf("usage: policy_e2e QUORVANE_EXE FIXTURES_FOLDER OUT_FOLDER DPI\n");
        return 2;
    }
    const std::string built = argv[1], fixtures = argv[2], out = argv[3], dpi = argv[4];
    // Everything before the last slash or backslash: "out\bin\Quorvane.exe" gives "out\bin". With
    // no separator, find_last_of returns npos and the whole string is kept.
    const std::string builtFolder = built.substr(0, built.find_last_of("\\/"));
    const std::string folder = std::string(kRoot) + "\\Quorvane";
    ::SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    ::SHCreateDirectoryExA(nullptr, out.c_str(), nullptr);
    const std::string exe = folder + "\\Quorvane.exe";
    // FALSE lets each copy overwrite the file left by an earlier run.
    for (const char* file : {"Quorvane.exe", "Eula.rtf", "Help.rtf"})
        ::CopyFileA((builtFolder + "\\" + file).c_str(), (folder + "\\" + file).c_str(), FALSE);
    // Run with the copied Eula.rtf before either check starts the program, with up to 30 seconds
    // to finish.
    e2e::Run("\"" + fixtures + "\\accept_eula.exe\" \"" + folder + "\\Eula.rtf\"", 30000);

    // The administrator's company: a Sage data folder.
    const std::string company = std::string(kRoot) + "\\Sage\\Head Office\\ACCDATA";
    ::SHCreateDirectoryExA(nullptr, company.c_str(), nullptr);
    // The company folder gets a SETUP.DTA file with the text "setup".
    e2e::WriteAll(company + "\\SETUP.DTA", "setup");

    // saved[i] belongs to names[i], and the restore at the end goes by that index.
    const char* names[] = {"NoInternet", "NoUpCheck", "NoQuikList", "UseAppObj", "NoMultiWin", "DataPath"};
    std::vector<std::string> saved;
    for (const char* name : names) saved.push_back(UserGlobal(name));
    // The user's own choices say otherwise; the policy wins.
    SetUserGlobal("NoInternet", "N");
    SetUserGlobal("NoUpCheck", "N");
    SetUserGlobal("NoQuikList", "N");
    SetUserGlobal("UseAppObj", "N");
    SetUserGlobal("NoMultiWin", "N");
    SetUserGlobal("DataPath", "C:\\Mine\\ACCDATA");
    // Cleared first, so only this run's four policy values are in place.
    RemoveMachinePolicies();
    SetMachinePolicy("NoInternet", "Y");
    SetMachinePolicy("NoUpCheck", "Y");
    SetMachinePolicy("NoQuikList", "Y");
    // UseAppObj and NoMultiWin get no machine value here. Only the user's "N" applies to them.
    SetMachinePolicy("DataPath", company);

    CheckDataPath(exe, folder, company, out + "\\path-policy-" + dpi + "dpi.bmp");
    CheckGlobalOptions(exe, folder, out + "\\global-policy-" + dpi + "dpi.bmp");
    // Only three of the six user values are checked after both windows ran.
    Check(UserGlobal("DataPath") == "C:\\Mine\\ACCDATA" && UserGlobal("NoInternet") == "N" &&
              UserGlobal("NoQuikList") == "N",
          "the user's own values stay as they were");

    // Policies are removed first, then the user's saved values are written back.
    RemoveMachinePolicies();
    for (std::size_t i = 0; i < saved.size(); ++i) SetUserGlobal(names[i], saved[i]);
    std::printf("%d failure(s)\n", e2e::failures);
    return e2e::failures == 0 ? 0 : 1;
}
