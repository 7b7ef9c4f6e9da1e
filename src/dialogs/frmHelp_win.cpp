/*
 * Shows the program's help document or its licence agreement in a read-only rich-text viewer and,
 * while this user has not accepted the current agreement, adds a strip with a tick box that
 * decides whether the program goes on. Load creates the controls from one design table, lets
 * ShowDocument pick and stream the document, then sizes the window and places everything through
 * ApplyLayout. ShowDocument sets agreementRequired_ from the agreement's fingerprint and shown_,
 * which together drive UpdateStrip, the layout and the minimum size. Closing passes through
 * CloseRequested and Unload, which either saves the fingerprint as accepted or sets EndRequested.
 * Message boxes, web pages and the printer all come from the HelpEnvironment held in env_.
 */
#include "dialogs/frmHelp_win.h"

#include <commctrl.h>
#include <commdlg.h>
#include <richedit.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "common/library_win.h"
#include "common/log.h"
#include "common/shared_values.h"
#include "resources/resource.h"
#include "settings/settings.h"
#include "ui/accessible_win.h"
#include "ui/colours_win.h"
#include "ui/keyboard_win.h"

namespace {

// Background of the strip and of every label on it; PaintStrip and ColoursOf pair it with
// COLOR_WINDOW.
constexpr COLORREF kStripCyan = RGB(192, 255, 255);
constexpr COLORREF kLinkBlue = RGB(0, 0, 255);
// The privacy link's colour once it has been clicked; lblPnote_Click switches privacyColour_ to
// it.
constexpr COLORREF kVisitedMagenta = RGB(255, 0, 255);
// Colour of the "Tick to Continue" reminder, which UpdateStrip hides once the box is ticked.
constexpr COLORREF kTickRed = RGB(255, 0, 0);
// Id of the tooltip tool that covers the strip's rectangle of the main window. CreateControls adds
// it and ApplyLayout moves it, so both must use the same uId and hwnd.
constexpr UINT_PTR kStripTool = 1;

// Control ids are kFirstId plus the Control index. HandleMessage compares against 100 + control,
// so this value must stay 100.
constexpr int kFirstId = 100;

constexpr FrameDesign kFrame{"QuorvaneDocumentViewer",
                             "Documentation",
                             WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_CLIPCHILDREN,
                             0,
                             static_cast<int>(kHelpDesignWidth),
                             static_cast<int>(kHelpDesignHeight),
                             RGB(255, 255, 255),
                             COLOR_WINDOW};

// Exit takes IDOK so that Enter, through the default button, closes the viewer. Every other
// control gets kFirstId + index, for example cmdPrint becomes 100 + cmdPrint.
int IdOf(frmHelp::Control control) { return control == frmHelp::cmdExit ? IDOK : kFirstId + control; }  // Enter and Esc close

// In tab order: the document, the switch, Print, Exit, the tick box. Places
// follow the window's size (ApplyLayout).
const std::vector<ControlSpec>& Design() {
    using K = ControlKind;
    // Built once and returned by reference, so AddControls and the loop in CreateControls read the
    // same ids. The rectangles are empty because ApplyLayout places every control.
    static const std::vector<ControlSpec> table{
        // Else a reader would announce the whole document as the box's name:
        // it is named by the document it shows, as the title bar says.
        {IdOf(frmHelp::rtbHelp), K::RichDocument, {}, "", AccessibleName("Documentation")},
        {IdOf(frmHelp::cmdEula), K::Button, {}, "EULA", AccessibleName("EULA"), "Click this button to view the EULA."},
        {IdOf(frmHelp::cmdPrint), K::Button, {}, "Print", AccessibleName("Print"),
         "Click this button to print the above document to your default printer."},
        {IdOf(frmHelp::cmdExit), K::DefaultButton, {}, "Exit", AccessibleName("Exit")},
        // The tick box has no caption: readers go by the strip's text.
        {IdOf(frmHelp::chkAgree), K::CheckBox, {}, "",
         AccessibleName("I have read and agree to the EULA and Privacy Notice"),
         "Tick this box if you agree to the EULA and Privacy Policy. If you do not agree the program will terminate "
         "when you click the Close button."},
        {IdOf(frmHelp::lblPnote), K::LinkLabel, {}, "Privacy Notice", AccessibleName("Privacy Notice"),
         "Click here to view our full Privacy Notice on our website."},
        {IdOf(frmHelp::lblAgree), K::BoldLabel, {}, "I have read and agree to the EULA and Privacy Notice",
         AccessibleName("I have read and agree to the EULA and Privacy Notice")},
        {IdOf(frmHelp::lblTick), K::WarningLabel, {}, "<== Tick to Continue", AccessibleName("<== Tick to Continue")},
        {IdOf(frmHelp::lblDvr), K::CornerMark, {}, "v5", AccessibleName("v5")},
    };
    return table;
}

// Inverse of IdOf: IDOK maps back to cmdExit and every other id loses kFirstId. This needs IDOK to
// differ from every kFirstId + n.
frmHelp::Control ControlOf(const ControlSpec& spec) {
    return spec.id == IDOK ? frmHelp::cmdExit : static_cast<frmHelp::Control>(spec.id - kFirstId);
}

// State for EM_STREAMIN: the bytes to hand over and how many of them have been given so far. The
// text must outlive the EM_STREAMIN call that reads it.
struct StreamSource {
    const std::string* text;
    std::size_t done;
};

// The rich-text control calls this repeatedly. Each call copies up to size bytes from where the
// last one stopped, and a call that gives 0 bytes ends the stream. For example, 10000 bytes read
// through a 4096-byte buffer arrive as 4096, 4096, 1808 and then 0.
DWORD CALLBACK ReadStream(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* got) {
    auto* source = reinterpret_cast<StreamSource*>(cookie);
    const std::size_t left = source->text->size() - source->done;
    const std::size_t chunk = std::min<std::size_t>(left, static_cast<std::size_t>(size));
    std::copy_n(source->text->data() + source->done, chunk, buffer);
    source->done += chunk;
    *got = static_cast<LONG>(chunk);
    return 0;
}

// The document is only read: Tab, Enter and Esc act as in any dialog (next
// control, Exit, Exit) instead of being swallowed by the rich-text control,
// and arriving by Tab selects nothing (Print would ask about a selection the
// reader never made).
LRESULT CALLBACK ReadOnlyDocumentKeys(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
    // Removed on WM_NCDESTROY so the subclass never outlives its window; the message is still
    // passed on below.
    if (message == WM_NCDESTROY) ::RemoveWindowSubclass(hwnd, &ReadOnlyDocumentKeys, id);
    const LRESULT result = ::DefSubclassProc(hwnd, message, wParam, lParam);
    // The control's own answer is computed first. The flags are then taken away so the dialog
    // manager keeps Tab, Enter and Esc, and so focus arriving by Tab does not select all the text.
    if (message == WM_GETDLGCODE)
        return result & ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE | DLGC_HASSETSEL);
    // Nothing can be typed here: no text cursor (the control shows and hides
    // it in pairs from now on, so one more hide keeps it hidden).
    if (message == WM_SETFOCUS) ::HideCaret(hwnd);
    // Every other message keeps the control's own result.
    return result;
}

