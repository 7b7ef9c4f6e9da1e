#include "dialogs/frmGlobal_win.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>

#include "common/automation_win.h"
#include "common/errors.h"
#include "dialogs/frmPleaseWait_win.h"
#include "dialogs/global_options.h"
#include "common/shared_values.h"
#include "resources/resource.h"
#include "settings/settings.h"
#include "ui/accessible_win.h"
#include "ui/colours_win.h"
#include "ui/keyboard_win.h"

namespace {

constexpr char kClassName[] = "QuorvaneGlobalOptions";
constexpr char kFontFace[] = "Microsoft Sans Serif";
constexpr COLORREF kNoteBlue = RGB(0, 0, 255);
constexpr int kClientWidth = 4950;
constexpr int kClientHeight = 3495;
// fraMain's corner: the options, cmdTest and lblLabel(0) are placed inside it.
constexpr int kFrameLeft = 120;
constexpr int kFrameTop = 120;
constexpr int kLabelId = 200;  // + n: lblLabel(n)
constexpr int kCheckId = 300;  // + n: chkBox(n)
constexpr int kTestId = 400;

std::string ComputerName() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof(name);
    return ::GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

}  // namespace

float frmGlobal::TextTwips(const char* text, HFONT font) const {
    return PixelsToTwips(SelectedDc(Hwnd(), font).TextExtent(text).cx, dpi_);
}

GlobalOptionsEnvironment GlobalOptionsEnvironment::Program() {
    GlobalOptionsEnvironment env;
    env.applicationProgId = kSageApplicationProgId;
    env.messageBox = SystemMessageBox();
    return env;
}

frmGlobal::frmGlobal(GlobalOptionsEnvironment environment) : env_(std::move(environment)) {}

frmGlobal::~frmGlobal() {
    if (Hwnd()) Unload();
}

HWND frmGlobal::MakeControl(const char* className, const char* text, DWORD style, int left, int top, int width,
                            int height, int id, HFONT font) {
    HWND control = ::CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style,
                                     Twips(left, dpi_), Twips(top, dpi_), Twips(width, dpi_), Twips(height, dpi_),
                                     Hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                     ::GetModuleHandleA(nullptr), nullptr);
    ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    placed_.push_back({control, {left, top, width, height}, font == boldFont_.get()});
    return control;
}

