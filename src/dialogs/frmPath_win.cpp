#include "dialogs/frmPath_win.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <exception>

#include "common/automation_win.h"
#include "common/errors.h"
#include "common/library.h"
#include "common/library_win.h"
#include "common/log.h"
#include "dialogs/frmPleaseWait_win.h"
#include "dialogs/global_options.h"
#include "sage/company_data_win.h"
#include "settings/settings.h"
#include "ui/accessible_win.h"
#include "ui/colours_win.h"

namespace {

constexpr char kClassName[] = "QuorvaneDataPath";
constexpr char kFontFace[] = "Microsoft Sans Serif";
constexpr char kCornerFontFace[] = "Arial";
constexpr char kDialogTitle[] = "Sage Data Path";
constexpr COLORREF kLightYellow = RGB(255, 255, 192);
constexpr int kClientWidth = 8790;
constexpr int kClientHeight = 4380;
// Without the quick access list the window ends below the buttons.
constexpr int kClientHeightNoList = 1680;
constexpr int kFirstId = 100;
// The typed path is looked at once typing pauses: each look may be a
// network lookup, and a look per keystroke made typing a server path crawl.
constexpr UINT_PTR kCheckPathTimer = 1;
constexpr UINT kCheckPathDelayMs = 400;
// A double-click chooses after the list has finished with its notification.
constexpr UINT kChooseRowMessage = WM_APP + 20;
constexpr char kNoSageTooltip[] =
    "Sage 50 Accounts was not found on this computer, so there is no practice or demo data to load.";

enum class Kind { Label, BoldLabel, Corner, Edit, ReadOnly, Button, DefaultButton, CancelButton, List };

struct ControlDesign {
    frmPath::Control id;
    Kind kind;
    int left, top, width, height;
    const char* caption;
    const char* tooltip;
};

// In tab order: what the user types in, the buttons, then the labels and the list.
constexpr ControlDesign kDesign[] = {
    {frmPath::txtPath, Kind::Edit, 1080, 120, 7215, 315, "", nullptr},
    {frmPath::txtCompany, Kind::ReadOnly, 1080, 510, 2535, 315, "", nullptr},
    {frmPath::txtVer, Kind::ReadOnly, 5400, 510, 615, 315, "WW99", nullptr},
    {frmPath::cmdAll, Kind::Button, 120, 960, 975, 375, "Get All",
     "Click this button to add all your companies to the quick access company selection list"},
    {frmPath::cmdAdd, Kind::Button, 1200, 960, 975, 375, "Add", nullptr},
    {frmPath::cmdPractice, Kind::Button, 2280, 960, 975, 375, "Practice",
     "Click this button to load the path to the Sage Practice Data."},
    {frmPath::cmdDemo, Kind::Button, 3360, 960, 975, 375, "Demo",
     "Click this button to load the path to the Sage Demo Data."},
    {frmPath::cmdLast, Kind::Button, 4440, 960, 975, 375, "Last",
     "Click this button to load the path to the Last Company that was accessed by Sage on this computer."},
    {frmPath::cmdBrowse, Kind::Button, 5520, 960, 975, 375, "Browse",
     "Click this button to browse for the Sage data path."},
    {frmPath::cmdOk, Kind::DefaultButton, 6600, 960, 975, 375, "OK",
     "Click this button to use the path entered above."},
    {frmPath::cmdCancel, Kind::CancelButton, 7680, 960, 975, 375, "Cancel",
     "Click this button to exit this dialog without making any changes."},
    {frmPath::lblPath, Kind::BoldLabel, 120, 180, 900, 195, "Sage Path", nullptr},
    {frmPath::lblCompany, Kind::BoldLabel, 120, 570, 780, 195, "Company", nullptr},
    {frmPath::lblDvr, Kind::Corner, 0, 3600, 270, 210, "v16", nullptr},
    {frmPath::lviMain, Kind::List, 120, 1680, 8295, 1815, "", nullptr},
    {frmPath::lblQAL, Kind::BoldLabel, 120, 1440, 1545, 195, "Quick Access List", nullptr},
    {frmPath::lblSize, Kind::Label, 1920, 1440, 165, 255, "X", nullptr},
    {frmPath::lblListManaged, Kind::Label, 1080, 1440, 7215, 195,
     "The quick access list is turned off by your administrator.", nullptr},
    {frmPath::lblVer, Kind::BoldLabel, 4680, 570, 645, 195, "Version", nullptr},
};

struct Column {
    const char* title;
    int width;
};
constexpr Column kColumns[] = {{"Company Name", 2880}, {"Version", 720}, {"Data Path", 2880}};

const ControlDesign& DesignOf(frmPath::Control control) {
    for (const ControlDesign& d : kDesign)
        if (d.id == control) return d;
    return kDesign[0];
}

int IdOf(frmPath::Control control) {
    if (control == frmPath::cmdOk) return IDOK;
    if (control == frmPath::cmdCancel) return IDCANCEL;
    return kFirstId + control;
}

std::string AddTooltip(bool inList) {
    return std::string("Click this button to ") + (inList ? "remove this company from" : "add this company to") +
           " your quick access company selection list";
}

SettingGetter GlobalGetter() {
    return [](const std::string& key, const std::string& fallback) {
        try {
            return MRegistry::GetGlobalSetting(key, fallback);
        } catch (const std::exception&) {
            return fallback;  // an unreadable value counts as not set
        }
    };
}

std::string BrowseForSetupFile(HWND owner, const std::string& startFolder) {
    char file[MAX_PATH] = {};
    OPENFILENAMEA dialog{sizeof(dialog)};
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = "Sage Data Files (Setup.dta)\0setup.dta\0";
    dialog.lpstrFile = file;
    dialog.nMaxFile = sizeof(file);
    dialog.lpstrInitialDir = startFolder.empty() ? nullptr : startFolder.c_str();
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
    return ::GetOpenFileNameA(&dialog) ? std::string(file) : std::string();
}

// The company open in the Sage running in this session, which is the one Sage
// used last. Only a running Sage is asked: nothing is started for it.
std::string RunningSageCompany() {
    AutomationObject sage =
        AutomationObject::Create(kSageApplicationProgId, AutomationObject::Source::Running);
    if (!sage) return {};
    return CleanDataPath(sage.GetText(kSageDataPathProperty).value_or(""));
}

}  // namespace

