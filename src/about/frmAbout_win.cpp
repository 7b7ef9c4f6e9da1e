#include "about/frmAbout_win.h"

#include <string>

#include "app/library_win.h"
#include "app/shared_values.h"
#include "app/window_win.h"
#include "resources/version.h"

namespace {

constexpr int kExitId = 1;

class frmAbout : public BaseWindow {
public:
    void Show(HWND owner) {
        Register("QuorvaneAbout", static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)), nullptr, nullptr);
        const UINT dpi = WindowDpi(owner);
        const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        const std::string caption = std::string("About ") + QV_FILE_DESCRIPTION;
        if (!Create("QuorvaneAbout", caption.c_str(), style, WS_EX_DLGMODALFRAME, 0, 0, 100, 100, owner)) return;
        const SIZE outer = OuterSizeForClient(Hwnd(), Twips(8415, dpi), Twips(4695, dpi), dpi);
        RECT work{};
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        ::SetWindowPos(Hwnd(), nullptr, work.left + (work.right - work.left - outer.cx) / 2,
                       work.top + (work.bottom - work.top - outer.cy) / 2, outer.cx, outer.cy, SWP_NOZORDER);
        RunModal(Hwnd(), owner);
    }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_CREATE: {
            Shared().EndRequested = false;
            const UINT dpi = WindowDpi(Hwnd());
            font_ = MakeFont("Microsoft Sans Serif", 9.75, true, dpi);
            const std::string version = std::string("Version: ") + QV_VERSION_TEXT;
            const struct {
                const char* text;
                int left, top, width, height;
                DWORD style;
                int id;
            } items[] = {
                {QV_FILE_DESCRIPTION, 4560, 120, 3735, 240, SS_LEFT, 0},
                {version.c_str(), 4560, 420, 3735, 240, SS_LEFT, 0},
                {"Copyright " QV_LEGAL_COPYRIGHT, 240, 3607, 6000, 240, SS_LEFT, 0},
                {QV_LEGAL_TRADEMARKS, 120, 4200, 8175, 495, SS_CENTER, 0},
            };
            for (const auto& item : items) {
                HWND label = ::CreateWindowExA(0, "STATIC", item.text, WS_CHILD | WS_VISIBLE | item.style,
                                               Twips(item.left, dpi), Twips(item.top, dpi), Twips(item.width, dpi),
                                               Twips(item.height, dpi), Hwnd(), nullptr, nullptr, nullptr);
                ::SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
            }
            HWND ok = ::CreateWindowExA(0, "BUTTON", Shared().MenuShown ? "Exit" : "Continue",
                                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, Twips(6720, dpi),
                                        Twips(3555, dpi), Twips(1455, dpi), Twips(345, dpi), Hwnd(),
                                        reinterpret_cast<HMENU>(kExitId), nullptr, nullptr);
            ::SendMessageA(ok, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
            ::SetFocus(ok);
            return 0;
        }
        case WM_CTLCOLORSTATIC:
            ::SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
            return reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
        case WM_COMMAND:
            if (LOWORD(wParam) == kExitId || LOWORD(wParam) == IDCANCEL) Close();
            return 0;
        case WM_CLOSE:
            Close();
            return 0;
        default:
            return BaseWindow::HandleMessage(message, wParam, lParam);
        }
    }

private:
    void Close() {
        // Re-enable the owner first, so activation returns to it and not to
        // some other program's window.
        if (HWND owner = ::GetWindow(Hwnd(), GW_OWNER)) ::EnableWindow(owner, TRUE);
        ::DestroyWindow(Hwnd());
    }
    unique_hfont font_;
};

}  // namespace

void RunAboutDialog(HWND owner) {
    frmAbout about;
    about.Show(owner);
}