bool frmGlobal::Load(HWND owner) {
    owner_ = owner;
    icons_.Load();
    Register(kClassName, ::GetSysColorBrush(COLOR_BTNFACE), icons_.big.get(), icons_.little.get());
    // No WS_CLIPCHILDREN: the frame paints no background of its own, the dialog paints it.
    if (!Create(kClassName, "Global Options", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                WS_EX_DLGMODALFRAME, 0, 0, 100, 100, owner))
        return false;
    icons_.Apply(Hwnd());
    dpi_ = WindowDpi(Hwnd());
    font_ = MakeFont(kFontFace, 8.25, false, dpi_);
    boldFont_ = MakeFont(kFontFace, 8.25, true, dpi_);
    tooltips_.Create(Hwnd(), dpi_);

    // Texts wider than the design allows (other fonts, other DPIs) push the
    // boxes and buttons right instead of being cut off.
    float widest = 0;
    for (const GlobalOption& option : kGlobalOptions) widest = std::max(widest, TextTwips(option.text, font_.get()));
    shift_ = GlobalOptionsShift(widest, TextTwips(kGlobalOptionsNote, font_.get()));
    const int x = shift_;

    // Created in the order Tab walks them: the options top to bottom with the
    // Test button on the line of the option it tests, then OK and Cancel.
    labels_[0] = MakeControl(WC_STATICA, kGlobalOptionsNote, SS_LEFTNOWORDWRAP | SS_NOPREFIX, kFrameLeft + 120,
                             kFrameTop + 240, 4695 + x - 240, 240, kLabelId, font_.get());
    for (const GlobalOption& option : kGlobalOptions) {
        const int top = kFrameTop + option.lineTop;
        labels_[option.index] = MakeControl(WC_STATICA, option.text, SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_NOTIFY,
                                            kFrameLeft + 240, top, 3360 + x - 240 - 60, 195, kLabelId + option.index,
                                            font_.get());
        checks_[option.index] = MakeControl(WC_BUTTONA, "", BS_AUTOCHECKBOX | WS_TABSTOP, kFrameLeft + 3360 + x, top,
                                            195, 195, kCheckId + option.index, font_.get());
        tooltips_.Add(checks_[option.index], option.tooltip);
        // The boxes have no caption: readers and the focus go by the option's text.
        SetAccessibleName(checks_[option.index], option.text);
        ShowFocusOn(checks_[option.index], labels_[option.index]);
        tooltips_.Add(labels_[option.index], option.tooltip);
        if (option.index == 3) {
            test_ = MakeControl(WC_BUTTONA, "Test", BS_PUSHBUTTON | WS_TABSTOP, kFrameLeft + 3840 + x,
                                kFrameTop + 1590, 615, 375, kTestId, font_.get());
            tooltips_.Add(test_,
                          "Click this button to test that the Sage Application Object returns the Data Path and User "
                          "Name of the instance of Sage 50 running in your current session.");
        }
    }
    ok_ = MakeControl(WC_BUTTONA, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 1920 + x, 3000, 1335, 375, IDOK, font_.get());
    tooltips_.Add(ok_, "Press this button to save any changes and close this window.");
    cancel_ = MakeControl(WC_BUTTONA, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 1920 + x + 1560, 3000, 1335, 375,
                          IDCANCEL, font_.get());
    tooltips_.Add(cancel_, "Press this button to close this window without saving any changes.");
    // Support asks which computer the options were set on.
    const std::string computer = ComputerName();
    cid_ = MakeControl(WC_STATICA, computer.empty() ? "CID" : computer.c_str(), SS_LEFTNOWORDWRAP | SS_NOPREFIX, 360,
                       3090, 1920 + x - 360 - 60, 195, 0, font_.get());
    // Last, so that it lies under the controls it holds.
    frame_ = MakeControl(WC_BUTTONA, "Global Options", BS_GROUPBOX, kFrameLeft, kFrameTop, 4695 + x, 2775, 0,
                         boldFont_.get());

    LoadOptions();
    SetClientSize(Hwnd(), Twips(kClientWidth + shift_, dpi_), Twips(kClientHeight, dpi_), dpi_);
    // Over its owner (the About box), but never off the screen: it is the taller of the two.
    CentreOverOwner(Hwnd(), owner_);
    return true;
}

void frmGlobal::OnDpiChanged(UINT dpi, const RECT* suggested) {
    dpi_ = dpi;
    font_ = MakeFont(kFontFace, 8.25, false, dpi_);
    boldFont_ = MakeFont(kFontFace, 8.25, true, dpi_);
    for (const Placed& p : placed_) {
        ::SetWindowPos(p.control, nullptr, Twips(p.twips.left, dpi_), Twips(p.twips.top, dpi_),
                       Twips(p.twips.right, dpi_), Twips(p.twips.bottom, dpi_), SWP_NOZORDER | SWP_NOACTIVATE);
        ::SendMessageA(p.control, WM_SETFONT, reinterpret_cast<WPARAM>(p.bold ? boldFont_.get() : font_.get()), TRUE);
    }
    tooltips_.SetDpi(dpi_);
    const POINT corner{suggested ? suggested->left : 0, suggested ? suggested->top : 0};
    SetClientSize(Hwnd(), Twips(kClientWidth + shift_, dpi_), Twips(kClientHeight, dpi_), dpi_,
                  suggested ? &corner : nullptr);
    ::InvalidateRect(Hwnd(), nullptr, TRUE);
}

