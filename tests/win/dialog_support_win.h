#pragma once
// Helpers of the About, Global Options and document viewer tests: settings
// under a company name of the test's own, the automation fixture's
// registration, message boxes recorded instead of shown, and a driver that
// acts inside a modal window's message loop.
#include <windows.h>
#include <commctrl.h>
#include <shlwapi.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../fixtures/com/automation_fixture.h"
#include "common/shared_values.h"
#include "settings/registry_win.h"
#include "settings/settings.h"
#include "test_support_win.h"

namespace dialog_test {

inline const std::string kSettingsRoot = "Software\\VB and VBA Program Settings\\";

// A value as stored in the registry (this 32-bit program's view), or "<none>".
inline std::string StoredValue(HKEY root, const std::string& company, const std::string& section,
                               const std::string& key) {
    const std::string subKey =
        (root == HKEY_CURRENT_USER ? kSettingsRoot : std::string("SOFTWARE\\")) + company + "\\" + section;
    char value[1024] = {};
    DWORD size = sizeof(value);
    if (::RegGetValueA(root, subKey.c_str(), key.c_str(), RRF_RT_REG_SZ, nullptr, value,
                       &size) != ERROR_SUCCESS)
        return "<none>";
    return value;
}

// The process's registry is the real one, under a company name that only
// this test uses; the keys are removed afterwards. Shared values start fresh.
class TestSettings {
public:
    explicit TestSettings(const std::string& name)
        : company_(name + "-" + std::to_string(::GetCurrentProcessId())) {
        MRegistry::UseWindowsRegistry();
        MRegistry::SettingsScope scope;
        scope.CompanyName = company_;
        scoped_ = std::make_unique<MRegistry::ScopedRegistry>(MRegistry::Registry(), scope);
        Shared() = SharedValues{};
    }
    ~TestSettings() {
        scoped_.reset();
        ::SHDeleteKeyA(HKEY_CURRENT_USER, (kSettingsRoot + company_).c_str());
        ::SHDeleteKeyA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\" + company_).c_str());
        RemoveTestPolicies(company_);
        Shared() = SharedValues{};
    }
    const std::string& Company() const { return company_; }

    void SetPolicy(HKEY root, const std::string& section, const std::string& key, const std::string& value) const {
        SetTestPolicy(company_, root, section, key, value);
    }

    // A value as stored in the registry, or "<none>".
    std::string Stored(HKEY root, const std::string& section, const std::string& key) const {
        return StoredValue(root, company_, section, key);
    }

private:
    std::string company_;
    std::unique_ptr<MRegistry::ScopedRegistry> scoped_;
};

inline std::string FixtureDll() { return TestBinFolder() + "\\fixtures\\QvAutomationFixture.dll"; }

// Registers the automation fixture under progId for the current user, as a
// per-user install of a COM class does, and removes it afterwards. Wine's
// class table does not merge the user's classes in, so there the machine's
// table gets the same keys as well.
class FixtureRegistration {
public:
    explicit FixtureRegistration(std::string progId, std::string clsid = QV_FIXTURE_CLSID_TEXT,
                                 std::string server = FixtureDll())
        : progId_(std::move(progId)), clsid_(std::move(clsid)), server_(std::move(server)) {
        Register(HKEY_CURRENT_USER);
        HKEY key = nullptr;
        if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, (progId_ + "\\CLSID").c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
            ::RegCloseKey(key);
        } else {
            machine_ = true;
            Register(HKEY_LOCAL_MACHINE);
        }
    }
    ~FixtureRegistration() {
        Unregister(HKEY_CURRENT_USER);
        if (machine_) Unregister(HKEY_LOCAL_MACHINE);
    }

private:
    void Register(HKEY root) {
        Set(root, "Software\\Classes\\" + progId_ + "\\CLSID", "", clsid_);
        const std::string classKey = "Software\\Classes\\CLSID\\" + clsid_;
        Set(root, classKey + "\\InprocServer32", "", server_);
        Set(root, classKey + "\\InprocServer32", "ThreadingModel", "Apartment");
        Set(root, classKey + "\\ProgID", "", progId_);
    }
    void Unregister(HKEY root) {
        ::SHDeleteKeyA(root, ("Software\\Classes\\" + progId_).c_str());
        ::SHDeleteKeyA(root, ("Software\\Classes\\CLSID\\" + clsid_).c_str());
    }
    static void Set(HKEY root, const std::string& subKey, const char* name, const std::string& value) {
        HKEY key = nullptr;
        if (::RegCreateKeyExA(root, subKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return;
        ::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>(value.size() + 1));
        ::RegCloseKey(key);
    }
    std::string progId_;
    std::string clsid_;
    std::string server_;
    bool machine_ = false;
};

// Engine objects of the fixture alive now, or -1 when its DLL is not loaded.
inline long FixtureLiveObjects() {
    HMODULE dll = ::GetModuleHandleA(FixtureDll().c_str());
    if (!dll) return -1;
    using Count = LONG(__cdecl*)();
    const auto count = reinterpret_cast<Count>(reinterpret_cast<void*>(::GetProcAddress(dll, "FixtureLiveObjects")));
    return count ? count() : -1;
}

// An environment variable of this process for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) { ::SetEnvironmentVariableA(name, value); }
    ~ScopedEnvironment() { ::SetEnvironmentVariableA(name_, nullptr); }

private:
    const char* name_;
};