PathDialogEnvironment PathDialogEnvironment::Program() {
    PathDialogEnvironment env;
    env.sage = InstalledSage();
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
    env.lastCompany = &RunningSageCompany;
    env.browse = &BrowseForSetupFile;
    env.messageBox = SystemMessageBox();
    return env;
}

frmPath::frmPath(PathDialogEnvironment environment) : env_(std::move(environment)) {}

frmPath::~frmPath() {
    if (Hwnd()) Unload();
}

bool frmPath::Load(HWND owner) {
    owner_ = owner;
    icons_.Load();
    lightYellow_.reset(::CreateSolidBrush(kLightYellow));
    Register(kClassName, ::GetSysColorBrush(COLOR_BTNFACE), icons_.big.get(), icons_.little.get());
    // Sizable, and placed where Windows puts a new window.
    if (!Create(kClassName, "Sage Line 50 Data Path",
                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_CLIPCHILDREN, 0,
                CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, owner))
        return false;
    icons_.Apply(Hwnd());
    dpi_ = WindowDpi(Hwnd());
    CreateFonts();
    CreateControls();

    const std::string version = env_.sage.version;
    if (!version.empty()) {
        ::SetWindowTextA(Hwnd(), (env_.sage.productName + " v" + version + " - " + kDialogTitle).c_str());
        tooltips_.SetText(controls_[cmdAll], "Click this button to add all of your v" + version +
                                                 " companies to the quick access company selection list");
    } else {
        ::SetWindowTextA(Hwnd(), kDialogTitle);
    }
    const bool sageData = !env_.sage.dataFolder.empty();
    for (Control c : {cmdPractice, cmdDemo}) {
        ::EnableWindow(controls_[c], sageData);
        // A disabled button gets no mouse: the window shows its tip instead.
        if (!sageData) {
            tooltips_.SetText(controls_[c], kNoSageTooltip);
            tooltips_.AddArea(controls_[c], kNoSageTooltip);
        }
    }

    const SettingGetter get = GlobalGetter();
    showList_ = !OptionTicked(get(kNoQuickListKey, "N"));
    for (Control c : {lblQAL, lviMain, cmdAll, cmdAdd}) ::ShowWindow(controls_[c], showList_ ? SW_SHOWNA : SW_HIDE);
    if (showList_) list_ = storedList_ = LoadQuickList(get);
    // A list the administrator turned off says so where it would be; the
    // user's own choice needs no word.
    const std::optional<std::string> listPolicy = MRegistry::PolicySetting(kNoQuickListKey);
    if (!showList_ && listPolicy && OptionTicked(*listPolicy)) {
        ::ShowWindow(controls_[lblListManaged], SW_SHOWNA);
        tooltips_.AddArea(controls_[lblListManaged], kSetByAdministrator);
    }
    FillList();
    SetPath(get(kDataPathKey, ""));
    LockPathIfManaged();

    SetClientSize(Hwnd(), Twips(kClientWidth, dpi_), Twips(showList_ ? kClientHeight : kClientHeightNoList, dpi_),
                  dpi_);
    // Windows picks the place for the design's size, not for this one.
    KeepInWorkArea(Hwnd());
    Layout();
    return true;
}

