/*
 * Adds keyboard behaviour to plain Win32 controls through comctl32 window subclasses. A link label
 * gets a subclass that runs a stored callback on Enter or Space; that subclass owns the callback
 * and frees it when the window is destroyed. A focus subclass on one control repaints a partner
 * window whenever focus arrives or leaves. A mark subclass on that partner then draws a focus
 * rectangle over its normal painting while the control has focus. ContextMenuKey is a stateless
 * mapping from key messages to a context-menu request, and each subclass removes itself at
 * WM_NCDESTROY.
 */
#include "ui/keyboard_win.h"

#include <commctrl.h>

#include <exception>
#include <string>

#include "common/log.h"

namespace {

// Each subclass has its own id, so all three can sit on one window at once, as MakeKeyboardLink
// does with a label that is both control and mark.
constexpr UINT_PTR kLinkSubclassId = 0x4C4B;   // 'LK'
constexpr UINT_PTR kFocusSubclassId = 0x4643;  // 'FC': on the control taking the focus
constexpr UINT_PTR kMarkSubclassId = 0x4D4B;   // 'MK': on the window showing it

// The high bit of GetKeyState is set while the key is down, as of the message being handled rather
// than the live keyboard.
bool ShiftDown() { return (::GetKeyState(VK_SHIFT) & 0x8000) != 0; }

LRESULT CALLBACK LinkSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    // data is the heap std::function that MakeKeyboardLink passed in; this subclass owns it and
    // deletes it at WM_NCDESTROY.
    auto* open = reinterpret_cast<std::function<void()>*>(data);
    switch (message) {
    case WM_GETDLGCODE: {
        // Enter belongs to the link, not to the dialog's default button.
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        // Starts from the control's own dialog code and adds DLGC_WANTMESSAGE only for Enter
        // keydowns, so IsDialogMessage hands Enter to the label instead of pressing the default
        // button.
        LRESULT code = ::DefSubclassProc(hwnd, message, wParam, lParam);
        if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_SPACE) {
            // Bit 30 of lParam is the previous key state, set on auto-repeat keydowns; an empty
            // std::function in *open skips the call.
            if ((lParam & 0x40000000) == 0 && *open) {  // not again while the key repeats
                // Nothing may leave a window procedure: the system's frames cannot pass it on.
                try {
                    (*open)();
                } catch (const std::exception& error) {
                    LogLine(std::string("Error skipped at a link: ") + error.what());
                }
            }
            // Enter and Space keydowns are eaten even when no callback ran, so the default
            // procedure never sees them.
            return 0;
        }
        break;
    case WM_CHAR:
        // The characters that TranslateMessage makes from those same keydowns are eaten too, so
        // they never reach the default procedure.
        if (wParam == '\r' || wParam == ' ') return 0;
        break;
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(hwnd, &LinkSubclass, kLinkSubclassId);
        // WM_NCDESTROY is the last message a window gets, so the callback is freed here, after the
        // subclass is removed and can no longer be reached with it.
        delete open;
        break;
    default:
        break;
    }
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK FocusSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    // data is the marked window; focus has already moved once the default handling returns, and
    // invalidating the whole partner makes it repaint and either draw or drop its rectangle.
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
        const LRESULT result = ::DefSubclassProc(hwnd, message, wParam, lParam);
        ::InvalidateRect(reinterpret_cast<HWND>(data), nullptr, TRUE);
        return result;
    }
    if (message == WM_NCDESTROY) ::RemoveWindowSubclass(hwnd, &FocusSubclass, kFocusSubclassId);
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK MarkSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    if (message == WM_PAINT) {
        const LRESULT result = ::DefSubclassProc(hwnd, message, wParam, lParam);
        // The rectangle goes on top of the finished paint through a fresh DC, only while the
        // control (data) holds the focus; DrawFocusRect draws by XOR, so the colours set first
        // give the standard dotted look.
        if (::GetFocus() == reinterpret_cast<HWND>(data)) {
            HDC dc = ::GetDC(hwnd);
            RECT box{};
            ::GetClientRect(hwnd, &box);
            ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
            ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
            ::DrawFocusRect(dc, &box);
            ::ReleaseDC(hwnd, dc);
        }
        return result;
    }
    if (message == WM_NCDESTROY) ::RemoveWindowSubclass(hwnd, &MarkSubclass, kMarkSubclassId);
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace

// Example: Shift+F10 arrives as WM_SYSKEYDOWN with VK_F10 and gives Request, its WM_SYSKEYUP gives
// Swallow, and F10 alone gives None and is left to the system.
ContextKey ContextMenuKey(UINT message, WPARAM key) {
    switch (message) {
    case WM_KEYDOWN:
        return key == VK_APPS ? ContextKey::Request : ContextKey::None;
    case WM_KEYUP:
        return key == VK_APPS ? ContextKey::Swallow : ContextKey::None;
    case WM_SYSKEYDOWN:
        return key == VK_F10 && ShiftDown() ? ContextKey::Request : ContextKey::None;
    case WM_SYSKEYUP:
        return key == VK_F10 && ShiftDown() ? ContextKey::Swallow : ContextKey::None;
    default:
        return ContextKey::None;
    }
}

void ShowFocusOn(HWND control, HWND marked) {
    // A null for either window does nothing; the two subclasses point at each other, the control's
    // data being marked and marked's data being control.
    if (!control || !marked) return;
    ::SetWindowSubclass(control, &FocusSubclass, kFocusSubclassId, reinterpret_cast<DWORD_PTR>(marked));
    ::SetWindowSubclass(marked, &MarkSubclass, kMarkSubclassId, reinterpret_cast<DWORD_PTR>(control));
}

void MakeKeyboardLink(HWND label, std::function<void()> open) {
    if (!label) return;
    // The label is both control and mark, so it outlines itself.
    ShowFocusOn(label, label);
    ::SetWindowLongPtrA(label, GWL_STYLE, ::GetWindowLongPtrA(label, GWL_STYLE) | WS_TABSTOP);
    auto* handler = new std::function<void()>(std::move(open));
    // If subclassing fails, nothing else owns the function, so it is freed here; on success
    // LinkSubclass owns it.
    if (!::SetWindowSubclass(label, &LinkSubclass, kLinkSubclassId, reinterpret_cast<DWORD_PTR>(handler)))
        delete handler;
}
