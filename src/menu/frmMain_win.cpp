#include "menu/frmMain_win.h"

#include <commctrl.h>
#include <shellapi.h>
#include <uxtheme.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "about/frmAbout_win.h"
#include "common/library.h"
#include "common/library_win.h"
#include "common/log.h"
#include "common/shared_values.h"
#include "dialogs/frmGetRss_win.h"
#include "dialogs/frmPleaseWait_win.h"
#include "menu/menu_layout.h"
#include "sage/sage_ini_win.h"
#include "menu/tool_list_win.h"
#include "menu/version_info_win.h"
#include "resources/resource.h"
#include "settings/settings.h"
#include "ui/colours_win.h"
#include "ui/dialog_frame_win.h"

namespace {

constexpr const char* kClassName = kMenuClassName;
constexpr char kTitle[] = "Pelto Tools Menu";
// The list's one row when there is no SAGE.INI to read: without it the menu
// would be a bare logo with nothing to say why.
constexpr char kSageNotFound[] = "Sage 50 Accounts was not found on this computer";
// From this many tools a refresh shows the please-wait notice.
constexpr std::size_t kPleaseWaitTools = 8;
constexpr char kListFontFace[] = "Microsoft Sans Serif";
constexpr double kListFontPoints = 9.75;

struct ControlDesign {
    const char* name;
    RECT twips;  // left, top, width, height
    bool visible;
    const char* caption;
    const char* tooltip;
};

// Design order; the z-order is settled after creation (logo at the bottom).
constexpr ControlDesign kDesign[frmMain::ControlCount] = {
    {"picPin(1)", {1320, 45, 375, 375}, false, "",
     "Click here to unpin the menu from your screen so that it will automatically close when you select a tool"},
    {"picPin(0)", {2625, 45, 375, 375}, true, "",
     "Click here to pin the menu to your screen so that it doesn't close when you select a tool"},
    {"picBulbR", {1680, 0, 480, 480}, false, "", "Checking RSS feed for update"},
    {"picBulbY", {2160, 0, 480, 480}, false, "", "Checking for Updates"},
    {"lviMenu", {120, 1680, 1095, 735}, true, "", nullptr},
    {"lblExit", {1560, 2520, 150, 240}, false, "X", nullptr},
    {"lblMenu", {780, 1380, 1905, 240}, true, kTitle, nullptr},
    {"imgLogo", {60, 60, 2940, 1620}, true, "", nullptr},
    {"lblSize", {1920, 2640, 150, 270}, false, "", nullptr},
};

constexpr UINT_PTR kSubclassId = 1;

LONG& Left(RECT& r) { return r.left; }
LONG& Width(RECT& r) { return r.right; }
LONG& Height(RECT& r) { return r.bottom; }

// Descriptions cached in the settings, else read from the tools' files.
class SettingsDescriptionSource : public DescriptionSource {
public:
    std::string CachedDescription(const std::string& key) override {
        return MRegistry::ReadSettingOr(MRegistry::Scope::User, key, "");
    }
    void StoreDescription(const std::string& key, const std::string& description) override {
        MRegistry::SaveSettingOrLog(MRegistry::Scope::Program, key, description);
    }
    std::string ProgramComments(const std::string& path) override {
        // Between the tools' files the please-wait notice keeps its timer.
        if (wait) wait->LetMessagesRun();
        return GetFileComments(path);
    }
    PleaseWait* wait = nullptr;
};

std::string UpdateTooltip() {
    return "A program update to " + Shared().AvailableUpdate + " is available - Click the Bulb for details";
}

}  // namespace

frmMain::frmMain() {
    for (int i = 0; i < ControlCount; ++i) twips_[i] = kDesign[i].twips;
}

frmMain::~frmMain() = default;

