// End to end: starts the real Quorvane.exe over a prepared SAGE.INI, reads
// its rows from outside the process, clicks one with the mouse, and checks
// from the fixture tool's marker that the tool ran in its folder with its
// arguments and that the unpinned menu ended.
//
// menu_e2e.exe QUORVANE_EXE FIXTURES_FOLDER
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../common/window_picture_win.h"
#include "e2e_support.h"

namespace {

using e2e::Check;
using e2e::ReadAll;
using e2e::WriteAll;

// The visible menu window of the process, or nullptr.
HWND MenuOf(DWORD process) { return e2e::FindProcessWindow(process, "QuorvaneMenu"); }

// List view messages that carry pointers need the memory in the list's own
// process.
class RemoteBuffer {
public:
    // Commits read-write pages in the target process. If VirtualAllocEx fails, address_ stays null
    // and the destructor then frees nothing.
    RemoteBuffer(HANDLE process, std::size_t size) : process_(process) {
        address_ = ::VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    // MEM_RELEASE requires a size of 0 and frees the whole region that VirtualAllocEx reserved.
    ~RemoteBuffer() {
        if (address_) ::VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    }
    char* Address() const { return static_cast<char*>(address_); }
    // Copies size bytes from this process into the remote block at offset. RowRect uses it to seed
    // the request before the message is sent, and Read to fetch the reply after.
    void Write(std::size_t offset, const void* data, std::size_t size) {
        SIZE_T done = 0;
        ::WriteProcessMemory(process_, Address() + offset, data, size, &done);
    }
    // Copies size bytes out of the remote block at offset into data in this process.
    void Read(std::size_t offset, void* data, std::size_t size) {
        SIZE_T done = 0;
        ::ReadProcessMemory(process_, Address() + offset, data, size, &done);
    }

private:
    HANDLE process_;
    void* address_ = nullptr;
};

// Returns the label rectangle of a list view row in the list's client coordinates. It places a
// RECT in the program's memory, sends LVM_GETITEMRECT with that remote address, and copies the
// filled rectangle back.
RECT RowRect(HANDLE process, HWND list, int row) {
    RemoteBuffer remote(process, sizeof(RECT));
    // On input LVM_GETITEMRECT reads rect.left as the part of the item to measure, so LVIR_LABEL
    // must sit there before the copy to the other process.
    RECT rect{LVIR_LABEL, 0, 0, 0};
    remote.Write(0, &rect, sizeof(rect));
    ::SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote.Address()));
    // The result is relative to the list's client area. Callers convert it with ClientToScreen
    // before moving the pointer.
    remote.Read(0, &rect, sizeof(rect));
    return rect;
}

// Clicks the left button at a screen point. The pointer is placed first, then the press and
// release are sent as two separate inputs 50 ms apart.
void ClickAt(POINT screen) {
    ::SetCursorPos(screen.x, screen.y);
    ::Sleep(100);
    // These inputs carry no MOUSEEVENTF_MOVE flag, so their dx and dy are ignored and the click
    // lands where SetCursorPos put the pointer.
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(1, &inputs[0], sizeof(INPUT));
    ::Sleep(50);
    ::SendInput(1, &inputs[1], sizeof(INPUT));
}

// Search record shared with FindCaptionProc. The caller fills in process and part and sets window
// to null; the callback fills window in, and the polling loops test it.
struct FindCaption {
    DWORD process;
    const char* part;
    HWND window;
};

// EnumWindows callback. A top-level window matches when it belongs to find->process, is visible,
// and its caption contains find->part.
BOOL CALLBACK FindCaptionProc(HWND hwnd, LPARAM param) {
    auto* find = reinterpret_cast<FindCaption*>(param);
    DWORD process = 0;
    ::GetWindowThreadProcessId(hwnd, &process);
    char text[256] = {};
    ::GetWindowTextA(hwnd, text, sizeof(text));
    // The match is on a substring, so "About " matches any caption that contains it. The 256-byte
    // buffer means only the first 255 characters of a caption are searched.
    if (process == find->process && ::IsWindowVisible(hwnd) && std::string(text).find(find->part) != std::string::npos) {
        find->window = hwnd;
        // Returning FALSE stops EnumWindows at the first match, so window holds the first matching
        // window in enumeration order.
        return FALSE;
    }
    return TRUE;
}

