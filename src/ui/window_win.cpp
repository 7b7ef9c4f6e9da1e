/*
 * Holds the shared Win32 window plumbing: BaseWindow ties each HWND to its C++ object, and free
 * functions handle DPI, fonts, placement inside the work area, message pumping and modal loops.
 * Create passes the object as the creation parameter. WindowProc stores it in GWLP_USERDATA at
 * WM_NCCREATE and forwards each later message to the virtual HandleMessage. At WM_NCDESTROY it
 * clears that link and calls OnDestroyed. The DPI helpers look up newer user32 entry points at run
 * time and fall back to system-wide values.
 */
#include "ui/window_win.h"

#include <algorithm>
#include <exception>

#include "common/log.h"
#include "resources/version.h"

// With the user data cleared first, the messages DestroyWindow sends find no object and go to
// DefWindowProc, not to virtual calls on an object already being torn down.
BaseWindow::~BaseWindow() {
    if (hwnd_) {
        ::SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd_);
    }
}

void BaseWindow::Register(const char* className, HBRUSH background, HICON icon, HICON smallIcon, UINT style) {
    WNDCLASSEXA existing{sizeof(existing)};
    // Registration is skipped when this module already has a class of that name, so several
    // windows may call Register; the first caller's brush, icons and style stay.
    if (::GetClassInfoExA(::GetModuleHandleA(nullptr), className, &existing)) return;
    WNDCLASSEXA wc{sizeof(wc)};
    wc.style = style;
    wc.lpfnWndProc = &BaseWindow::WindowProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.hIconSm = smallIcon;
    wc.lpszClassName = className;
    ::RegisterClassExA(&wc);
}

HWND BaseWindow::Create(const char* className, const char* caption, DWORD style, DWORD exStyle, int x, int y,
                        int width, int height, HWND owner) {
    // this as lpCreateParams is what WindowProc picks up at WM_NCCREATE; messages sent before it,
    // such as WM_GETMINMAXINFO, find no object and get default handling.
    return ::CreateWindowExA(exStyle, className, caption, style, x, y, width, height, owner, nullptr,
                             ::GetModuleHandleA(nullptr), this);
}

LRESULT BaseWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Default for derived classes that leave a message unhandled.
    return ::DefWindowProcA(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK BaseWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    BaseWindow* self = nullptr;
    if (message == WM_NCCREATE) {
        self = static_cast<BaseWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        // hwnd_ is set before the first HandleMessage call, so derived handlers can use Hwnd()
        // from WM_NCCREATE on.
        self->hwnd_ = hwnd;
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<BaseWindow*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    }
    // No object yet, or already detached by the destructor or by WM_NCDESTROY.
    if (!self) return ::DefWindowProcA(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    try {
        result = self->HandleMessage(message, wParam, lParam);
    } catch (const std::exception& error) {
        // The message is left to the default handling and the window lives on.
        LogLine(std::string("Error skipped in a window message: ") + error.what());
        result = ::DefWindowProcA(hwnd, message, wParam, lParam);
    } catch (...) {
        LogLine("Error skipped in a window message: unknown");
        result = ::DefWindowProcA(hwnd, message, wParam, lParam);
    }
    // Unlinking comes after the handler, so the object still sees WM_NCDESTROY; hwnd_ is cleared
    // first so a later destructor destroys nothing, and self is not touched after OnDestroyed
    // returns.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        self->OnDestroyed();
    }
    return result;
}

UINT SystemDpi() {
    HDC screen = ::GetDC(nullptr);
    // Horizontal logical DPI of the screen DC; no DC, or a non-positive answer, gives 96.
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96u;
}

UINT WindowDpi(HWND hwnd) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // Looked up once per process; where user32 lacks GetDpiForWindow the pointer stays null and
    // SystemDpi answers.
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow && hwnd) {
        const UINT dpi = getDpiForWindow(hwnd);
        if (dpi > 0) return dpi;
    }
    return SystemDpi();
}

unique_hfont MakeFont(const char* face, double points, bool bold, UINT dpi, bool underline) {
    LOGFONTA font{};
    // A negative height asks for the character height, not the cell height; for example 9 pt at
    // 144 dpi is 9*144/72 = 18, and +0.5 then truncation rounds it to -18.
    font.lfHeight = -static_cast<LONG>(points * dpi / 72.0 + 0.5);
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfUnderline = underline ? TRUE : FALSE;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    // lstrcpynA stops at LF_FACESIZE characters, counting the terminator.
    lstrcpynA(font.lfFaceName, face, LF_FACESIZE);
    return unique_hfont(::CreateFontIndirectA(&font));
}