// The RSS window reports back through what it is handed here. It is owned by
// this window and goes with it, so it never reports to a menu that is gone.
RssWindowEnvironment frmMain::RssEnvironment() {
    RssWindowEnvironment env = RssWindowEnvironment::Program();
    env.updateNow = [](HWND owner) { OpenAboutForUpdate(owner, AboutEnvironment::Program()); };
    env.reportToMenu = [this](HWND menu, bool updateAvailable) {
        if (Hwnd() && Hwnd() == menu) GetRssExit(updateAvailable);
    };
    return env;
}

bool frmMain::Load() {
    dpi_ = SystemDpi();
    icons_.Load();
    Register(kClassName, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), icons_.big.get(), icons_.little.get());
    // A tool window: small title bar without text, only the close button,
    // a fixed border; its first position is the system's choice.
    const SIZE outer{Twips(3030, dpi_), Twips(3090, dpi_)};
    // An overlapped frame, not a pop-up: only then does CW_USEDEFAULT let the
    // system choose (a pop-up lands at 0,0, over Sage's own menu bar).
    // The window's name is for the taskbar, Alt+Tab and screen readers; its
    // small title bar draws no text, the logo's title says it.
    if (!Create(kClassName, kTitle, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW,
                CW_USEDEFAULT, CW_USEDEFAULT, outer.cx, outer.cy, nullptr))
        return false;
    WTA_OPTIONS caption{WTNCA_NODRAWCAPTION, WTNCA_NODRAWCAPTION};
    ::SetWindowThemeAttribute(Hwnd(), WTA_NONCLIENT, &caption, sizeof(caption));
    icons_.Apply(Hwnd());
    SizeWindow(clientWidthTwips_, clientHeightTwips_);

    BuildToolList(false);
    ::ShowWindow(Hwnd(), SW_SHOW);
    ::UpdateWindow(Hwnd());
    Shared().MenuShown = true;
    SetTopMost(Hwnd(), true);
    if (MRegistry::ReadSettingOr(MRegistry::Scope::User, MRegistry::SettingName::PinMenu, "N") == "Y") PinClick(0);
    PlaceBulbs();
    ApplyLayout();

    if (Shared().RssCheckPending) {
        SetVisible(picBulbR, true);
        SetTitle("RSS Version Check");
        ::RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        PumpPendingMessages();
        StartRssCheck(Hwnd(), false, RssEnvironment());
    } else if (!Shared().AvailableUpdate.empty()) {
        SetTooltip(picBulbY, UpdateTooltip());
        SetVisible(picBulbY, true);
    }
    return ::IsWindow(Hwnd()) != FALSE;
}

void frmMain::CreateFonts() {
    listFont_ = MakeFont(kListFontFace, kListFontPoints, false, dpi_);
    titleFont_ = MakeFont(kListFontFace, kListFontPoints, true, dpi_);
    exitFont_ = MakeFont(kListFontFace, 8.25, true, dpi_);
}

