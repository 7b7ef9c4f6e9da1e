/*
 * Tests for the "please wait" notice. One test loads the frmPleaseWait form and checks its frame,
 * styles, size, centring, label font and yellow background. Another checks that a PleaseWait
 * object shows a window of the notice's class only while it is alive. The third checks that the
 * notice's timer puts it back above another top-most window while messages are pumped.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "dialog_support_win.h"
#include "dialogs/frmPleaseWait_win.h"

using namespace dialog_test;

namespace {

// The window class the notice registers; FindThreadWindow looks it up to tell whether a notice
// exists on this thread.
constexpr char kClass[] = "QuorvanePleaseWait";

TEST(PleaseWaitTest, LooksAsDesignedCentredOnTheScreen) {
    frmPleaseWait notice;
    ASSERT_TRUE(notice.Load(nullptr));
    HWND window = notice.Hwnd();
    const UINT dpi = notice.Dpi();
    EXPECT_TRUE(::IsWindowVisible(window));
    const LONG style = ::GetWindowLongA(window, GWL_STYLE);
    const LONG exStyle = ::GetWindowLongA(window, GWL_EXSTYLE);
    EXPECT_NE(style & WS_DLGFRAME, 0);
    // WS_CAPTION is WS_BORDER plus WS_DLGFRAME, so the dialog frame alone passes the check above,
    // while the full caption pattern must be absent.
    EXPECT_NE(style & WS_CAPTION, WS_CAPTION) << "no title bar";
    EXPECT_EQ(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    EXPECT_NE(exStyle & WS_EX_TOOLWINDOW, 0) << "not in the task bar";
    EXPECT_NE(exStyle & WS_EX_TOPMOST, 0);
    EXPECT_NE(::GetForegroundWindow(), window) << "it takes no focus";

    RECT client{};
    ::GetClientRect(window, &client);
    // The design's size, or wider and taller where the text needs it.
    EXPECT_GE(client.right, Twips(4230, dpi));
    EXPECT_GE(client.bottom, Twips(540, dpi));
    RECT outer{};
    ::GetWindowRect(window, &outer);
    MONITORINFO monitor{sizeof(monitor)};
    ::GetMonitorInfoA(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    // Doubled centres are compared, so no division rounds: the window's left+right against the
    // monitor's left+right, with 2 pixels of slack. For example, a 300-wide window at left 810 on
    // a 1920 monitor gives 1920 against 1920.
    EXPECT_LE(std::abs((outer.left + outer.right) - (monitor.rcMonitor.left + monitor.rcMonitor.right)), 2);
    EXPECT_LE(std::abs((outer.top + outer.bottom) - (monitor.rcMonitor.top + monitor.rcMonitor.bottom)), 2);

    HWND label = notice.lblText();
    EXPECT_EQ(WindowText(label), ">> Please Wait <<");
    LOGFONTA font{};
    ::GetObjectA(reinterpret_cast<HFONT>(::SendMessageA(label, WM_GETFONT, 0, 0)), sizeof(font), &font);
    // A 24-point font is stored as a negative pixel height of 24*dpi/72, which is 32 at 96 dpi.
    EXPECT_EQ(font.lfHeight, -::MulDiv(24, static_cast<int>(dpi), 72));
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_TRUE(TextFits(label));
    const RECT labelRect = RectIn(label, window);
    EXPECT_EQ(labelRect.left, 0);
    EXPECT_EQ(labelRect.right, client.right) << "the text covers the whole window";
    EXPECT_GE(labelRect.bottom, client.bottom);

    // Yellow behind blue text, as painted.
    ::UpdateWindow(window);
    HDC dc = ::GetDC(label);
    // UpdateWindow has painted the label, so pixel (1,1) inside it must be pure yellow.
    EXPECT_EQ(::GetPixel(dc, 1, 1), RGB(255, 255, 0));
    ::ReleaseDC(label, dc);
}

TEST(PleaseWaitTest, ShownForTheStepAndGoneAfterIt) {
    // No notice may exist beforehand, so a window found inside the scope is the one PleaseWait
    // made.
    ASSERT_EQ(FindThreadWindow(kClass), nullptr);
    {
        PleaseWait wait;
        HWND notice = FindThreadWindow(kClass);
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(::IsWindowVisible(notice));
        ::Sleep(100);  // the step's work
    }
    EXPECT_EQ(FindThreadWindow(kClass), nullptr);
}

TEST(PleaseWaitTest, ItsTimerKeepsItOnTopWhileTheStepLetsMessagesRun) {
    PleaseWait wait;
    HWND notice = FindThreadWindow(kClass);
    ASSERT_NE(notice, nullptr);
    // Another top-most window comes up over it, as the menu would.
    HWND other = ::CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 50,
                                   50, nullptr, nullptr, nullptr, nullptr);
    ::SetWindowPos(other, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Walks the z-order upward from the notice; meeting the other window means that window lies
    // above it.
    const auto noticeAbove = [&] {
        for (HWND w = ::GetWindow(notice, GW_HWNDPREV); w; w = ::GetWindow(w, GW_HWNDPREV))
            if (w == other) return false;
        return true;
    };
    // Straight after being raised, the other window is above the notice. Only pumping messages
    // lets the notice's timer raise it again, and it must do so within one timer interval plus two
    // seconds.
    EXPECT_FALSE(noticeAbove());
    EXPECT_TRUE(PumpUntil(noticeAbove, std::chrono::milliseconds(frmPleaseWait::kTimerInterval + 2000)));
    ::DestroyWindow(other);
}

}  // namespace
