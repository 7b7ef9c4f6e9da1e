/*
 * Runs a resizable window in which the user picks the data folder of one accounts company. Load
 * builds every control from the Design table, reads the stored path and quick access list, and
 * then applies any administrator policy; Show runs it modally until OK or Cancel calls Unload, and
 * RunDataPathDialog then reads Chosen. The path box drives everything: a typed change arms a timer
 * whose tick calls ShowCompany, which fills the read-only company and version boxes and relabels
 * Add or Remove. Two flags guard shared state: settingPath_ and filling_ mute the notifications
 * caused by the code's own changes to the path box and the list. pathLocked_ makes every
 * path-changing handler return early.
 */
#include "dialogs/frmPath_win.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <exception>

#include "common/errors.h"
#include "common/library.h"
#include "common/library_win.h"
#include "common/log.h"
#include "dialogs/frmPleaseWait_win.h"
#include "dialogs/global_options.h"
#include "sage/company_data_win.h"
#include "sage/sage_application_win.h"
#include "settings/settings.h"

namespace {

// Used both as the caption's tail and as the title of every message box shown here.
constexpr char kDialogTitle[] = "Sage Data Path";
constexpr COLORREF kLightYellow = RGB(255, 255, 192);
// The design's client size in twips; Layout measures growth against it, and ClientSize turns it
// into pixels for the current DPI.
constexpr int kClientWidth = 8790;
constexpr int kClientHeight = 4380;
// Without the quick access list the window ends below the buttons.
constexpr int kClientHeightNoList = 1680;
// Each control's id is kFirstId plus its enum index, so index 3 becomes id 103; OK and Cancel
// instead take IDOK and IDCANCEL, which HandleMessage routes to their handlers.
constexpr int kFirstId = 100;
// The typed path is looked at once typing pauses: each look may be a
// network lookup, and a look per keystroke made typing a server path crawl.
constexpr UINT_PTR kCheckPathTimer = 1;
// Each keystroke calls SetTimer again with the same id, which restarts the wait, so ShowCompany
// runs once, 400 ms after the last key.
constexpr UINT kCheckPathDelayMs = 400;
// A double-click chooses after the list has finished with its notification.
constexpr UINT kChooseRowMessage = WM_APP + 20;
// Shown on Practice and Demo when no data folder is known, since both buttons are then disabled.
constexpr char kNoSageTooltip[] =
    "Sage 50 Accounts was not found on this computer, so there is no practice or demo data to load.";

// ControlOf is its inverse; the two must change together, or controls_ and Layout would be matched
// to the wrong table entries.
int IdOf(frmPath::Control control) {
    if (control == frmPath::cmdOk) return IDOK;
    if (control == frmPath::cmdCancel) return IDCANCEL;
    return kFirstId + control;
}

// Sizable, and placed where Windows puts a new window.
constexpr FrameDesign kFrame{"QuorvaneDataPath",
                             "Sage Line 50 Data Path",
                             WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_CLIPCHILDREN,
                             0,
                             kClientWidth,
                             kClientHeight,
                             CLR_INVALID,
                             COLOR_BTNFACE,
                             8.25,
                             true};

// In tab order: what the user types in, the buttons, then the labels and the
// list. The text boxes and the list have no caption of their own: a screen
// reader hears the label that stands before each.
const std::vector<ControlSpec>& Design() {
    using K = ControlKind;
    // Built once on first use. Each place is {left, top, width, height} in twips, and Layout
    // starts from these values on every resize.
    static const std::vector<ControlSpec> table{
        {IdOf(frmPath::txtPath), K::Edit, {1080, 120, 7215, 315}, "", AccessibleName("Sage Path")},
        {IdOf(frmPath::txtCompany), K::ReadOnlyEdit, {1080, 510, 2535, 315}, "", AccessibleName("Company")},
        {IdOf(frmPath::txtVer), K::ReadOnlyEdit, {5400, 510, 615, 315}, "WW99", AccessibleName("Version")},
        {IdOf(frmPath::cmdAll), K::Button, {120, 960, 975, 375}, "Get All", AccessibleName("Get All"),
         "Click this button to add all your companies to the quick access company selection list"},
        {IdOf(frmPath::cmdAdd), K::Button, {1200, 960, 975, 375}, "Add", AccessibleName("Add")},
        {IdOf(frmPath::cmdPractice), K::Button, {2280, 960, 975, 375}, "Practice", AccessibleName("Practice"),
         "Click this button to load the path to the Sage Practice Data."},
        {IdOf(frmPath::cmdDemo), K::Button, {3360, 960, 975, 375}, "Demo", AccessibleName("Demo"),
         "Click this button to load the path to the Sage Demo Data."},
        {IdOf(frmPath::cmdLast), K::Button, {4440, 960, 975, 375}, "Last", AccessibleName("Last"),
         "Click this button to load the path to the Last Company that was accessed by Sage on this computer."},
        {IdOf(frmPath::cmdBrowse), K::Button, {5520, 960, 975, 375}, "Browse", AccessibleName("Browse"),
         "Click this button to browse for the Sage data path."},
        {IdOf(frmPath::cmdOk), K::DefaultButton, {6600, 960, 975, 375}, "OK", AccessibleName("OK"),
         "Click this button to use the path entered above."},
        {IdOf(frmPath::cmdCancel), K::Button, {7680, 960, 975, 375}, "Cancel", AccessibleName("Cancel"),
         "Click this button to exit this dialog without making any changes."},
        {IdOf(frmPath::lblPath), K::BoldLabel, {120, 180, 900, 195}, "Sage Path", AccessibleName("Sage Path")},
        {IdOf(frmPath::lblCompany), K::BoldLabel, {120, 570, 780, 195}, "Company", AccessibleName("Company")},
        {IdOf(frmPath::lblDvr), K::CornerMark, {0, 3600, 270, 210}, "v16", AccessibleName("v16")},
        {IdOf(frmPath::lviMain), K::ReportList, {120, 1680, 8295, 1815}, "", AccessibleName("Quick Access List")},
        {IdOf(frmPath::lblQAL), K::BoldLabel, {120, 1440, 1545, 195}, "Quick Access List",
         AccessibleName("Quick Access List")},
        {IdOf(frmPath::lblSize), K::HiddenLabel, {1920, 1440, 165, 255}, "X", AccessibleName("X")},
        {IdOf(frmPath::lblListManaged), K::HiddenLabel, {1080, 1440, 7215, 195},
         "The quick access list is turned off by your administrator.",
         AccessibleName("The quick access list is turned off by your administrator.")},
        {IdOf(frmPath::lblVer), K::BoldLabel, {4680, 570, 645, 195}, "Version", AccessibleName("Version")},
    };
    return table;
}

// Maps a table entry back to its enum value; the arithmetic holds only for ids made by IdOf.
frmPath::Control ControlOf(const ControlSpec& spec) {
    if (spec.id == IDOK) return frmPath::cmdOk;
    if (spec.id == IDCANCEL) return frmPath::cmdCancel;
    return static_cast<frmPath::Control>(spec.id - kFirstId);
}

// A linear search over the table that falls back to the first entry when no id matches.
const ControlSpec& DesignOf(frmPath::Control control) {
    for (const ControlSpec& d : Design())
        if (d.id == IdOf(control)) return d;
    return Design()[0];
}

struct Column {
    const char* title;
    int width;
};
// Widths are in twips; the third column's width is replaced by Layout, which stretches it to the
// list's remaining width.
constexpr Column kColumns[] = {{"Company Name", 2880}, {"Version", 720}, {"Data Path", 2880}};

// The Add button turns into Remove when the current path is already listed, and its tip follows
// the same choice.
std::string AddTooltip(bool inList) {
    return std::string("Click this button to ") + (inList ? "remove this company from" : "add this company to") +
           " your quick access company selection list";
}

// Wraps the registry read so that an exception yields the fallback; Load reads with it, and
// cmdOk_Click passes it to SaveDataPathChoice.
SettingGetter GlobalGetter() {
    return [](const std::string& key, const std::string& fallback) {
        try {
            return MRegistry::GetGlobalSetting(key, fallback);
        } catch (const std::exception&) {
            return fallback;  // an unreadable value counts as not set
        }
    };
}

// The user picks the setup file itself rather than a folder, and the caller keeps only its folder.
// Returns an empty string when the dialog is cancelled or fails.
std::string BrowseForSetupFile(HWND owner, const std::string& startFolder) {
    char file[MAX_PATH] = {};
    // Sets lStructSize from the first member and zeroes every other field.
    OPENFILENAMEA dialog{sizeof(dialog)};
    dialog.hwndOwner = owner;
    // The filter is a list of description and pattern pairs ended by an empty string; the
    // literal's own terminator supplies the final null.
    dialog.lpstrFilter = "Sage Data Files (Setup.dta)\0setup.dta\0";
    dialog.lpstrFile = file;
    // For a char buffer sizeof equals MAX_PATH, so this is the count of characters the dialog may
    // write, terminator included.
    dialog.nMaxFile = sizeof(file);
    dialog.lpstrInitialDir = startFolder.empty() ? nullptr : startFolder.c_str();
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
    return ::GetOpenFileNameA(&dialog) ? std::string(file) : std::string();
}

// The company open in the Sage running in this session, which is the one Sage
// used last. Only a running Sage is asked: nothing is started for it.
std::string RunningSageCompany() { return CleanDataPath(RunningSageDataPath()); }

}  // namespace

