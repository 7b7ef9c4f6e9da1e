/*
 * Builds dialog-like windows from a FrameDesign and tables of ControlSpec, with every position
 * given in twips and turned into pixels for the window's DPI. LoadFrame registers the class,
 * creates the window, reads its DPI, makes the fonts and tooltips and sizes the client area;
 * controls are added after it, since they are placed and given fonts from that DPI. Each added
 * control is recorded in placed_ and ids_, so that a DPI change can rebuild the fonts and re-place
 * and re-font every control, and ControlById can find them. HandleMessage paints the background
 * and static controls through ThemeColour and ThemeBrush, so a high-contrast theme takes effect at
 * once.
 */
#include "ui/dialog_frame_win.h"

#include <commctrl.h>

#include <algorithm>

#include "common/late_load_win.h"
#include "ui/accessible_win.h"
#include "ui/colours_win.h"

namespace {

constexpr char kDialogFontFace[] = "Microsoft Sans Serif";
constexpr char kCornerFontFace[] = "Arial";
constexpr char kPanelClass[] = "QuorvaneDialogPanel";
constexpr UINT_PTR kPanelSubclass = 0x5041;  // 'PA'

// The controls in a panel talk to it; the window answers for it, and paints
// the panel's background as its own.
LRESULT CALLBACK PanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_ERASEBKGND:
        return ::SendMessageA(::GetParent(panel), message, wParam, lParam);
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(panel, &PanelProc, kPanelSubclass);
        break;
    default:
        break;
    }
    return ::DefSubclassProc(panel, message, wParam, lParam);
}

// Registered at most once per process: GetClassInfoExA succeeding means the class already exists.
// The class has no background brush, since erasing is forwarded to the parent.
void RegisterPanel() {
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    WNDCLASSEXA panel{sizeof(panel)};
    if (::GetClassInfoExA(instance, kPanelClass, &panel)) return;
    panel.lpfnWndProc = ::DefWindowProcA;
    panel.hInstance = instance;
    panel.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    panel.lpszClassName = kPanelClass;
    ::RegisterClassExA(&panel);
}

// A brush of a design colour for a window class, which outlives every window.
HBRUSH ClassBrush(COLORREF colour) {
    static std::vector<std::pair<COLORREF, HBRUSH>> brushes;
    for (const auto& [c, brush] : brushes)
        if (c == colour) return brush;
    brushes.emplace_back(colour, ::CreateSolidBrush(colour));
    return brushes.back().second;
}

// The rich-text control's class: the current one (msftedit.dll), else the
// older RichEdit 2.0 that every Windows has. The library stays loaded for
// the life of the process, as windows of its class may outlive any dialog.
const char* RichEditClass() {
    // Empty when neither library loads; creating a RichDocument then fails and AddControl returns
    // null.
    static const char* const name = [] {
        if (LoadSystemLibrary("msftedit.dll")) return "RICHEDIT50W";
        if (LoadSystemLibrary("riched20.dll")) return "RichEdit20A";
        return "";
    }();
    return name;
}

struct KindStyle {
    const char* className;
    DWORD style;
    DWORD exStyle;
};

// HiddenLabel and HiddenPanel are created without WS_VISIBLE and stay hidden until shown.
// SS_NOTIFY is set on the labels that must report clicks to their parent. A kind value outside the
// switch gets a plain visible static.
KindStyle StyleOf(ControlKind kind) {
    constexpr DWORD kShown = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    switch (kind) {
    case ControlKind::CornerMark:
        // It may lie over a line of small print across the window's foot,
        // and shows whole over it.
        return {WC_STATICA, WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_NOTIFY, 0};
    case ControlKind::HeadingLabel:
        return {WC_STATICA, kShown | SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_NOTIFY, 0};
    case ControlKind::WrappingHeading:
        return {WC_STATICA, kShown | SS_LEFT | SS_NOPREFIX | SS_NOTIFY, 0};
    case ControlKind::CentredLabel:
        return {WC_STATICA, kShown | SS_CENTER | SS_NOPREFIX, 0};
    case ControlKind::Picture:
        return {WC_STATICA, kShown | SS_OWNERDRAW, 0};
    case ControlKind::Label:
    case ControlKind::BoldLabel:
    case ControlKind::WarningLabel:
        return {WC_STATICA, kShown | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0};
    case ControlKind::LinkLabel:
    case ControlKind::ClickableLabel:
        return {WC_STATICA, kShown | SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_NOTIFY, 0};
    case ControlKind::CentredBanner:
        return {WC_STATICA, kShown | SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX, 0};
    case ControlKind::HiddenLabel:
        return {WC_STATICA, WS_CHILD | WS_CLIPSIBLINGS | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0};
    case ControlKind::CheckBox:
        return {WC_BUTTONA, kShown | BS_AUTOCHECKBOX | WS_TABSTOP, 0};
    case ControlKind::Button:
        return {WC_BUTTONA, kShown | BS_PUSHBUTTON | WS_TABSTOP, 0};
    case ControlKind::DefaultButton:
        return {WC_BUTTONA, kShown | BS_DEFPUSHBUTTON | WS_TABSTOP, 0};
    case ControlKind::GroupBox:
        return {WC_BUTTONA, kShown | BS_GROUPBOX, 0};
    case ControlKind::Edit:
        return {WC_EDITA, kShown | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::ReadOnlyEdit:
        return {WC_EDITA, kShown | ES_AUTOHSCROLL | ES_READONLY, WS_EX_CLIENTEDGE};
    case ControlKind::ReportList:
        return {WC_LISTVIEWA, kShown | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE};
    case ControlKind::RichDocument:
        return {RichEditClass(),
                kShown | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_NOHIDESEL,
                WS_EX_CLIENTEDGE};
    case ControlKind::StatusText:
        return {WC_EDITA, kShown | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0};
    case ControlKind::HiddenPanel:
        return {kPanelClass, WS_CHILD | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT};
    }
    return {WC_STATICA, kShown, 0};
}

// What the standard accessibility object already says for a control: its
// caption without the mnemonic's ampersand.
std::string CaptionName(const char* caption) {
    std::string name;
    for (const char* c = caption ? caption : ""; *c; ++c)
        if (*c != '&' || c[1] == '&') name += *c;
    return name;
}

}  // namespace

