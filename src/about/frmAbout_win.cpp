/*
 * Builds the About dialog on a DialogFrame and runs it modally. Load creates the frame and its
 * controls from the Design table and kRows, then fills in the texts in SetUp, then turns the twip
 * layout into pixel positions and centres the window. SetUp wraps each step in Try, so a step that
 * throws is logged and the next step still runs. Each measured label size goes into layout_, and
 * ApplyLayout converts layout_ at the current DPI; FitUpdateLine and OnDpiRelayout re-run that
 * path. Every outside action (web pages, e-mail, message boxes, the updater, installation
 * detection, other dialogs) goes through AboutEnvironment's function members, which Program fills
 * with the real calls.
 */
#include "about/frmAbout_win.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "common/automation_win.h"
#include "update/update_check_win.h"
#include "common/library.h"
#include "common/library_win.h"
#include "common/log.h"
#include "common/shared_values.h"
#include "dialogs/frmGlobal_win.h"
#include "dialogs/frmHelp_win.h"
#include "resources/resource.h"
#include "resources/version.h"
#include "sage/sage_detect_win.h"
#include "settings/settings.h"
#include "ui/accessible_win.h"
#include "ui/dialog_frame_win.h"
#include "ui/colours_win.h"
#include "ui/keyboard_win.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kLinkBlue = RGB(0, 0, 255);
constexpr COLORREF kVisitedMagenta = RGB(255, 0, 255);
constexpr COLORREF kLineGrey = RGB(128, 128, 128);
constexpr UINT_PTR kSubclassId = 1;
// Control ids are 100 plus the AboutControl value; HandleMessage maps an id back by subtracting
// 100.
constexpr int kFirstId = 100;

// A fixed dialog frame with only the close box; owned, so it stays out of
// the task bar. Its size follows the texts (the layout).
constexpr FrameDesign kFrame{"QuorvaneAbout", "About", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                             WS_EX_DLGMODALFRAME, 0, 0, RGB(255, 255, 255), COLOR_WINDOW};

// Because cmdOK uses IDOK, it reaches cmdOK_Click through the IDOK branch of HandleMessage, not
// through the 100-based range.
int IdOf(AboutControl control) { return control == cmdOK ? IDOK : kFirstId + control; }  // Enter presses Exit

struct AboutRow {
    AboutControl control;
    bool autoSize;  // the label's size follows its text
    // When false, the control is hidden as soon as it is created.
    bool visible;
};

// In tab order first (the three buttons), then the rest; labels take no
// focus. Places come from the layout.
const std::vector<ControlSpec>& Design() {
    using K = ControlKind;
    // Built on the first call and then kept for the life of the program.
    static const std::vector<ControlSpec> table{
        {IdOf(cmdOK), K::DefaultButton, {}, "Exit", AccessibleName("Exit"),
         "Click this button to close the About dialog"},
        {IdOf(cmdWebUpdate), K::Button, {}, "Check for Update", AccessibleName("Check for Update"),
         "Click this button to check whether there are any updates available for this program.  If there are they "
         "will be installed automatically."},
        {IdOf(cmdEula), K::Button, {}, "EULA", AccessibleName("EULA"),
         "Click this button to view the End User Licence Agreement (EULA)"},
        // A picture has no text to read.
        {IdOf(Image1), K::Picture, {}, "", AccessibleName("Pelto logo")},
        {IdOf(lblTitle), K::HeadingLabel, {}, "Application Title", AccessibleName("Application Title")},
        {IdOf(lblVersion), K::HeadingLabel, {}, "Version", AccessibleName("Version")},
        {IdOf(lblRegion), K::HeadingLabel, {}, "Region", AccessibleName("Region")},
        {IdOf(lblWb), K::HeadingLabel, {}, "Web:", AccessibleName("Web:")},
        {IdOf(lblWeb), K::LinkLabel, {}, "Your Pelto Reseller", AccessibleName("Your Pelto Reseller")},
        {IdOf(lblHp), K::HeadingLabel, {}, "Help:", AccessibleName("Help:")},
        {IdOf(lblHlp), K::LinkLabel, {}, "Pelto Installation Notes", AccessibleName("Pelto Installation Notes")},
        {IdOf(lblLg), K::HeadingLabel, {}, "Legal:", AccessibleName("Legal:")},
        {IdOf(lblPnote), K::LinkLabel, {}, "Privacy Notice", AccessibleName("Privacy Notice")},
        {IdOf(lblEm), K::HeadingLabel, {}, "Email:", AccessibleName("Email:")},
        {IdOf(lblEmail), K::LinkLabel, {}, "support@pelto.co.uk", AccessibleName("support@pelto.co.uk")},
        {IdOf(lblUpdate), K::WrappingHeading, {}, "Click this button to check that your program is up to date ==>",
         AccessibleName("Click this button to check that your program is up to date ==>"),
         "Double-click here, or press Enter, to see what the last update check did"},
        {IdOf(lblCopyright), K::HeadingLabel, {}, "Copyright", AccessibleName("Copyright")},
        {IdOf(lblTrade), K::CentredLabel, {}, "Sage", AccessibleName("Sage")},
        // Its tooltip says which build this is.
        {IdOf(lblDvr), K::CornerMark, {}, "v34", AccessibleName("v34"), ""},
    };
    return table;
}

