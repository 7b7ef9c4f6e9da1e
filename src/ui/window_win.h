#pragma once
#include <windows.h>

#include <cmath>
#include <string>

#include "common/handles_win.h"

// The classic window thunk: the static procedure finds the C++ object in
// GWLP_USERDATA (stored at WM_NCCREATE) and forwards to HandleMessage.
// No exception leaves the procedure.
class BaseWindow {
public:
    BaseWindow() = default;
    BaseWindow(const BaseWindow&) = delete;
    BaseWindow& operator=(const BaseWindow&) = delete;
    virtual ~BaseWindow();

    HWND Hwnd() const noexcept { return hwnd_; }

protected:
    // Registers the class once per process under className.
    static void Register(const char* className, HBRUSH background, HICON icon, HICON smallIcon, UINT style = 0);
    HWND Create(const char* className, const char* caption, DWORD style, DWORD exStyle, int x, int y, int width,
                int height, HWND owner);
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void OnDestroyed() {}

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
};

// WM_DPICHANGED, which the SDK headers define only for newer Windows targets.
inline constexpr UINT kDpiChangedMessage = 0x02E0;

// Dots per inch of a window's monitor (96 where the system cannot say).
UINT WindowDpi(HWND hwnd);
// Dots per inch of the primary monitor, before a window exists.
UINT SystemDpi();

// Design lengths are in twips (1440 per inch); this is the one conversion
// pair. Twips: a design length (whole or not) in pixels at dpi, rounded half
// away from zero. PixelsToTwips: pixels in twips, unrounded; round it where a
// whole twip is wanted.
inline int Twips(float twips, UINT dpi) {
    return static_cast<int>(std::lround(twips * static_cast<float>(dpi) / 1440.0f));
}
inline float PixelsToTwips(int pixels, UINT dpi) {
    return static_cast<float>(pixels) * 1440.0f / static_cast<float>(dpi);
}

// A font at a point size for a DPI, as the designs give them.
unique_hfont MakeFont(const char* face, double points, bool bold, UINT dpi, bool underline = false);

// The outer size of a window whose client area is width x height at dpi.
SIZE OuterSizeForClient(HWND hwnd, int width, int height, UINT dpi);

// The work area (the screen less the taskbar) of the monitor that shows
// window, or the nearest one.
RECT WorkAreaOf(HWND window);

// Places window (at its present size) centred in the work area of the
// monitor showing monitorOf (window itself when null). Every window of the
// program opens wholly inside a work area; one larger than it keeps its
// top-left corner on the screen.
void CentreInWorkArea(HWND window, HWND monitorOf = nullptr);
// The same centred over owner while owner is shown, and still wholly inside
// owner's work area.
void CentreOverOwner(HWND window, HWND owner);

// Moves window back inside the work area of its monitor, if it is not.
void KeepInWorkArea(HWND window);

// Lets messages already queued run once, as a long step does before it goes
// on. A WM_QUIT met here is posted again for the main loop.
void PumpPendingMessages();

// Runs window as a modal window of owner: owner is disabled until window is
// destroyed. Dialog keys (Tab, Enter, Esc) are routed by IsDialogMessage.
void RunModal(HWND window, HWND owner);

// Text of a window as the system's ANSI text.
std::string WindowText(HWND hwnd);

// The message-box caption used when a box gives none of its own.
const char* ProgramTitle();