unique_hfont DialogFont(UINT dpi, bool bold, double points) { return MakeFont(kDialogFontFace, points, bold, dpi); }

// The whole box is filled first so that margins around a smaller picture show the background. Fit
// Centre keeps the picture's own size unless it is larger than the box, then shrinks it keeping
// its proportions; any other fit stretches it to the box. Example: 200x100 in a 100x100 box gives
// scale min(0.5, 1) = 0.5, so 100x50 drawn 25 pixels from the top. An unscaled picture is copied
// with BitBlt; a scaled one uses HALFTONE, after which the brush origin must be reset.
void DrawPicture(HDC dc, const RECT& box, HBITMAP picture, HBRUSH background, PictureFit fit) {
    ::FillRect(dc, &box, background);
    if (!picture) return;
    BITMAP bm{};
    ::GetObjectA(picture, sizeof(bm), &bm);
    const int boxW = box.right - box.left, boxH = box.bottom - box.top;
    int w = boxW, h = boxH;
    if (fit == PictureFit::Centre) {
        w = bm.bmWidth;
        h = bm.bmHeight;
        if (w > boxW || h > boxH) {
            const double scale = std::min(static_cast<double>(boxW) / w, static_cast<double>(boxH) / h);
            w = static_cast<int>(w * scale + 0.5);
            h = static_cast<int>(h * scale + 0.5);
        }
    }
    const int x = box.left + (boxW - w) / 2, y = box.top + (boxH - h) / 2;
    HDC memory = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(memory, picture);
    if (w == bm.bmWidth && h == bm.bmHeight) {
        ::BitBlt(dc, x, y, w, h, memory, 0, 0, SRCCOPY);
    } else {
        ::SetStretchBltMode(dc, HALFTONE);
        ::SetBrushOrgEx(dc, 0, 0, nullptr);
        ::StretchBlt(dc, x, y, w, h, memory, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    }
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
}

// Destroys the window if it still exists when the frame goes away.
DialogFrame::~DialogFrame() {
    if (Hwnd()) ::DestroyWindow(Hwnd());
}

// Uses dpi_, so it must run after dpi_ is set; controls keep their old fonts until they are sent
// WM_SETFONT again, as OnDpiChanged does.
void DialogFrame::CreateFonts() {
    font_ = DialogFont(dpi_);
    boldFont_ = DialogFont(dpi_, true);
    bannerFont_ = DialogFont(dpi_, true, design_.bannerPoints);
    cornerFont_ = MakeFont(kCornerFontFace, 8.25, false, dpi_);
    linkFont_ = MakeFont(kDialogFontFace, 9.75, true, dpi_, true);
    largeBoldFont_ = DialogFont(dpi_, true, 9.75);
}

// Clears placed_ and ids_ so that a frame can be loaded again. The window is created 100 by 100
// and resized to the design only after its DPI is known; false when creation fails, before any
// fonts or tooltips exist.
bool DialogFrame::LoadFrame(const FrameDesign& design, HWND owner, int extraWidthTwips) {
    design_ = design;
    extraWidth_ = extraWidthTwips;
    owner_ = owner;
    placed_.clear();
    ids_.clear();
    icons_.Load();
    // The class has the design's background; the window paints its own
    // (WM_ERASEBKGND), so that a change of theme shows at once.
    Register(design_.className,
             design_.background != CLR_INVALID ? ClassBrush(design_.background)
                                               : ::GetSysColorBrush(design_.systemBackground),
             icons_.big.get(), icons_.little.get());
    // systemPlaces lets Windows choose the position; otherwise the window starts at 0, 0.
    const int corner = design_.systemPlaces ? CW_USEDEFAULT : 0;
    if (!Create(design_.className, design_.caption, design_.style, design_.exStyle, corner, corner, 100, 100, owner))
        return false;
    icons_.Apply(Hwnd());
    // The DPI is read from the created window, since the monitor it lands on decides it; fonts,
    // tooltips and the client size all depend on it.
    dpi_ = WindowDpi(Hwnd());
    CreateFonts();
    tooltips_.Create(Hwnd(), dpi_);
    const SIZE client = ClientSize();
    SetClientSize(Hwnd(), client.cx, client.cy, dpi_);
    return true;
}

// The extra twips are added to the design's width: a design of 6000 twips with 1500 extra is sized
// as 7500 twips wide; the height does not change.
void DialogFrame::SetExtraWidth(int twips) {
    extraWidth_ = twips;
    const SIZE client = ClientSize();
    SetClientSize(Hwnd(), client.cx, client.cy, dpi_);
}

SIZE DialogFrame::ClientSize() const {
    return SIZE{Twips(static_cast<float>(design_.clientWidthTwips + extraWidth_), dpi_),
                Twips(static_cast<float>(design_.clientHeightTwips), dpi_)};
}

// A null font (RichDocument) means AddControl and OnDpiChanged send no WM_SETFONT, so the document
// keeps its own font.
HFONT DialogFrame::FontFor(ControlKind kind) const {
    if (kind == ControlKind::BoldLabel || kind == ControlKind::GroupBox) return boldFont_.get();
    if (kind == ControlKind::CentredBanner) return bannerFont_.get();
    if (kind == ControlKind::CornerMark) return cornerFont_.get();
    if (kind == ControlKind::LinkLabel) return linkFont_.get();
    if (kind == ControlKind::WarningLabel || kind == ControlKind::HeadingLabel ||
        kind == ControlKind::WrappingHeading)
        return largeBoldFont_.get();
    if (kind == ControlKind::RichDocument) return nullptr;  // the document's own
    return font_.get();
}

// spec.inside is the id of a control added earlier (such as a HiddenPanel); 0 puts the control on
// the frame itself. The id goes in as the HMENU, the way Windows gives child windows their ids.
// When creation fails nothing is recorded and null is returned.
HWND DialogFrame::AddControl(const ControlSpec& spec) {
    const KindStyle style = StyleOf(spec.kind);
    if (spec.kind == ControlKind::HiddenPanel) RegisterPanel();
    HWND parent = spec.inside ? ControlById(spec.inside) : Hwnd();
    const TwipsRect& p = spec.place;
    HWND control = ::CreateWindowExA(style.exStyle, style.className, spec.caption ? spec.caption : "", style.style,
                                     Twips(static_cast<float>(p.left), dpi_), Twips(static_cast<float>(p.top), dpi_),
                                     Twips(static_cast<float>(p.width), dpi_), Twips(static_cast<float>(p.height), dpi_),
                                     parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)),
                                     ::GetModuleHandleA(nullptr), nullptr);
    if (!control) return nullptr;
    if (spec.kind == ControlKind::HiddenPanel) ::SetWindowSubclass(control, &PanelProc, kPanelSubclass, 0);
    // Zero margins on both sides of the status text.
    if (spec.kind == ControlKind::StatusText)
        ::SendMessageA(control, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    if (HFONT font = FontFor(spec.kind)) ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (spec.tooltip) tooltips_.Add(control, spec.tooltip);
    // A caption already names its control; a control without one (a box, a
    // list, a check box whose text is a label beside it) is given its name.
    const bool given = CaptionName(spec.caption) != spec.name.Text();
    if (given) SetAccessibleName(control, std::string(spec.name.Text()));
    // The place is kept in twips, so a later DPI change can recompute the pixels from it.
    placed_.push_back({control, spec.place, spec.kind, std::string(spec.name.Text()), given});
    ids_.emplace_back(spec.id, control);
    return control;
}