PathDialogEnvironment PathDialogEnvironment::Program() {
    PathDialogEnvironment env;
    env.sage = InstalledSage();
    // The init-capture copies sage into the lambda. Candidate folders come from the installed data
    // folder and then from each engine's folders under common application data; empty folders and
    // folders SamePath finds already listed are skipped. The between callback lets the wait window
    // keep handling messages during the search.
    env.findAllCompanies = [sage = env.sage](const StillWorking& between) {
        const std::string commonAppData = GetSpecialFolderPath("COMMON_APPDATA");
        std::vector<std::string> folders;
        const auto addFolder = [&folders](const std::string& folder) {
            if (folder.empty()) return;
            for (const std::string& known : folders)
                if (SamePath(known, folder)) return;
            folders.push_back(folder);
        };
        addFolder(sage.dataFolder);
        for (const SdoEngine& engine : sage.engines)
            for (const std::string& folder : SageDataFolderCandidates(commonAppData, engine.release.version))
                addFolder(folder);
        return FindAllCompanies(folders, sage, between);
    };
    // Called only when Last is pressed, never while the dialog loads.
    env.lastCompany = &RunningSageCompany;
    env.browse = &BrowseForSetupFile;
    env.messageBox = SystemMessageBox();
    return env;
}

frmPath::frmPath(PathDialogEnvironment environment) : env_(std::move(environment)) {}

