#include "dialogs/frmGetRss_win.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>

#include "common/log.h"
#include "common/shared_values.h"
#include "resources/version.h"
#include "settings/settings.h"
#include "ui/background_win.h"
#include "update/update_schedule.h"

namespace {

constexpr char kContacting[] = "Contacting the Pelto RSS Server";
constexpr COLORREF kLightCyan = RGB(192, 255, 255);
// The window's own deadline sits past WinHTTP's, which normally ends a
// silent request first; it is there for a request stuck beyond reach.
constexpr unsigned long long kDeadlineSlackMs = 2000;
// Design sizes in twips.
constexpr int kClientWidth = 2910;
constexpr int kClientHeight = 1335;
constexpr int kStatusLeft = 120, kStatusTop = 480;
constexpr int kPanelHeight = 555;
constexpr int kMaxStatusWidth = 5760;
constexpr int kFirstId = 100;

// A tool window owned by the menu: above it, never in the task bar.
constexpr FrameDesign kFrame{"QuorvaneRssCheck",
                             "Pelto RSS Version Check",
                             WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                             WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME,
                             kClientWidth,
                             kClientHeight,
                             kLightCyan,
                             COLOR_WINDOW};

// Places are the design's; the status box and the panel follow the status
// text (Layout). Enter and Esc reach the buttons as IDOK and IDCANCEL.
const std::vector<ControlSpec>& Controls() {
    static const std::vector<ControlSpec> table{
        {kFirstId + frmGetRss::txtStatus, ControlKind::StatusText, {kStatusLeft, kStatusTop, 855, 255}, "",
         AccessibleName("RSS Version Check")},
        {kFirstId + frmGetRss::lblSize, ControlKind::HiddenLabel, {120, 120, 1410, 195}, "RSS Version Check",
         AccessibleName("RSS Version Check")},
        {kFirstId + frmGetRss::picButtons, ControlKind::HiddenPanel, {0, kClientHeight - kPanelHeight, kClientWidth, kPanelHeight},
         "", AccessibleName("Buttons")},
        {IDOK, ControlKind::DefaultButton, {120, 60, 1335, 435}, "Update Now", AccessibleName("Update Now"), nullptr,
         kFirstId + frmGetRss::picButtons},
        {IDCANCEL, ControlKind::Button, {1680, 60, 735, 435}, "Exit", AccessibleName("Exit"), nullptr,
         kFirstId + frmGetRss::picButtons},
    };
    return table;
}

// The status box sized to its text: wide enough for one line up to about
// four inches, then wrapped.
SIZE MeasureStatus(HWND window, HFONT font, const std::string& text, UINT dpi) {
    const SelectedDc measure(window, font);
    HDC dc = measure.get();
    RECT line{0, 0, 0, 0};
    ::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &line, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    const int margin = Twips(90, dpi);
    const int width = std::clamp(static_cast<int>(line.right) + margin, Twips(855, dpi), Twips(kMaxStatusWidth, dpi));
    RECT wrapped{0, 0, width - margin, 0};
    ::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &wrapped,
                DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    return SIZE{std::lround(PixelsToTwips(width, dpi)),
                std::max(255L, std::lround(PixelsToTwips(static_cast<int>(wrapped.bottom) + Twips(60, dpi), dpi)))};
}

// A start-up check that failed says nothing on the screen; the error is kept
// where the user finds it on asking: the About dialog's update line.
void KeepStartupFailure(const std::string& error) {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    const LocalTime now{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
    try {
        MRegistry::SaveUserSetting(MRegistry::SettingName::UpdateLog,
                                   DayMonthYearTime(now) + " RSS Version Check\r\n" + RssErrorText(error) + "\r\n");
    } catch (const QvError& failure) {
        LogLine("RSS check: the failure could not be kept in UpdateLog (" + failure.Description() + ")");
    }
}

}  // namespace

// The check's state, shared with its thread: the window may be gone by the
// time the thread ends, and the thread may still be inside WinHTTP when the
// window gives up on it.
struct frmGetRss::Job {
    HttpProgress progress;
    RssCheckOutcome outcome;
    std::atomic<bool> done{false};
};

RssWindowEnvironment RssWindowEnvironment::Program() {
    RssWindowEnvironment env;
    env.settings = &ReadNetworkSettings;
    env.program = QV_PROGRAM_TITLE;
    env.ownVersion = QV_VERSION_TEXT;
    return env;
}

frmGetRss::frmGetRss(RssWindowEnvironment environment) : env_(std::move(environment)) {}

frmGetRss::~frmGetRss() {
    if (Hwnd()) ::DestroyWindow(Hwnd());
}

bool frmGetRss::Load(HWND menu, bool modal) {
    menu_ = menu;
    modal_ = modal;
    if (!LoadFrame(kFrame, menu)) return false;
    AddControls(Controls());
    controls_[txtStatus] = ControlById(kFirstId + txtStatus);
    controls_[lblSize] = ControlById(kFirstId + lblSize);
    controls_[picButtons] = ControlById(kFirstId + picButtons);
    controls_[cmdUpgrade] = ControlById(IDOK);
    controls_[cmdExit] = ControlById(IDCANCEL);
    SetStatus(kContacting);

    settings_ = env_.settings ? env_.settings() : NetworkSettings{};
    RssCheckRequest request{settings_, env_.program, env_.ownVersion};
    LogLine("RSS check: reading " + settings_.rssHost + " feed " + settings_.rssFeed + " for " + env_.program + " " +
            env_.ownVersion);
    job_ = std::make_shared<Job>();
    std::shared_ptr<Job> job = job_;
    StartWindowWork(Hwnd(), [job, request] {
        job->outcome = RunRssCheck(request, job->progress);
        job->done = true;
    });
    return true;
}

SIZE frmGetRss::ClientSize() const {
    const int width = std::max(kClientWidth, kStatusLeft + statusWidthTwips_ + 120);
    const int height = std::max(kClientHeight, kStatusTop + statusHeightTwips_ + 45 + kPanelHeight);
    return SIZE{Twips(static_cast<float>(width), Dpi()), Twips(static_cast<float>(height), Dpi())};
}

void frmGetRss::Layout() {
    const int clientWidth = std::max(kClientWidth, kStatusLeft + statusWidthTwips_ + 120);
    const int clientHeight = std::max(kClientHeight, kStatusTop + statusHeightTwips_ + 45 + kPanelHeight);
    MovePlace(controls_[txtStatus], {kStatusLeft, kStatusTop, statusWidthTwips_, statusHeightTwips_});
    MovePlace(controls_[picButtons], {0, clientHeight - kPanelHeight, clientWidth, kPanelHeight});

    // Centred on the menu, inside the screen's work area, until the user
    // moves it: from then on a new status keeps the window where it was put.
    placing_ = true;
    const SIZE client = ClientSize();
    SetClientSize(Hwnd(), client.cx, client.cy, Dpi());
    if (moved_) KeepInWorkArea(Hwnd());
    else CentreOverOwner(Hwnd(), menu_);
    placing_ = false;
}

void frmGetRss::SetStatus(const std::string& text) {
    // The edit control wants Windows line breaks.
    std::string shown;
    for (const char c : text) {
        if (c == '\n' && (shown.empty() || shown.back() != '\r')) shown += '\r';
        shown += c;
    }
    ::SetWindowTextA(controls_[txtStatus], shown.c_str());
    const SIZE size = MeasureStatus(Hwnd(), Font(), shown, Dpi());
    statusWidthTwips_ = size.cx;
    statusHeightTwips_ = size.cy;
    Layout();
}

void frmGetRss::ShowButtons(bool upgrade) {
    updateOffered_ = upgrade;
    ::ShowWindow(controls_[cmdUpgrade], upgrade ? SW_SHOWNA : SW_HIDE);
    ::ShowWindow(controls_[picButtons], SW_SHOWNA);
    // Enter means "Update Now" only while it is offered.
    ::SendMessageA(controls_[cmdExit], BM_SETSTYLE, upgrade ? BS_PUSHBUTTON : BS_DEFPUSHBUTTON, TRUE);
    if (::IsWindowVisible(Hwnd())) ::SetFocus(controls_[upgrade ? cmdUpgrade : cmdExit]);
}

void frmGetRss::EnableTimer1() {
    timer1_ = true;
    ::SetTimer(Hwnd(), Timer1, 5000, nullptr);
}

void frmGetRss::Show() { ShowModal(nullptr); }

void frmGetRss::Unload() {
    if (!Hwnd()) return;
    if (job_) {
        // Closed before its result: the menu hears "no update", so that its
        // red bulb does not stay for as long as the menu is open.
        job_->progress.Cancel();
        job_.reset();
        StopWatchdog(Hwnd());
        LogLine("RSS check: closed before its result");
        Report(false);
        if (!Hwnd()) return;
    }
    if (modal_) DialogFrame::Unload();
    else ::DestroyWindow(Hwnd());
}

void frmGetRss::OnDestroyed() {
    destroyed_ = true;
    // A check still running is forgotten; its thread ends on its own.
    if (job_) job_->progress.Cancel();
    job_.reset();
}

void frmGetRss::CheckDone() {
    if (!job_ || !job_->done) return;  // a message from a check already given up
    const std::shared_ptr<Job> job = std::move(job_);
    StopWatchdog(Hwnd());
    Conclude(job->outcome);
}

void frmGetRss::Watchdog() {
    if (!job_) return;
    if (job_->done) {
        CheckDone();
        return;
    }
    const unsigned long long limit = static_cast<unsigned long long>(settings_.timeoutSeconds) * 1000 + kDeadlineSlackMs;
    if (job_->progress.IdleMs() <= limit) return;
    job_->progress.Cancel();
    job_.reset();
    StopWatchdog(Hwnd());
    RssCheckOutcome outcome;
    outcome.error = RssTimeoutError(settings_);
    Conclude(outcome);
}

void frmGetRss::Report(bool updateAvailable) {
    if (env_.reportToMenu) env_.reportToMenu(menu_, updateAvailable);
}

void frmGetRss::Conclude(const RssCheckOutcome& outcome) {
    SharedValues& shared = Shared();
    if (!outcome.ok) {
        LogLine("RSS check: failed (" + outcome.error + ")");
        if (!modal_) {
            // At start-up a failure only takes the red bulb away.
            KeepStartupFailure(outcome.error);
            Report(false);
            if (!destroyed_) Unload();
            return;
        }
        SetStatus(RssErrorText(outcome.error));
        ShowButtons(false);
        Report(false);
        return;
    }

    const RssVerdict& verdict = outcome.verdict;
    // Remembered, so that the next start shows the bulb without asking again.
    if (MRegistry::SaveSettingOrLog(MRegistry::Scope::User, kNewRssVerKey, verdict.version))
        MRegistry::SaveSettingOrLog(MRegistry::Scope::User, kNewUpdateKey, verdict.availableUpdateInfo);
    shared.AvailableUpdate = verdict.availableUpdate;
    shared.AvailableUpdateInfo = verdict.availableUpdateInfo;
    SetStatus(verdict.status);
    LogLine("RSS check: " + (verdict.updateAvailable ? verdict.version + " is available" : std::string("no newer version")));
    ShowButtons(verdict.updateAvailable);
    if (modal_ && !verdict.updateAvailable) EnableTimer1();
    // The menu may open the About dialog from here, and the program may end
    // before it returns.
    Report(verdict.updateAvailable);
    if (!modal_ && !destroyed_) Unload();
}

void frmGetRss::cmdUpgrade_Click() {
    // Only while offered: Enter reaches here during the check too.
    if (!updateOffered_) return;
    if (env_.updateNow) env_.updateNow(Hwnd());
    if (!destroyed_ && Shared().EndRequested) Unload();
}

void frmGetRss::cmdExit_Click() { Unload(); }

void frmGetRss::Timer1_Timer() {
    ::KillTimer(Hwnd(), Timer1);
    timer1_ = false;
    Unload();
}

LRESULT frmGetRss::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kWorkDoneMessage:
        CheckDone();
        return 0;
    case WM_TIMER:
        if (wParam == kWatchdogTimer) Watchdog();
        else if (wParam == Timer1) Timer1_Timer();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) cmdUpgrade_Click();
        else if (LOWORD(wParam) == IDCANCEL) cmdExit_Click();
        return 0;
    case WM_CTLCOLORBTN:
        // The buttons' corners are the window's colour.
        return DialogFrame::HandleMessage(WM_CTLCOLORSTATIC, wParam, lParam);
    case kDpiChangedMessage: {
        // The window stays centred over the menu, as it was placed.
        placing_ = true;
        DialogFrame::HandleMessage(message, wParam, lParam);
        placing_ = false;
        return 0;
    }
    case WM_WINDOWPOSCHANGED:
        if (!placing_ && !(reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_NOMOVE)) moved_ = true;
        break;
    case WM_CLOSE:
        Unload();
        return 0;
    default:
        break;
    }
    return DialogFrame::HandleMessage(message, wParam, lParam);
}

std::optional<DialogFrame::StaticColours> frmGetRss::ColoursOf(HWND) const {
    return StaticColours{::GetSysColor(COLOR_WINDOWTEXT), COLOR_WINDOWTEXT};
}

void frmGetRss::OnDpiRelayout() { SetStatus(WindowText(controls_[txtStatus])); }

namespace {

// The start-up check's window lives until the next check or the end of the
// program; it may be destroyed (with the menu) while its own handler runs.
std::unique_ptr<frmGetRss>& StartupCheck() {
    static std::unique_ptr<frmGetRss> window;
    return window;
}

}  // namespace

void StartRssCheck(HWND menu, bool modal, const RssWindowEnvironment& environment) {
    // A menu closed meanwhile (while its first messages ran) gets no check.
    if (!menu || !::IsWindow(menu)) {
        LogLine("RSS check: not started, the menu has closed");
        return;
    }
    if (modal) {
        frmGetRss window(environment);
        if (window.Load(menu, true)) window.Show();
        return;
    }
    auto& window = StartupCheck();
    if (window && window->Hwnd()) window->Unload();
    window = std::make_unique<frmGetRss>(environment);
    if (!window->Load(menu, false)) window.reset();
}