// One row for each control, looked up by value through RowOf and the loops. lblEm and lblEmail are
// created hidden, and only labels whose text sets their size are auto-sized.
constexpr AboutRow kRows[] = {
    {cmdOK, false, true},       {cmdWebUpdate, false, true}, {cmdEula, false, true},   {Image1, false, true},
    {lblTitle, true, true},     {lblVersion, true, true},    {lblRegion, true, true},  {lblWb, true, true},
    {lblWeb, true, true},       {lblHp, true, true},         {lblHlp, true, true},     {lblLg, true, true},
    {lblPnote, true, true},     {lblEm, true, false},        {lblEmail, true, false},  {lblUpdate, false, true},
    {lblCopyright, true, true}, {lblTrade, false, true},     {lblDvr, true, true},
};

const AboutRow& RowOf(AboutControl control) {
    for (const AboutRow& r : kRows)
        if (r.control == control) return r;
    // A control that is not found falls back to cmdOK's row, which asks for no auto-sizing.
    return kRows[0];
}

bool IsLink(AboutControl control) {
    // The four link labels: they are drawn blue, show a hand cursor, take the keyboard focus and
    // run Link_Click.
    return control == lblWeb || control == lblHlp || control == lblPnote || control == lblEmail;
}

// A set-up step that fails is skipped and the set-up goes on.
template <typename Step>
void Try(Step&& step) {
    try {
        // Only std::exception is caught: its message goes to the log and the caller moves on to
        // its next step.
        step();
    } catch (const std::exception& error) {
        LogLine(std::string("Error skipped in the About box's set-up: ") + error.what());
    }
}

}  // namespace

AboutEnvironment AboutEnvironment::Program() {
    AboutEnvironment env;
    // The program's facts come from the constants in the version header.
    env.facts.fileDescription = QV_FILE_DESCRIPTION;
    env.facts.legalCopyright = QV_LEGAL_COPYRIGHT;
    env.facts.legalTrademarks = QV_LEGAL_TRADEMARKS;
    env.facts.major = QV_VERSION_MAJOR;
    env.facts.minor = QV_VERSION_MINOR;
    env.facts.revision = QV_VERSION_REVISION;
    env.programFolder = ProgramFolder();
    env.createUpdater = &CreateUpdater;
    env.openWebPage = [](std::string_view key, HWND owner, std::string_view extra) { OpenWebPage(key, owner, extra); };
    env.startEmail = [](std::string_view address, HWND owner) { StartEmail(address, owner); };
    env.messageBox = SystemMessageBox();
    env.showDocumentViewer = &RunDocumentViewer;
    env.showGlobalOptions = &RunGlobalOptions;
    // Starts the check on the dialog itself, with the program's own check environment.
    env.runUpdateCheck = [](frmAbout& about) { about.StartUpdateCheck(UpdateCheckEnvironment::Program()); };
    env.detectSage = [] { ApplySageToAboutValues(InstalledSage(), Shared()); };
    return env;
}