// Closes the window if the dialog is destroyed while still open.
frmPath::~frmPath() {
    if (Hwnd()) Unload();
}

// The order matters here: controls exist before captions and tips are set, showList_ is known
// before ClientSize is used, and the stored path is set before LockPathIfManaged so that a
// policy's path replaces it.
bool frmPath::Load(HWND owner) {
    if (!LoadFrame(kFrame, owner)) return false;
    CreateControls();

    const std::string version = env_.sage.version;
    // With a productName of P and a version of 27, the caption reads "P v27 - " followed by
    // kDialogTitle.
    if (!version.empty()) {
        ::SetWindowTextA(Hwnd(), (env_.sage.productName + " v" + version + " - " + kDialogTitle).c_str());
        tooltips().SetText(controls_[cmdAll], "Click this button to add all of your v" + version +
                                                 " companies to the quick access company selection list");
    } else {
        ::SetWindowTextA(Hwnd(), kDialogTitle);
    }
    // With no data folder known there is nowhere to find the practice or demo data, so their
    // buttons are disabled.
    const bool sageData = !env_.sage.dataFolder.empty();
    for (Control c : {cmdPractice, cmdDemo}) {
        ::EnableWindow(controls_[c], sageData);
        // A disabled button gets no mouse: the window shows its tip instead.
        if (!sageData) {
            tooltips().SetText(controls_[c], kNoSageTooltip);
            tooltips().AddArea(controls_[c], kNoSageTooltip);
        }
    }

    const SettingGetter get = GlobalGetter();
    // An unset value falls back to "N", so the list is shown unless the option is ticked.
    showList_ = !OptionTicked(get(kNoQuickListKey, "N"));
    for (Control c : {lblQAL, lviMain, cmdAll, cmdAdd}) ::ShowWindow(controls_[c], showList_ ? SW_SHOWNA : SW_HIDE);
    // Both copies start out as the stored rows; cmdOk_Click writes the list back only if list_
    // differs from storedList_ by then.
    if (showList_) list_ = storedList_ = LoadQuickList(get);
    // A list the administrator turned off says so where it would be; the
    // user's own choice needs no word.
    const std::optional<std::string> listPolicy = MRegistry::PolicySetting(kNoQuickListKey);
    // The note appears only when the policy itself ticks the option, not when the user did.
    if (!showList_ && listPolicy && OptionTicked(*listPolicy)) {
        ::ShowWindow(controls_[lblListManaged], SW_SHOWNA);
        tooltips().AddArea(controls_[lblListManaged], kSetByAdministrator);
    }
    // Runs even when the list is hidden; list_ is then empty and the control stays clear.
    FillList();
    // An empty stored path leaves the box empty, and ShowCompany then shows no company.
    SetPath(get(kDataPathKey, ""));
    LockPathIfManaged();

    const SIZE client = ClientSize();
    SetClientSize(Hwnd(), client.cx, client.cy, Dpi());
    // Windows picks the place for the design's size, not for this one.
    KeepInWorkArea(Hwnd());
    Layout();
    return true;
}

