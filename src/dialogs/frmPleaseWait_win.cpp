#include "dialogs/frmPleaseWait_win.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "ui/colours_win.h"

namespace {

constexpr char kClassName[] = "QuorvanePleaseWait";
constexpr char kFontFace[] = "Microsoft Sans Serif";
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr int kClientWidth = 4230;
constexpr int kClientHeight = 540;
constexpr int kLabelHeight = 555;
constexpr int kTextMargin = 120;  // twips left and right of a text wider than the design
constexpr UINT_PTR kTimerId = 1;

}  // namespace

frmPleaseWait::~frmPleaseWait() {
    if (Hwnd()) Unload();
}

bool frmPleaseWait::Load(HWND owner) {
    owner_ = owner;
    icons_.Load();
    yellow_.reset(::CreateSolidBrush(kYellow));
    Register(kClassName, nullptr, icons_.big.get(), icons_.little.get());
    // A dialog frame without a caption; a tool window stays out of the task bar.
    if (!Create(kClassName, "", WS_POPUP | WS_DLGFRAME, WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, 0, 0,
                100, 100, owner))
        return false;
    dpi_ = WindowDpi(Hwnd());
    font_ = MakeFont(kFontFace, 24, true, dpi_);
    label_ = ::CreateWindowExA(0, WC_STATICA, ">> Please Wait <<",
                               WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX, 0, 0, 0, 0, Hwnd(),
                               nullptr, ::GetModuleHandleA(nullptr), nullptr);
    ::SendMessageA(label_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    Place();
    ::ShowWindow(Hwnd(), SW_SHOWNOACTIVATE);
    ::UpdateWindow(Hwnd());
    ::SetTimer(Hwnd(), kTimerId, kTimerInterval, nullptr);
    return true;
}

void frmPleaseWait::Place() {
    // Where the system's font is wider than the design's (Wine's stand-in
    // for MS Sans Serif is), the window grows to the text rather than cut it.
    const SelectedDc measure(label_, font_.get());
    const SIZE extent = measure.TextExtent(WindowText(label_));
    const TEXTMETRICA metrics = measure.Metrics();
    const int width = std::max(Twips(kClientWidth, dpi_), static_cast<int>(extent.cx) + 2 * Twips(kTextMargin, dpi_));
    const int height = std::max(Twips(kClientHeight, dpi_), static_cast<int>(metrics.tmHeight));
    ::SetWindowPos(label_, nullptr, 0, 0, width, std::max(height, Twips(kLabelHeight, dpi_)),
                   SWP_NOZORDER | SWP_NOACTIVATE);

    MONITORINFO monitor{sizeof(monitor)};
    ::GetMonitorInfoA(::MonitorFromWindow(owner_ ? owner_ : Hwnd(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& screen = monitor.rcMonitor;
    const SIZE outer = OuterSizeForClient(Hwnd(), width, height, dpi_);
    const POINT corner{screen.left + (screen.right - screen.left - outer.cx) / 2,
                       screen.top + (screen.bottom - screen.top - outer.cy) / 2};
    SetClientSize(Hwnd(), width, height, dpi_, &corner);
}

void frmPleaseWait::LetMessagesRun() {
    if (!Hwnd()) return;
    MSG msg;
    while (::PeekMessageA(&msg, Hwnd(), 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    // The label paints itself: its messages are its own window's.
    while (::PeekMessageA(&msg, label_, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
}

void frmPleaseWait::Unload() {
    if (!Hwnd()) return;
    ::KillTimer(Hwnd(), kTimerId);
    ::DestroyWindow(Hwnd());
}

LRESULT frmPleaseWait::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND: {
        RECT r{};
        ::GetClientRect(Hwnd(), &r);
        ::FillRect(reinterpret_cast<HDC>(wParam), &r, ThemeBrush(yellow_.get(), COLOR_WINDOW));
        return 1;
    }
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(dc, ThemeColour(kBlue, COLOR_WINDOWTEXT));
        ::SetBkColor(dc, ThemeColour(kYellow, COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(ThemeBrush(yellow_.get(), COLOR_WINDOW));
    }
    case WM_TIMER:
        if (wParam == kTimerId) {
            ::SetWindowPos(Hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            ::RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        }
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case kDpiChangedMessage: {  // the notice keeps its size in inches
        dpi_ = HIWORD(wParam);
        font_ = MakeFont(kFontFace, 24, true, dpi_);
        ::SendMessageA(label_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
        Place();
        return 0;
    }
    default:
        break;
    }
    return BaseWindow::HandleMessage(message, wParam, lParam);
}

PleaseWait::PleaseWait(HWND owner) { window_.Load(owner); }