// A first start with the licence agreement beside the program shows the
// agreement before the menu; closing it unticked ends the program.
void AgreementComesFirst(const std::string& root, const std::string& programBin) {
    ::CopyFileA((programBin + "\\Eula.rtf").c_str(), (root + "\\Quorvane\\Eula.rtf").c_str(), FALSE);
    ::RegDeleteKeyValueA(HKEY_CURRENT_USER, "Software\\VB and VBA Program Settings\\Pelto\\Quorvane", "EulaAccepted");
    // The path is quoted so that spaces in root cannot split the command line. CreateProcessA may
    // write into its command buffer, hence the mutable std::string passed through data().
    std::string command = "\"" + root + "\\Quorvane\\Quorvane.exe\" -M";
    STARTUPINFOA startup{sizeof(startup)};
    PROCESS_INFORMATION info{};
    // The program runs with root as its working folder and, with a null environment, inherits this
    // process's environment.
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, root.c_str(), &startup,
                          &info)) {
        Check(false, "Quorvane.exe -M started with an agreement to accept");
        return;
    }
    // Polls up to 300 times at 100 ms, about 30 s, for a visible window of the program whose
    // caption contains the agreement title.
    FindCaption agreement{info.dwProcessId, "End User Licence Agreement", nullptr};
    for (int i = 0; i < 300 && !agreement.window; ++i) {
        ::Sleep(100);
        ::EnumWindows(&FindCaptionProc, reinterpret_cast<LPARAM>(&agreement));
    }
    Check(agreement.window != nullptr, "the agreement is shown first");
    // This is checked once, right after the agreement appears.
    Check(MenuOf(info.dwProcessId) == nullptr, "no menu before the agreement is accepted");
    if (agreement.window) ::PostMessageA(agreement.window, WM_CLOSE, 0, 0);
    // Closing it unticked is confirmed first: the program cannot be used without it.
    HWND box = nullptr;
    // "#32770" is the system dialog class. FindWindowA returns one top-level window of that class,
    // which is kept only if the program owns it; the search retries for up to 100 × 100 ms.
    for (int i = 0; i < 100 && !box; ++i) {
        ::Sleep(100);
        box = ::FindWindowA("#32770", nullptr);
        DWORD owner = 0;
        if (box) ::GetWindowThreadProcessId(box, &owner);
        if (owner != info.dwProcessId) box = nullptr;
    }
    Check(box != nullptr, "closing the agreement unticked asks first");
    // A WM_COMMAND with IDYES answers the confirmation as if its Yes button were pressed.
    if (box) ::PostMessageA(box, WM_COMMAND, IDYES, 0);
    bool menuSeen = false;
    bool exited = false;
    // Waits up to 150 passes of 100 ms, 15 s in all. Each pass also notes whether a menu exists,
    // so a menu that appears and closes before the exit still fails the check.
    for (int i = 0; i < 150 && !exited; ++i) {
        exited = ::WaitForSingleObject(info.hProcess, 100) == WAIT_OBJECT_0;
        menuSeen = menuSeen || MenuOf(info.dwProcessId) != nullptr;
    }
    Check(exited, "closing the agreement unticked ends the program");
    Check(!menuSeen, "without showing the menu");
    // A stray instance is ended so that it is not still running when the later starts in main
    // begin.
    if (!exited) ::TerminateProcess(info.hProcess, 1);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    ::DeleteFileA((root + "\\Quorvane\\Eula.rtf").c_str());
}

// Result of StartMenu. process is the handle from e2e::Start. menu stays null when the program
// ended first or the wait ran out.
struct Started {
    HANDLE process = nullptr;
    HWND menu = nullptr;
};

// Starts Quorvane.exe -M and waits for its menu window (none when the
// program ends first); e2e::Finish ends it.
Started StartMenu(const std::string& root) {
    // A failed start returns with both fields null.
    Started started;
    started.process = e2e::Start("\"" + root + "\\Quorvane\\Quorvane.exe\" -M", root);
    if (!started.process) return started;
    // MenuOf looks windows up by process id, not by handle, so the id is taken once here.
    const DWORD id = ::GetProcessId(started.process);
    // The lambda stores each lookup in started.menu, so the window is ready when WaitUntil
    // returns. A process that has already exited stops the wait early, with menu left null.
    e2e::WaitUntil([&] {
        return (started.menu = MenuOf(id)) != nullptr || ::WaitForSingleObject(started.process, 0) == WAIT_OBJECT_0;
    }, 30000);
    return started;
}

// Settings of the wrong type, left by another program or an administrator,
// never stop the menu: it opens unpinned with its tools, and closing it (as
// an installer does, with WM_CLOSE) ends the program with exit code 0.
void NumericPinStillOpensTheMenu(const std::string& root) {
    // The per-user key, the per-user shared-settings key and the per-machine key that the cases
    // write into.
    const char* user = "Software\\VB and VBA Program Settings\\Pelto\\Quorvane";
    const char* userGlobal = "Software\\VB and VBA Program Settings\\Pelto\\GlobalSettings";
    const char* machine = "SOFTWARE\\Pelto\\Quorvane";
    // Every value a case writes is the four bytes of this DWORD, stored with the type the case
    // names, whether REG_DWORD or REG_BINARY.
    const DWORD one = 1;
    struct Value {
        HKEY root;
        const char* path;
        const char* name;
        DWORD type;
    };
    // Each case names itself for the check messages and lists the wrong-typed values to write
    // before one start.
    const struct {
        const char* name;
        std::vector<Value> values;
    } cases[] = {
        {"a numeric PinMenu per user", {{HKEY_CURRENT_USER, user, "PinMenu", REG_DWORD}}},
        {"a numeric PinMenu per machine", {{HKEY_LOCAL_MACHINE, machine, "PinMenu", REG_DWORD}}},
        {"numbers and binary values in every start-up setting",
         {{HKEY_CURRENT_USER, user, "PinMenu", REG_BINARY},
          {HKEY_CURRENT_USER, user, "LastRssCheck", REG_DWORD},
          {HKEY_CURRENT_USER, user, "NewRssVer", REG_BINARY},
          {HKEY_CURRENT_USER, userGlobal, "NoUpCheck", REG_DWORD}}},
    };
    for (const auto& c : cases) {
        ::RegDeleteKeyValueA(HKEY_CURRENT_USER, user, "PinMenu");
        for (const Value& v : c.values) ::RegSetKeyValueA(v.root, v.path, v.name, v.type, &one, sizeof(one));
        Started started = StartMenu(root);
        Check(started.menu != nullptr, std::string(c.name) + ": the menu appeared");
        if (started.menu) {
            HWND list = ::FindWindowExA(started.menu, nullptr, WC_LISTVIEWA, nullptr);
            // Expects two rows, one for each add-in that main wrote into the INI.
            Check(e2e::ListRows(started.process, list).size() == 2, "with its tools");
            // The pin shown is the one that pins: the menu is unpinned.
            Check(::IsWindowVisible(::GetDlgItem(started.menu, 101)) && !::IsWindowVisible(::GetDlgItem(started.menu, 100)),
                  "unpinned");
            ::PostMessageA(started.menu, WM_CLOSE, 0, 0);
        }
        // Finish runs even when no menu appeared, so a process from a failed case is ended before
        // the next case starts.
        Check(e2e::Finish(started.process, 15000) == 0, "closed with WM_CLOSE: exit code 0");
        // Deletes only the values this case wrote. After the loop, PinMenu is put back to "N" with
        // size 2, one character plus its terminating zero, as main set it.
        for (const Value& v : c.values) ::RegDeleteKeyValueA(v.root, v.path, v.name);
    }
    ::RegSetKeyValueA(HKEY_CURRENT_USER, user, "PinMenu", REG_SZ, "N", 2);
}