void DialogFrame::AddControls(const std::vector<ControlSpec>& table) {
    for (const ControlSpec& spec : table) AddControl(spec);
}

// Linear search; with duplicate ids the first control added wins, and an unknown id gives null.
HWND DialogFrame::ControlById(int id) const {
    for (const auto& [rowId, control] : ids_)
        if (rowId == id) return control;
    return nullptr;
}

std::vector<DialogFrame::Named> DialogFrame::NamedControls() const {
    std::vector<Named> named;
    // A control named from its caption reports the current window text, so a caption changed later
    // is reported as it now reads.
    for (const Placed& p : placed_) named.push_back({p.control, p.given ? p.name : WindowText(p.control)});
    return named;
}

// The stored twips are updated too, so a later DPI change keeps the new place.
void DialogFrame::MovePlace(HWND control, TwipsRect place) {
    for (Placed& p : placed_)
        if (p.control == control) p.place = place;
    ::SetWindowPos(control, nullptr, Twips(static_cast<float>(place.left), dpi_),
                   Twips(static_cast<float>(place.top), dpi_), Twips(static_cast<float>(place.width), dpi_),
                   Twips(static_cast<float>(place.height), dpi_), SWP_NOZORDER | SWP_NOACTIVATE);
}

void DialogFrame::ShowModal(HWND first) {
    if (!Hwnd()) return;
    // Focus tracking starts at first before the modal loop runs.
    focus_.Start(first);
    RunModal(Hwnd(), owner_);
}