// At 96 DPI, fifteen twips make one pixel, so the client is 586 by 292 pixels, or 586 by 112
// without the list.
SIZE frmPath::ClientSize() const {
    return SIZE{Twips(kClientWidth, Dpi()), Twips(showList_ ? kClientHeight : kClientHeightNoList, Dpi())};
}

// controls_ is filled from the table through ControlOf. The row tip callback reads list_ at the
// moment a tip is shown and returns an empty string for a row past its end.
void frmPath::CreateControls() {
    AddControls(Design());
    for (const ControlSpec& d : Design()) controls_[ControlOf(d)] = ControlById(d.id);
    tooltips().Add(controls_[cmdAdd], AddTooltip(false));
    HWND list = controls_[lviMain];
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // A name or path too long for its column shows whole in the row's tip.
    rowTips_.Attach(tooltips(), list, [this](int row) {
        return row < static_cast<int>(list_.size()) ? RowTipText(list_[static_cast<std::size_t>(row)]) : std::string();
    });
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        // The const_cast only meets the structure's non-const field; inserting a column reads the
        // text and does not write it.
        column.pszText = const_cast<char*>(kColumns[i].title);
        column.cx = Twips(kColumns[i].width, Dpi());
        column.iSubItem = i;
        ::SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
}

// Client pixels are turned back into twips and compared with the design. Only the path box's width
// and the list's width and height grow; every other control keeps its design place. A client 10000
// twips wide gives dx = 1210, so the path box becomes 7215 + 1210 = 8425 twips wide.
void frmPath::Layout() {
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    const int width = static_cast<int>(std::lround(PixelsToTwips(client.right, Dpi())));
    const int height = static_cast<int>(std::lround(PixelsToTwips(client.bottom, Dpi())));
    // The path box and the list take what the window grows by; the rest stays.
    const int dx = std::max(0, width - kClientWidth);
    const int dy = std::max(0, height - kClientHeight);
    for (const ControlSpec& d : Design()) {
        const Control id = ControlOf(d);
        int w = d.place.width, h = d.place.height, top = d.place.top, left = d.place.left;
        if (id == txtPath) w += dx;
        if (id == lviMain) {
            w += dx;
            h += dy;
        }
        // With the list hidden, the mark sits 240 twips above the bottom but never above 1395; at
        // a height of 1680 this gives max(1395, 1440) = 1440.
        if (id == lblDvr) top = showList_ ? d.place.top + dy : std::max(1395, height - 240);
        if (d.kind == ControlKind::BoldLabel || d.kind == ControlKind::CornerMark) {
            // A font wider than the design's (other systems, other DPIs)
            // widens a label instead of cutting its text; "Version" then
            // moves left so that it still ends before its box.
            w = std::max(w, TextTwips(id) + 30);
            // For example, if "Version" measures 700 twips, w = max(645, 730) = 730 and left =
            // min(4680, 5400 - 30 - 730) = 4640.
            if (id == lblVer) left = std::min(d.place.left, DesignOf(txtVer).place.left - 30 - w);
        }
        MovePlace(controls_[id], {left, top, w, h});
    }
    // The data path column takes the rest of the list's width.
    ::SendMessageA(controls_[lviMain], LVM_SETCOLUMNWIDTH, 2, LVSCW_AUTOSIZE_USEHEADER);
    // The tip areas added with AddArea follow their controls' new places.
    tooltips().UpdateAreas();
}