struct RecordedBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT flags;
};

// Stands in for MessageBoxA: records each box and gives a fixed answer.
class BoxRecorder {
public:
    explicit BoxRecorder(int answer = IDOK) : answer_(answer) {}
    std::function<int(HWND, const std::string&, const std::string&, UINT)> Function() {
        return [this](HWND owner, const std::string& text, const std::string& caption, UINT flags) {
            boxes.push_back({owner, text, caption, flags});
            return answer_;
        };
    }
    void Answer(int answer) { answer_ = answer; }
    std::vector<RecordedBox> boxes;

private:
    int answer_;
};

// Runs step on the test's thread every few milliseconds, also inside a modal
// window's message loop, until it returns true. One at a time.
class ModalDriver {
public:
    explicit ModalDriver(std::function<bool()> step) : step_(std::move(step)) {
        current_ = this;
        timer_ = ::SetTimer(nullptr, 0, 30, &ModalDriver::Tick);
    }
    ~ModalDriver() {
        if (timer_) ::KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    bool Done() const { return done_; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        ModalDriver* self = current_;
        if (!self || self->done_ || self->running_) return;
        self->running_ = true;  // a step that opens a modal loop must not run again inside it
        self->done_ = self->step_();
        self->running_ = false;
        if (self->done_ && self->timer_) {
            ::KillTimer(nullptr, self->timer_);
            self->timer_ = 0;
        }
    }
    std::function<bool()> step_;
    UINT_PTR timer_ = 0;
    bool done_ = false;
    bool running_ = false;
    static inline ModalDriver* current_ = nullptr;
};

struct WindowSearch {
    const char* className;
    HWND owner;  // when set, the window must be owned by it
    HWND found;
};

inline BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM param) {
    auto* s = reinterpret_cast<WindowSearch*>(param);
    char name[128] = {};
    ::GetClassNameA(hwnd, name, sizeof(name));
    if (std::string(name) != s->className) return TRUE;
    if (s->owner ? ::GetWindow(hwnd, GW_OWNER) != s->owner : !::IsWindowVisible(hwnd)) return TRUE;
    s->found = hwnd;
    return FALSE;
}

// The visible top-level window of this thread with the class name, or null.
inline HWND FindThreadWindow(const char* className) {
    WindowSearch search{className, nullptr, nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), &MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A control's rectangle in its parent's client area.
inline RECT RectIn(HWND control, HWND parent) {
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Whether a label is wide enough for its whole text in its own font.
inline bool TextFits(HWND label) {
    char text[1024] = {};
    ::GetWindowTextA(label, text, sizeof(text));
    HDC dc = ::GetDC(label);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(label, WM_GETFONT, 0, 0)));
    SIZE size{};
    ::GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(label, dc);
    RECT r{};
    ::GetClientRect(label, &r);
    return size.cx <= r.right;
}