// EnumWindows callback that counts visible top-level windows of the menu's class in every process.
// It always returns TRUE, so every window is visited.
BOOL CALLBACK CountMenusProc(HWND hwnd, LPARAM param) {
    char className[64] = {};
    ::GetClassNameA(hwnd, className, sizeof(className));
    if (std::string(className) == "QuorvaneMenu" && ::IsWindowVisible(hwnd)) ++*reinterpret_cast<int*>(param);
    return TRUE;
}

// One menu per logon: a second start brings the open menu forward with its
// list read again from SAGE.INI, and ends.
void ASecondStartHandsOverToTheOpenMenu(const std::string& root, const std::string& ini) {
    // The INI text is kept so the file can be written back at the end, because this test replaces
    // it.
    const std::string before = ReadAll(ini);
    Started first = StartMenu(root);
    Check(first.menu != nullptr, "the first menu appeared");
    if (!first.menu) {
        e2e::Finish(first.process, 0);
        return;
    }
    HWND list = ::FindWindowExA(first.menu, nullptr, WC_LISTVIEWA, nullptr);
    Check(e2e::ListRows(first.process, list).size() == 2, "with two tools");
    // Replaces the two add-ins with one. The open menu can show a single row only if it reads the
    // file again.
    WriteAll(ini, "[SFWADDINS]\r\nAddin1=Pelto Stock Importer," + root +
                      "\\Tools\\StockImporter,s.bmp,StockImporter.exe,-stock,VAT,a16.bmp\r\n");

    HANDLE second = e2e::Start("\"" + root + "\\Quorvane\\Quorvane.exe\" -M", root);
    Check(second != nullptr, "a second Quorvane.exe -M started");
    // The second instance must end with code 0. Its exit is awaited before the rows are counted.
    Check(e2e::Finish(second, 15000) == 0, "the second start ended with exit code 0");
    std::size_t rows = 0;
    // Polls up to 50 × 100 ms for the open menu's list to drop to one row.
    for (int i = 0; i < 50 && rows != 1; ++i) {
        ::Sleep(100);
        rows = e2e::ListRows(first.process, list).size();
    }
    Check(rows == 1, "the open menu read its list again: " + std::to_string(rows) + " row(s)");
    int menus = 0;
    ::EnumWindows(&CountMenusProc, reinterpret_cast<LPARAM>(&menus));
    Check(menus == 1, "one menu on the screen: " + std::to_string(menus));
    ::PostMessageA(first.menu, WM_CLOSE, 0, 0);
    Check(e2e::Finish(first.process, 15000) == 0, "the first menu closed with exit code 0");
    // Puts back the INI text read at the start of this test.
    WriteAll(ini, before);
}

