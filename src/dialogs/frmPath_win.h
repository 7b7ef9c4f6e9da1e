#pragma once
#include <windows.h>
#include <commctrl.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/handles_win.h"
#include "sage/company_data.h"
#include "sage/company_data_win.h"
#include "sage/sage_detect_win.h"
#include "ui/dialog_parts_win.h"
#include "ui/dialog_frame_win.h"

// What the company data path dialog takes from outside, so that a test can
// stand in: the Sage found on this PC, where Get All looks, the company Sage
// used last, the file dialog and the message boxes.
struct PathDialogEnvironment {
    SageOnThisPc sage;
    // Every company data folder on this PC (Get All); by default those below
    // Sage's data folders of every registered release.
    std::function<std::vector<QuickAccessEntry>(const StillWorking& between)> findAllCompanies;
    std::function<std::string()> lastCompany;  // empty when it cannot be found
    // The chosen setup.dta (a full path), or empty when the user cancelled.
    std::function<std::string(HWND owner, const std::string& startFolder)> browse;
    MessageBoxFunction messageBox;

    static PathDialogEnvironment Program();
};

// frmPath: the user chooses the Sage company whose data the maker's tools
// work on. OK stores the path (global setting "DataPath") and the quick
// access list; Cancel, Esc and the close box store nothing.
class frmPath : public DialogFrame {
public:
    enum Control {
        lblPath, txtPath, lblCompany, txtCompany, lblVer, txtVer, cmdAll, cmdAdd, cmdPractice, cmdDemo, cmdLast,
        cmdBrowse, cmdOk, cmdCancel, lblQAL, lviMain, lblDvr, lblSize, lblListManaged, ControlCount
    };

    explicit frmPath(PathDialogEnvironment environment = PathDialogEnvironment::Program());
    ~frmPath() override;

    bool Load(HWND owner);
    void Show();  // modal until closed

    HWND ControlHwnd(Control control) const { return controls_[control]; }
    const std::vector<QuickAccessEntry>& QuickList() const { return list_; }
    // The path OK stored; nothing after Cancel.
    const std::optional<std::string>& Chosen() const { return chosen_; }
    // The path is the administrator's (a DataPath policy): shown, not changed.
    bool PathLocked() const { return pathLocked_; }
    std::string TooltipOf(Control control) const { return DialogFrame::TooltipOf(controls_[control]); }

    void SetPath(const std::string& path);
    void cmdAll_Click();
    void cmdAdd_Click();
    void cmdPractice_Click();
    void cmdDemo_Click();
    void cmdLast_Click();
    void cmdBrowse_Click();
    void cmdOk_Click();
    void cmdCancel_Click();
    void lviMain_DblClick(int row);

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    std::optional<StaticColours> ColoursOf(HWND control) const override;
    SIZE ClientSize() const override;
    void OnDpiRelayout() override;

private:
    void CreateControls();
    void Layout();
    int TextTwips(Control control) const;
    void ShowCompany();
    void FillList();
    void SelectRow(int row);
    void ShowListFocus();
    std::string RowTipText(const QuickAccessEntry& entry) const;
    LRESULT OnListCustomDraw(NMLVCUSTOMDRAW& draw) const;
    void LockPathIfManaged();
    std::string CurrentPath() const;
    LRESULT OnNotify(const NMHDR& header);

    PathDialogEnvironment env_;
    std::array<HWND, ControlCount> controls_{};
    ListRowTips rowTips_;
    std::vector<QuickAccessEntry> list_;
    std::vector<QuickAccessEntry> storedList_;  // as loaded
    std::optional<std::string> chosen_;
    bool settingPath_ = false;  // the path box changes by our hand: checked at once, not after a pause
    bool showList_ = true;
    bool pathLocked_ = false;
    bool filling_ = false;  // the list is being filled: its selection changes are ours
};

// Shows the dialog modally, owned by owner; the path OK stored, or nothing.
// The menu's "Company Data Path..." command and "--data-path" call this.
std::optional<std::string> RunDataPathDialog(HWND owner);