// Measures the label's text in a DC that holds the label's own font, then turns the pixel width
// into twips for Layout.
int frmPath::TextTwips(Control control) const {
    HWND label = controls_[control];
    const std::string text = WindowText(label);
    const SelectedDc measure(label, reinterpret_cast<HFONT>(::SendMessageA(label, WM_GETFONT, 0, 0)));
    return static_cast<int>(std::lround(PixelsToTwips(measure.TextExtent(text).cx, Dpi())));
}

// The column widths are set again from kColumns at the new DPI before Layout stretches the third.
void frmPath::OnDpiRelayout() {
    for (int i = 0; i < 3; ++i)
        ::SendMessageA(controls_[lviMain], LVM_SETCOLUMNWIDTH, i, Twips(kColumns[i].width, Dpi()));
    Layout();
}

void frmPath::Show() { ShowModal(controls_[txtPath]); }

// Sets pathLocked_, which Practice, Demo, Last, Browse and SelectRow all check before they change
// the path.
void frmPath::LockPathIfManaged() {
    // The administrator's company is shown and used, never changed here; the
    // text stays readable and copyable, and its tooltip says why it is fixed.
    const std::optional<std::string> policy = MRegistry::PolicySetting(kDataPathKey);
    // No policy value leaves the path editable and the buttons as Load set them.
    if (!policy) return;
    pathLocked_ = true;
    SetPath(CleanDataPath(*policy));
    ::SendMessageA(controls_[txtPath], EM_SETREADONLY, TRUE, 0);
    tooltips().Add(controls_[txtPath], kSetByAdministrator);
    for (Control c : {cmdPractice, cmdDemo, cmdLast, cmdBrowse}) ::EnableWindow(controls_[c], FALSE);
}

// Every check, list lookup and save uses this cleaned form of the typed text.
std::string frmPath::CurrentPath() const { return CleanDataPath(WindowText(controls_[txtPath])); }

// The edit box reports EN_CHANGE while its text is set; settingPath_ keeps that report from arming
// the timer, because ShowCompany runs straight away instead.
void frmPath::SetPath(const std::string& path) {
    settingPath_ = true;
    ::SetWindowTextA(controls_[txtPath], path.c_str());
    settingPath_ = false;
    ShowCompany();  // at once, and also when the text did not change
}

// The row that has the keyboard focus shows it; a list entered with Tab
// before any row was picked focuses its first row.
void frmPath::ShowListFocus() {
    HWND list = controls_[lviMain];
    // Nothing is done for an empty list, or when a row already has the focus.
    if (list_.empty() || ListView_GetNextItem(list, -1, LVNI_FOCUSED) >= 0) return;
    const int selected = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    filling_ = true;  // focusing is not choosing
    ListView_SetItemState(list, selected >= 0 ? selected : 0, LVIS_FOCUSED, LVIS_FOCUSED);
    filling_ = false;
}

// A row for company Shop, version 27 and path C:\Data gives "Shop  (v27)" then a line break then
// C:\Data; an empty version drops the part in brackets.
std::string frmPath::RowTipText(const QuickAccessEntry& e) const {
    return e.company + (e.version.empty() ? std::string() : "  (v" + e.version + ")") + "\r\n" + e.path;
}