void DialogFrame::Unload() { CloseModalWindow(Hwnd(), owner_); }

// The order matters: dpi_ first, then new fonts, then every control re-placed from its twips and
// re-fonted with a redraw, then the client size. Only the top-left of the suggested rectangle is
// used; the size comes from the design's twips. OnDpiRelayout runs after the standard re-placing
// so it can override it, and the tooltip areas are updated last, once the controls have stopped
// moving.
void DialogFrame::OnDpiChanged(UINT dpi, const RECT* suggested) {
    dpi_ = dpi;
    CreateFonts();
    for (const Placed& p : placed_) {
        ::SetWindowPos(p.control, nullptr, Twips(static_cast<float>(p.place.left), dpi_),
                       Twips(static_cast<float>(p.place.top), dpi_), Twips(static_cast<float>(p.place.width), dpi_),
                       Twips(static_cast<float>(p.place.height), dpi_), SWP_NOZORDER | SWP_NOACTIVATE);
        if (HFONT font = FontFor(p.kind)) ::SendMessageA(p.control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    tooltips_.SetDpi(dpi_);
    const SIZE client = ClientSize();
    const POINT corner{suggested ? suggested->left : 0, suggested ? suggested->top : 0};
    SetClientSize(Hwnd(), client.cx, client.cy, dpi_, suggested ? &corner : nullptr);
    OnDpiRelayout();
    tooltips_.UpdateAreas();
    ::InvalidateRect(Hwnd(), nullptr, TRUE);
}

// The design colour, swapped for the system colour under high contrast; with no design colour, the
// system colour itself.
HBRUSH DialogFrame::BackgroundBrush() const {
    if (design_.background != CLR_INVALID) return ThemeBrush(ClassBrush(design_.background), design_.systemBackground);
    return ::GetSysColorBrush(design_.systemBackground);
}

LRESULT DialogFrame::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Painted here rather than by the class brush, so a theme switch shows at the next erase;
    // returning 1 tells Windows the background is done.
    case WM_ERASEBKGND: {
        RECT r{};
        ::GetClientRect(Hwnd(), &r);
        ::FillRect(reinterpret_cast<HDC>(wParam), &r, BackgroundBrush());
        return 1;
    }
    case WM_CTLCOLORSTATIC:
        // Only controls with colours of their own are handled here; a control without a background
        // colour of its own shows the window's background. Every returned brush is a cached or
        // system brush, so it stays valid after the message.
        if (const auto colours = ColoursOf(reinterpret_cast<HWND>(lParam))) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            ::SetTextColor(dc, ThemeColour(colours->text, colours->systemText));
            if (colours->background != CLR_INVALID) {
                ::SetBkColor(dc, ThemeColour(colours->background, colours->systemBackground));
                return reinterpret_cast<LRESULT>(
                    ThemeBrush(ClassBrush(colours->background), colours->systemBackground));
            }
            ::SetBkColor(dc, design_.background != CLR_INVALID
                                 ? ThemeColour(design_.background, design_.systemBackground)
                                 : ::GetSysColor(design_.systemBackground));
            return reinterpret_cast<LRESULT>(BackgroundBrush());
        }
        break;
    case WM_ACTIVATE:
        focus_.OnActivate(Hwnd(), wParam);
        return 0;
    // The new DPI is in the high word of wParam.
    case kDpiChangedMessage:
        OnDpiChanged(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    default:
        // The change is followed here and the base handler still sees the message.
        FollowThemeChange(Hwnd(), message, wParam);
        break;
    }
    return BaseWindow::HandleMessage(message, wParam, lParam);
}
