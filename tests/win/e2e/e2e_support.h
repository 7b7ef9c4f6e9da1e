#pragma once
// Helpers of the end-to-end programs, which drive the real Quorvane.exe (and
// its installer) from outside their processes.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>

namespace e2e {

inline int failures = 0;

inline void Check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!ok) ++failures;
}

inline std::string ReadAll(const std::string& path) {
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string text(::GetFileSize(file, nullptr), '\0');
    DWORD got = 0;
    ::ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr);
    ::CloseHandle(file);
    text.resize(got);
    return text;
}

inline void WriteAll(const std::string& path, const std::string& text) {
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
}

inline std::string ShellFolder(int csidl) {
    char path[MAX_PATH] = {};
    ::SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

inline bool FileThere(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

inline bool FolderThere(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Removes a folder with everything in it: what an earlier, failed run left
// must not decide this one.
inline void RemoveTree(const std::string& folder) {
    std::string from = folder;
    from.push_back('\0');  // the list ends with a second NUL
    SHFILEOPSTRUCTA operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    ::SHFileOperationA(&operation);
}

// The SAGE.INI that the program finds first, its folder made when missing.
inline std::string SharedSageIni() {
    const std::string folder = ShellFolder(CSIDL_COMMON_APPDATA) + "\\Sage\\Accounts";
    ::SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    return folder + "\\SAGE.INI";
}

struct FindWindowOf {
    DWORD process;
    const char* className;
    HWND window;
};

inline BOOL CALLBACK FindWindowOfProc(HWND hwnd, LPARAM param) {
    auto* find = reinterpret_cast<FindWindowOf*>(param);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hwnd, &owner);
    char name[64] = {};
    ::GetClassNameA(hwnd, name, sizeof(name));
    if ((find->process == 0 || owner == find->process) && std::string(name) == find->className &&
        ::IsWindowVisible(hwnd)) {
        find->window = hwnd;
        return FALSE;
    }
    return TRUE;
}

// A visible top-level window of the class, in the process (any process when 0).
inline HWND FindProcessWindow(DWORD process, const char* className) {
    FindWindowOf find{process, className, nullptr};
    ::EnumWindows(&FindWindowOfProc, reinterpret_cast<LPARAM>(&find));
    return find.window;
}

struct FindTooltips {
    DWORD process;
    std::vector<HWND> found;
};

// Compared by name's end: a program with common controls 6 may register its
// classes under a versioned name.
inline BOOL CALLBACK FindTooltipsProc(HWND hwnd, LPARAM param) {
    auto* find = reinterpret_cast<FindTooltips*>(param);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hwnd, &owner);
    char name[128] = {};
    ::GetClassNameA(hwnd, name, sizeof(name));
    if (owner == find->process && std::string(name).ends_with(TOOLTIPS_CLASSA)) find->found.push_back(hwnd);
    return TRUE;
}

// Every tooltip window of the process, shown or not.
inline std::vector<HWND> TooltipsOf(DWORD process) {
    FindTooltips find{process, {}};
    ::EnumWindows(&FindTooltipsProc, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

struct FindText {
    const std::string* text;
    HWND found;
};

inline BOOL CALLBACK FindTextProc(HWND hwnd, LPARAM param) {
    auto* find = reinterpret_cast<FindText*>(param);
    char buffer[256] = {};
    ::GetWindowTextA(hwnd, buffer, sizeof(buffer));
    if (*find->text == buffer) {
        find->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// A child (at any depth) whose text is text.
inline HWND FindChildByText(HWND parent, const std::string& text) {
    FindText find{&text, nullptr};
    ::EnumChildWindows(parent, &FindTextProc, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

// A visible dialog of the process with the caption, other than except: a
// message box, or an installer's own window.
inline HWND FindMessageBox(DWORD process, const char* caption, HWND except = nullptr) {
    HWND box = nullptr;
    for (HWND w = ::FindWindowExA(nullptr, nullptr, "#32770", caption); w;
         w = ::FindWindowExA(nullptr, w, "#32770", caption)) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(w, &owner);
        if (owner == process && w != except && ::IsWindowVisible(w)) box = w;
    }
    return box;
}

inline std::string MessageText(HWND box) {
    char text[2048] = {};
    ::GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
    return text;
}

// Starts a program; the process handle, or nullptr.
inline HANDLE Start(const std::string& commandLine, const std::string& folder = {}) {
    std::string command = commandLine;
    STARTUPINFOA startup{sizeof(startup)};
    PROCESS_INFORMATION info{};
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &info))
        return nullptr;
    ::CloseHandle(info.hThread);
    return info.hProcess;
}

// The program's diagnostic log in this prefix.
inline std::string ProgramLogPath() { return ShellFolder(CSIDL_LOCAL_APPDATA) + "\\Pelto\\Quorvane\\Quorvane.log"; }

// The lines that the process wrote to the program's log since its start line
// (a process id of an earlier run may have been used again), without their
// time and id.
inline std::vector<std::string> LogLinesOf(DWORD process) {
    const std::string log = ReadAll(ProgramLogPath());
    const std::string tag = "[" + std::to_string(process) + "] ";
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < log.size()) {
        std::size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t tagAt = line.find(tag);
        if (tagAt == std::string::npos || tagAt > 20) continue;
        line.erase(0, tagAt + tag.size());
        if (line.rfind("Start: ", 0) == 0) lines.clear();
        lines.push_back(line);
    }
    return lines;
}

inline bool Logged(DWORD process, const std::string& part) {
    for (const std::string& line : LogLinesOf(process))
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// Notes the late-loaded functions the process reached (its "Loaded late:"
// lines) in late-imports-reached.txt beside this test program, which the test
// late_imports_reached holds against the shipped exe's delay-load table.
inline void RecordLateImports(DWORD process) {
    std::string reached;
    for (const std::string& line : LogLinesOf(process))
        if (line.rfind("Loaded late: ", 0) == 0) reached += line.substr(13) + "\n";
    if (reached.empty()) return;
    char self[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string record(self);
    record = record.substr(0, record.find_last_of('\\') + 1) + "late-imports-reached.txt";
    HANDLE file = ::CreateFileA(record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(file, reached.data(), static_cast<DWORD>(reached.size()), &written, nullptr);
    ::CloseHandle(file);
}

// Waits for the process to end; its exit code, or -1 when it did not end in
// time (it is then ended) or could not be started. The late-loaded functions
// it reached are recorded.
inline int Finish(HANDLE process, DWORD timeoutMs) {
    if (!process) return -1;
    DWORD code = static_cast<DWORD>(-1);
    if (::WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0) {
        ::GetExitCodeProcess(process, &code);
    } else {
        ::TerminateProcess(process, 1);
        ::WaitForSingleObject(process, 5000);
    }
    RecordLateImports(::GetProcessId(process));
    ::CloseHandle(process);
    return static_cast<int>(code);
}

inline int Run(const std::string& commandLine, DWORD timeoutMs) { return Finish(Start(commandLine), timeoutMs); }

// The file version of the version resource as "major.minor.revision"; the
// program keeps its revision in the fourth number, as VB programs did.
inline std::string FileVersion(const std::string& path) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) return "<none>";
    std::string block(size, '\0');
    if (!::GetFileVersionInfoA(path.c_str(), 0, size, block.data())) return "<none>";
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!::VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&info), &length) || !info) return "<none>";
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "." + std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(info->dwFileVersionLS));
}