void frmPath::CreateFonts() {
    font_ = MakeFont(kFontFace, 8.25, false, dpi_);
    boldFont_ = MakeFont(kFontFace, 8.25, true, dpi_);
    cornerFont_ = MakeFont(kCornerFontFace, 8.25, false, dpi_);
}

void frmPath::CreateControls() {
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    tooltips_.Create(Hwnd(), dpi_);
    for (const ControlDesign& d : kDesign) {
        const char* className = WC_STATICA;
        DWORD style = WS_CHILD | WS_VISIBLE;
        DWORD exStyle = 0;
        HFONT font = font_.get();
        switch (d.kind) {
        case Kind::BoldLabel:
            font = boldFont_.get();
            style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
            break;
        case Kind::Corner:
            font = cornerFont_.get();
            style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
            break;
        case Kind::Label:
            style = WS_CHILD | SS_LEFTNOWORDWRAP | SS_NOPREFIX;  // shown when needed
            break;
        case Kind::Edit:
            className = WC_EDITA;
            style |= WS_TABSTOP | ES_AUTOHSCROLL;
            exStyle = WS_EX_CLIENTEDGE;
            break;
        case Kind::ReadOnly:
            className = WC_EDITA;
            style |= ES_AUTOHSCROLL | ES_READONLY;
            exStyle = WS_EX_CLIENTEDGE;
            break;
        case Kind::Button:
        case Kind::CancelButton:
            className = WC_BUTTONA;
            style |= WS_TABSTOP | BS_PUSHBUTTON;
            break;
        case Kind::DefaultButton:
            className = WC_BUTTONA;
            style |= WS_TABSTOP | BS_DEFPUSHBUTTON;
            break;
        case Kind::List:
            className = WC_LISTVIEWA;
            style |= WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
            exStyle = WS_EX_CLIENTEDGE;
            break;
        }
        HWND control = ::CreateWindowExA(exStyle, className, d.caption, style, 0, 0, 0, 0, Hwnd(),
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(d.id))), instance, nullptr);
        ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        controls_[d.id] = control;
        if (d.tooltip) tooltips_.Add(control, d.tooltip);
    }
    tooltips_.Add(controls_[cmdAdd], AddTooltip(false));
    // The text boxes and the list have no caption of their own: a screen
    // reader hears the label that stands before each.
    const struct {
        Control control, label;
    } labelled[] = {{txtPath, lblPath}, {txtCompany, lblCompany}, {txtVer, lblVer}, {lviMain, lblQAL}};
    for (const auto& pair : labelled) SetAccessibleName(controls_[pair.control], DesignOf(pair.label).caption);
    HWND list = controls_[lviMain];
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_INFOTIP);
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<char*>(kColumns[i].title);
        column.cx = Twips(kColumns[i].width, dpi_);
        column.iSubItem = i;
        ::SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
}

