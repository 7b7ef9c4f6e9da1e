/*
 * Provides Windows helpers for the tests: scratch folders under C:\QvTests, raw byte file input
 * and output, a message pump with a timeout, watchers that answer a message box or close a window,
 * accessibility queries, a temporary high-contrast colour scheme, pixel reads and policy registry
 * values. MessageBoxAnswerer and WindowCloser each start a polling thread in their constructor; it
 * looks for a visible top-level window of this process, acts on it once and exits. Their
 * destructors set stop_ and join, so the window must appear while the object is alive.
 * HighContrastScope and ScratchFolder likewise undo in their destructors what their constructors
 * did.
 */
#include "test_support_win.h"

#include <oleacc.h>

#include "ui/colours_win.h"

#include <shellapi.h>

#include <utility>
#include <vector>

ScratchFolder::ScratchFolder(const std::string& name) {
    ::CreateDirectoryA("C:\\QvTests", nullptr);
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folders.
    path_ = "C:\\QvTests\\" + name + "-" + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryA(path_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() {
    // SHFileOperation wants a double-NUL-terminated list.
    std::string from = path_;
    // push_back adds the first NUL and c_str supplies the second.
    from.push_back('\0');
    // Read-only files left by a test would stop the delete.
    for (const auto& name : FilesIn(path_)) ::SetFileAttributesA((path_ + "\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
    SHFILEOPSTRUCTA op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // No confirmation, error dialog or progress is shown, and a failed delete is ignored.
    op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    ::SHFileOperationA(&op);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    // CREATE_ALWAYS creates the file or truncates an existing one; a failed open is silently
    // ignored.
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

std::string ReadBytes(const std::string& path) {
    // Sharing read and write lets this open a file another handle holds for writing; a failed open
    // returns empty, just as an empty file does.
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes(::GetFileSize(file, nullptr), '\0');
    DWORD got = 0;
    ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    ::CloseHandle(file);
    // The string is trimmed to what ReadFile actually delivered.
    bytes.resize(got);
    return bytes;
}

// Returns bare names, subfolders included, in the order FindFirstFileA gives them; a missing
// folder yields an empty list.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data{};
    HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = data.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (::FindNextFileA(find, &data));
    ::FindClose(find);
    return names;
}

// Returns the running executable's folder, without a trailing backslash.
std::string TestBinFolder() {
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\'));
}

// done() is checked before the deadline, so a condition that is already true returns true even
// with a zero timeout; each round drains this thread's queue and then sleeps 10 ms, so a timeout
// can be overrun by about one round.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        ::Sleep(10);
    }
    return true;
}

namespace {
struct FindBox {
    const std::string* caption;
    HWND found;
};
BOOL CALLBACK FindBoxProc(HWND hwnd, LPARAM param) {
    auto* find = reinterpret_cast<FindBox*>(param);
    char className[64] = {};
    ::GetClassNameA(hwnd, className, sizeof(className));
    char text[256] = {};
    ::GetWindowTextA(hwnd, text, sizeof(text));
    // #32770 is the window class of standard dialogs, message boxes included; returning FALSE
    // stops EnumWindows at the first match.
    if (std::string(className) == "#32770" && *find->caption == text && ::IsWindowVisible(hwnd)) {
        find->found = hwnd;
        return FALSE;
    }
    return TRUE;
}
BOOL CALLBACK CollectText(HWND child, LPARAM param) {
    char className[64] = {};
    ::GetClassNameA(child, className, sizeof(className));
    // Texts of all non-empty Static children are joined with no separator, in enumeration order.
    if (std::string(className) == "Static") {
        char text[1024] = {};
        ::GetWindowTextA(child, text, sizeof(text));
        if (text[0]) *reinterpret_cast<std::string*>(param) += text;
    }
    return TRUE;
}
}  // namespace

MessageBoxAnswerer::MessageBoxAnswerer(std::string caption, int buttonId)
    : caption_(std::move(caption)), buttonId_(buttonId) {
    ::InitializeCriticalSection(&lock_);
    const DWORD process = ::GetCurrentProcessId();
    thread_ = std::thread([this, process] {
        while (!stop_) {
            FindBox find{&caption_, nullptr};
            ::EnumWindows(&FindBoxProc, reinterpret_cast<LPARAM>(&find));
            DWORD owner = 0;
            if (find.found) ::GetWindowThreadProcessId(find.found, &owner);
            // A box with the same caption in another process is ignored.
            if (find.found && owner == process) {
                std::string text;
                ::EnumChildWindows(find.found, &CollectText, reinterpret_cast<LPARAM>(&text));
                ::EnterCriticalSection(&lock_);
                // Text and the answered flag are set before the click is posted, so a test that
                // sees the box close already finds them.
                text_ = text;
                answered_ = true;
                ::LeaveCriticalSection(&lock_);
                ::PostMessageA(find.found, WM_COMMAND, MAKEWPARAM(buttonId_, BN_CLICKED), 0);
                // The thread ends after its first answer, so only one box is ever answered.
                return;
            }
            ::Sleep(20);
        }
    });
}

MessageBoxAnswerer::~MessageBoxAnswerer() {
    // If no box appeared, stop_ ends the polling loop, and join waits at most one 20 ms pass.
    stop_ = true;
    thread_.join();
    ::DeleteCriticalSection(&lock_);
}

std::string MessageBoxAnswerer::Text() const {
    ::EnterCriticalSection(&lock_);
    // Empty until a box has been answered.
    std::string text = text_;
    ::LeaveCriticalSection(&lock_);
    return text;
}

bool MessageBoxAnswerer::Answered() const {
    ::EnterCriticalSection(&lock_);
    const bool answered = answered_;
    ::LeaveCriticalSection(&lock_);
    return answered;
}

namespace {
struct FindByCaption {
    std::string start;
    DWORD process;
    HWND found;
};
BOOL CALLBACK FindByCaptionProc(HWND hwnd, LPARAM param) {
    auto* find = reinterpret_cast<FindByCaption*>(param);
    DWORD process = 0;
    ::GetWindowThreadProcessId(hwnd, &process);
    char text[256] = {};
    ::GetWindowTextA(hwnd, text, sizeof(text));
    // Matching is by caption prefix on any visible top-level window of this process, not only
    // dialogs.
    if (process == find->process && ::IsWindowVisible(hwnd) && std::string(text).rfind(find->start, 0) == 0) {
        find->found = hwnd;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

WindowCloser::WindowCloser(std::string captionStart, std::function<void()> beforeClose) {
    const DWORD process = ::GetCurrentProcessId();
    thread_ = std::thread([this, process, start = std::move(captionStart), beforeClose = std::move(beforeClose)] {
        // WorkDeadline and Before bound the search, so a window that never appears ends the thread
        // on its own.
        for (const auto end = WorkDeadline(); !stop_ && Before(end);) {
            FindByCaption find{start, process, nullptr};
            ::EnumWindows(&FindByCaptionProc, reinterpret_cast<LPARAM>(&find));
            if (find.found) {
                // beforeClose runs on this watcher thread, not the test's thread.
                beforeClose();
                // Noted first: the test's thread may see the window go
                // before this thread runs again.
                closed_ = true;
                ::PostMessageA(find.found, WM_CLOSE, 0, 0);
                return;
            }
            ::Sleep(20);
        }
    });
}

WindowCloser::~WindowCloser() {
    stop_ = true;
    thread_.join();
}

namespace {

// The caller owns the returned reference and must Release it; returns null when no object is
// available.
IAccessible* ClientObject(HWND window) {
    IAccessible* object = nullptr;
    if (FAILED(::AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                            reinterpret_cast<void**>(&object))))
        return nullptr;
    return object;
}

VARIANT Self() {
    VARIANT self;
    ::VariantInit(&self);
    self.vt = VT_I4;
    // CHILDID_SELF asks about the object itself rather than one of its children.
    self.lVal = CHILDID_SELF;
    return self;
}

}  // namespace

std::string AccessibleNameOf(HWND window) {
    IAccessible* object = ClientObject(window);
    if (!object) return "<none>";
    BSTR name = nullptr;
    const HRESULT hr = object->get_accName(Self(), &name);
    object->Release();
    if (FAILED(hr) || !name) return "<none>";
    const int length = ::WideCharToMultiByte(CP_ACP, 0, name, static_cast<int>(::SysStringLen(name)), nullptr, 0,
                                             nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, name, static_cast<int>(::SysStringLen(name)), text.data(), length, nullptr,
                          nullptr);
    ::SysFreeString(name);
    return text;
}

long AccessibleRoleOf(HWND window) {
    IAccessible* object = ClientObject(window);
    if (!object) return 0;
    VARIANT role;
    ::VariantInit(&role);
    const HRESULT hr = object->get_accRole(Self(), &role);
    object->Release();
    // Returns 0 when the object is missing, the call fails, or the role is not a plain number.
    return SUCCEEDED(hr) && role.vt == VT_I4 ? role.lVal : 0;
}

HighContrastScope::HighContrastScope()
    : elements_{COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_HOTLIGHT, COLOR_BTNFACE, COLOR_BTNTEXT} {
    for (int element : elements_) saved_.push_back(::GetSysColor(element));
    PretendHighContrast(1);
    // Entries match elements_ in order: window and button face get kBackground, both text colours
    // get kText, and hot-light gets kLink.
    const COLORREF theme[] = {kBackground, kText, kLink, kBackground, kText};
    ::SetSysColors(static_cast<int>(elements_.size()), elements_.data(), theme);
}

HighContrastScope::~HighContrastScope() {
    PretendHighContrast(-1);
    ::SetSysColors(static_cast<int>(elements_.size()), elements_.data(), saved_.data());
}

COLORREF PixelOf(HWND window, int x, int y) {
    ::RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    HDC dc = ::GetDC(window);
    const COLORREF colour = ::GetPixel(dc, x, y);
    ::ReleaseDC(window, dc);
    return colour;
}

void SetTestPolicy(const std::string& company, HKEY root, const std::string& section, const std::string& key,
                   const std::string& value, DWORD type) {
    HKEY opened = nullptr;
    // Under HKEY_LOCAL_MACHINE the 64-bit view is written explicitly, whatever the test binary's
    // bitness.
    const REGSAM view = root == HKEY_LOCAL_MACHINE ? KEY_WOW64_64KEY : 0;
    const std::string path = "SOFTWARE\\Policies\\" + company + "\\" + section;
    if (::RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &opened, nullptr) !=
        ERROR_SUCCESS)
        return;
    // REG_SZ data includes its terminating NUL in the stored size; other types are stored as the
    // raw bytes of value.
    const std::string bytes = type == REG_SZ ? value + '\0' : value;
    ::RegSetValueExA(opened, key.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                     static_cast<DWORD>(bytes.size()));
    ::RegCloseKey(opened);
}

void RemoveTestPolicies(const std::string& company) {
    const std::pair<HKEY, REGSAM> places[] = {
        {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY}, {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY}, {HKEY_CURRENT_USER, 0}};
    for (const auto& [root, view] : places) {
        // RegDeleteTreeA has no view flag: it works below a key opened in the view.
        HKEY policies = nullptr;
        if (::RegOpenKeyExA(root, "SOFTWARE\\Policies", 0, KEY_ALL_ACCESS | view, &policies) != ERROR_SUCCESS)
            continue;
        ::RegDeleteTreeA(policies, company.c_str());
        ::RegDeleteKeyExA(policies, company.c_str(), view, 0);
        ::RegCloseKey(policies);
    }
}
