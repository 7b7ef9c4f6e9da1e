#include "dialogs/frmPleaseWait_win.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr int kClientWidth = 4230;
constexpr int kClientHeight = 540;
constexpr int kLabelHeight = 555;
constexpr int kTextMargin = 120;  // twips left and right of a text wider than the design
constexpr UINT_PTR kTimerId = 1;
constexpr int kLabelId = 1;

// A dialog frame without a caption; a tool window stays out of the task bar.
constexpr FrameDesign kFrame{"QuorvanePleaseWait",
                             "",
                             WS_POPUP | WS_DLGFRAME,
                             WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE,
                             kClientWidth,
                             kClientHeight,
                             kYellow,
                             COLOR_WINDOW,
                             24};

const std::vector<ControlSpec>& Controls() {
    static const std::vector<ControlSpec> table{
        {kLabelId, ControlKind::CentredBanner, {0, 0, kClientWidth, kLabelHeight}, ">> Please Wait <<",
         AccessibleName(">> Please Wait <<")},
    };
    return table;
}

}  // namespace

frmPleaseWait::~frmPleaseWait() {
    if (Hwnd()) Unload();
}

bool frmPleaseWait::Load(HWND owner) {
    if (!LoadFrame(kFrame, owner)) return false;
    AddControls(Controls());
    label_ = ControlById(kLabelId);
    Place();
    ::ShowWindow(Hwnd(), SW_SHOWNOACTIVATE);
    ::UpdateWindow(Hwnd());
    ::SetTimer(Hwnd(), kTimerId, kTimerInterval, nullptr);
    return true;
}

void frmPleaseWait::Place() {
    // Where the system's font is wider than the design's (Wine's stand-in
    // for MS Sans Serif is), the window grows to the text rather than cut it.
    const UINT dpi = Dpi();
    const SelectedDc measure(label_, BannerFont());
    const SIZE extent = measure.TextExtent(WindowText(label_));
    const TEXTMETRICA metrics = measure.Metrics();
    const int width = std::max(Twips(kClientWidth, dpi), static_cast<int>(extent.cx) + 2 * Twips(kTextMargin, dpi));
    const int height = std::max(Twips(kClientHeight, dpi), static_cast<int>(metrics.tmHeight));
    ::SetWindowPos(label_, nullptr, 0, 0, width, std::max(height, Twips(kLabelHeight, dpi)),
                   SWP_NOZORDER | SWP_NOACTIVATE);

    // Centred on the whole screen, not its work area: the notice stands for
    // the program, wherever its windows are.
    MONITORINFO monitor{sizeof(monitor)};
    ::GetMonitorInfoA(::MonitorFromWindow(Owner() ? Owner() : Hwnd(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& screen = monitor.rcMonitor;
    const SIZE outer = OuterSizeForClient(Hwnd(), width, height, dpi);
    const POINT corner{screen.left + (screen.right - screen.left - outer.cx) / 2,
                       screen.top + (screen.bottom - screen.top - outer.cy) / 2};
    SetClientSize(Hwnd(), width, height, dpi, &corner);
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

std::optional<DialogFrame::StaticColours> frmPleaseWait::ColoursOf(HWND control) const {
    if (control == label_) return StaticColours{kBlue, COLOR_WINDOWTEXT};
    return std::nullopt;
}

LRESULT frmPleaseWait::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        if (wParam == kTimerId) {
            ::SetWindowPos(Hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            ::RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        }
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    default:
        break;
    }
    return DialogFrame::HandleMessage(message, wParam, lParam);
}

PleaseWait::PleaseWait(HWND owner) { window_.Load(owner); }