void frmMain::LoadPictures() {
    const bool large = dpi_ >= 120;
    const struct {
        Control control;
        int normal, big;
    } pictures[] = {
        {picPin0, IDB_PIN, IDB_PIN_150},           {picPin1, IDB_UNPIN, IDB_UNPIN_150},
        {picBulbR, IDB_BULB_RED, IDB_BULB_RED_150}, {picBulbY, IDB_BULB_YELLOW, IDB_BULB_YELLOW_150},
        {imgLogo, IDB_LOGO, IDB_LOGO_150},
    };
    for (const auto& p : pictures)
        pictures_[p.control].reset(static_cast<HBITMAP>(::LoadImageA(::GetModuleHandleA(nullptr),
                                                                      MAKEINTRESOURCEA(large ? p.big : p.normal),
                                                                      IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));

    // The tool icon beside every row, with its grey mask colour made transparent.
    // The menu owns the image list (the list shares it): the new one is in
    // the list before the old one goes.
    const int iconSize = ::MulDiv(16, static_cast<int>(dpi_), 96);
    unique_himagelist images(::ImageList_Create(iconSize, iconSize, ILC_COLOR24 | ILC_MASK, 1, 0));
    HBITMAP tool = static_cast<HBITMAP>(::LoadImageA(::GetModuleHandleA(nullptr),
                                                     MAKEINTRESOURCEA(large ? IDB_TOOL_150 : IDB_TOOL), IMAGE_BITMAP,
                                                     iconSize, iconSize, 0));
    if (tool) {
        ::ImageList_AddMasked(images.get(), tool, RGB(0xC0, 0xC0, 0xC0));
        ::DeleteObject(tool);
    }
    if (controls_[lviMenu]) ListView_SetImageList(controls_[lviMenu], images.get(), LVSIL_SMALL);
    images_ = std::move(images);
}

void frmMain::CreateControls() {
    CreateFonts();
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    for (int i = 0; i < ControlCount; ++i) {
        const ControlDesign& d = kDesign[i];
        DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (d.visible ? WS_VISIBLE : 0);
        const char* className = WC_STATICA;
        switch (i) {
        case lviMenu:
            className = WC_LISTVIEWA;
            style |= WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                     LVS_SHAREIMAGELISTS;
            break;
        case lblExit:
            style |= SS_NOTIFY | SS_CENTER;
            break;
        case lblMenu:
            style |= SS_NOTIFY | SS_CENTER | SS_NOPREFIX;
            break;
        case lblSize:
            style |= SS_NOPREFIX;
            break;
        default:  // pictures draw their bitmap scaled to the monitor's DPI
            style |= SS_NOTIFY | SS_OWNERDRAW;
            break;
        }
        controls_[i] = ::CreateWindowExA(0, className, d.caption, style, 0, 0, 0, 0, Hwnd(),
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(100 + i)), instance, nullptr);
        ::SetWindowSubclass(controls_[i], &frmMain::ControlSubclass, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    }
    // The logo lies under the pins, the bulbs and the title.
    ::SetWindowPos(controls_[imgLogo], HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    HWND list = controls_[lviMenu];
    // The rows' tips come from the menu's own tooltip (ListRowTips).
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    ::SetWindowTheme(list, L"Explorer", nullptr);
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<char*>("Pelto Tool Menu");
    column.cx = Twips(1095, dpi_);
    ::SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));

    tooltips_.Create(Hwnd(), dpi_);
    for (int i = 0; i < ControlCount; ++i)
        if (kDesign[i].tooltip) tooltips_.Add(controls_[i], kDesign[i].tooltip);
    rowTips_.Attach(tooltips_, list, [this](int row) { return RowTip(row); });
    LoadPictures();
    ::SetFocus(list);
}