// An installer closes the menu with WM_CLOSE, also while the About box is
// open over it: the program ends, with exit code 0.
void CloseWhileAboutIsOpenEndsTheProgram(const std::string& root) {
    // Opens the About box over a fresh menu, then closes the menu underneath it.
    Started started = StartMenu(root);
    Check(started.menu != nullptr, "a menu to close with the About box open");
    if (started.menu) {
        // The About box is opened by posting a right-button release at client point (5, 5) of
        // control 107, which this code names logo.
        HWND logo = ::GetDlgItem(started.menu, 107);
        ::PostMessageA(logo, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
        // The trailing space in "About " keeps the search to captions containing that word
        // followed by a space.
        FindCaption about{::GetProcessId(started.process), "About ", nullptr};
        for (int i = 0; i < 100 && !about.window; ++i) {
            ::Sleep(100);
            ::EnumWindows(&FindCaptionProc, reinterpret_cast<LPARAM>(&about));
        }
        Check(about.window != nullptr, "the About box opened");
        ::PostMessageA(started.menu, WM_CLOSE, 0, 0);
    }
    // WM_CLOSE is sent only when a menu appeared, but Finish and its exit-code check run either
    // way.
    Check(e2e::Finish(started.process, 15000) == 0, "WM_CLOSE to the menu under the About box: exit code 0");
}

// The menu is named for the taskbar, Alt+Tab and screen readers. A second
// start while the About box is open brings the About box forward with the
// keyboard focus, not the disabled menu under it.
void ASecondStartFocusesTheOpenDialog(const std::string& root) {
    Started started = StartMenu(root);
    Check(started.menu != nullptr, "a menu for the second start to find with its About box open");
    if (!started.menu) {
        e2e::Finish(started.process, 0);
        return;
    }
    char title[128] = {};
    ::GetWindowTextA(started.menu, title, sizeof(title));
    // The caption must be exactly "Pelto Tools Menu". The check message prints whatever caption
    // was read.
    Check(std::string(title) == "Pelto Tools Menu", std::string("the menu window's name: ") + title);

    ::PostMessageA(::GetDlgItem(started.menu, 107), WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    FindCaption about{::GetProcessId(started.process), "About ", nullptr};
    for (int i = 0; i < 100 && !about.window; ++i) {
        ::Sleep(100);
        ::EnumWindows(&FindCaptionProc, reinterpret_cast<LPARAM>(&about));
    }
    Check(about.window != nullptr, "the About box opened");
    HANDLE second = e2e::Start("\"" + root + "\\Quorvane\\Quorvane.exe\" -M", root);
    // The second start must end with code 0 before the focus is examined.
    Check(second != nullptr && e2e::Finish(second, 15000) == 0, "the second start ended with exit code 0");
    GUITHREADINFO gui{sizeof(gui)};
    bool focused = false;
    for (int i = 0; i < 50 && !focused; ++i) {
        ::Sleep(100);
        // Up to 50 × 100 ms, the About box must be the foreground window and the focus must be on
        // it or on a control inside it; IsChild covers a focused button. The brace initializer
        // sets cbSize, which GetGUIThreadInfo requires.
        focused = ::GetForegroundWindow() == about.window &&
                  ::GetGUIThreadInfo(::GetWindowThreadProcessId(about.window, nullptr), &gui) && gui.hwndFocus &&
                  (gui.hwndFocus == about.window || ::IsChild(about.window, gui.hwndFocus));
    }
    // On failure, prints the foreground window, its caption, the focused window and the About box
    // handle to show where the focus went.
    if (!focused) {
        char name[128] = {};
        ::GetWindowTextA(::GetForegroundWindow(), name, sizeof(name));
        std::printf("     foreground: %p \"%s\", focus %p, about %p\n", static_cast<void*>(::GetForegroundWindow()), name,
                    static_cast<void*>(gui.hwndFocus), static_cast<void*>(about.window));
    }
    Check(about.window && focused, "the About box is in front with the keyboard focus");
    ::PostMessageA(started.menu, WM_CLOSE, 0, 0);
    Check(e2e::Finish(started.process, 15000) == 0, "closed with WM_CLOSE: exit code 0");
}

// The keyboard alone: the Menu key opens the context menu under the selected
// row, and its default item starts that row's tool.
void KeyboardStartsATool(const std::string& root, const std::string& marker) {
    ::DeleteFileA(marker.c_str());
    // The marker is deleted before the start so that only a tool started by this run can refill
    // it.
    const Started started = StartMenu(root);
    if (!started.process) {
        Check(false, "Quorvane.exe -M started for the keyboard");
        return;
    }
    const DWORD id = ::GetProcessId(started.process);
    // The list is looked up only when a menu was found. A null list fails the check, and the keys
    // are skipped.
    HWND list = started.menu ? ::FindWindowExA(started.menu, nullptr, WC_LISTVIEWA, nullptr) : nullptr;
    Check(list != nullptr, "the menu appeared for the keyboard");
    HWND popup = nullptr;
    // Keys are posted straight into the list's message queue, each as a key-down and key-up pair.
    // The key-up lParam 0xC0000000 sets the previous-state and transition bits that a release
    // carries.
    if (list) {
        ::Sleep(300);
        ::PostMessageA(list, WM_KEYDOWN, VK_DOWN, 0);
        ::PostMessageA(list, WM_KEYUP, VK_DOWN, 0xC0000000);
        ::PostMessageA(list, WM_KEYDOWN, VK_APPS, 0);
        ::PostMessageA(list, WM_KEYUP, VK_APPS, 0xC0000000);
        // "#32768" is the system class of popup menus. A window of that class is accepted only
        // when the program owns it and it is visible, retried for up to 10 s.
        for (int i = 0; i < 100 && !popup; ++i) {
            ::Sleep(100);
            popup = ::FindWindowA("#32768", nullptr);
            DWORD owner = 0;
            if (popup) ::GetWindowThreadProcessId(popup, &owner);
            if (owner != id || !::IsWindowVisible(popup)) popup = nullptr;
        }
    }
    Check(popup != nullptr, "the Menu key opened the context menu");
    if (popup) {
        RECT menuRect{};
        ::GetWindowRect(popup, &menuRect);
        // Row 1, the second add-in, is the row whose lower-left corner, in screen coordinates, the
        // popup's top edge is compared against, allowing 4 pixels of difference.
        const RECT row = RowRect(started.process, list, 1);
        POINT below{row.left, row.bottom};
        ::ClientToScreen(list, &below);
        Check(std::abs(menuRect.top - below.y) <= 4, "under the selected row");
        ::PostMessageA(popup, WM_KEYDOWN, VK_DOWN, 0);
        ::PostMessageA(popup, WM_KEYDOWN, VK_RETURN, 0);
        // Polls the marker file up to 300 × 100 ms, 30 s, stopping at the first non-empty read.
        std::string text;
        for (int i = 0; i < 300 && text.empty(); ++i) {
            ::Sleep(100);
            text = ReadAll(marker);
        }
        // The marker must name the second add-in's executable, the tool on row 1.
        Check(text.find("BatchInvoicer.exe") != std::string::npos, "Start ran the selected tool: " + text);
    }
    // An unpinned menu is expected to end by itself with code 0 after starting the tool.
    Check(e2e::Finish(started.process, 15000) == 0, "the unpinned menu ended after the keyboard start");
}

// What the user is told where the menu cannot do what he expects: no Sage on
// the computer, a tool whose program file is gone, and the last update
// check's log, reached from the keyboard in the About box.

// The text of the process's tooltip that shows now; empty when none does.
std::string TooltipTextOf(DWORD process) {
    // Takes the process's tooltip windows from e2e::TooltipsOf, skips hidden ones, and returns the
    // first non-empty text. Text longer than 1023 characters is cut off by the buffer.
    for (HWND tooltip : e2e::TooltipsOf(process)) {
        if (!::IsWindowVisible(tooltip)) continue;
        char text[1024] = {};
        ::SendMessageA(tooltip, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text));
        if (text[0]) return text;
    }
    return {};
}

// The tip the program shows once the pointer rests on the row of its list:
// a real move of the pointer there, then a rest, and the program's visible
// tooltip read. Empty when none shows.
std::string HoverTip(HANDLE process, HWND list, int row) {
    // The pointer goes 10 pixels in from the label's left edge, halfway down the row.
    const RECT rect = RowRect(process, list, row);
    POINT point{rect.left + 10, (rect.top + rect.bottom) / 2};
    ::ClientToScreen(list, &point);
    std::string tip;
    // Up to 60 passes of 100 ms, about 6 s. A move is sent on passes 0, 10, 20 and so on, once a
    // second, while the tooltip is read on every pass.
    for (int i = 0; i < 60 && tip.empty(); ++i) {
        INPUT move{};
        move.type = INPUT_MOUSE;
        // Absolute SendInput coordinates run from 0 to 65535 across the primary screen. For
        // example, x = 959 on a 1920-pixel-wide screen gives MulDiv(959, 65535, 1919) = 32750.
        move.mi.dx = ::MulDiv(point.x + (i % 2), 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
        move.mi.dy = ::MulDiv(point.y, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
        move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        if (i % 10 == 0) ::SendInput(1, &move, sizeof(move));
        ::Sleep(100);
        tip = TooltipTextOf(::GetProcessId(process));
    }
    return tip;
}

// Makes two starts. The first has no INI file at all and expects a single note row. The second
// lists a tool whose folder main never creates, hovers over it, then follows the About box's
// update line to the stored log.
void WhatTheUserIsTold(const std::string& root, const std::string& ini) {
    const std::string before = ReadAll(ini);
    char windows[MAX_PATH] = {};
    ::GetWindowsDirectoryA(windows, MAX_PATH);
    const std::string windowsIni = std::string(windows) + "\\SAGE.INI";
    // The copy in the Windows folder is saved as well, and both copies are deleted, so neither
    // file exists during the first start.
    const std::string beforeWindows = ReadAll(windowsIni);
    ::DeleteFileA(ini.c_str());
    ::DeleteFileA(windowsIni.c_str());
    Started started = StartMenu(root);
    Check(started.menu != nullptr, "a menu without any SAGE.INI");
    if (started.menu) {
        HWND list = ::FindWindowExA(started.menu, nullptr, WC_LISTVIEWA, nullptr);
        const std::vector<std::string> rows = e2e::ListRows(started.process, list);
        // Expects exactly one row, the note. The failure text shows the first row, or <empty> when
        // there is none.
        Check(rows == std::vector<std::string>{"Sage 50 Accounts was not found on this computer"},
              "the list says that Sage was not found: " + (rows.empty() ? std::string("<empty>") : rows[0]));
        ::PostMessageA(list, WM_KEYDOWN, VK_RETURN, 0);
        ::Sleep(500);
        // After Enter and 500 ms, the menu window must still exist and a zero-length wait must
        // time out, meaning the process is still running.
        Check(::IsWindow(started.menu) && ::WaitForSingleObject(started.process, 0) == WAIT_TIMEOUT,
              "Enter on the note starts nothing and the menu stays");
        ::PostMessageA(started.menu, WM_CLOSE, 0, 0);
    }
    Check(e2e::Finish(started.process, 15000) == 0, "closed with exit code 0");
    // The Windows-folder copy is written back only when something was read from it earlier.
    if (!beforeWindows.empty()) WriteAll(windowsIni, beforeWindows);

    // The second add-in points at Tools\Gone, which main never creates, so its program file does
    // not exist. Its arguments field is left empty.
    WriteAll(ini, "[SFWADDINS]\r\nAddin1=Pelto Stock Importer," + root +
                      "\\Tools\\StockImporter,s.bmp,StockImporter.exe,-stock,VAT,a16.bmp\r\n"
                      "Addin2=Pelto Gone Tool," + root + "\\Tools\\Gone,g.bmp,GoneTool.exe,,VAT,a16.bmp\r\n");
    ::RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\VB and VBA Program Settings\\Pelto\\Quorvane", "UpdateLog", REG_SZ,
                      "Checked for updates: Quorvane is up to date", 44);
    started = StartMenu(root);
    Check(started.menu != nullptr, "a menu with a tool whose program is missing");
    if (started.menu) {
        HWND list = ::FindWindowExA(started.menu, nullptr, WC_LISTVIEWA, nullptr);
        const std::vector<std::string> rows = e2e::ListRows(started.process, list);
        Check(rows.size() == 2, "both tools are listed");
        // Row 1 is the tool whose program file is missing. Afterwards the pointer is parked at (0,
        // 0), away from the list.
        const std::string tip = HoverTip(started.process, list, 1);
        std::printf("     tip: %s\n", tip.c_str());
        Check(tip.find("its program file " + root + "\\Tools\\Gone\\GoneTool.exe is missing") != std::string::npos,
              "the missing tool's tip says its program file is missing");
        ::SetCursorPos(0, 0);

        ::PostMessageA(::GetDlgItem(started.menu, 107), WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
        FindCaption about{::GetProcessId(started.process), "About ", nullptr};
        // The comma operator runs EnumWindows and then tests the result, so one expression serves
        // as the wait condition.
        e2e::WaitUntil([&] { return ::EnumWindows(&FindCaptionProc, reinterpret_cast<LPARAM>(&about)), about.window != nullptr; },
                       10000);
        Check(about.window != nullptr, "the About box opened");
        // Control 112 is the one this test calls the update line. Without an About box it stays
        // null, and the Tab loop does not run.
        HWND updateLine = about.window ? ::GetDlgItem(about.window, 112) : nullptr;
        const DWORD thread = about.window ? ::GetWindowThreadProcessId(about.window, nullptr) : 0;
        bool reached = false;
        // Up to 12 passes of 150 ms. Each pass reads which control in the About box's thread has
        // focus and, if it is not the update line, posts Tab to that control, moving one step
        // along the tab order.
        for (int i = 0; i < 12 && updateLine && !reached; ++i) {
            GUITHREADINFO gui{sizeof(gui)};
            ::Sleep(150);
            // If GetGUIThreadInfo fails, the pass is skipped without sending a Tab.
            if (!::GetGUIThreadInfo(thread, &gui)) continue;
            reached = gui.hwndFocus == updateLine;
            if (!reached) ::PostMessageA(gui.hwndFocus, WM_KEYDOWN, VK_TAB, 0);
        }
        Check(reached, "Tab reaches the update line");
        HWND box = nullptr;
        if (reached) {
            ::PostMessageA(updateLine, WM_KEYDOWN, VK_RETURN, 0);
            e2e::WaitUntil([&] { return (box = e2e::FindMessageBox(::GetProcessId(started.process), "Quorvane")) != nullptr; },
                           10000);
        }
        // The log was stored with size 44: its 43 characters plus the terminating zero. The box
        // must show exactly that text.
        Check(box && e2e::MessageText(box) == "Checked for updates: Quorvane is up to date",
              "Enter on it shows the last check's log: " + (box ? e2e::MessageText(box) : std::string("<no box>")));
        // The message box is dismissed with IDOK before the menu receives WM_CLOSE.
        if (box) ::PostMessageA(box, WM_COMMAND, IDOK, 0);
        ::PostMessageA(started.menu, WM_CLOSE, 0, 0);
    }
    // Afterwards the UpdateLog value is deleted and this test's saved INI text is written back.
    Check(e2e::Finish(started.process, 15000) == 0, "closed with exit code 0");
    ::RegDeleteKeyValueA(HKEY_CURRENT_USER, "Software\\VB and VBA Program Settings\\Pelto\\Quorvane", "UpdateLog");
    WriteAll(ini, before);
}

// Sage Data Path's rows in the real exe: a company name and a path too long
// for their columns show whole in the row's tip, and the next row's once the
// pointer moves on. The screen with the tip is saved for people to look at.
void DataPathRowsShowTheirTip(const std::string& root, const std::string& screenshots) {
    // The per-user shared-settings key holding the quick access list that the data path window
    // reads.
    const char* const key = "Software\\VB and VBA Program Settings\\Pelto\\GlobalSettings";
    const char* const names[] = {"QuikListCount", "QuikList1", "QuikList2", "NoQuikList"};
    std::vector<std::string> saved;
    for (const char* name : names) saved.push_back(e2e::RegistryText(HKEY_CURRENT_USER, key, name, 0));
    const std::string longPath = root + "\\Sage Accounts Data for the Northern Regional Office\\Clients A to M"
                                        "\\Harrington Wholesale Supplies Limited\\ACCDATA";
    const std::string shortPath = root + "\\Data\\Smith\\ACCDATA";
    // The values are a count of 2, two entries of the form path|number|name, and "N". Each size
    // passed below adds 1 for the terminating zero.
    const std::string values[] = {"2", longPath + "|27|Harrington Wholesale Supplies Limited (Northern Region)",
                                  shortPath + "|26|Smith & Sons", "N"};
    for (std::size_t i = 0; i < 4; ++i)
        ::RegSetKeyValueA(HKEY_CURRENT_USER, key, names[i], REG_SZ, values[i].c_str(),
                          static_cast<DWORD>(values[i].size() + 1));

    // --data-path opens the data path window, looked up by its own window class, instead of the
    // menu.
    HANDLE process = e2e::Start("\"" + root + "\\Quorvane\\Quorvane.exe\" --data-path", root);
    Check(process != nullptr, "Quorvane.exe --data-path started");
    HWND dialog = nullptr;
    e2e::WaitUntil([&] { return (dialog = e2e::FindProcessWindow(::GetProcessId(process), "QuorvaneDataPath")) != nullptr; },
                   30000);
    Check(dialog != nullptr, "Sage Data Path opened");
    if (dialog) {
        HWND list = ::FindWindowExA(dialog, nullptr, WC_LISTVIEWA, nullptr);
        Check(e2e::ListRows(process, list).size() == 2, "the quick access list has both rows");
        std::string tip = HoverTip(process, list, 0);
        std::printf("     tip: %s\n", tip.c_str());
        // The expected tip is the name, two spaces, the entry's number written as "(v27)", a CR
        // LF, and the whole path.
        Check(tip == "Harrington Wholesale Supplies Limited (Northern Region)  (v27)\r\n" + longPath,
              "the long row's tip shows its company and its whole path");
        ::CreateDirectoryA(screenshots.c_str(), nullptr);
        // The whole desktop is saved as a bitmap while the tip shows. CreateDirectoryA just before
        // leaves an existing folder as it is.
        Check(SaveWindowPicture(::GetDesktopWindow(), screenshots + "\\path-row-tip.bmp"), "the screen with the tip saved");
        // Moving onto row 1 must replace the first tip with the short entry's tip, built the same
        // way with "(v26)".
        tip = HoverTip(process, list, 1);
        Check(tip == "Smith & Sons  (v26)\r\n" + shortPath, "moved onto the next row, its tip shows: " + tip);
        ::SetCursorPos(0, 0);
        ::PostMessageA(dialog, WM_CLOSE, 0, 0);
    }
    // This window, closed without a choice, is expected to exit with code 1, unlike the menu's 0.
    Check(e2e::Finish(process, 15000) == 1, "closed unchanged: exit code 1");
    // Puts back each saved value, or deletes it when it was absent before.
    for (std::size_t i = 0; i < 4; ++i) {
        if (saved[i] == "<none>") ::RegDeleteKeyValueA(HKEY_CURRENT_USER, key, names[i]);
        else ::RegSetKeyValueA(HKEY_CURRENT_USER, key, names[i], REG_SZ, saved[i].c_str(),
                               static_cast<DWORD>(saved[i].size() + 1));
    }
}

}  // namespace

// Usage errors exit with 2, kept apart from 1, which means checks failed.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::printf("usage: menu_e2e QUORVANE_EXE FIXTURES_FOLDER\n");
        return 2;
    }
    const std::string exe = argv[1], fixtures = argv[2];
    // All files for the run live under this fixed folder. Folders that already exist are left as
    // they are.
    const std::string root = "C:\\QvE2E";
    ::CreateDirectoryA(root.c_str(), nullptr);
    ::CreateDirectoryA((root + "\\Quorvane").c_str(), nullptr);
    ::CreateDirectoryA((root + "\\Tools").c_str(), nullptr);
    Check(::CopyFileA(exe.c_str(), (root + "\\Quorvane\\Quorvane.exe").c_str(), FALSE) != 0, "program installed");
    // Each fixture tool is copied into its own folder under Tools. The cwd= line in the marker
    // later shows that folder as the tool's working folder.
    for (const char* tool : {"StockImporter", "BatchInvoicer"}) {
        const std::string folder = root + "\\Tools\\" + tool;
        ::CreateDirectoryA(folder.c_str(), nullptr);
        ::CopyFileA((fixtures + "\\" + tool + ".exe").c_str(), (folder + "\\" + tool + ".exe").c_str(), FALSE);
    }

    // The INI lives in the common application data folder. SHCreateDirectoryExA also creates any
    // missing parent folders.
    char common[MAX_PATH] = {};
    ::SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common);
    const std::string iniFolder = std::string(common) + "\\Sage\\Accounts";
    ::SHCreateDirectoryExA(nullptr, iniFolder.c_str(), nullptr);
    const std::string ini = iniFolder + "\\SAGE.INI";
    // The original INI is kept so the end of main can write it back, or delete the file if it was
    // empty.
    const std::string savedIni = ReadAll(ini);
    // Two add-ins, each line holding a name, a folder and an executable among its fields. The
    // second carries "-run now", which the marker must later contain.
    WriteAll(ini, "[SFWADDINS]\r\n"
                  "Addin1=Pelto Stock Importer," + root + "\\Tools\\StockImporter,s.bmp,StockImporter.exe,-stock,VAT,a16.bmp\r\n"
                  "Addin2=Pelto Batch Invoicer," + root + "\\Tools\\BatchInvoicer,b.bmp,BatchInvoicer.exe,-run now,VAT,a16.bmp\r\n");
    // A first start must be unpinned; earlier runs may have pinned the menu.
    ::RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\VB and VBA Program Settings\\Pelto\\Quorvane", "PinMenu", REG_SZ,
                      "N", 2);

    // The marker path is passed through QV_MARKER. CreateProcessA with a null environment gives
    // the child a copy of this process's environment, so the program and the tools it starts can
    // read it.
    const std::string marker = root + "\\marker.txt";
    ::DeleteFileA(marker.c_str());
    ::SetEnvironmentVariableA("QV_MARKER", marker.c_str());

    std::string command = "\"" + root + "\\Quorvane\\Quorvane.exe\" -M";
    STARTUPINFOA startup{sizeof(startup)};
    PROCESS_INFORMATION info{};
    const bool started = ::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, root.c_str(),
                                          &startup, &info) != 0;
    Check(started, "Quorvane.exe -M started");
    if (!started) return 1;

    HWND menu = nullptr;
    // Waits up to 30000 for a menu window owned by the new process.
    e2e::WaitUntil([&] { return (menu = MenuOf(info.dwProcessId)) != nullptr; }, 30000);
    Check(menu != nullptr, "the menu window appeared");
    if (menu) {
        // The window shows a moment before it joins the top-most band.
        bool topMost = false;
        // Polls the extended style up to 50 × 100 ms for WS_EX_TOPMOST.
        for (int i = 0; i < 50 && !topMost; ++i) {
            topMost = (::GetWindowLongA(menu, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
            if (!topMost) ::Sleep(100);
        }
        Check(topMost, "the menu is top-most");
        HWND list = ::FindWindowExA(menu, nullptr, WC_LISTVIEWA, nullptr);
        // The rows are read through the program's process handle, because the list's text lives in
        // its memory.
        const std::vector<std::string> rows = e2e::ListRows(info.hProcess, list);
        Check(rows == std::vector<std::string>{"Stock Importer - import stock records from CSV",
                                               "Batch Invoicer - print and e-mail invoices in bulk"},
              "rows read from outside: " + std::to_string(rows.size()));
        for (const auto& row : rows) std::printf("     row: %s\n", row.c_str());

        // Clicks the middle of row 1, 10 pixels into its label, which should start the second
        // add-in.
        const RECT rect = RowRect(info.hProcess, list, 1);
        POINT point{rect.left + 10, (rect.top + rect.bottom) / 2};
        ::ClientToScreen(list, &point);
        ClickAt(point);

        std::string text;
        // Polls the marker up to 300 × 100 ms, until the tool has written it.
        for (int i = 0; i < 300 && text.empty(); ++i) {
            ::Sleep(100);
            text = ReadAll(marker);
        }
        Check(!text.empty(), "the tool wrote its marker");
        const std::string folder = root + "\\Tools\\BatchInvoicer";
        Check(text.find("exe=" + folder + "\\BatchInvoicer.exe") != std::string::npos, "the clicked tool ran");
        Check(text.find("cwd=" + folder) != std::string::npos, "in its own folder");
        Check(text.find("-run now") != std::string::npos, "with its arguments");
        // The marker's show value must be 5, the show command the tool was started with.
        Check(text.find("show=5") != std::string::npos, "shown with show command 5 (SW_SHOW)");
        std::printf("     marker: %s\n", text.c_str());
    }
    // Gives the program 15 s to end by itself after starting the tool.
    const bool exited = ::WaitForSingleObject(info.hProcess, 15000) == WAIT_OBJECT_0;
    Check(exited, "the unpinned menu ended after the start");
    // code starts at 1, so a failed GetExitCodeProcess cannot pass as exit code 0.
    DWORD code = 1;
    ::GetExitCodeProcess(info.hProcess, &code);
    Check(exited && code == 0, "with exit code 0");
    if (!exited) ::TerminateProcess(info.hProcess, 1);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);

    // The remaining steps run one after another against the same folder, INI and marker. The
    // agreement step receives the folder of the built executable, the text before its last slash
    // or backslash, where Eula.rtf is looked for.
    KeyboardStartsATool(root, marker);
    AgreementComesFirst(root, exe.substr(0, exe.find_last_of("\\/")));
    NumericPinStillOpensTheMenu(root);
    ASecondStartHandsOverToTheOpenMenu(root, ini);
    ASecondStartFocusesTheOpenDialog(root);
    CloseWhileAboutIsOpenEndsTheProgram(root);
    WhatTheUserIsTold(root, ini);
    // Screenshots go to a screenshots folder that sits beside the executable's folder.
    DataPathRowsShowTheirTip(root, exe.substr(0, exe.find_last_of("\\/")) + "\\..\\screenshots");

    const std::string rewritten = ReadAll(ini);
    // rfind with position 0 can match only at offset 0, so this is a starts-with test on the INI
    // as it stands after every step.
    Check(rewritten.rfind("[SFWADDINS]\r\nAddin1=Pelto Tools Menu," + root + "\\Quorvane,Quorvane.bmp", 0) == 0,
          "SAGE.INI starts its add-ins with the menu's own entry");
    // Writes back the INI that was there before the run, or deletes the file when the saved text
    // was empty.
    if (savedIni.empty()) ::DeleteFileA(ini.c_str());
    else WriteAll(ini, savedIni);
    std::printf("%d failure(s)\n", e2e::failures);
    // The exit code is 0 only when no check failed, and 1 otherwise.
    return e2e::failures == 0 ? 0 : 1;
}