// The data path column draws its text shortened in the middle, so that the
// company's own folder stays readable; the item keeps the whole path for the
// tip and for a screen reader.
LRESULT frmPath::OnListCustomDraw(NMLVCUSTOMDRAW& draw) const {
    // Asks for item notifications, then sub-item notifications, and draws only column 2 by hand;
    // every other cell is drawn by the list.
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
        return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        if (draw.iSubItem != 2) return CDRF_DODEFAULT;
        const int row = static_cast<int>(draw.nmcd.dwItemSpec);
        if (row < 0 || row >= static_cast<int>(list_.size())) return CDRF_DODEFAULT;
        HWND list = controls_[lviMain];
        RECT cell{};
        // LVM_GETSUBITEMRECT takes the column index in top and the kind of rectangle in left.
        cell.top = 2;
        cell.left = LVIR_BOUNDS;
        if (!::SendMessageA(list, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&cell))) return CDRF_DODEFAULT;
        const bool selected = ListView_GetItemState(list, row, LVIS_SELECTED) != 0;
        const bool focused = ::GetFocus() == list;
        // A selected row uses the highlight colours only while the list has the focus, and
        // button-face colours otherwise.
        const int back = selected ? (focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE) : COLOR_WINDOW;
        const int fore = selected ? (focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT) : COLOR_WINDOWTEXT;
        ::FillRect(draw.nmcd.hdc, &cell, ::GetSysColorBrush(back));
        ::SetBkMode(draw.nmcd.hdc, TRANSPARENT);
        ::SetTextColor(draw.nmcd.hdc, ::GetSysColor(fore));
        RECT text = cell;
        // Insets of 90 and 60 twips keep the text off the cell's edges.
        text.left += Twips(90, Dpi());
        text.right -= Twips(60, Dpi());
        std::string path = list_[static_cast<std::size_t>(row)].path;
        ::DrawTextA(draw.nmcd.hdc, path.data(), static_cast<int>(path.size()), &text,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_PATH_ELLIPSIS);
        // Tells the list that the cell is fully drawn, so it does not draw its own text over it.
        return CDRF_SKIPDEFAULT;
    }
    default:
        return CDRF_DODEFAULT;
    }
}

// Cancels any pending timer, since this call already checks the current text. Facts are read only
// for a path worth checking; the company box then shows the name, a not-a-data-folder note, or
// nothing.
void frmPath::ShowCompany() {
    ::KillTimer(Hwnd(), kCheckPathTimer);
    const std::string path = CurrentPath();
    CompanyFacts facts;
    const bool worth = PathWorthChecking(path);
    if (worth) facts = ReadCompanyFacts(path, env_.sage);
    std::string company;
    if (facts.isData) company = facts.name;
    else if (worth) company = "Not a Sage data folder";
    ::SetWindowTextA(controls_[txtCompany], company.c_str());
    ::SetWindowTextA(controls_[txtVer], facts.isData ? facts.version.c_str() : "");

    // Add is enabled for a data folder or for a path already listed, so an entry whose folder no
    // longer holds data can still be removed.
    const bool inList = FindInQuickList(list_, path).has_value();
    ::SetWindowTextA(controls_[cmdAdd], inList ? "Remove" : "Add");
    tooltips().SetText(controls_[cmdAdd], AddTooltip(inList));
    ::EnableWindow(controls_[cmdAdd], inList || facts.isData);
}

// Rebuilds every row in list_ order, so row i shows list_[i]; the tip callback, the drawing code
// and SelectRow all rely on that index match. filling_ mutes the change notifications the inserts
// cause.
void frmPath::FillList() {
    HWND list = controls_[lviMain];
    filling_ = true;
    ::SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    for (std::size_t i = 0; i < list_.size(); ++i) {
        const QuickAccessEntry& e = list_[i];
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = const_cast<char*>(e.company.c_str());
        // The index the insert returns is used for the version and path cells of that row.
        const int row = static_cast<int>(::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        const std::string* texts[] = {&e.version, &e.path};
        for (int sub = 1; sub <= 2; ++sub) {
            LVITEMA cell{};
            cell.iSubItem = sub;
            cell.pszText = const_cast<char*>(texts[sub - 1]->c_str());
            ::SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&cell));
        }
    }
    filling_ = false;
}

void frmPath::SelectRow(int row) {
    // A locked path, or a row outside list_, leaves the path as it is.
    if (pathLocked_ || row < 0 || row >= static_cast<int>(list_.size())) return;
    SetPath(list_[static_cast<std::size_t>(row)].path);
}