// The rows of a list view in another process: messages that carry pointers
// need the memory in the list's own process.
inline std::vector<std::string> ListRows(HANDLE process, HWND list) {
    std::vector<std::string> rows;
    const int count = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    const std::size_t size = sizeof(LVITEMA) + 512;
    char* remote = static_cast<char*>(::VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!remote) return rows;
    for (int i = 0; i < count; ++i) {
        LVITEMA item{};
        item.cchTextMax = 512;
        item.pszText = remote + sizeof(LVITEMA);
        SIZE_T done = 0;
        ::WriteProcessMemory(process, remote, &item, sizeof(item), &done);
        const auto length =
            ::SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(remote));
        std::string text(static_cast<std::size_t>(length), '\0');
        ::ReadProcessMemory(process, remote + sizeof(LVITEMA), text.data(), text.size(), &done);
        rows.push_back(text);
    }
    ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return rows;
}

inline constexpr char kArpKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvane";
inline constexpr char kUserKey[] = "Software\\VB and VBA Program Settings\\Pelto\\Quorvane";

// A REG_SZ as text, a REG_DWORD in decimal; "<none>" when missing. view is
// KEY_WOW64_32KEY, KEY_WOW64_64KEY or 0.
inline std::string RegistryText(HKEY root, const char* key, const char* name, REGSAM view) {
    HKEY opened = nullptr;
    if (::RegOpenKeyExA(root, key, 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return "<none>";
    char data[4096] = {};
    DWORD size = sizeof(data) - 1, type = 0;
    const LONG got = ::RegQueryValueExA(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    ::RegCloseKey(opened);
    if (got != ERROR_SUCCESS) return "<none>";
    if (type == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD*>(data));
    return type == REG_SZ || type == REG_EXPAND_SZ ? std::string(data) : "<type " + std::to_string(type) + ">";
}

inline int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Polls until done() holds; false when it did not within timeoutMs.
template <typename Done>
bool WaitUntil(Done done, DWORD timeoutMs) {
    for (DWORD waited = 0;; waited += 100) {
        if (done()) return true;
        if (waited >= timeoutMs) return false;
        ::Sleep(100);
    }
}

// The signed-in user's desktop shell for as long as the object lives
// (fixtures/desktop_shell.exe): what the installer starts the menu through.
class DesktopShell {
public:
    explicit DesktopShell(const std::string& fixtures) {
        process_ = Start("\"" + fixtures + "\\desktop_shell.exe\"");
        WaitUntil([] { return ::GetShellWindow() != nullptr; }, 30000);
    }
    ~DesktopShell() {
        if (HWND shell = ::GetShellWindow()) ::PostMessageA(shell, WM_CLOSE, 0, 0);
        Finish(process_, 10000);
    }
    DesktopShell(const DesktopShell&) = delete;
    DesktopShell& operator=(const DesktopShell&) = delete;
    bool Running() const { return process_ && ::GetShellWindow() != nullptr; }

private:
    HANDLE process_ = nullptr;
};

}  // namespace e2e