void frmGlobal::LoadOptions() {
    for (const GlobalOption& option : kGlobalOptions) {
        // An unreadable value shows as not ticked; OK writes it afresh.
        const bool ticked = OptionTicked(MRegistry::ReadSettingOr(MRegistry::Scope::Global, option.key, "N"));
        ::SendMessageA(checks_[option.index], BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
        // What a policy sets is shown but not offered; the text keeps its
        // tooltip (a disabled box shows none) to say why.
        const bool locked = MRegistry::PolicySetting(option.key).has_value();
        locked_[option.index] = locked;
        ::EnableWindow(checks_[option.index], !locked);
        if (locked) {
            tooltips_.SetText(checks_[option.index], kSetByAdministrator);
            tooltips_.SetText(labels_[option.index], kSetByAdministrator);
        }
    }
}

void frmGlobal::Show() {
    if (!Hwnd()) return;
    HWND first = ok_;
    for (const GlobalOption& option : kGlobalOptions)
        if (!locked_[option.index]) {
            first = checks_[option.index];
            break;
        }
    focus_.Start(first);
    RunModal(Hwnd(), owner_);
}

void frmGlobal::Unload() { CloseModalWindow(Hwnd(), owner_); }

void frmGlobal::cmdOk_Click() {
    const auto ticked = [this](int n) { return ::SendMessageA(checks_[n], BM_GETCHECK, 0, 0) == BST_CHECKED; };
    try {
        // The user's own value of a locked option stays as it was: it
        // counts again once the administrator lifts the policy.
        for (const GlobalOption& option : kGlobalOptions)
            if (!locked_[option.index]) MRegistry::SaveGlobalSetting(option.key, OptionValue(ticked(option.index)));
    } catch (const QvError& error) {
        // The dialog stays open: the user may try again or cancel.
        if (env_.messageBox) env_.messageBox(Hwnd(), error.Description(), ProgramTitle(), MB_OK | MB_ICONSTOP);
        return;
    }
    // The About dialog's update button, open beneath, obeys the new choice at once.
    Shared().UpdateCheckDisabled = ticked(2);
    Unload();
}

void frmGlobal::cmdCancel_Click() { Unload(); }

void frmGlobal::cmdTest_Click() {
    ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    std::optional<ApplicationObjectAnswer> answer;
    {
        // Only a Sage already running in this session is asked: the test
        // must never start one. Reading its values may still take a moment.
        PleaseWait wait(Hwnd());
        AutomationObject sage = AutomationObject::Create(env_.applicationProgId, AutomationObject::Source::Running);
        if (sage)
            answer = ApplicationObjectAnswer{sage.GetText(kSageDataPathProperty), sage.GetText(kSageUserNameProperty)};
    }
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    const TestReport report = ApplicationObjectReport(answer);
    if (env_.messageBox)
        env_.messageBox(Hwnd(), report.text, report.caption,
                        MB_OK | (report.missing ? MB_ICONEXCLAMATION : MB_ICONINFORMATION));
}

LRESULT frmGlobal::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == IDOK) cmdOk_Click();
        else if (id == IDCANCEL) cmdCancel_Click();
        else if (id == kTestId && code == BN_CLICKED) cmdTest_Click();
        else if (id > kLabelId && id < kLabelId + 7 && code == STN_CLICKED && checks_[id - kLabelId] &&
                 !locked_[id - kLabelId]) {
            // A click on an option's text ticks its box, as with any check box caption.
            HWND check = checks_[id - kLabelId];
            const bool ticked = ::SendMessageA(check, BM_GETCHECK, 0, 0) == BST_CHECKED;
            ::SendMessageA(check, BM_SETCHECK, ticked ? BST_UNCHECKED : BST_CHECKED, 0);
            ::SetFocus(check);
        }
        return 0;
    }
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lParam) == labels_[0]) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            ::SetTextColor(dc, ThemeColour(kNoteBlue, COLOR_BTNTEXT));
            ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    case WM_ACTIVATE:
        focus_.OnActivate(Hwnd(), wParam);
        return 0;
    case kDpiChangedMessage:
        OnDpiChanged(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_CLOSE:
        cmdCancel_Click();
        return 0;
    default:
        FollowThemeChange(Hwnd(), message, wParam);
        break;
    }
    return BaseWindow::HandleMessage(message, wParam, lParam);
}

void RunGlobalOptions(HWND owner) {
    frmGlobal options;
    if (options.Load(owner)) options.Show();
}