// PrintTarget over a printer device context that it owns; the destructor deletes the DC.
class DefaultPrinter : public PrintTarget {
public:
    explicit DefaultPrinter(HDC dc) : dc_(dc) {}
    ~DefaultPrinter() override { ::DeleteDC(dc_); }
    HDC Dc() override { return dc_; }
    bool StartDocument(const std::string& name) override {
        DOCINFOA doc{sizeof(doc)};
        doc.lpszDocName = name.c_str();
        // StartDoc returns a positive job id on success.
        return ::StartDocA(dc_, &doc) > 0;
    }
    bool StartPage() override { return ::StartPage(dc_) > 0; }
    bool EndPage() override { return ::EndPage(dc_) > 0; }
    // A finished job is ended normally; an interrupted one is aborted so no partial job is left
    // queued.
    void EndDocument(bool completed) override {
        if (completed) ::EndDoc(dc_);
        else ::AbortDoc(dc_);
    }

private:
    HDC dc_;
};

// The agreement beside the program: the variant when it exists, else Eula.rtf.
std::string CurrentEulaPath(const std::string& folder, const std::string& eulaSuffix) {
    return EulaFilePath(folder, eulaSuffix, FileExists(EulaFilePath(folder, eulaSuffix, true)));
}

// Whether this user has yet to accept the agreement with this fingerprint. An
// unreadable setting counts as not accepted: the user is asked again.
bool AcceptanceRequiredFor(const std::string& fingerprint) {
    return AgreementRequired(fingerprint, MRegistry::ReadSettingOr(MRegistry::Scope::User, kEulaAcceptedSetting, ""));
}

}  // namespace