void frmMain::BuildToolList(bool refresh, PleaseWait* wait) {
    HWND list = controls_[lviMenu];
    ListView_DeleteAllItems(list);
    records_.clear();
    missingPrograms_.clear();

    sageIniPath_ = FindSageIni();
    SettingsDescriptionSource source;
    source.wait = wait;
    ToolList tools = LoadToolList(sageIniPath_, ProgramFolder(), refresh, source).list;
    LogAddinsNotListed(tools.notListed);
    const bool sageMissing = sageIniPath_.empty();
    // Only a note: it has no tool record, so nothing starts from it.
    if (sageMissing) tools.items.push_back({kSageNotFound, {}});

    // Measured in the list's font, as the hidden sizing label would be; the
    // list repaints once, after the last row.
    int widestText = 0;
    {
        const SelectedDc measure(Hwnd(), listFont_.get());
        ::SendMessageA(list, WM_SETREDRAW, FALSE, 0);
        ListView_SetItemCount(list, static_cast<int>(tools.items.size()));
        LVITEMA row{};
        row.mask = LVIF_TEXT | LVIF_IMAGE;
        for (const ToolListItem& item : tools.items) {
            widestText =
                std::max(widestText, static_cast<int>(std::lround(PixelsToTwips(measure.TextExtent(item.description).cx, dpi_))));
            row.iItem = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
            row.pszText = const_cast<char*>(item.description.c_str());
            row.iImage = item.record.text.empty() ? I_IMAGENONE : 0;
            ::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row));
            if (item.record.text.empty()) continue;
            records_.push_back(item.record);
            // Looked at once per build: a tool uninstalled without Sage
            // being told stays listed, and its tip says why it cannot start.
            const std::string program = item.record.ProgramPath();
            missingPrograms_.push_back(FileExists(program) ? std::string() : program);
        }
        ::SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    }
    if (!records_.empty()) {
        ::SetWindowTextA(controls_[lblSize], tools.items.back().description.c_str());
        ListView_SetItemState(list, 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    }

    if (!tools.scanned && !sageMissing) return;

    const RECT work = WorkArea(Hwnd());
    const SIZE frame = OuterSizeForClient(Hwnd(), 0, 0, dpi_);
    MenuLayoutInput in;
    in.rows = static_cast<long long>(tools.items.size());
    in.widestText = widestText;
    in.logoWidth = twips_[imgLogo].right;
    Width(twips_[lblMenu]) = MeasureTwips(WindowText(controls_[lblMenu]), titleFont_.get()) + 30;
    in.titleWidth = twips_[lblMenu].right;
    in.pinWidth = twips_[picPin0].right;
    in.bulbWidth = twips_[picBulbY].right;
    in.listTop = twips_[lviMenu].top;
    in.frameWidth = PixelsToTwips(frame.cx, dpi_);
    in.frameHeight = PixelsToTwips(frame.cy, dpi_);
    // Every tool is listed; past what the screen can hold the list scrolls.
    in.maxWindowHeight = PixelsToTwips(work.bottom - work.top, dpi_);
    in.maxWindowWidth = PixelsToTwips(work.right - work.left, dpi_);
    in.scrollBarWidth = PixelsToTwips(::MulDiv(::GetSystemMetrics(SM_CXVSCROLL), static_cast<int>(dpi_),
                                               static_cast<int>(SystemDpi())),
                                      dpi_);
    const MenuLayout layout = ComputeMenuLayout(in);
    columnTwips_ = static_cast<int>(layout.columnWidth);
    textRoomTwips_ = static_cast<int>(layout.textRoom);

    Width(twips_[lviMenu]) = static_cast<int>(layout.listWidth);
    Height(twips_[lviMenu]) = static_cast<int>(layout.listHeight);
    Left(twips_[lblMenu]) = static_cast<int>(layout.titleLeft);
    Left(twips_[imgLogo]) = static_cast<int>(layout.logoLeft);
    Left(twips_[picPin0]) = static_cast<int>(RoundHalfEven(layout.pinLeft));
    PlaceBulbs();
    SizeWindow(static_cast<int>(layout.contentWidth), twips_[lviMenu].top + static_cast<int>(layout.listHeight) + 120);
    ApplyLayout();
    KeepOnScreen();
}