// The wait window is closed when its scope ends, before any message box is shown.
void frmPath::cmdAll_Click() {
    std::vector<QuickAccessEntry> found;
    {
        PleaseWait wait(Hwnd());
        if (env_.findAllCompanies) found = env_.findAllCompanies([&wait] { wait.LetMessagesRun(); });
    }
    LogLine("Data path: Get All found " + std::to_string(found.size()) + " companies");
    if (found.empty()) {
        if (env_.messageBox)
            env_.messageBox(Hwnd(), "No Sage company data was found on this computer.", kDialogTitle,
                            MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The rows found are merged into the list; nothing is saved until OK.
    for (const QuickAccessEntry& entry : found) AddToQuickList(list_, entry);
    FillList();
    ShowCompany();
}

// Works as a toggle: a listed path is removed, and otherwise the folder is read and added only if
// it holds company data.
void frmPath::cmdAdd_Click() {
    const std::string path = CurrentPath();
    if (!RemoveFromQuickList(list_, path)) {
        const CompanyFacts facts = ReadCompanyFacts(path, env_.sage);
        if (!facts.isData) return;
        AddToQuickList(list_, {facts.name, facts.version, path});
    }
    FillList();
    ShowCompany();
}

void frmPath::cmdPractice_Click() {
    if (pathLocked_) return;
    if (!env_.sage.dataFolder.empty()) SetPath(env_.sage.dataFolder + "\\Practice\\Accdata");
}

void frmPath::cmdDemo_Click() {
    if (pathLocked_) return;
    if (!env_.sage.dataFolder.empty()) SetPath(env_.sage.dataFolder + "\\Demodata\\Accdata");
}

// Asked only now: a busy Sage may take its time to answer, and the dialog
// must not wait for it to open.
void frmPath::cmdLast_Click() {
    if (pathLocked_) return;
    std::string last;
    {
        PleaseWait wait(Hwnd());
        // An exception from the lookup is treated the same as no running program.
        try {
            last = env_.lastCompany ? env_.lastCompany() : std::string();
        } catch (const std::exception&) {
            last.clear();
        }
    }
    LogLine("Data path: Last found \"" + last + "\"");
    if (last.empty()) {
        if (env_.messageBox)
            env_.messageBox(Hwnd(),
                            "No Sage 50 Accounts is running on this computer, so the company it has open cannot be "
                            "read.\r\n\r\nStart Sage, open the company, and press Last again.",
                            kDialogTitle, MB_OK | MB_ICONINFORMATION);
        return;
    }
    SetPath(last);
}

// The file dialog starts in the current path, or in the data folder when the path box is empty.
void frmPath::cmdBrowse_Click() {
    if (pathLocked_) return;
    if (!env_.browse) return;
    const std::string current = CurrentPath();
    const std::string start = !current.empty() ? current : env_.sage.dataFolder;
    const std::string file = env_.browse(Hwnd(), start);
    if (file.empty()) return;  // cancelled: the path stays
    SetPath(FolderOfFile(file));
}

// A path is accepted only if it is a data folder, unless it is locked. chosen_ is set only after a
// successful save, and only then does the dialog close.
void frmPath::cmdOk_Click() {
    const std::string path = CurrentPath();
    // A managed path is not the user's to correct: OK accepts it as it is.
    if (!pathLocked_ && !IsSageDataFolder(path)) {
        const std::string text =
            path.empty() ? std::string("Please enter the path of a Sage company's data folder.")
                         : "\"" + path + "\" is not a Sage data folder: it has no " + kSetupFile +
                               " file.\r\n\r\nPlease choose the ACCDATA folder of a Sage company.";
        if (env_.messageBox) env_.messageBox(Hwnd(), text, kDialogTitle, MB_OK | MB_ICONEXCLAMATION);
        ::SetFocus(controls_[txtPath]);
        return;
    }
    try {
        // An unchanged list is not written back, so that another tool's
        // change made meanwhile is not overwritten with the old rows.
        const bool listChanged = showList_ && list_ != storedList_;
        // A policy's path is never copied into the user's own settings.
        SaveDataPathChoice(path, listChanged ? &list_ : nullptr, GlobalGetter(),
                           [locked = pathLocked_](const std::string& key, const std::string& value) {
                               // When the path is locked, the data path key is skipped and every
                               // other key is saved.
                               if (locked && key == kDataPathKey) return;
                               MRegistry::SaveGlobalSetting(key, value);
                           });
    } catch (const QvError& error) {
        // The dialog stays open: the user may try again or cancel.
        if (env_.messageBox) env_.messageBox(Hwnd(), error.Description(), kDialogTitle, MB_OK | MB_ICONSTOP);
        return;
    }
    LogLine("Data path: \"" + path + "\" chosen");
    chosen_ = path;
    Unload();
}

// Leaves chosen_ as it was, so Chosen reports no new choice.
void frmPath::cmdCancel_Click() { Unload(); }

// Selects the row and then acts as OK; a row whose folder is not data gets OK's message, and the
// dialog stays open.
void frmPath::lviMain_DblClick(int row) {
    if (row < 0 || row >= static_cast<int>(list_.size())) return;
    SelectRow(row);
    cmdOk_Click();
}

// Only the list's notifications are handled here; a newly selected row sets the path at once.
LRESULT frmPath::OnNotify(const NMHDR& header) {
    if (header.hwndFrom != controls_[lviMain]) return 0;
    if (header.code == LVN_ITEMCHANGED && !filling_) {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        if ((change.uChanged & LVIF_STATE) && (change.uNewState & LVIS_SELECTED) &&
            !(change.uOldState & LVIS_SELECTED))
            SelectRow(change.iItem);
    } else if (header.code == NM_DBLCLK) {
        const int row = reinterpret_cast<const NMITEMACTIVATE&>(header).iItem;
        // iItem is below zero when the double-click lands outside any row, and such a click is
        // ignored.
        if (row >= 0) ::PostMessageA(Hwnd(), kChooseRowMessage, static_cast<WPARAM>(row), 0);
    } else if (header.code == NM_SETFOCUS) {
        ShowListFocus();
    } else if (header.code == NM_CUSTOMDRAW) {
        return OnListCustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(&header)));
    }
    return 0;
}