// PD_RETURNDEFAULT with PD_RETURNDC returns the default printer's DC without showing a dialog. The
// device-mode and device-name handles are freed because only the DC is kept. Returns null when
// there is no default printer; otherwise the DC passes to DefaultPrinter.
std::unique_ptr<PrintTarget> OpenDefaultPrinter() {
    PRINTDLGA dialog{sizeof(dialog)};
    dialog.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
    if (!::PrintDlgA(&dialog)) return nullptr;
    if (dialog.hDevMode) ::GlobalFree(dialog.hDevMode);
    if (dialog.hDevNames) ::GlobalFree(dialog.hDevNames);
    if (!dialog.hDC) return nullptr;
    return std::make_unique<DefaultPrinter>(dialog.hDC);
}

// The program's real environment: its folder and title, system message boxes, the web-page opener
// and the default printer.
HelpEnvironment HelpEnvironment::Program() {
    HelpEnvironment env;
    env.programFolder = ProgramFolder();
    env.programTitle = ProgramTitle();
    env.messageBox = SystemMessageBox();
    env.openWebPage = [](std::string_view key, HWND owner, std::string_view extra) { OpenWebPage(key, owner, extra); };
    env.openPrinter = &OpenDefaultPrinter;
    return env;
}

frmHelp::frmHelp(HelpEnvironment environment) : env_(std::move(environment)) {}

// Destroys the window if the object goes while the window still exists.
frmHelp::~frmHelp() {
    if (Hwnd()) ::DestroyWindow(Hwnd());
}

std::string frmHelp::EulaPath() const {
    return CurrentEulaPath(env_.programFolder, Shared().EulaSuffix);
}