RECT frmMain::WorkArea(HWND window) {
    MONITORINFO monitor{sizeof(monitor)};
    if (::GetMonitorInfoA(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return monitor.rcWork;
    RECT work{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// The system chose where the window first stood, for its first size: grown
// with the list, it is moved back inside the work area where it would leave it.
void frmMain::KeepOnScreen() {
    RECT window{};
    if (!::GetWindowRect(Hwnd(), &window)) return;
    const RECT work = WorkArea(Hwnd());
    const LONG left = std::max(work.left, std::min(window.left, work.right - (window.right - window.left)));
    const LONG top = std::max(work.top, std::min(window.top, work.bottom - (window.bottom - window.top)));
    if (left != window.left || top != window.top)
        ::SetWindowPos(Hwnd(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string frmMain::RowTip(int row) const {
    if (row < 0) return {};
    char text[1024] = {};
    ListView_GetItemText(controls_[lviMenu], row, 0, text, sizeof(text));
    const bool cut = MeasureTwips(text, listFont_.get()) > textRoomTwips_;
    const auto index = static_cast<std::size_t>(row);
    if (index < missingPrograms_.size() && !missingPrograms_[index].empty())
        return std::string(text) + "\r\nThis tool cannot start: its program file " + missingPrograms_[index] +
               " is missing.";
    return cut ? std::string(text) : std::string();
}

// A second start of the menu hands over to this one: the list is read again
// from SAGE.INI and the menu comes to the front.
namespace {

struct DialogSearch {
    HWND menu;
    HWND found;
};

bool OwnedBy(HWND window, HWND owner) {
    for (HWND w = ::GetWindow(window, GW_OWNER); w; w = ::GetWindow(w, GW_OWNER))
        if (w == owner) return true;
    return false;
}

// A modal window disables its owner, so the one window of the chain that is
// enabled is the innermost.
BOOL CALLBACK FindOpenDialog(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<DialogSearch*>(param);
    if (!::IsWindowVisible(window) || !::IsWindowEnabled(window) || !OwnedBy(window, search->menu)) return TRUE;
    const LONG exStyle = ::GetWindowLongA(window, GWL_EXSTYLE);
    if (exStyle & WS_EX_NOACTIVATE) return TRUE;  // the please-wait notice
    search->found = window;
    return FALSE;
}

}  // namespace

HWND frmMain::OpenDialogOrMenu() const {
    DialogSearch search{Hwnd(), nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), &FindOpenDialog, reinterpret_cast<LPARAM>(&search));
    return search.found ? search.found : Hwnd();
}

void frmMain::ShowAgain() {
    if (!refreshing_ && !closing_ && !Shared().MenuBusy && ::IsWindowEnabled(Hwnd())) BuildToolList(false);
    if (::IsIconic(Hwnd())) ::ShowWindow(Hwnd(), SW_RESTORE);
    ::ShowWindow(Hwnd(), SW_SHOW);
    // While a dialog of the menu is open the menu is disabled: the dialog
    // (the innermost, when one opened another) comes forward with the
    // keyboard focus, else only the mouse could reach it.
    // Back in the top-most band first: that activates the menu itself.
    if (!Shared().MenuBusy) SetTopMost(Hwnd(), true);
    ::SetForegroundWindow(OpenDialogOrMenu());
}

void frmMain::ApplyLayout() {
    HDWP moves = ::BeginDeferWindowPos(ControlCount);
    for (int i = 0; i < ControlCount && moves; ++i) {
        const RECT& t = twips_[i];
        moves = ::DeferWindowPos(moves, controls_[i], nullptr, Twips(t.left, dpi_), Twips(t.top, dpi_),
                                 Twips(t.right, dpi_), Twips(t.bottom, dpi_), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (moves) ::EndDeferWindowPos(moves);
    ListView_SetColumnWidth(controls_[lviMenu], 0, Twips(columnTwips_, dpi_));
}

void frmMain::ApplyFonts() {
    ::SendMessageA(controls_[lviMenu], WM_SETFONT, reinterpret_cast<WPARAM>(listFont_.get()), TRUE);
    ::SendMessageA(controls_[lblSize], WM_SETFONT, reinterpret_cast<WPARAM>(listFont_.get()), TRUE);
    ::SendMessageA(controls_[lblMenu], WM_SETFONT, reinterpret_cast<WPARAM>(titleFont_.get()), TRUE);
    ::SendMessageA(controls_[lblExit], WM_SETFONT, reinterpret_cast<WPARAM>(exitFont_.get()), TRUE);
}

int frmMain::MeasureTwips(const std::string& text, HFONT font) const {
    return static_cast<int>(std::lround(PixelsToTwips(SelectedDc(Hwnd(), font).TextExtent(text).cx, dpi_)));
}

void frmMain::SetTitle(const char* caption) {
    ::SetWindowTextA(controls_[lblMenu], caption);
    // The title sizes itself to its text and stays centred over the logo.
    RECT& t = twips_[lblMenu];
    Width(t) = MeasureTwips(caption, titleFont_.get()) + 30;
    Left(t) = (clientWidthTwips_ - Width(t)) / 2;
    ::SetWindowPos(controls_[lblMenu], nullptr, Twips(t.left, dpi_), Twips(t.top, dpi_), Twips(t.right, dpi_),
                   Twips(t.bottom, dpi_), SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(controls_[lblMenu], nullptr, TRUE);
}

void frmMain::SetTooltip(Control control, const std::string& text) { tooltips_.SetText(controls_[control], text); }

void frmMain::SetVisible(Control control, bool visible) {
    ::ShowWindow(controls_[control], visible ? SW_SHOWNA : SW_HIDE);
}

bool frmMain::Pinned() const { return ::IsWindowVisible(controls_[picPin1]) != FALSE; }

void frmMain::PlaceBulbs() {
    Left(twips_[picBulbY]) = twips_[picPin0].left - twips_[picBulbY].right - 120;
    Left(twips_[picBulbR]) = twips_[picBulbY].left;
    Left(twips_[picPin1]) = twips_[picPin0].left;
}

void frmMain::SizeWindow(int clientWidthTwips, int clientHeightTwips) {
    clientWidthTwips_ = clientWidthTwips;
    clientHeightTwips_ = clientHeightTwips;
    SetClientSize(Hwnd(), Twips(clientWidthTwips_, dpi_), Twips(clientHeightTwips_, dpi_), dpi_);
}

void frmMain::SetTopMost(HWND window, bool onTop) {
    ::SetWindowPos(window, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void frmMain::SetMenuBusy(bool busy) {
    Shared().MenuBusy = busy;
    SetTopMost(Hwnd(), !busy);
}

void frmMain::PinClick(int index) {
    if (index == 0) {
        SetVisible(picPin0, false);
        SetVisible(picPin1, true);
        MRegistry::SaveSettingOrLog(MRegistry::Scope::User, MRegistry::SettingName::PinMenu, "Y");
    } else {
        SetVisible(picPin1, false);
        SetVisible(picPin0, true);
        MRegistry::SaveSettingOrLog(MRegistry::Scope::User, MRegistry::SettingName::PinMenu, "N");
    }
}

void frmMain::LogoMouseUp(int button) {
    if (button == 2) ShowAbout();
}

void frmMain::ShowAbout() {
    RunAboutDialog(Hwnd());
    if (Shared().EndRequested) EndProgram();
}

void frmMain::EndProgram() {
    closing_ = true;
    if (Hwnd()) ::DestroyWindow(Hwnd());
}

void frmMain::TitleMouseUp(int button) {
    if (button != 2 || refreshing_) return;
    refreshing_ = true;
    ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    SetTitle("Refreshing Menu");
    ::RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpPendingMessages();
    if (!Hwnd() || closing_) return;  // a queued click closed the menu meanwhile
    {
        // Each tool's program file is read again, which over a network share
        // takes a while once there are a good many of them.
        std::optional<PleaseWait> wait;
        if (records_.size() >= kPleaseWaitTools) wait.emplace(Hwnd());
        BuildToolList(true, wait ? &*wait : nullptr);
    }
    SetTitle(kTitle);
    refreshing_ = false;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ::SetCursorPos(cursor.x, cursor.y);  // makes the system ask for the normal pointer again
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
}

void frmMain::ExitClick() { ::PostMessageA(Hwnd(), WM_CLOSE, 0, 0); }

void frmMain::ListMouseDown() { launchArmed_ = true; }
void frmMain::ListMouseUp() { launchArmed_ = false; }

void frmMain::ListKeyDown(int keyCode) {
    if (keyCode == VK_RETURN) {
        launchArmed_ = true;
        const int selected = ListView_GetNextItem(controls_[lviMenu], -1, LVNI_SELECTED);
        if (selected >= 0) ItemClick(selected);
        launchArmed_ = false;
    } else if (keyCode == VK_ESCAPE) {
        ::PostMessageA(Hwnd(), WM_CLOSE, 0, 0);
    }
}

void frmMain::ItemClick(int item) {
    if (!launchArmed_ || Shared().MenuBusy || closing_) return;
    launchArmed_ = false;
    if (item < 0 || static_cast<std::size_t>(item) >= records_.size()) return;
    const AddinRecord& record = records_[static_cast<std::size_t>(item)];
    RunProgram(record.ProgramPath(), record.arguments, record.StartFolder());
    // Closing is posted: the list view is still inside its own click handling.
    if (!Pinned()) {
        closing_ = true;
        ::PostMessageA(Hwnd(), WM_CLOSE, 0, 0);
    }
}

bool frmMain::RunProgram(const std::string& file, const std::string& parameters, const std::string& directory) {
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteA(nullptr, "Open", file.c_str(), parameters.c_str(), directory.c_str(), SW_SHOW));
    const DWORD error = ::GetLastError();
    if (result > 32) {
        LogLine("Started tool: " + file);
        return true;
    }
    LogLine("Could not start tool " + file + ": " + WindowsErrorText(error ? error : static_cast<DWORD>(result)));
    // Owned by the menu so the box cannot fall behind the top-most window.
    ::MessageBoxA(Hwnd(), ("Failed to run program " + file).c_str(), ProgramTitle(), MB_OK);
    return false;
}

void frmMain::BulbYClick() {
    if (Shared().MenuBusy) return;
    SetMenuBusy(true);
    SetVisible(picBulbY, false);
    SetVisible(picBulbR, true);
    StartRssCheck(Hwnd(), true, RssEnvironment());
    if (!Hwnd()) return;
    SetMenuBusy(false);
    // "Update Now" in the RSS window may have started an installer.
    if (Shared().EndRequested) EndProgram();
}

void frmMain::GetRssExit(bool updateAvailable) {
    SetTitle(kTitle);
    SetVisible(picBulbR, false);
    if (!updateAvailable) return;
    SetTooltip(picBulbY, UpdateTooltip());
    SetVisible(picBulbY, true);
    // A modal window of the menu's own (the About dialog opened from the
    // logo, say) disables the menu: no second one on top of it.
    if (!Shared().MenuBusy && ::IsWindowEnabled(Hwnd())) ShowAbout();
}

void frmMain::OnDpiChanged(UINT dpi, const RECT* suggested) {
    dpi_ = dpi;
    CreateFonts();
    LoadPictures();
    tooltips_.SetDpi(dpi_);
    ApplyFonts();
    ApplyLayout();
    const POINT position{suggested ? suggested->left : 0, suggested ? suggested->top : 0};
    SetClientSize(Hwnd(), Twips(clientWidthTwips_, dpi_), Twips(clientHeightTwips_, dpi_), dpi_,
                  suggested ? &position : nullptr);
    ::InvalidateRect(Hwnd(), nullptr, TRUE);
}

void frmMain::DrawPicture(const DRAWITEMSTRUCT& item) {
    int control = -1;
    for (int i = 0; i < ControlCount; ++i)
        if (controls_[i] == item.hwndItem) control = i;
    ::DrawPicture(item.hDC, item.rcItem, control < 0 ? nullptr : pictures_[control].get(),
                  ::GetSysColorBrush(COLOR_WINDOW), PictureFit::Centre);
}

LRESULT CALLBACK frmMain::ControlSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR data) {
    auto* self = reinterpret_cast<frmMain*>(data);
    try {
        if (hwnd == self->controls_[lviMenu]) {
            if (self->ListCommandKey(message, wParam)) return 0;
            switch (message) {
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_MBUTTONDOWN:
                self->ListMouseDown();
                break;
            case WM_LBUTTONUP:
            case WM_RBUTTONUP:
            case WM_MBUTTONUP: {
                // Some list views report the click while handling the release:
                // disarm only after it has been handled.
                const LRESULT result = ::DefSubclassProc(hwnd, message, wParam, lParam);
                self->ListMouseUp();
                return result;
            }
            default:
                break;
            }
        } else if (message == WM_RBUTTONUP || message == WM_LBUTTONUP) {
            const int button = message == WM_RBUTTONUP ? 2 : 1;
            if (hwnd == self->controls_[imgLogo]) {
                self->LogoMouseUp(button);
                return 0;
            }
            if (hwnd == self->controls_[lblMenu]) {
                self->TitleMouseUp(button);
                return 0;
            }
        }
    } catch (const std::exception& error) {
        LogLine(std::string("Error skipped in the menu: ") + error.what());
    } catch (...) {
        LogLine("Error skipped in the menu: unknown");
    }
    if (message == WM_NCDESTROY) ::RemoveWindowSubclass(hwnd, &frmMain::ControlSubclass, kSubclassId);
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

LRESULT frmMain::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        dpi_ = WindowDpi(Hwnd());
        CreateControls();
        NameControls();
        ApplyFonts();
        ApplyLayout();
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == STN_CLICKED) {
            const HWND from = reinterpret_cast<HWND>(lParam);
            if (from == controls_[picPin0]) PinClick(0);
            else if (from == controls_[picPin1]) PinClick(1);
            else if (from == controls_[picBulbY]) BulbYClick();
            else if (from == controls_[lblExit]) ExitClick();
        }
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->hwndFrom == controls_[lviMenu]) {
            if (header->code == NM_CLICK) ItemClick(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
            else if (header->code == LVN_KEYDOWN) ListKeyDown(reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey);
        }
        return 0;
    }
    case WM_CONTEXTMENU:
        // lParam -1: the keyboard's request (Shift+F10, the Menu key).
        ShowContextMenu(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, lParam == -1);
        return 0;
    case WM_HELP:
        RunCommand(MenuCommand::Help);
        return TRUE;
    case WM_DRAWITEM:
        DrawPicture(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_CTLCOLORSTATIC:
        ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_WINDOW));
        ::SetTextColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
    case WM_SETCURSOR:
        if (refreshing_) {
            ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && controls_[lviMenu]) ::SetFocus(controls_[lviMenu]);
        return 0;
    case kDpiChangedMessage: {
        OnDpiChanged(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    }
    case kShowMenuMessage:
        ShowAgain();
        return 0;
    case WM_CLOSE:
        closing_ = true;
        ::DestroyWindow(Hwnd());
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // Windows Installer's Restart Manager asks this way (ENDSESSION_CLOSEAPP)
        // when an upgrade or removal needs the program file, and so does a
        // log-off: end as a close request does.
        if (wParam) {
            closing_ = true;
            ::DestroyWindow(Hwnd());
        }
        return 0;
    case WM_DESTROY:
        closing_ = true;
        ::PostQuitMessage(0);
        return 0;
    default:
        if (FollowThemeChange(Hwnd(), message, wParam) && controls_[lviMenu]) {
            // Not every list view takes the new window colours by itself.
            ListView_SetBkColor(controls_[lviMenu], ::GetSysColor(COLOR_WINDOW));
            ListView_SetTextBkColor(controls_[lviMenu], ::GetSysColor(COLOR_WINDOW));
            ListView_SetTextColor(controls_[lviMenu], ::GetSysColor(COLOR_WINDOWTEXT));
        }
        break;
    }
    return BaseWindow::HandleMessage(message, wParam, lParam);
}
