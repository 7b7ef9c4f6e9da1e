#include "dialogs/frmGlobal_win.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>

#include "common/errors.h"
#include "dialogs/frmPleaseWait_win.h"
#include "dialogs/global_options.h"
#include "common/shared_values.h"
#include "resources/resource.h"
#include "sage/sage_application_win.h"
#include "settings/settings.h"
#include "ui/keyboard_win.h"

namespace {

constexpr COLORREF kNoteBlue = RGB(0, 0, 255);
// fraMain's corner: the options, cmdTest and lblLabel(0) are placed inside it.
constexpr int kFrameLeft = 120;
constexpr int kFrameTop = 120;
constexpr int kLabelId = 200;  // + n: lblLabel(n)
constexpr int kCheckId = 300;  // + n: chkBox(n)
constexpr int kTestId = 400;
constexpr int kCidId = 500;
constexpr int kFrameId = 501;

// No WS_CLIPCHILDREN: the frame paints no background of its own, the dialog paints it.
constexpr FrameDesign kFrame{"QuorvaneGlobalOptions", "Global Options", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                             WS_EX_DLGMODALFRAME, 4950, 3495};

std::string ComputerName() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof(name);
    return ::GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

// The window's controls with everything right of the option texts moved
// right by x twips, in the order Tab walks them: the options top to bottom
// with the Test button on the line of the option it tests, then OK and
// Cancel; the frame last, so that it lies under the controls it holds.
std::vector<ControlSpec> Controls(int x, const char* computer) {
    std::vector<ControlSpec> table{
        {kLabelId, ControlKind::Label, {kFrameLeft + 120, kFrameTop + 240, 4695 + x - 240, 240}, kGlobalOptionsNote,
         AccessibleName(kGlobalOptionsNote)},
    };
    for (const GlobalOption& option : kGlobalOptions) {
        const int top = kFrameTop + option.lineTop;
        table.push_back({kLabelId + option.index, ControlKind::ClickableLabel,
                         {kFrameLeft + 240, top, 3360 + x - 240 - 60, 195}, option.text, AccessibleName(option.text),
                         option.tooltip});
        // The boxes have no caption: readers go by the option's text.
        table.push_back({kCheckId + option.index, ControlKind::CheckBox, {kFrameLeft + 3360 + x, top, 195, 195}, "",
                         AccessibleName(option.text), option.tooltip});
        if (option.index == 3)
            table.push_back({kTestId, ControlKind::Button, {kFrameLeft + 3840 + x, kFrameTop + 1590, 615, 375}, "Test",
                             AccessibleName("Test"),
                             "Click this button to test that the Sage Application Object returns the Data Path and "
                             "User Name of the instance of Sage 50 running in your current session."});
    }
    table.push_back({IDOK, ControlKind::DefaultButton, {1920 + x, 3000, 1335, 375}, "OK", AccessibleName("OK"),
                     "Press this button to save any changes and close this window."});
    table.push_back({IDCANCEL, ControlKind::Button, {1920 + x + 1560, 3000, 1335, 375}, "Cancel",
                     AccessibleName("Cancel"), "Press this button to close this window without saving any changes."});
    // Support asks which computer the options were set on.
    table.push_back({kCidId, ControlKind::Label, {360, 3090, 1920 + x - 360 - 60, 195}, computer,
                     AccessibleName(computer)});
    table.push_back({kFrameId, ControlKind::GroupBox, {kFrameLeft, kFrameTop, 4695 + x, 2775}, "Global Options",
                     AccessibleName("Global Options")});
    return table;
}

}  // namespace

float frmGlobal::TextTwips(const char* text) const {
    return PixelsToTwips(SelectedDc(Hwnd(), Font()).TextExtent(text).cx, Dpi());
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

bool frmGlobal::Load(HWND owner) {
    if (!LoadFrame(kFrame, owner)) return false;

    // Texts wider than the design allows (other fonts, other DPIs) push the
    // boxes and buttons right instead of being cut off.
    float widest = 0;
    for (const GlobalOption& option : kGlobalOptions) widest = std::max(widest, TextTwips(option.text));
    shift_ = GlobalOptionsShift(widest, TextTwips(kGlobalOptionsNote));
    SetExtraWidth(shift_);

    const std::string computer = ComputerName();
    AddControls(Controls(shift_, computer.empty() ? "CID" : computer.c_str()));
    labels_[0] = ControlById(kLabelId);
    for (const GlobalOption& option : kGlobalOptions) {
        labels_[option.index] = ControlById(kLabelId + option.index);
        checks_[option.index] = ControlById(kCheckId + option.index);
        // The focus shows on the option's text.
        ShowFocusOn(checks_[option.index], labels_[option.index]);
    }
    test_ = ControlById(kTestId);
    ok_ = ControlById(IDOK);
    cancel_ = ControlById(IDCANCEL);
    cid_ = ControlById(kCidId);
    frame_ = ControlById(kFrameId);

    LoadOptions();
    // Over its owner (the About box), but never off the screen: it is the taller of the two.
    CentreOverOwner(Hwnd(), Owner());
    return true;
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
            tooltips().SetText(checks_[option.index], kSetByAdministrator);
            tooltips().SetText(labels_[option.index], kSetByAdministrator);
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
    ShowModal(first);
}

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
        answer = AskRunningSage(env_.applicationProgId);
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
    case WM_CLOSE:
        cmdCancel_Click();
        return 0;
    default:
        break;
    }
    return DialogFrame::HandleMessage(message, wParam, lParam);
}

std::optional<DialogFrame::StaticColours> frmGlobal::ColoursOf(HWND control) const {
    if (control == labels_[0]) return StaticColours{kNoteBlue, COLOR_BTNTEXT};
    return std::nullopt;
}

void RunGlobalOptions(HWND owner) {
    frmGlobal options;
    if (options.Load(owner)) options.Show();
}