// The order matters. The controls must exist before ShowDocument streams into them, and the
// window's width depends on whether the strip shows and on text widths measured from the created
// labels. Returns false, with no window left, when the help document cannot be read.
bool frmHelp::Load(HWND owner) {
    if (!LoadFrame(kFrame, owner)) return false;
    CreateControls();

    // An agreement that was asked for but is missing falls back to the help document.
    HelpDocument wanted = RequestedHelpDocument(Shared().RequestedDocument);
    if (wanted == HelpDocument::Eula && !FileExists(EulaPath())) wanted = HelpDocument::Help;
    // Until the viewer is up, its owner carries any message.
    if (!ShowDocument(wanted, Owner())) {
        ::DestroyWindow(Hwnd());
        return false;
    }

    // The design size, within the work area, centred on it.
    const RECT work = WorkArea();
    // Wide enough for the strip's one row where the screen allows.
    const float width = std::max(kHelpDesignWidth, AgreementStripVisible() ? OneRowHelpClientWidth(TextWidths()) : 0.0f);
    SIZE outer = OuterSizeForClient(Hwnd(), Twips(width, Dpi()), Twips(kHelpDesignHeight, Dpi()), Dpi());
    // Both dimensions are capped to the work area, so the window never starts larger than the
    // screen it opens on.
    outer.cx = std::min<LONG>(outer.cx, work.right - work.left);
    outer.cy = std::min<LONG>(outer.cy, work.bottom - work.top);
    ::SetWindowPos(Hwnd(), nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CentreInWorkArea(Hwnd(), Owner());
    // Controls are placed only after the final size is known.
    ApplyLayout();
    return true;
}

void frmHelp::CreateControls() {
    // The brush is owned by stripBrush_ and is made before any control exists, so the first paint
    // already has it.
    stripBrush_.reset(::CreateSolidBrush(kStripCyan));
    AddControls(Design());
    // controls_ is indexed by Control, which makes controls_[rtbHelp] and the others direct
    // lookups.
    for (const ControlSpec& d : Design()) controls_[ControlOf(d)] = ControlById(d.id);
    // The name is read from the title bar each time it is asked for, and ShowDocument changes the
    // title with each document.
    SetAccessibleName(controls_[rtbHelp], [this] { return WindowText(Hwnd()); });
    ShowFocusOn(controls_[chkAgree], controls_[lblAgree]);
    MakeKeyboardLink(controls_[lblPnote], [this] { lblPnote_Click(); });
    // The strip controls start hidden; the agreement decides.
    for (Control c : {lblAgree, chkAgree, lblTick}) ::ShowWindow(controls_[c], SW_HIDE);
    ::SendMessageA(controls_[rtbHelp], EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
    ::SetWindowSubclass(controls_[rtbHelp], &ReadOnlyDocumentKeys, 1, 0);

    // This tool belongs to the main window, not to a control, and stands for the strip area.
    // TTF_SUBCLASS lets the tooltip see the mouse moving there, and ApplyLayout sets its
    // rectangle. The API takes a non-const text pointer, hence the cast.
    TTTOOLINFOA strip{sizeof(strip)};
    strip.uFlags = TTF_SUBCLASS;
    strip.hwnd = Hwnd();
    strip.uId = kStripTool;
    strip.lpszText = const_cast<char*>("Click this button to toggle between the Help file and the EULA");
    ::SendMessageA(tooltips().Hwnd(), TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&strip));
}

// Returns false only when the file cannot be read. Only a missing help file shows a message, in
// messageOwner, which is the owner while Load runs. On success the document is streamed in, the
// captions change and the strip is updated.
bool frmHelp::ShowDocument(HelpDocument document, HWND messageOwner) {
    const std::string path = document == HelpDocument::Eula ? EulaPath() : HelpFilePath(env_.programFolder);
    std::string bytes;
    if (ReadTextFileEx(path, bytes) != ReadStatus::Ok) {
        if (document == HelpDocument::Help && env_.messageBox)
            env_.messageBox(messageOwner,
                            MissingHelpMessage(env_.programFolder), env_.programTitle, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Once acceptance is required it stays required for this window, so switching documents or
    // changing theme never clears it. Until then the fingerprint is taken afresh each time the
    // agreement is shown.
    if (document == HelpDocument::Eula && !agreementRequired_) {
        eulaFingerprint_ = EulaFingerprint(bytes);
        agreementRequired_ = AcceptanceRequiredFor(eulaFingerprint_);
    }

    // The program's title is substituted before streaming, so the control only ever holds the
    // edited text.
    const std::string text = ReplaceProgramName(bytes, env_.programTitle);
    StreamSource source{&text, 0};
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
    stream.pfnCallback = &ReadStream;
    // The text is read as RTF only if it starts with "{\rtf" (rfind from position 0 tests the
    // prefix); anything else loads as plain text.
    const bool rtf = text.rfind("{\\rtf", 0) == 0;
    ::SendMessageA(controls_[rtbHelp], EM_STREAMIN, rtf ? SF_RTF : SF_TEXT, reinterpret_cast<LPARAM>(&stream));
    // SCF_ALL resets every character to the automatic text and background colours.
    if (HighContrast()) {
        // The document's own colours would vanish on the theme's background.
        CHARFORMAT2A plain{};
        plain.cbSize = sizeof(plain);
        plain.dwMask = CFM_COLOR | CFM_BACKCOLOR;
        plain.dwEffects = CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR;
        ::SendMessageA(controls_[rtbHelp], EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&plain));
    }
    ::SendMessageA(controls_[rtbHelp], EM_SETSEL, 0, 0);
    ::SendMessageA(controls_[rtbHelp], EM_SCROLLCARET, 0, 0);

    // Set before UpdateStrip, which reads it through AgreementStripVisible.
    shown_ = document;
    ::SetWindowTextA(Hwnd(), DocumentCaption(env_.programTitle, document).c_str());
    ::SetWindowTextA(controls_[cmdEula], SwitchButtonCaption(document));
    tooltips().SetText(controls_[cmdEula], SwitchButtonTooltip(document));
    // From the help document the switch leads to an agreement only when there is one.
    ::ShowWindow(controls_[cmdEula],
                 document == HelpDocument::Eula || FileExists(EulaPath()) ? SW_SHOWNA : SW_HIDE);
    // Shows or hides the strip and grows the window if the new minimum needs it.
    UpdateStrip();
    return true;
}

// The strip appears only while acceptance is outstanding and the agreement is the document shown.
bool frmHelp::AgreementStripVisible() const { return agreementRequired_ && shown_ == HelpDocument::Eula; }

// The reminder shows only while the box is unticked. The exit button reads "Close" whenever
// acceptance is outstanding, on either document.
void frmHelp::UpdateStrip() {
    const bool strip = AgreementStripVisible();
    const bool ticked = ::SendMessageA(controls_[chkAgree], BM_GETCHECK, 0, 0) == BST_CHECKED;
    ::ShowWindow(controls_[lblAgree], strip ? SW_SHOWNA : SW_HIDE);
    ::ShowWindow(controls_[chkAgree], strip ? SW_SHOWNA : SW_HIDE);
    ::ShowWindow(controls_[lblTick], strip && !ticked ? SW_SHOWNA : SW_HIDE);
    ::SetWindowTextA(controls_[cmdExit], agreementRequired_ ? "Close" : "Exit");
    // Skipped while there is no window.
    if (Hwnd()) {
        // The smallest size depends on the strip; a window now too small grows.
        RECT client{};
        ::GetClientRect(Hwnd(), &client);
        const int minimum = Twips(MinimumHelpClientWidth(strip, TextWidths()), Dpi());
        // A client width of 0 has no size to correct. For example, a client width of 400 against a
        // minimum of 520 makes the outer width 120 pixels wider, capped to the work area.
        if (client.right > 0 && client.right < minimum) {
            RECT window{};
            ::GetWindowRect(Hwnd(), &window);
            const RECT work = WorkArea();
            const LONG width = std::min(window.right - window.left + minimum - client.right, work.right - work.left);
            ::SetWindowPos(Hwnd(), nullptr, 0, 0, width, window.bottom - window.top,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
}

// Used for the first size and for the track limits.
RECT frmHelp::WorkArea() const {
    // Until it is shown the viewer belongs on its owner's screen.
    return WorkAreaOf(Owner() && !::IsWindowVisible(Hwnd()) ? Owner() : Hwnd());
}

// Widths in twips of the four labels' current texts, each measured in that label's own font. These
// widths feed the layout and the minimum sizes.
HelpTextWidths frmHelp::TextWidths() const {
    const auto measure = [this](Control control, HFONT font) {
        HWND label = controls_[control];
        const std::string text = WindowText(label);
        return PixelsToTwips(SelectedDc(label, font).TextExtent(text).cx, Dpi());
    };
    HelpTextWidths widths;
    const auto fontOf = [this](Control control) {
        return reinterpret_cast<HFONT>(::SendMessageA(controls_[control], WM_GETFONT, 0, 0));
    };
    widths.privacy = measure(lblPnote, fontOf(lblPnote));
    widths.agree = measure(lblAgree, fontOf(lblAgree));
    widths.tick = measure(lblTick, fontOf(lblTick));
    widths.corner = measure(lblDvr, fontOf(lblDvr));
    return widths;
}

// The layout is computed in twips from the client size and converted back to pixels. Width and
// height come from converted edges, so neighbouring controls share edges without rounding gaps;
// for example, left 100.4 and width 50.4 convert as Twips(150.8) - Twips(100.4).
void frmHelp::ApplyLayout() {
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    const HelpLayout l = ComputeHelpLayout(PixelsToTwips(client.right, Dpi()), PixelsToTwips(client.bottom, Dpi()), TextWidths(),
                                           AgreementStripVisible());
    const struct {
        Control id;
        const HelpRect& r;
    } places[] = {
        {rtbHelp, l.rtbHelp},   {lblPnote, l.lblPnote}, {lblAgree, l.lblAgree}, {chkAgree, l.chkAgree},
        {lblTick, l.lblTick},   {cmdEula, l.cmdEula},   {cmdPrint, l.cmdPrint}, {cmdExit, l.cmdExit},
        {lblDvr, l.lblDvr},
    };
    // If the batch cannot be started or fails partway, the remaining controls are moved one at a
    // time.
    HDWP batch = ::BeginDeferWindowPos(ControlCount);
    for (const auto& p : places) {
        const int left = Twips(p.r.left, Dpi()), top = Twips(p.r.top, Dpi());
        const int width = Twips(p.r.left + p.r.width, Dpi()) - left;
        const int height = Twips(p.r.top + p.r.height, Dpi()) - top;
        if (batch)
            batch = ::DeferWindowPos(batch, controls_[p.id], nullptr, left, top, width, height,
                                     SWP_NOZORDER | SWP_NOACTIVATE);
        else
            ::SetWindowPos(controls_[p.id], nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (batch) ::EndDeferWindowPos(batch);
    // The strip runs from the top of the button row to the bottom of the client area. The tooltip
    // tool and the repaint both use this rectangle.
    stripRect_ = {0, Twips(l.picButtons.top, Dpi()), client.right, client.bottom};
    TTTOOLINFOA strip{sizeof(strip)};
    strip.hwnd = Hwnd();
    strip.uId = kStripTool;
    strip.rect = stripRect_;
    ::SendMessageA(tooltips().Hwnd(), TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&strip));
    ::InvalidateRect(Hwnd(), &stripRect_, TRUE);
}

// Paints only the strip's rectangle, using ThemeBrush's result for the strip brush and
// COLOR_WINDOW.
void frmHelp::PaintStrip() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(Hwnd(), &ps);
    ::FillRect(dc, &stripRect_, ThemeBrush(stripBrush_.get(), COLOR_WINDOW));
    ::EndPaint(Hwnd(), &ps);
}

// Focus starts on the document.
void frmHelp::Show() { ShowModal(controls_[rtbHelp]); }

// While acceptance is outstanding, a ticked box saves this agreement's fingerprint for the user,
// and an unticked one sets EndRequested.
void frmHelp::Unload() {
    if (!Hwnd()) return;
    if (agreementRequired_) {
        if (::SendMessageA(controls_[chkAgree], BM_GETCHECK, 0, 0) == BST_CHECKED) {
            // Not recorded: the agreement is simply shown again next time.
            MRegistry::SaveSettingOrLog(MRegistry::Scope::User, kEulaAcceptedSetting, eulaFingerprint_);
            LogLine("Licence agreement accepted");
        } else {
            LogLine("Licence agreement declined: the program ends");
            Shared().EndRequested = true;
        }
    }
    DialogFrame::Unload();
}

std::string frmHelp::DocumentText() const { return WindowText(controls_[rtbHelp]); }

// Returns -1 for a window that is not one of the viewer's controls.
int frmHelp::IndexOf(HWND control) const {
    for (int i = 0; i < ControlCount; ++i)
        if (controls_[i] == control) return i;
    return -1;
}

// The layout is redone because switching can show or hide the strip.
void frmHelp::cmdEula_Click() {
    ShowDocument(shown_ == HelpDocument::Eula ? HelpDocument::Help : HelpDocument::Eula, Hwnd());
    ApplyLayout();
}

void frmHelp::cmdExit_Click() { CloseRequested(); }

// The question is asked only while acceptance is outstanding, the box is unticked and a message
// box is available. Any answer other than Yes keeps the viewer open on the agreement with focus on
// the tick box; Yes, or no question, unloads.
void frmHelp::CloseRequested() {
    const bool unticked = ::SendMessageA(controls_[chkAgree], BM_GETCHECK, 0, 0) != BST_CHECKED;
    if (agreementRequired_ && unticked && env_.messageBox &&
        env_.messageBox(Hwnd(), LeaveUnacceptedQuestion(env_.programTitle), env_.programTitle,
                        MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) {
        // Nothing more is done if the window is gone by the time the question returns.
        if (!Hwnd()) return;
        if (shown_ != HelpDocument::Eula) cmdEula_Click();
        ::SetFocus(controls_[chkAgree]);
        return;
    }
    Unload();
}

// Marks the link as visited and repaints it before the page opens.
void frmHelp::lblPnote_Click() {
    privacyColour_ = kVisitedMagenta;
    ::InvalidateRect(controls_[lblPnote], nullptr, TRUE);
    if (env_.openWebPage) env_.openWebPage("privacy", Hwnd(), "");
}

void frmHelp::chkAgree_Click() { UpdateStrip(); }

void frmHelp::cmdPrint_Click() {
    std::unique_ptr<PrintTarget> printer = env_.openPrinter ? env_.openPrinter() : nullptr;
    if (!printer) {
        if (env_.messageBox)
            env_.messageBox(Hwnd(), "There is no default printer to print to.", env_.programTitle,
                            MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CHARRANGE selection{};
    ::SendMessageA(controls_[rtbHelp], EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    // Code page 1200 counts UTF-16 characters, the same units as the selection positions.
    GETTEXTLENGTHEX length{GTL_DEFAULT, 1200};
    const long textLength = static_cast<long>(
        ::SendMessageA(controls_[rtbHelp], EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0));
    PartialPrintAnswer answer = PartialPrintAnswer::NotAsked;
    // Only certain selections lead to the question; without a message box the answer stays
    // NotAsked.
    if (SelectionAsksAboutPartialPrint(selection.cpMin, selection.cpMax) && env_.messageBox) {
        const int pressed = env_.messageBox(Hwnd(),
                                            "A portion of the document has been selected.\r\n"
                                            "Do you want to restrict the print to the selected portion only ?",
                                            "Partial Print", MB_YESNOCANCEL | MB_ICONQUESTION);
        answer = pressed == IDYES ? PartialPrintAnswer::Yes
                 : pressed == IDNO ? PartialPrintAnswer::No
                                   : PartialPrintAnswer::Cancel;
    }
    // An empty range, for example after Cancel, prints nothing.
    const auto range = PrintedRange(selection.cpMin, selection.cpMax, textLength, answer);
    if (!range) return;
    ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    PrintRange(*printer, range->first, range->last);
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
}

// Prints characters first to last one page at a time and returns the number of pages sent. It
// returns 0 when the document cannot be started, and aborts the job if a page fails.
int frmHelp::PrintRange(PrintTarget& target, long first, long last) {
    if (!target.StartDocument(WindowText(Hwnd()))) return 0;
    int pages = 0;
    bool completed = true;
    FORMATRANGE range{};
    range.chrg.cpMin = first;
    range.chrg.cpMax = last;
    do {
        if (!target.StartPage()) {
            completed = false;
            break;
        }
        HDC dc = target.Dc();
        // Kept at least 1 so MulDiv never divides by zero.
        const int dpiX = std::max(1, ::GetDeviceCaps(dc, LOGPIXELSX));
        const int dpiY = std::max(1, ::GetDeviceCaps(dc, LOGPIXELSY));
        // The printable area, with a half-inch margin inside it.
        range.hdc = dc;
        range.hdcTarget = dc;
        // The page size is in twips: pixels * 1440 / dpi, so 4960 pixels at 600 dpi gives 11904.
        // The text rectangle keeps a 720-twip (half-inch) margin and never shrinks below one inch.
        range.rcPage = {0, 0, ::MulDiv(::GetDeviceCaps(dc, HORZRES), 1440, dpiX),
                        ::MulDiv(::GetDeviceCaps(dc, VERTRES), 1440, dpiY)};
        range.rc = {720, 720, std::max(1440L, range.rcPage.right - 720), std::max(1440L, range.rcPage.bottom - 720)};
        const long next = static_cast<long>(
            ::SendMessageA(controls_[rtbHelp], EM_FORMATRANGE, TRUE, reinterpret_cast<LPARAM>(&range)));
        ++pages;
        if (!target.EndPage()) {
            completed = false;
            break;
        }
        // Also ends the loop when a page formats no characters.
        if (next <= range.chrg.cpMin) break;  // nothing more fits: never loop for ever
        range.chrg.cpMin = next;
    } while (range.chrg.cpMin < range.chrg.cpMax);
    ::SendMessageA(controls_[rtbHelp], EM_FORMATRANGE, FALSE, 0);
    target.EndDocument(completed);
    return pages;
}

LRESULT frmHelp::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        // Enter and Esc both go through Exit, so both get the acceptance check.
        if (id == IDOK || id == IDCANCEL) cmdExit_Click();
        else if (id == 100 + cmdEula && code == BN_CLICKED) cmdEula_Click();
        else if (id == 100 + cmdPrint && code == BN_CLICKED) cmdPrint_Click();
        else if (id == 100 + chkAgree && code == BN_CLICKED) chkAgree_Click();
        else if (id == 100 + lblPnote && code == STN_CLICKED) lblPnote_Click();
        return 0;
    }
    // Buttons take the same colours as the strip's labels.
    case WM_CTLCOLORBTN:
        // The buttons' corners are the strip's colour.
        return DialogFrame::HandleMessage(WM_CTLCOLORSTATIC, wParam, lParam);
    // A hand cursor over the privacy link.
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wParam) == controls_[lblPnote]) {
            ::SetCursor(::LoadCursorA(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    // When minimised, the layout is left as it was.
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) {
            ApplyLayout();
            // The strip's controls move over what the document drew there.
            for (Control c : {lblPnote, lblAgree, chkAgree, lblTick, cmdEula, cmdPrint, cmdExit, lblDvr})
                ::RedrawWindow(controls_[c], nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        }
        return 0;
    // The minimum follows the strip, as does UpdateStrip's growth.
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        if (Hwnd()) {
            const SIZE minimum =
                OuterSizeForClient(Hwnd(), Twips(MinimumHelpClientWidth(AgreementStripVisible(), TextWidths()), Dpi()),
                                   Twips(MinimumHelpClientHeight(), Dpi()), Dpi());
            // On a screen too small for the strip the window may still fit the screen.
            const RECT work = WorkArea();
            info->ptMinTrackSize.x = std::min(minimum.cx, work.right - work.left);
            info->ptMinTrackSize.y = std::min(minimum.cy, work.bottom - work.top);
        }
        return 0;
    }
    case WM_PAINT:
        PaintStrip();
        return 0;
    // The base class handles the message first. The window then takes the suggested rectangle, and
    // the layout is rebuilt at the new DPI.
    case kDpiChangedMessage: {
        // The window takes the size the system suggests, in inches the same.
        DialogFrame::HandleMessage(message, wParam, lParam);
        if (const auto* suggested = reinterpret_cast<const RECT*>(lParam))
            ::SetWindowPos(Hwnd(), nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                           suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        ApplyLayout();
        ::InvalidateRect(Hwnd(), nullptr, TRUE);
        return 0;
    }
    case WM_CLOSE:
        CloseRequested();
        return 0;
    // Other theme-related messages reload the document and skip DialogFrame's handling.
    default:
        // The document is loaded again in the colours of the new theme.
        if (FollowThemeChange(Hwnd(), message, wParam)) {
            if (controls_[rtbHelp]) ShowDocument(shown_, Hwnd());
            return BaseWindow::HandleMessage(message, wParam, lParam);
        }
        break;
    }
    return DialogFrame::HandleMessage(message, wParam, lParam);
}

// The document keeps its own colours. Every other control is painted on the strip's cyan, each
// colour paired with a system colour index. The link uses privacyColour_, the reminder is red, and
// the rest are black.
std::optional<DialogFrame::StaticColours> frmHelp::ColoursOf(HWND control) const {
    const int index = IndexOf(control);
    if (index < 0 || index == rtbHelp) return std::nullopt;
    if (index == lblPnote) return StaticColours{privacyColour_, COLOR_HOTLIGHT, kStripCyan, COLOR_WINDOW};
    return StaticColours{index == lblTick ? kTickRed : RGB(0, 0, 0), COLOR_WINDOWTEXT, kStripCyan, COLOR_WINDOW};
}

// Returns once the viewer closes; nothing is shown if Load fails.
void RunDocumentViewer(HWND owner) {
    frmHelp viewer;
    if (viewer.Load(owner)) viewer.Show();
}

// An unreadable agreement requires no acceptance; otherwise the answer comes from the user's saved
// fingerprint.
bool EulaAcceptanceRequired(const std::string& programFolder, const std::string& eulaSuffix) {
    std::string bytes;
    if (ReadTextFileEx(CurrentEulaPath(programFolder, eulaSuffix), bytes) != ReadStatus::Ok) return false;
    return AcceptanceRequiredFor(EulaFingerprint(bytes));
}