SIZE OuterSizeForClient(HWND hwnd, int width, int height, UINT dpi) {
    RECT rect{0, 0, width, height};
    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrA(hwnd, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(::GetWindowLongPtrA(hwnd, GWL_EXSTYLE));
    using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = reinterpret_cast<AdjustForDpiFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("user32.dll"), "AdjustWindowRectExForDpi")));
    // Uses the per-DPI adjustment when it exists and succeeds, else the system-DPI one; FALSE
    // means no menu bar is counted.
    if (!(adjustForDpi && adjustForDpi(&rect, style, FALSE, exStyle, dpi)))
        ::AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

RECT WorkAreaOf(HWND window) {
    MONITORINFO monitor{sizeof(monitor)};
    // MONITOR_DEFAULTTONEAREST gives even an off-screen window a monitor; if its info fails, the
    // primary screen's work area is used.
    if (::GetMonitorInfoA(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return monitor.rcWork;
    RECT work{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

namespace {

POINT InsideWorkArea(const RECT& work, POINT corner, SIZE size) {
    // min runs first and max last, so a window wider than the work area keeps its left edge inside
    // it: work 0..1000, width 1200, x 50 gives min(50, -200) = -200, then max(0, -200) = 0.
    corner.x = std::max(work.left, std::min(corner.x, work.right - size.cx));
    corner.y = std::max(work.top, std::min(corner.y, work.bottom - size.cy));
    return corner;
}

void CentreOver(HWND window, HWND over, HWND monitorOf) {
    const RECT work = WorkAreaOf(monitorOf ? monitorOf : window);
    RECT area = work;
    // The owner's rectangle is used only while it is visible and not minimized; otherwise the
    // window centres in the work area.
    if (over && ::IsWindowVisible(over) && !::IsIconic(over)) ::GetWindowRect(over, &area);
    RECT rect{};
    ::GetWindowRect(window, &rect);
    const SIZE size{rect.right - rect.left, rect.bottom - rect.top};
    // For example, an area 100..900 and a window 300 wide give left = 100 + (800 - 300) / 2 = 350,
    // before clamping.
    const POINT corner = InsideWorkArea(
        work, {area.left + (area.right - area.left - size.cx) / 2, area.top + (area.bottom - area.top - size.cy) / 2},
        size);
    ::SetWindowPos(window, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void CentreInWorkArea(HWND window, HWND monitorOf) { CentreOver(window, nullptr, monitorOf); }
// The owner also picks the monitor, so the result stays inside the owner's work area.
void CentreOverOwner(HWND window, HWND owner) { CentreOver(window, owner, owner); }

void KeepInWorkArea(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    const SIZE size{rect.right - rect.left, rect.bottom - rect.top};
    const POINT corner = InsideWorkArea(WorkAreaOf(window), {rect.left, rect.top}, size);
    // The window moves only when clamping changed its corner.
    if (corner.x != rect.left || corner.y != rect.top)
        ::SetWindowPos(window, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PumpPendingMessages() {
    MSG msg;
    // Drains only what is already queued and returns once the queue is empty, without waiting.
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // PeekMessage has removed the WM_QUIT, so it is posted again with the same exit code for
        // the outer loop, and pumping stops at once.
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

void RunModal(HWND window, HWND owner) {
    if (!window) return;
    // Only an owner that was enabled is disabled and later re-enabled, so an owner already
    // disabled by an outer modal stays disabled.
    const bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
    if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
    ::ShowWindow(window, SW_SHOW);
    MSG msg;
    while (::IsWindow(window)) {
        const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        // GetMessage returns 0 for WM_QUIT, whose wParam is the exit code; it is re-posted so the
        // main loop still ends.
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // -1 is a GetMessage error; the loop ends rather than spinning on it.
        if (got == -1) break;
        // Tab, Enter and Esc for window and its children are handled here and not dispatched
        // again.
        if (::IsDialogMessageA(window, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    if (ownerWasEnabled) {
        ::EnableWindow(owner, TRUE);
        ::SetActiveWindow(owner);
    }
}

std::string WindowText(HWND hwnd) {
    const int length = ::GetWindowTextLengthA(hwnd);
    // The buffer has room for the terminator; got trims it to the characters actually copied, and
    // a failure gives an empty string.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int got = ::GetWindowTextA(hwnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

// QV_PROGRAM_TITLE comes from the version header.
const char* ProgramTitle() { return QV_PROGRAM_TITLE; }