// Whether a word-wrapping label shows its whole text within its height.
inline bool WrappedTextFits(HWND label) {
    char text[1024] = {};
    ::GetWindowTextA(label, text, sizeof(text));
    RECT client{};
    ::GetClientRect(label, &client);
    HDC dc = ::GetDC(label);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(label, WM_GETFONT, 0, 0)));
    RECT needed{0, 0, client.right, 0};
    ::DrawTextA(dc, text, -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::ReleaseDC(label, dc);
    return needed.bottom <= client.bottom && needed.right <= client.right;
}

// A left click on a control through its own mouse handling.
inline void Click(HWND control) {
    ::SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    ::SendMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

inline BOOL CALLBACK CollectTooltips(HWND hwnd, LPARAM param) {
    char className[64] = {};
    ::GetClassNameA(hwnd, className, sizeof(className));
    if (std::string(className) == TOOLTIPS_CLASSA) reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
    return TRUE;
}

// The text that a tooltip control of this thread holds for owner's tool
// window tool (tooltip windows are unowned, so every one is asked).
inline std::string TooltipText(HWND owner, HWND tool) {
    std::vector<HWND> tooltips;
    ::EnumThreadWindows(::GetCurrentThreadId(), &CollectTooltips, reinterpret_cast<LPARAM>(&tooltips));
    for (HWND tooltip : tooltips) {
        // The ANSI message gives at most 80 bytes; the wide one the whole text.
        wchar_t text[1024] = {};
        TTTOOLINFOW info{sizeof(info)};
        info.hwnd = owner;
        info.uId = reinterpret_cast<UINT_PTR>(tool);
        info.lpszText = text;
        ::SendMessageW(tooltip, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&info));
        if (!text[0]) continue;
        char ansi[2048] = {};
        ::WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof(ansi), nullptr, nullptr);
        return ansi;
    }
    return {};
}

inline BOOL CALLBACK FindShownTip(HWND hwnd, LPARAM param) {
    char className[64] = {};
    ::GetClassNameA(hwnd, className, sizeof(className));
    if (std::string(className) != TOOLTIPS_CLASSA || !::IsWindowVisible(hwnd)) return TRUE;
    char text[2048] = {};
    ::SendMessageA(hwnd, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text));
    if (text[0] == '\0') return TRUE;
    *reinterpret_cast<std::string*>(param) = text;
    return FALSE;
}

// The tip that shows once the pointer rests on the list's row, as the user
// sees it: the pointer is put there and the list told of the move, as the
// mouse does, and the tooltip of this thread that shows is read. Empty when
// none shows within the bound.
inline std::string ShownRowTip(HWND list, int row) {
    RECT bounds{LVIR_BOUNDS};
    if (!::SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds)))
        return "<no row " + std::to_string(row) + ">";
    POINT point{bounds.left + (bounds.right - bounds.left) / 3, (bounds.top + bounds.bottom) / 2};
    POINT screen = point;
    ::ClientToScreen(list, &screen);
    ::SetCursorPos(screen.x, screen.y);
    ::SendMessageA(list, WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
    std::string shown;
    PumpUntil([&] {
        ::EnumThreadWindows(::GetCurrentThreadId(), &FindShownTip, reinterpret_cast<LPARAM>(&shown));
        return !shown.empty();
    });
    return shown;
}

// Windows of a class created and destroyed on this thread while it is alive.
class WindowWatch {
public:
    explicit WindowWatch(const char* className) : className_(className) {
        current_ = this;
        hook_ = ::SetWindowsHookExA(WH_CBT, &WindowWatch::Hook, nullptr, ::GetCurrentThreadId());
    }
    ~WindowWatch() {
        ::UnhookWindowsHookEx(hook_);
        current_ = nullptr;
    }
    int created = 0;
    int destroyed = 0;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        if ((code == HCBT_CREATEWND || code == HCBT_DESTROYWND) && current_) {
            char name[64] = {};
            ::GetClassNameA(reinterpret_cast<HWND>(wParam), name, sizeof(name));
            if (current_->className_ == name) ++(code == HCBT_CREATEWND ? current_->created : current_->destroyed);
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    std::string className_;
    HHOOK hook_ = nullptr;
    static inline WindowWatch* current_ = nullptr;
};

}  // namespace dialog_test