void frmPath::Layout() {
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    const int width = static_cast<int>(std::lround(PixelsToTwips(client.right, dpi_)));
    const int height = static_cast<int>(std::lround(PixelsToTwips(client.bottom, dpi_)));
    // The path box and the list take what the window grows by; the rest stays.
    const int dx = std::max(0, width - kClientWidth);
    const int dy = std::max(0, height - kClientHeight);
    for (const ControlDesign& d : kDesign) {
        int w = d.width, h = d.height, top = d.top, left = d.left;
        if (d.id == txtPath) w += dx;
        if (d.id == lviMain) {
            w += dx;
            h += dy;
        }
        if (d.id == lblDvr) top = showList_ ? d.top + dy : std::max(1395, height - 240);
        if (d.kind == Kind::BoldLabel || d.kind == Kind::Corner) {
            // A font wider than the design's (other systems, other DPIs)
            // widens a label instead of cutting its text; "Version" then
            // moves left so that it still ends before its box.
            w = std::max(w, TextTwips(d.id) + 30);
            if (d.id == lblVer) left = std::min(d.left, DesignOf(txtVer).left - 30 - w);
        }
        ::SetWindowPos(controls_[d.id], nullptr, Twips(left, dpi_), Twips(top, dpi_), Twips(w, dpi_),
                       Twips(h, dpi_), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The data path column takes the rest of the list's width.
    ::SendMessageA(controls_[lviMain], LVM_SETCOLUMNWIDTH, 2, LVSCW_AUTOSIZE_USEHEADER);
    tooltips_.UpdateAreas();
}

int frmPath::TextTwips(Control control) const {
    HWND label = controls_[control];
    const std::string text = WindowText(label);
    const SelectedDc measure(label, reinterpret_cast<HFONT>(::SendMessageA(label, WM_GETFONT, 0, 0)));
    return static_cast<int>(std::lround(PixelsToTwips(measure.TextExtent(text).cx, dpi_)));
}

void frmPath::OnDpiChanged(UINT dpi, const RECT* suggested) {
    dpi_ = dpi;
    CreateFonts();
    for (const ControlDesign& d : kDesign) {
        HFONT font = d.kind == Kind::BoldLabel ? boldFont_.get() : d.kind == Kind::Corner ? cornerFont_.get() : font_.get();
        ::SendMessageA(controls_[d.id], WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    for (int i = 0; i < 3; ++i)
        ::SendMessageA(controls_[lviMain], LVM_SETCOLUMNWIDTH, i, Twips(kColumns[i].width, dpi_));
    tooltips_.SetDpi(dpi_);
    tooltips_.UpdateAreas();
    if (suggested)
        ::SetWindowPos(Hwnd(), nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
    ::InvalidateRect(Hwnd(), nullptr, TRUE);
}

void frmPath::Show() {
    if (!Hwnd()) return;
    focus_.Start(controls_[txtPath]);
    RunModal(Hwnd(), owner_);
}

void frmPath::Unload() { CloseModalWindow(Hwnd(), owner_); }

void frmPath::LockPathIfManaged() {
    // The administrator's company is shown and used, never changed here; the
    // text stays readable and copyable, and its tooltip says why it is fixed.
    const std::optional<std::string> policy = MRegistry::PolicySetting(kDataPathKey);
    if (!policy) return;
    pathLocked_ = true;
    SetPath(CleanDataPath(*policy));
    ::SendMessageA(controls_[txtPath], EM_SETREADONLY, TRUE, 0);
    tooltips_.Add(controls_[txtPath], kSetByAdministrator);
    for (Control c : {cmdPractice, cmdDemo, cmdLast, cmdBrowse}) ::EnableWindow(controls_[c], FALSE);
}

std::string frmPath::CurrentPath() const { return CleanDataPath(WindowText(controls_[txtPath])); }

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
    if (list_.empty() || ListView_GetNextItem(list, -1, LVNI_FOCUSED) >= 0) return;
    const int selected = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    filling_ = true;  // focusing is not choosing
    ListView_SetItemState(list, selected >= 0 ? selected : 0, LVIS_FOCUSED, LVIS_FOCUSED);
    filling_ = false;
}

// A name or path too long for its column shows whole in the row's tip.
void frmPath::OnListInfoTip(NMLVGETINFOTIPA& tip) const {
    if (tip.iItem < 0 || tip.iItem >= static_cast<int>(list_.size()) || tip.cchTextMax <= 0 || !tip.pszText) return;
    const QuickAccessEntry& e = list_[static_cast<std::size_t>(tip.iItem)];
    const std::string text = RowTipText(e);
    lstrcpynA(tip.pszText, text.c_str(), tip.cchTextMax);
}

std::string frmPath::RowTipText(const QuickAccessEntry& e) const {
    return e.company + (e.version.empty() ? std::string() : "  (v" + e.version + ")") + "\r\n" + e.path;
}

// The data path column draws its text shortened in the middle, so that the
// company's own folder stays readable; the item keeps the whole path for the
// tip and for a screen reader.
LRESULT frmPath::OnListCustomDraw(NMLVCUSTOMDRAW& draw) const {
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
        cell.top = 2;
        cell.left = LVIR_BOUNDS;
        if (!::SendMessageA(list, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&cell))) return CDRF_DODEFAULT;
        const bool selected = ListView_GetItemState(list, row, LVIS_SELECTED) != 0;
        const bool focused = ::GetFocus() == list;
        const int back = selected ? (focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE) : COLOR_WINDOW;
        const int fore = selected ? (focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT) : COLOR_WINDOWTEXT;
        ::FillRect(draw.nmcd.hdc, &cell, ::GetSysColorBrush(back));
        ::SetBkMode(draw.nmcd.hdc, TRANSPARENT);
        ::SetTextColor(draw.nmcd.hdc, ::GetSysColor(fore));
        RECT text = cell;
        text.left += Twips(90, dpi_);
        text.right -= Twips(60, dpi_);
        std::string path = list_[static_cast<std::size_t>(row)].path;
        ::DrawTextA(draw.nmcd.hdc, path.data(), static_cast<int>(path.size()), &text,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_PATH_ELLIPSIS);
        return CDRF_SKIPDEFAULT;
    }
    default:
        return CDRF_DODEFAULT;
    }
}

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

    const bool inList = FindInQuickList(list_, path).has_value();
    ::SetWindowTextA(controls_[cmdAdd], inList ? "Remove" : "Add");
    tooltips_.SetText(controls_[cmdAdd], AddTooltip(inList));
    ::EnableWindow(controls_[cmdAdd], inList || facts.isData);
}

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
    if (pathLocked_ || row < 0 || row >= static_cast<int>(list_.size())) return;
    SetPath(list_[static_cast<std::size_t>(row)].path);
}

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
    for (const QuickAccessEntry& entry : found) AddToQuickList(list_, entry);
    FillList();
    ShowCompany();
}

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