frmAbout::frmAbout(AboutEnvironment environment) : env_(std::move(environment)) {
    // Every control starts black; the loop then turns the four links blue.
    colours_.fill(kBlack);
    for (const AboutRow& r : kRows)
        if (IsLink(r.control)) colours_[r.control] = kLinkBlue;
}

frmAbout::~frmAbout() {
    // Destroys the window if it is still open when the object goes.
    if (Hwnd()) Unload();
}

bool frmAbout::Load(HWND owner) {
    // The order matters: the controls must exist before SetUp writes their texts, and SetUp's
    // measured sizes must be in layout_ before ApplyLayout places them.
    if (!LoadFrame(kFrame, owner)) return false;
    CreateControls();
    SetUp();
    ApplyLayout();
    CentreOnScreen();
    return true;
}

// cmdOK gets the first focus.
void frmAbout::Show() { ShowModal(controls_[cmdOK]); }

void frmAbout::Unload() { DialogFrame::Unload(); }

void frmAbout::OnDestroyed() {
    check_.reset();  // abandons a check still running, with its download
    // The updater goes after the check, because the check was built holding a reference to it.
    oWod_.reset();
}

void frmAbout::StartUpdateCheck(UpdateCheckEnvironment environment) {
    // With no updater, or with a check already running, nothing starts.
    if (!oWod_ || UpdateChecking()) return;
    check_ = std::make_unique<UpdateCheck>(*this, *oWod_, std::move(environment));
    check_->Start();
}

void frmAbout::UpdateCheckRunning(bool running, const std::string& log) {
    ::EnableWindow(controls_[cmdWebUpdate], running ? FALSE : TRUE);  // one check at a time
    // The update line's double-click shows the log of this check, not the
    // one read when the dialog opened.
    if (!running && !log.empty()) updateLogText_ = log;
}

HFONT frmAbout::FontOf(AboutControl control) const {
    // The control's own font, which AutoSize and FitUpdateLine measure with.
    return reinterpret_cast<HFONT>(::SendMessageA(controls_[control], WM_GETFONT, 0, 0));
}