// The ids of OK and Cancel reach their handlers whatever the notification code; the other buttons
// respond only to BN_CLICKED.
LRESULT frmPath::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == IDOK) cmdOk_Click();
        else if (id == IDCANCEL) cmdCancel_Click();
        else if (id == IdOf(txtPath) && code == EN_CHANGE) {
            if (!settingPath_) ::SetTimer(Hwnd(), kCheckPathTimer, kCheckPathDelayMs, nullptr);
        }
        else if (code == BN_CLICKED) {
            if (id == IdOf(cmdAll)) cmdAll_Click();
            else if (id == IdOf(cmdAdd)) cmdAdd_Click();
            else if (id == IdOf(cmdPractice)) cmdPractice_Click();
            else if (id == IdOf(cmdDemo)) cmdDemo_Click();
            else if (id == IdOf(cmdLast)) cmdLast_Click();
            else if (id == IdOf(cmdBrowse)) cmdBrowse_Click();
        }
        return 0;
    }
    case WM_NOTIFY:
        return OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_TIMER:
        if (wParam == kCheckPathTimer) ShowCompany();
        return 0;
    case kChooseRowMessage:
        lviMain_DblClick(static_cast<int>(wParam));
        return 0;
    case WM_SIZE:
        // WM_SIZE can arrive before the controls exist, and it is then left to the frame.
        if (!controls_[lviMain]) break;
        Layout();
        return 0;
    // With the list hidden, the greatest height equals the smallest, so the window can only be
    // resized sideways.
    case WM_GETMINMAXINFO: {
        // Never smaller than the design.
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        const SIZE client = ClientSize();
        const SIZE outer = OuterSizeForClient(Hwnd(), client.cx, client.cy, Dpi());
        info->ptMinTrackSize = {outer.cx, outer.cy};
        if (!showList_) info->ptMaxTrackSize.y = outer.cy;
        return 0;
    }
    case kDpiChangedMessage: {
        // The window keeps the size the user gave it, in inches: the system's
        // suggestion, not the design's size.
        DialogFrame::HandleMessage(message, wParam, lParam);
        if (const auto* suggested = reinterpret_cast<const RECT*>(lParam))
            ::SetWindowPos(Hwnd(), nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                           suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        Layout();
        return 0;
    }
    // The close box goes the same way as Cancel.
    case WM_CLOSE:
        cmdCancel_Click();
        return 0;
    default:
        break;
    }
    return DialogFrame::HandleMessage(message, wParam, lParam);
}

// The company and version boxes get their own colours; every other control keeps the frame's
// default.
std::optional<DialogFrame::StaticColours> frmPath::ColoursOf(HWND control) const {
    if (control == controls_[txtCompany] || control == controls_[txtVer])
        return StaticColours{RGB(0, 0, 0), COLOR_WINDOWTEXT, kLightYellow, COLOR_WINDOW};
    return std::nullopt;
}

// Returns nullopt when the window cannot be created; otherwise it returns whatever Chosen holds
// after the dialog closes.
std::optional<std::string> RunDataPathDialog(HWND owner) {
    frmPath dialog;
    if (!dialog.Load(owner)) return std::nullopt;
    dialog.Show();
    return dialog.Chosen();
}