void frmPath::cmdBrowse_Click() {
    if (pathLocked_) return;
    if (!env_.browse) return;
    const std::string current = CurrentPath();
    const std::string start = !current.empty() ? current : env_.sage.dataFolder;
    const std::string file = env_.browse(Hwnd(), start);
    if (file.empty()) return;  // cancelled: the path stays
    SetPath(FolderOfFile(file));
}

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

void frmPath::cmdCancel_Click() { Unload(); }

void frmPath::lviMain_DblClick(int row) {
    if (row < 0 || row >= static_cast<int>(list_.size())) return;
    SelectRow(row);
    cmdOk_Click();
}

LRESULT frmPath::OnNotify(const NMHDR& header) {
    if (header.hwndFrom != controls_[lviMain]) return 0;
    if (header.code == LVN_ITEMCHANGED && !filling_) {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        if ((change.uChanged & LVIF_STATE) && (change.uNewState & LVIS_SELECTED) &&
            !(change.uOldState & LVIS_SELECTED))
            SelectRow(change.iItem);
    } else if (header.code == NM_DBLCLK) {
        const int row = reinterpret_cast<const NMITEMACTIVATE&>(header).iItem;
        if (row >= 0) ::PostMessageA(Hwnd(), kChooseRowMessage, static_cast<WPARAM>(row), 0);
    } else if (header.code == NM_SETFOCUS) {
        ShowListFocus();
    } else if (header.code == LVN_GETINFOTIPA) {
        OnListInfoTip(*reinterpret_cast<NMLVGETINFOTIPA*>(const_cast<NMHDR*>(&header)));
    } else if (header.code == NM_CUSTOMDRAW) {
        return OnListCustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(&header)));
    }
    return 0;
}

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
    case WM_CTLCOLORSTATIC: {
        HWND control = reinterpret_cast<HWND>(lParam);
        if (control == controls_[txtCompany] || control == controls_[txtVer]) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            ::SetBkColor(dc, ThemeColour(kLightYellow, COLOR_WINDOW));
            ::SetTextColor(dc, ThemeColour(RGB(0, 0, 0), COLOR_WINDOWTEXT));
            return reinterpret_cast<LRESULT>(ThemeBrush(lightYellow_.get(), COLOR_WINDOW));
        }
        break;
    }
    case WM_SIZE:
        if (!controls_[lviMain]) break;
        Layout();
        return 0;
    case WM_GETMINMAXINFO: {
        // Never smaller than the design.
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        const SIZE outer = OuterSizeForClient(Hwnd(), Twips(kClientWidth, dpi_),
                                              Twips(showList_ ? kClientHeight : kClientHeightNoList, dpi_), dpi_);
        info->ptMinTrackSize = {outer.cx, outer.cy};
        if (!showList_) info->ptMaxTrackSize.y = outer.cy;
        return 0;
    }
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

std::optional<std::string> RunDataPathDialog(HWND owner) {
    frmPath dialog;
    if (!dialog.Load(owner)) return std::nullopt;
    dialog.Show();
    return dialog.Chosen();
}