// The larger bitmap from 120 DPI upwards and the design bitmap below that; the reset drops the
// earlier picture, so a DPI change swaps it.
void frmAbout::LoadPicture() {
    picture_.reset(static_cast<HBITMAP>(::LoadImageA(::GetModuleHandleA(nullptr),
                                                     MAKEINTRESOURCEA(Dpi() >= 120 ? IDB_ABOUT_150 : IDB_ABOUT),
                                                     IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
}

void frmAbout::CreateControls() {
    AddControls(Design());
    for (const AboutRow& r : kRows) {
        // controls_ is indexed by AboutControl and filled from the ids that Design gave to the
        // controls.
        controls_[r.control] = ControlById(IdOf(r.control));
        if (!r.visible) ::ShowWindow(controls_[r.control], SW_HIDE);
        // The label is sized from its design text now; SetCaption sizes it again for each new
        // text.
        if (r.autoSize) AutoSize(r.control);
    }
    ::SetWindowSubclass(controls_[cmdWebUpdate], &frmAbout::ButtonSubclass, kSubclassId,
                        reinterpret_cast<DWORD_PTR>(this));
    SetAccessibleName(controls_[Image1], "Pelto logo", ROLE_SYSTEM_GRAPHIC);
    // The links take the focus too, after the three buttons in the tab order.
    for (const AboutRow& r : kRows)
        if (IsLink(r.control)) {
            const AboutControl link = r.control;
            // link is copied into the lambda, because r is only valid during the loop.
            MakeKeyboardLink(controls_[link], [this, link] { Link_Click(link); });
        }
    // The last check's log is otherwise a double-click away: last in the tab
    // order, it opens with Enter or Space.
    MakeKeyboardLink(controls_[lblUpdate], [this] { lblUpdate_DblClick(); });
    LoadPicture();
}

void frmAbout::SetUp() {
    SharedValues& shared = Shared();
    const ProgramFacts& facts = env_.facts;

    // The Sage on this PC is looked for when the dialog first needs it, not
    // while the menu starts.
    Try([&] {
        if (env_.detectSage) env_.detectSage();
    });

    // 1. The updater object; without one the update button says so later.
    Try([&] {
        // A missing factory leaves no updater, the same as a factory that returns none.
        oWod_ = env_.createUpdater ? env_.createUpdater(env_.programFolder) : nullptr;
        if (oWod_) oWod_->CloseProgramToInstall = true;
    });
    // 2.
    shared.EndRequested = false;
    // 3, 4, 5: a title too long for the design makes the dialog wider.
    Try([&] { ::SetWindowTextA(Hwnd(), AboutCaption(facts).c_str()); });
    Try([&] { SetCaption(lblTitle, facts.fileDescription); });
    // layout_ already holds the title's measured width, because SetCaption auto-sized it just
    // before.
    Try([&] { widthExcess_ = TitleWidthExcess(layout_, layout_.controls[lblTitle].width); });
    // 6.
    Try([&] { SetCaption(cmdOK, CloseButtonCaption(shared.MenuShown)); });
    // 7. SdoInfoText is asked in every case, even when its text is not shown.
    Try([&] {
        VersionLineInput in;
        in.facts = facts;
        in.sdoProgId = shared.SdoProgId;
        in.sdoInfoText = SdoInfoText(shared.SdoInfo);
        in.noSdoInfo = shared.NoSdoInfo;
        in.regionName = shared.RegionName;
        in.regionDetail1 = shared.RegionDetail1;
        in.regionDetail2 = shared.RegionDetail2;
        SetCaption(lblVersion, VersionLine(in));
        // This must run after VersionLine's caption is set, because the probe appends the engine's
        // version to that caption.
        if (!in.sdoProgId.empty()) ProbeSdoEngine();
        SetCaption(lblRegion, RegionLine(in));
    });
    // The version and region lines get room as the title does.
    Try([&] {
        widthExcess_ = std::max(widthExcess_, LinesWidthExcess(layout_, layout_.controls[lblVersion].width,
                                                               layout_.controls[lblRegion].width));
    });
    // The widening stops at the work area, so that the buttons at the right
    // stay on the screen; a line still too long ends in "..." and shows whole
    // in its tip.
    Try([&] {
        // How many twips the client area can still grow before the window leaves its work area.
        const int room = MaxWidthExcess();
        if (widthExcess_ <= room) return;
        widthExcess_ = room;
        // The rightmost end allowed for a line: the widened client width less the same 120-twip
        // margin that Excess uses.
        const float right = layout_.clientWidth + static_cast<float>(room) - 120.0f;
        for (const AboutControl line : {lblVersion, lblRegion}) {
            TwipRect& box = layout_.controls[line];
            if (box.left + box.width <= right) continue;
            // The line is cut back to that limit, never to a width below zero.
            box.width = std::max(0.0f, right - box.left);
            HWND label = controls_[line];
            ::SetWindowLongA(label, GWL_STYLE, (::GetWindowLongA(label, GWL_STYLE) & ~SS_TYPEMASK) | SS_LEFT |
                                                   SS_ENDELLIPSIS);
            // The tip holds the whole text, read back from the label before the ellipsis shortens
            // what it shows.
            tooltips().Add(label, WindowText(label));
        }
    });
    // 8.
    Try([&] { WidenAboutLayout(layout_, widthExcess_); });
    // 9. Both names are always tested.
    Try([&] {
        const auto candidates = EulaCandidates(env_.programFolder, shared.EulaSuffix);
        const bool variant = FileExists(candidates[0]);
        const bool plain = FileExists(candidates[1]);
        ::ShowWindow(controls_[cmdEula], variant || plain ? SW_SHOWNA : SW_HIDE);
    });
    // 10. lblDvr keeps its caption, and the size it took from it.
    Try([&] {
        // Re-anchored to the corner with its auto-sized width and height, after any widening, so
        // that it follows the new right edge.
        PlaceCornerLabel(layout_, layout_.controls[lblDvr].width, layout_.controls[lblDvr].height);
        tooltips().SetText(controls_[lblDvr], LibraryTooltip(LibraryVersion));
    });
    // 11 to 14.
    Try([&] { SetCaption(lblWeb, "Your Pelto Reseller"); });
    Try([&] { SetCaption(lblEmail, shared.SupportEmail); });
    Try([&] { SetCaption(lblCopyright, CopyrightLine(facts)); });
    Try([&] { SetCaption(lblTrade, facts.legalTrademarks); });
    // 15.
    lastUpdateCheck_ = MRegistry::ReadSettingOr(MRegistry::Scope::User, MRegistry::SettingName::UpdateChk, "");
    // An unset log reads as empty; UpdateCheckRunning replaces it when a check ends with a log.
    updateLogText_ = MRegistry::ReadSettingOr(MRegistry::Scope::User, MRegistry::SettingName::UpdateLog, "");
    // 16.
    Try([&] { SetCaption(lblUpdate, UpdateLine(shared.AvailableUpdate, lastUpdateCheck_)); });
}

void frmAbout::ProbeSdoEngine() {
    // Created from the ProgID each time; if there is no engine object, the version line keeps
    // ending in its colon.
    AutomationObject engine = AutomationObject::Create(Shared().SdoProgId);
    if (!engine) return;
    // Only a DLLVersion text that the engine returns is appended to what VersionLine wrote.
    if (const auto version = engine.GetText("DLLVersion"))
        SetCaption(lblVersion, WindowText(controls_[lblVersion]) + *version);
}

void frmAbout::SetCaption(AboutControl control, const std::string& text) {
    ::SetWindowTextA(controls_[control], text.c_str());
    // Auto-sized labels take the size of their new text, and the update line refits its wrapped
    // box.
    if (RowOf(control).autoSize) AutoSize(control);
    if (control == lblUpdate) FitUpdateLine();
}

void frmAbout::FitUpdateLine() {
    HWND label = controls_[lblUpdate];
    const std::string text = WindowText(label);
    // Always measured against the design box, so a refit never starts from a box an earlier text
    // made larger.
    const TwipRect design = AboutDesignLayout().controls[lblUpdate];
    const SelectedDc measure(label, FontOf(lblUpdate));
    const TEXTMETRICA metrics = measure.Metrics();
    // The width is fixed at the design width in pixels; DT_CALCRECT then sets bottom to the height
    // of the wrapped text.
    RECT box{0, 0, Twips(design.width, Dpi()), 0};
    ::DrawTextA(measure.get(), text.c_str(), static_cast<int>(text.size()), &box,
                DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    // The height is rounded up to whole lines: 40 pixels at a 16-pixel line gives 3 lines. A zero
    // line-height metric counts as one line.
    const int lines = metrics.tmHeight > 0 ? (box.bottom + metrics.tmHeight - 1) / metrics.tmHeight : 1;
    layout_.controls[lblUpdate] = UpdateLineBox(design, lines, PixelsToTwips(metrics.tmHeight, Dpi()));
    // Before the window is shown, Load's own ApplyLayout places the box.
    if (Hwnd() && ::IsWindowVisible(Hwnd())) ApplyLayout();
}

void frmAbout::AutoSize(AboutControl control) {
    HWND label = controls_[control];
    const std::string text = WindowText(label);
    const SelectedDc measure(label, FontOf(control));
    const SIZE size = measure.TextExtent(text);
    const TEXTMETRICA metrics = measure.Metrics();
    TwipRect& r = layout_.controls[control];
    // The width comes from the text's extent and the height is one line of the font, both
    // converted to twips at the current DPI.
    r.width = PixelsToTwips(size.cx, Dpi());
    r.height = PixelsToTwips(metrics.tmHeight, Dpi());
}

void frmAbout::ApplyLayout() {
    for (int i = 0; i < AboutControlCount; ++i) {
        const TwipRect& r = layout_.controls[i];
        // The right and bottom edges are converted separately and then subtracted, so rounding
        // never opens a gap between a box and its neighbours.
        const int left = Twips(r.left, Dpi()), top = Twips(r.top, Dpi());
        ::SetWindowPos(controls_[i], nullptr, left, top, Twips(r.Right(), Dpi()) - left,
                       Twips(r.top + r.height, Dpi()) - top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The client area grows with any widening, at the current DPI.
    SetClientSize(Hwnd(), Twips(layout_.clientWidth, Dpi()), Twips(layout_.clientHeight, Dpi()), Dpi());
    ::InvalidateRect(Hwnd(), nullptr, TRUE);
}

int frmAbout::MaxWidthExcess() const {
    // Uses the owner's work area when there is an owner, which is the screen the dialog is centred
    // on.
    const RECT work = WorkAreaOf(Owner() ? Owner() : Hwnd());
    // The width the frame adds: the outer size of a client area of zero size.
    const SIZE frame = OuterSizeForClient(Hwnd(), 0, 0, Dpi());
    const int room = static_cast<int>(PixelsToTwips(work.right - work.left - frame.cx, Dpi()));
    // The client width is rounded up before subtracting. For example, 12000 twips of room against
    // a client of 8415 leaves 3584 to grow; the result is never below 0.
    return std::max(0, room - static_cast<int>(std::ceil(layout_.clientWidth)));
}

void frmAbout::CentreOnScreen() {
    // Centred on the screen of its owner, not over the owner.
    CentreInWorkArea(Hwnd(), Owner());
}

void frmAbout::SetUpdateLine(const std::string& text) { SetCaption(lblUpdate, text); }

HBRUSH frmAbout::Background() {
    return ThemeBrush(static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)), COLOR_WINDOW);
}

int frmAbout::IndexOf(HWND control) const {
    for (int i = 0; i < AboutControlCount; ++i)
        if (controls_[i] == control) return i;
    // -1 for a window that is not one of the dialog's controls.
    return -1;
}

void frmAbout::cmdOK_Click() { Unload(); }

void frmAbout::Link_Click(AboutControl label) {
    if (!IsLink(label)) return;
    // Marks the link as visited and repaints it magenta before its action runs.
    colours_[label] = kVisitedMagenta;
    ::InvalidateRect(controls_[label], nullptr, TRUE);
    switch (label) {
    case lblWeb:
        if (env_.openWebPage) env_.openWebPage("about", Hwnd(), "");
        break;
    case lblHlp:
        if (env_.openWebPage) env_.openWebPage("abthelp", Hwnd(), "");
        break;
    case lblPnote:
        if (env_.openWebPage) env_.openWebPage("privacy", Hwnd(), "");
        break;
    case lblEmail:
        // Writes to the address the label shows, which SetUp took from the shared support address.
        if (env_.startEmail) env_.startEmail(WindowText(controls_[lblEmail]), Hwnd());
        break;
    default:
        break;
    }
}

void frmAbout::cmdEula_Click() {
    // Set only while the viewer runs, and cleared once it returns.
    Shared().RequestedDocument = "EULA";
    if (env_.showDocumentViewer) env_.showDocumentViewer(Hwnd());
    Shared().RequestedDocument.clear();
    // An agreement turned down in the viewer ends the program: the dialog
    // steps aside so that its owner can end it.
    if (Shared().EndRequested && Hwnd()) Unload();
}

void frmAbout::lblUpdate_DblClick() {
    const SharedValues& shared = Shared();
    if (env_.messageBox)
        env_.messageBox(Hwnd(), UpdateDetailsText(shared.AvailableUpdate, shared.AvailableUpdateInfo, updateLogText_),
                        ProgramTitle(), MB_OK);
}

void frmAbout::cmdWebUpdate_MouseUp(int button) {
    // Only button 2 (the right button) opens the global options; buttons 1 and 4 do nothing here.
    if (button == 2 && env_.showGlobalOptions) env_.showGlobalOptions(Hwnd());
}

void frmAbout::cmdWebUpdate_Click() {
    const SharedValues& shared = Shared();
    // When updates are blocked, the click does nothing and shows no message.
    if (shared.UpdateBlocked) return;
    if (shared.UpdateCheckDisabled) {
        if (env_.messageBox)
            env_.messageBox(Hwnd(), kUpdateCheckDisabledMessage, kUpdateCheckCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!oWod_) {
        // No check can be made without the updater.
        if (env_.messageBox)
            env_.messageBox(Hwnd(), kUpdaterMissingMessage, kUpdateCheckCaption, MB_OK | MB_ICONSTOP);
        return;
    }
    // The environment decides how the check starts; Program's version calls StartUpdateCheck,
    // which refuses a second check.
    if (env_.runUpdateCheck) env_.runUpdateCheck(*this);
}

void frmAbout::Paint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(Hwnd(), &ps);
    HPEN pen = ::CreatePen(PS_SOLID, 1, ThemeColour(kLineGrey, COLOR_WINDOWTEXT));
    // The old pen is selected back in before the new pen is deleted.
    HGDIOBJ old = ::SelectObject(dc, pen);
    for (const TwipLine& line : layout_.lines) {
        const int y = Twips(line.y, Dpi());
        ::MoveToEx(dc, Twips(line.x1, Dpi()), y, nullptr);
        ::LineTo(dc, Twips(line.x2, Dpi()) + 1, y);  // the end point is part of the line
    }
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
    ::EndPaint(Hwnd(), &ps);
}

void frmAbout::DrawPicture(const DRAWITEMSTRUCT& item) {
    // At DPIs between the two drawn sizes the picture is scaled to its box.
    ::DrawPicture(item.hDC, item.rcItem, picture_.get(), Background(), PictureFit::Fill);
}

SIZE frmAbout::ClientSize() const {
    // Computed from the layout at the current DPI, so it includes any widening.
    return SIZE{Twips(layout_.clientWidth, Dpi()), Twips(layout_.clientHeight, Dpi())};
}

void frmAbout::OnDpiRelayout() {
    // The fonts are the new DPI's: the labels measure their texts again.
    for (const AboutRow& r : kRows)
        if (r.autoSize) AutoSize(r.control);
    // The corner label was measured again above, so it is re-anchored at its new size.
    PlaceCornerLabel(layout_, layout_.controls[lblDvr].width, layout_.controls[lblDvr].height);
    // The update line is refitted, because its line height changed with the font.
    FitUpdateLine();
    // Picks the bitmap for the new DPI.
    LoadPicture();
    // Runs last, so that every box changed above is placed.
    ApplyLayout();
}

LRESULT CALLBACK frmAbout::ButtonSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR data) {
    // The dialog pointer that CreateControls passed to SetWindowSubclass.
    auto* self = reinterpret_cast<frmAbout*>(data);
    try {
        // The keyboard's context-menu request does what the right button does.
        switch (ContextMenuKey(message, wParam)) {
        case ContextKey::Request:
            self->cmdWebUpdate_MouseUp(2);
            return 0;
        case ContextKey::Swallow:
            return 0;
        case ContextKey::None:
            break;
        }
        // Buttons 1, 2 and 4 stand for left, right and middle; the message still goes on to the
        // default handling below, so the button still clicks.
        if (message == WM_RBUTTONUP) self->cmdWebUpdate_MouseUp(2);
        else if (message == WM_LBUTTONUP) self->cmdWebUpdate_MouseUp(1);
        else if (message == WM_MBUTTONUP) self->cmdWebUpdate_MouseUp(4);
    } catch (const std::exception& error) {
        LogLine(std::string("Error skipped at the About box's update button: ") + error.what());
    }
    // Removed on the last message the button receives, so the subclass does not outlive the
    // button.
    if (message == WM_NCDESTROY) ::RemoveWindowSubclass(hwnd, &frmAbout::ButtonSubclass, kSubclassId);
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

LRESULT frmAbout::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // A running check sees each message first and may consume it.
    if (check_ && check_->HandleMessage(message, wParam)) return 0;
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        // IDCANCEL closes the dialog, just as IDOK does.
        if (id == IDOK || id == IDCANCEL) {
            cmdOK_Click();
            return 0;
        }
        const auto control = static_cast<AboutControl>(id - 100);
        // Ids outside the range 100 to 100 + AboutControlCount - 1 are ignored.
        if (id < 100 || id >= 100 + AboutControlCount) return 0;
        if (control == cmdEula && code == BN_CLICKED) cmdEula_Click();
        else if (control == cmdWebUpdate && code == BN_CLICKED) cmdWebUpdate_Click();
        else if (IsLink(control) && code == STN_CLICKED) Link_Click(control);
        else if (control == lblUpdate && code == STN_DBLCLK) lblUpdate_DblClick();
        return 0;
    }
    case WM_CTLCOLORBTN:
        // The buttons' corners are the window's colour.
        return DialogFrame::HandleMessage(WM_CTLCOLORSTATIC, wParam, lParam);
    case WM_SETCURSOR: {
        // wParam is the window under the cursor; only the links get the hand.
        const int index = IndexOf(reinterpret_cast<HWND>(wParam));
        if (index >= 0 && IsLink(static_cast<AboutControl>(index))) {
            ::SetCursor(::LoadCursorA(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    }
    case WM_DRAWITEM:
        DrawPicture(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        // TRUE reports that the owner-drawn picture has been drawn.
        return TRUE;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_CLOSE:
        // Closing from the title bar goes through Unload, the same as Exit.
        Unload();
        return 0;
    default:
        break;
    }
    return DialogFrame::HandleMessage(message, wParam, lParam);
}

std::optional<DialogFrame::StaticColours> frmAbout::ColoursOf(HWND control) const {
    const int index = IndexOf(control);
    const bool link = index >= 0 && IsLink(static_cast<AboutControl>(index));
    // A window that is not one of the controls gets black. Links pair their colour with
    // COLOR_HOTLIGHT, and the other controls pair theirs with COLOR_WINDOWTEXT.
    return StaticColours{index >= 0 ? colours_[index] : kBlack, link ? COLOR_HOTLIGHT : COLOR_WINDOWTEXT};
}

void RunAboutDialog(HWND owner) {
    // Runs the dialog modally; when the object goes out of scope, its destructor unloads any
    // window that is left.
    frmAbout about;
    if (about.Load(owner)) about.Show();
}

void OpenAboutForUpdate(HWND owner, const AboutEnvironment& environment) {
    frmAbout about(environment);
    // If Load fails, no click is posted and nothing is shown.
    if (!about.Load(owner)) return;
    // Posted: the click arrives once the dialog is up and running its loop.
    HWND button = about.ControlHwnd(cmdWebUpdate);
    ::PostMessageA(about.Hwnd(), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
    // Show's modal loop delivers the posted click, which goes through cmdWebUpdate_Click and its
    // guards.
    about.Show();
}
