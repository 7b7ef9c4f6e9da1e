#pragma once
#include <windows.h>
#include <commctrl.h>

#include <array>
#include <string>
#include <vector>

#include "common/handles_win.h"
#include "ui/window_win.h"
#include "ui/dialog_parts_win.h"
#include "menu/menu_commands.h"
#include "sage/addin_record.h"

// The menu's window class: one menu per logon, found by it.
inline constexpr char kMenuClassName[] = "QuorvaneMenu";
// Posted by a second start to the menu already open: read the list again and
// come to the front.
inline constexpr UINT kShowMenuMessage = WM_APP + 0x100;
class PleaseWait;
struct RssWindowEnvironment;

// The tools menu: a small always-on-top tool window listing the maker's
// tools from SAGE.INI, starting the one picked, and showing the update bulbs.
class frmMain : public BaseWindow {
public:
    // Control indexes into the design table.
    enum Control { picPin1, picPin0, picBulbR, picBulbY, lviMenu, lblExit, lblMenu, imgLogo, lblSize, ControlCount };

    frmMain();
    ~frmMain() override;

    // Creates the window and runs its start-up: builds the list, shows the
    // window, sets MenuShown, goes top-most, restores the pin and the bulbs.
    bool Load();

    HWND ControlHwnd(Control control) const { return controls_[control]; }
    const std::string& SageIniPath() const { return sageIniPath_; }
    bool Pinned() const;

    void BuildToolList(bool refresh, PleaseWait* wait = nullptr);
    // The dialog of the menu open now (the innermost), else the menu.
    HWND OpenDialogOrMenu() const;
    static void SetTopMost(HWND window, bool onTop);
    void SetMenuBusy(bool busy);
    void PinClick(int index);
    void LogoMouseUp(int button);
    void TitleMouseUp(int button);
    void ExitClick();
    void ListMouseDown();
    void ListMouseUp();
    void ListKeyDown(int keyCode);
    void ItemClick(int item);
    void BulbYClick();
    void GetRssExit(bool updateAvailable);
    void ShowAgain();

    // Every command from the keyboard and the context menu
    // (menu_commands_win.cpp). RunCommand obeys the guards of the mouse
    // forms and answers whether the command ran.
    MenuCommandState CommandState() const;
    bool RunCommand(MenuCommand command);
    HMENU CreateContextMenu() const;  // the caller destroys it
    POINT ContextMenuPoint() const;   // the keyboard form's place: under the selected row
    void ShowContextMenu(POINT screen, bool fromKeyboard);

    // The design of each control in twips (left, top, width, height); the
    // list building changes some of them, the layout turns them into pixels.
    const RECT& DesignRect(Control control) const { return twips_[control]; }
    // The row's tooltip: its whole description when cut short, and a word on
    // a missing program file; empty when it needs none.
    std::string RowTip(int row) const;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void CreateControls();
    void CreateFonts();
    void LoadPictures();
    void ApplyLayout();
    void ApplyFonts();
    void PlaceBulbs();
    void SizeWindow(int clientWidthTwips, int clientHeightTwips);
    void KeepOnScreen();
    static RECT WorkArea(HWND window);
    int MeasureTwips(const std::string& text, HFONT font) const;

    void SetTitle(const char* caption);
    void SetTooltip(Control control, const std::string& text);
    void SetVisible(Control control, bool visible);
    bool RunProgram(const std::string& file, const std::string& parameters, const std::string& directory);
    void ShowAbout();
    void EndProgram();
    RssWindowEnvironment RssEnvironment();
    void OnDpiChanged(UINT dpi, const RECT* suggested);
    void DrawPicture(const DRAWITEMSTRUCT& item);
    void ShowHelp();
    void ShowGlobalOptions();
    bool ListCommandKey(UINT message, WPARAM key);
    void NameControls();
    static LRESULT CALLBACK ControlSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                            DWORD_PTR self);

    std::array<HWND, ControlCount> controls_{};
    std::array<RECT, ControlCount> twips_{};
    std::vector<AddinRecord> records_;  // the tool record of each list row, in row order
    std::vector<std::string> missingPrograms_;  // per row: its program file when that is missing, else empty
    UINT dpi_ = 96;
    unique_hfont listFont_;
    unique_hfont titleFont_;
    unique_hfont exitFont_;
    std::array<unique_hbitmap, ControlCount> pictures_{};
    unique_himagelist images_;
    ProgramIcons icons_;
    Tooltips tooltips_;
    ListRowTips rowTips_;
    std::string sageIniPath_;
    int clientHeightTwips_ = 3090;
    int clientWidthTwips_ = 3030;
    int columnTwips_ = 1095;      // the list's column
    int textRoomTwips_ = 1 << 30; // the widest description shown whole
    bool launchArmed_ = false;
    bool refreshing_ = false;
    bool closing_ = false;
};
