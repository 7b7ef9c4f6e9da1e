/*
 * Runs the tool menu window end to end on a live desktop. Each test writes an add-in section into
 * a real INI under common application data, loads the menu, then drives it through window
 * messages, direct calls to its handlers, and helper threads that answer popup menus and owned
 * dialogs. MenuTest sends all settings to registry keys under a per-process company name, saves
 * and later restores any INI it overwrites, and copies the fixture executables into a scratch
 * folder. Started tools are detected through the marker file whose path is passed in QV_MARKER.
 * Shared() holds the global flags (MenuBusy, EndRequested, AvailableUpdate) that tests set to
 * steer the menu, and it is reset before and after every test.
 */
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/startup_win.h"
#include "common/library_win.h"
#include "common/shared_values.h"
#include "dialogs/frmHelp_win.h"
#include "dialog_support_win.h"
#include "menu/frmMain_win.h"
#include "settings/registry_memory.h"
#include "settings/registry_win.h"
#include "settings/settings.h"
#include "test_support_win.h"

namespace {

// The process id in the company name keeps the settings keys of parallel runs apart. TearDown
// deletes both the per-user and the per-machine tree under this name.
const std::string kTestApp = "QuorvaneMenuTest-" + std::to_string(::GetCurrentProcessId());

// Builds the INI path under the common application data folder. If the shell call fails, the
// buffer stays empty and the result starts at the backslash.
std::string SageIniFile() {
    char path[MAX_PATH] = {};
    ::SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path);
    return std::string(path) + "\\Sage\\Accounts\\SAGE.INI";
}

std::string ReadUserSetting(const std::string& key) {
    char value[512] = {};
    DWORD size = sizeof(value);
    // This is the same key the settings layer uses for per-user program settings. The pin tests
    // check it after SaveUserSetting and after clicks.
    const std::string subKey = "Software\\VB and VBA Program Settings\\" + kTestApp + "\\Quorvane";
    if (::RegGetValueA(HKEY_CURRENT_USER, subKey.c_str(), key.c_str(), RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return "<none>";
    return value;
}

// One menu over a SAGE.INI of the test's own, with fixture tools copied
// into a scratch folder, settings under a test-only company name.
class MenuTest : public ::testing::Test {
protected:
    // SetUp installs the registry scope before anything else, so that no settings read or write
    // during the test escapes to the real company keys.
    void SetUp() override {
        MRegistry::UseWindowsRegistry();
        MRegistry::SettingsScope scope;
        scope.CompanyName = kTestApp;
        // scope_ must stay alive for the whole test; TearDown releases it only after the menu is
        // gone.
        scope_ = std::make_unique<MRegistry::ScopedRegistry>(MRegistry::Registry(), scope);
        // Resets the global flags so that a MenuBusy or EndRequested left by another test cannot
        // block this one.
        Shared() = SharedValues{};

        iniPath_ = SageIniFile();
        ::SHCreateDirectoryExA(nullptr, iniPath_.substr(0, iniPath_.rfind('\\')).c_str(), nullptr);
        // Keeps any existing INI so TearDown can put it back. hadIni_ stays false when the read
        // fails, and TearDown then deletes the file instead.
        hadIni_ = ReadTextFileEx(iniPath_, savedIni_) == ReadStatus::Ok;

        // Each fixture program goes into its own subfolder. ToolLine points an add-in's folder
        // field at exactly that subfolder.
        for (const char* tool : {"StockImporter", "BatchInvoicer", "BankFeedMatcher"}) {
            const std::string folder = tools_.Path() + "\\" + tool;
            ::CreateDirectoryA(folder.c_str(), nullptr);
            ::CopyFileA((TestBinFolder() + "\\fixtures\\" + tool + ".exe").c_str(),
                        (folder + "\\" + tool + ".exe").c_str(), FALSE);
        }
        ::SetEnvironmentVariableA("QV_MARKER", marker_.c_str());
        ::DeleteFileA(marker_.c_str());
    }

    // The menu is destroyed first, and the 20 ms pump lets messages it posted drain, before its
    // INI and keys are taken away.
    void TearDown() override {
        menu_.reset();
        PumpUntil([] { return false; }, std::chrono::milliseconds(20));
        ::SetEnvironmentVariableA("QV_MARKER", nullptr);
        // Restores the saved INI byte for byte, or removes the test's INI when none existed
        // before.
        if (hadIni_) WriteTextFile(iniPath_, savedIni_);
        else ::DeleteFileA(iniPath_.c_str());
        // The scope is released before the key trees are deleted, so no open settings handle still
        // points into them.
        scope_.reset();
        ::SHDeleteKeyA(HKEY_CURRENT_USER, ("Software\\VB and VBA Program Settings\\" + kTestApp).c_str());
        ::SHDeleteKeyA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\" + kTestApp).c_str());
        Shared() = SharedValues{};
    }

    // Worked example: ToolLine(4, "N", "BatchInvoicer") gives
    // "Addin4=N,<scratch>\BatchInvoicer,x.bmp,BatchInvoicer.exe,,VAT,a16.bmp" plus CRLF. Field
    // five is the argument string and field six is the VAT marker.
    std::string ToolLine(int n, const char* name, const char* tool, const char* args = "") const {
        return "Addin" + std::to_string(n) + "=" + name + "," + tools_.Path() + "\\" + tool + ",x.bmp," + tool +
               ".exe," + args + ",VAT,a16.bmp\r\n";
    }

    // The section sits between [General] and [Next], so the rewrite test can check that the menu
    // keeps the other sections intact.
    void WriteIni(const std::string& section) {
        WriteTextFile(iniPath_, "[General]\r\nX=1\r\n\r\n[SFWADDINS]\r\n" + section + "\r\n[Next]\r\nY=2\r\n");
    }

    // Tools "Tool number 0" to count - 1, none of them installed.
    void WriteManyTools(int count) {
        // Numbering starts at Addin2, leaving Addin1 free for the menu's own entry. The C:\Nowhere
        // folders do not exist, so none of these tools is installed.
        std::string section;
        for (int i = 0; i < count; ++i)
            section += "Addin" + std::to_string(i + 2) + "=Tool number " + std::to_string(i) + ",C:\\Nowhere" +
                       std::to_string(i) + ",t.bmp,T" + std::to_string(i) + ".exe,,VAT,a16.bmp\r\n";
        WriteIni(section);
    }

    // Two listed tools with a foreign line between them. That line's sixth field is empty, and the
    // tests expect it to be kept in the file but left out of the list.
    void LoadStandardMenu() {
        WriteIni(ToolLine(2, "Pelto Stock Importer", "StockImporter", "-stock") +
                 "Addin3=Other,C:\\Other,o.bmp,Other.exe,,,o16.bmp\r\n" +
                 ToolLine(4, "Pelto Batch Invoicer", "BatchInvoicer"));
        Load();
    }

    void Load() {
        // Assigning the new menu destroys any earlier one only after the new object has been
        // constructed.
        menu_ = std::make_unique<frmMain>();
        ASSERT_TRUE(menu_->Load());
    }

    HWND Control(frmMain::Control c) const { return menu_->ControlHwnd(c); }
    HWND List() const { return Control(frmMain::lviMenu); }

    // Collects the column 0 text of every list item in order. The 1024-byte buffer holds the
    // 317-character descriptions used below.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        const int count = ListView_GetItemCount(List());
        for (int i = 0; i < count; ++i) {
            char text[1024] = {};
            ListView_GetItemText(List(), i, 0, text, sizeof(text));
            rows.push_back(text);
        }
        return rows;
    }
    // The first row's text; an empty list fails the check instead of crashing.
    std::string FirstRow() const {
        const std::vector<std::string> rows = Rows();
        return rows.empty() ? "<the list is empty>" : rows.front();
    }

    // Sends key down and key up synchronously to the list. The key-up lParam sets the
    // previous-state and transition bits, as a real release does.
    void Key(WPARAM key) {
        ::SendMessageA(List(), WM_KEYDOWN, key, 0);
        ::SendMessageA(List(), WM_KEYUP, key, 0xC0000000);
    }

    // The menu's own tooltip text for a row; an empty string means that row gets no tip.
    std::string ListTip(int row) const { return menu_->RowTip(row); }

    // A null window handle is taken to mean the menu window has been destroyed.
    bool MenuClosed() const { return !menu_->Hwnd(); }
    std::string Marker() const { return ReadBytes(marker_); }

    // tools_ is declared before marker_ because members initialise in declaration order, and
    // marker_'s initialiser calls tools_.Path().
    ScratchFolder tools_{"menu-tools"};
    std::string marker_ = tools_.Path() + "\\marker.txt";
    std::string iniPath_;
    std::string savedIni_;
    bool hadIni_ = false;
    // Declared after scope_, menu_ is destroyed before it when the fixture dies. TearDown,
    // however, resets both explicitly in that same order.
    std::unique_ptr<MRegistry::ScopedRegistry> scope_;
    std::unique_ptr<frmMain> menu_;
};

// Maps a control's screen rectangle into its parent's client coordinates. The RECT is passed as
// its two corner POINTs.
RECT ClientRectOf(HWND control, HWND parent) {
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST_F(MenuTest, StartsWithTheToolsListedAndTheControlsInPlace) {
    LoadStandardMenu();
    HWND window = menu_->Hwnd();
    // Loading must leave the menu visible and record that in the shared values.
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_TRUE(Shared().MenuShown);
    EXPECT_TRUE(::GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(::GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    // Named for the taskbar, Alt+Tab and screen readers; its small title bar draws no text.
    EXPECT_EQ(WindowText(window), "Pelto Tools Menu");

    // The rows show each tool's description, not the add-in name from the INI. The foreign entry
    // does not appear.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Stock Importer - import stock records from CSV",
                                                "Batch Invoicer - print and e-mail invoices in bulk"}));
    EXPECT_EQ(::GetFocus(), List());

    // Which controls show on a fresh, unpinned menu with no update check running.
    const struct {
        frmMain::Control control;
        bool visible;
    } visibility[] = {
        {frmMain::picPin1, false}, {frmMain::picPin0, true}, {frmMain::picBulbR, false}, {frmMain::picBulbY, false},
        {frmMain::lviMenu, true},  {frmMain::lblExit, false}, {frmMain::lblMenu, true},  {frmMain::imgLogo, true},
        {frmMain::lblSize, false},
    };
    for (const auto& v : visibility)
        EXPECT_EQ(::IsWindowVisible(Control(v.control)) != FALSE, v.visible) << "control " << v.control;
    EXPECT_EQ(WindowText(Control(frmMain::lblMenu)), "Pelto Tools Menu");

    // Geometry at this DPI: the list 120 twips in, the client area ending
    // 120 twips below the list, the pin 60 twips from the right edge.
    const UINT dpi = WindowDpi(window);
    RECT client{};
    ::GetClientRect(window, &client);
    const RECT list = ClientRectOf(List(), window);
    // Worked numbers: the list starts 1680 twips down and holds two 255-twip rows, so it ends at
    // 2190. The client area ends at 1800 + 510 = 2310, which is 120 twips below the list.
    EXPECT_EQ(list.left, Twips(120, dpi));
    EXPECT_EQ(list.top, Twips(1680, dpi));
    EXPECT_EQ(list.bottom - list.top, Twips(2 * 255, dpi));
    EXPECT_EQ(client.bottom, Twips(1800 + 2 * 255, dpi));
    // Right-aligned positions go through rounding, so these checks allow a one-pixel difference.
    EXPECT_NEAR(list.right, client.right - Twips(120, dpi), 1);
    const RECT pin = ClientRectOf(Control(frmMain::picPin0), window);
    EXPECT_NEAR(pin.right, client.right - Twips(60, dpi), 1);
    const RECT bulb = ClientRectOf(Control(frmMain::picBulbY), window);
    // The yellow bulb sits 120 twips left of the pin, even while it is hidden.
    EXPECT_NEAR(bulb.right, pin.left - Twips(120, dpi), 1);
    const RECT logo = ClientRectOf(Control(frmMain::imgLogo), window);
    EXPECT_EQ(logo.right - logo.left, Twips(2940, dpi));
    // Equal margins on both sides mean the logo is centred horizontally; the title below is
    // checked the same way.
    EXPECT_NEAR(logo.left, client.right - logo.right, 1);  // centred
    const RECT title = ClientRectOf(Control(frmMain::lblMenu), window);
    EXPECT_NEAR(title.left, client.right - title.right, 1);
}

TEST_F(MenuTest, RewritesTheAddinSectionWithItsOwnEntryFirst) {
    LoadStandardMenu();
    // The menu inserts its own Addin1 line, pointing at the program folder with argument -M. It
    // keeps every other line in order. It drops the blank line that WriteIni placed before [Next],
    // while the blank line after [General] stays.
    const std::string expected = "[General]\r\nX=1\r\n\r\n[SFWADDINS]\r\nAddin1=Pelto Tools Menu," + ProgramFolder() +
                                 ",Quorvane.bmp,Quorvane.exe,-M,VAT,A16.bmp\r\n" +
                                 ToolLine(2, "Pelto Stock Importer", "StockImporter", "-stock") +
                                 "Addin3=Other,C:\\Other,o.bmp,Other.exe,,,o16.bmp\r\n" +
                                 ToolLine(4, "Pelto Batch Invoicer", "BatchInvoicer") + "[Next]\r\nY=2\r\n";
    EXPECT_EQ(ReadBytes(iniPath_), expected);
    // The menu reports the INI it used, so later code can read the same file.
    EXPECT_EQ(menu_->SageIniPath(), iniPath_);
}

TEST_F(MenuTest, PinStateIsSavedAndRestored) {
    LoadStandardMenu();
    // No pin setting is written merely by loading.
    EXPECT_EQ(ReadUserSetting("PinMenu"), "<none>");
    ::SendMessageA(menu_->Hwnd(), WM_COMMAND, MAKEWPARAM(0, STN_CLICKED),
                   reinterpret_cast<LPARAM>(Control(frmMain::picPin0)));
    // Pinning hides picPin0 and stores "Y" at once. PinClick(1) reverses both and stores "N".
    EXPECT_TRUE(menu_->Pinned());
    EXPECT_FALSE(::IsWindowVisible(Control(frmMain::picPin0)));
    EXPECT_EQ(ReadUserSetting("PinMenu"), "Y");
    menu_->PinClick(1);
    EXPECT_FALSE(menu_->Pinned());
    EXPECT_TRUE(::IsWindowVisible(Control(frmMain::picPin0)));
    EXPECT_EQ(ReadUserSetting("PinMenu"), "N");
}

// Each case stores a value, loads a fresh menu, and then checks that loading did not rewrite the
// stored value.
TEST_F(MenuTest, OnlyAnExactYStartsPinned) {
    const struct {
        const char* stored;
        bool pinned;
    } cases[] = {{"Y", true}, {"y", false}, {"N", false}, {"Yes", false}};
    for (const auto& c : cases) {
        MRegistry::SaveUserSetting("PinMenu", c.stored);
        LoadStandardMenu();
        EXPECT_EQ(menu_->Pinned(), c.pinned) << c.stored;
        // The menu is topmost whether or not it starts pinned.
        EXPECT_TRUE(::GetWindowLongA(menu_->Hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST) << c.stored;
        EXPECT_EQ(ReadUserSetting("PinMenu"), c.stored);
        menu_.reset();
    }
}

TEST_F(MenuTest, RightButtonOnTheTitleRereadsEveryDescription) {
    // A cached description is stored under the upper-case program file name. The list shows it
    // instead of reading the program itself.
    MRegistry::SaveProgramSetting("STOCKIMPORTER.EXE", "Cached words");
    LoadStandardMenu();
    EXPECT_EQ(FirstRow(), "Cached words");
    // Button 1 (left) leaves the cache alone. Button 2 (right) rereads the description from the
    // program, shows it, and stores it per user.
    menu_->TitleMouseUp(1);
    EXPECT_EQ(FirstRow(), "Cached words");
    menu_->TitleMouseUp(2);
    EXPECT_EQ(FirstRow(), "Stock Importer - import stock records from CSV");
    EXPECT_EQ(WindowText(Control(frmMain::lblMenu)), "Pelto Tools Menu");
    EXPECT_EQ(MRegistry::GetUserSetting("STOCKIMPORTER.EXE", ""), "Stock Importer - import stock records from CSV");
}

TEST_F(MenuTest, ARefreshOfManyToolsShowsThePleaseWaitNoticeForItsLength) {
    // With 3 tools no notice window appears; with 8 exactly one appears, and it is destroyed
    // before the refresh returns.
    for (const int tools : {3, 8}) {
        std::string section;
        for (int n = 1; n <= tools; ++n) {
            const std::string tool = "Tool" + std::to_string(n);
            section += ToolLine(n, ("Pelto " + tool).c_str(), tool.c_str());
        }
        WriteIni(section);
        Load();
        ASSERT_EQ(Rows().size(), static_cast<std::size_t>(tools));
        // WindowWatch counts windows of that class created and destroyed while it is alive.
        dialog_test::WindowWatch watch("QuorvanePleaseWait");
        menu_->TitleMouseUp(2);
        EXPECT_EQ(watch.created, tools >= 8 ? 1 : 0) << tools;
        EXPECT_EQ(watch.destroyed, watch.created) << "gone when the refresh ends";
        // Each size gets its own menu, so the next Load starts from a fresh INI.
        menu_.reset();
    }
}

TEST_F(MenuTest, EscClosesTheMenu) {
    LoadStandardMenu();
    Key(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return MenuClosed(); }));
}

TEST_F(MenuTest, ArrowKeysStartNothingAndEnterStartsTheSelectedTool) {
    // Down only moves the selection. The 300 ms wait gives any wrongly started tool time to write
    // the marker.
    LoadStandardMenu();
    Key(VK_DOWN);
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(MenuClosed());
    EXPECT_EQ(Marker(), "");
    EXPECT_EQ(ListView_GetNextItem(List(), -1, LVNI_SELECTED), 1);

    Key(VK_RETURN);
    // Enter starts the selected second row and closes the unpinned menu.
    EXPECT_TRUE(PumpUntil([&] { return MenuClosed(); }));
    ASSERT_TRUE(PumpUntil([&] { return !Marker().empty(); }));
    const std::string folder = tools_.Path() + "\\BatchInvoicer";
    // The marker proves both the program path and that its working folder is the tool's own
    // folder.
    EXPECT_NE(Marker().find("exe=" + folder + "\\BatchInvoicer.exe"), std::string::npos) << Marker();
    EXPECT_NE(Marker().find("cwd=" + folder), std::string::npos) << Marker();
}

TEST_F(MenuTest, ClickingARowStartsItsToolWithItsArguments) {
    LoadStandardMenu();
    RECT row{};
    ListView_GetItemRect(List(), 0, &row, LVIR_LABEL);
    // A point just inside the row's label, posted as a real click so the list's own click handling
    // runs.
    const LPARAM at = MAKELPARAM(row.left + 5, row.top + 3);
    ::PostMessageA(List(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageA(List(), WM_LBUTTONUP, 0, at);
    ASSERT_TRUE(PumpUntil([&] { return !Marker().empty(); }));
    EXPECT_NE(Marker().find("StockImporter.exe"), std::string::npos) << Marker();
    // The argument field of the INI line, -stock, reaches the started program.
    EXPECT_NE(Marker().find("-stock"), std::string::npos) << Marker();
    EXPECT_TRUE(PumpUntil([&] { return MenuClosed(); }));
}

TEST_F(MenuTest, APinnedMenuStaysOpenAfterAFailedStart) {
    // The folder does not exist, so the start fails.
    WriteIni("Addin2=Gone,C:\\QvTests\\nowhere,x.bmp,Missing.exe,,VAT,a16.bmp\r\n");
    MRegistry::SaveUserSetting("PinMenu", "Y");
    Load();
    // The answerer dismisses the error box so that the synchronous Enter can return.
    MessageBoxAnswerer answer("Quorvane", IDOK);
    Key(VK_RETURN);
    EXPECT_TRUE(answer.Answered());
    // The error names the folder joined with the program file name.
    EXPECT_EQ(answer.Text(), "Failed to run program C:\\QvTests\\nowhere\\Missing.exe");
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    // A pinned menu stays open after the failed start.
    EXPECT_FALSE(MenuClosed());
}

TEST_F(MenuTest, NothingStartsWhileAModalWindowIsUp) {
    LoadStandardMenu();
    // MenuBusy stands for a modal window of the menu being up. Enter must then start nothing, even
    // after 500 ms.
    Shared().MenuBusy = true;
    Key(VK_RETURN);
    PumpUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_FALSE(MenuClosed());
    EXPECT_EQ(Marker(), "");
}

TEST_F(MenuTest, BusyMenuLeavesTheTopMostBandAndReturns) {
    LoadStandardMenu();
    // While busy the menu leaves the topmost band so a modal window can sit above it, and it
    // rejoins the band afterwards.
    menu_->SetMenuBusy(true);
    EXPECT_FALSE(::GetWindowLongA(menu_->Hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    menu_->SetMenuBusy(false);
    EXPECT_TRUE(::GetWindowLongA(menu_->Hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(MenuTest, NoToolGivesTheSmallestWindow) {
    // The only line lacks the VAT field, so the list is empty.
    WriteIni("Addin2=Other,C:\\Other,o.bmp,Other.exe,,,o16.bmp\r\n");
    Load();
    EXPECT_TRUE(Rows().empty());
    const UINT dpi = WindowDpi(menu_->Hwnd());
    RECT client{};
    ::GetClientRect(menu_->Hwnd(), &client);
    // Zero rows leave the 1800-twip frame. The width is the 2940-twip logo plus 120 twips.
    EXPECT_EQ(client.bottom, Twips(1800, dpi));
    EXPECT_EQ(client.right, Twips(2940 + 120, dpi));
    // Enter with no rows must not raise an error or close the menu.
    Key(VK_RETURN);  // an empty list: nothing to start, nothing raised
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(MenuClosed());
}

}  // namespace

namespace {

TEST_F(MenuTest, TypingTheFirstLettersSelectsAToolAndEnterStartsIt) {
    LoadStandardMenu();
    ::SendMessageA(List(), WM_CHAR, 'B', 1);
    EXPECT_EQ(ListView_GetNextItem(List(), -1, LVNI_SELECTED), 1);
    EXPECT_EQ(Marker(), "");
    Key(VK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return !Marker().empty(); }));
    EXPECT_NE(Marker().find("BatchInvoicer.exe"), std::string::npos) << Marker();
}

TEST_F(MenuTest, MovingToAMonitorOfAnotherDpiLaysTheWindowOutAgain) {
    LoadStandardMenu();
    RECT window{};
    ::GetWindowRect(menu_->Hwnd(), &window);
    ::SendMessageA(menu_->Hwnd(), kDpiChangedMessage, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&window));
    const RECT list = ClientRectOf(List(), menu_->Hwnd());
    // The same twip layout as at start-up, now converted at 144 DPI. The rows survive the
    // relayout.
    EXPECT_EQ(list.left, Twips(120, 144));
    EXPECT_EQ(list.top, Twips(1680, 144));
    EXPECT_EQ(list.bottom - list.top, Twips(2 * 255, 144));
    const RECT logo = ClientRectOf(Control(frmMain::imgLogo), menu_->Hwnd());
    EXPECT_EQ(logo.right - logo.left, Twips(2940, 144));
    RECT client{};
    ::GetClientRect(menu_->Hwnd(), &client);
    EXPECT_EQ(client.bottom, Twips(1800 + 2 * 255, 144));
    EXPECT_EQ(Rows().size(), 2u);
}

TEST_F(MenuTest, RightButtonOnTheLogoOpensAboutAndEndsTheProgramWhenAsked) {
    LoadStandardMenu();
    // Button 1 on the logo opens nothing.
    menu_->LogoMouseUp(1);  // the left button does nothing
    EXPECT_FALSE(MenuClosed());

    {
        // Closes the About box once it is up, the first time leaving the
        // program running, as its Exit button does.
        WindowCloser closer("About ", [] {});
        menu_->LogoMouseUp(2);
        EXPECT_TRUE(closer.Closed());
    }
    EXPECT_FALSE(MenuClosed());
    // After About closes, the menu is back in the topmost band.
    EXPECT_TRUE(::GetWindowLongA(menu_->Hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);

    {
        // An update about to be installed asks the program to end.
        WindowCloser closer("About ", [] { Shared().EndRequested = true; });
        menu_->LogoMouseUp(2);
        EXPECT_TRUE(closer.Closed());
    }
    EXPECT_TRUE(MenuClosed());
}

}  // namespace

namespace {

TEST_F(MenuTest, ManyToolsAreAllListedAndTheWindowStaysOnTheScreen) {
    // 200 tools, none installed, are still all listed in INI order.
    WriteManyTools(200);
    Load();
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 200u);
    EXPECT_EQ(rows.front(), "Tool number 0");
    EXPECT_EQ(rows.back(), "Tool number 199");
    RECT work{}, window{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    ::GetWindowRect(menu_->Hwnd(), &window);
    // The window is capped at the work area's height instead of growing with 200 rows.
    EXPECT_LE(window.bottom - window.top, work.bottom - work.top);
    // The list scrolls: its last row lies below its visible part.
    RECT list{}, last{};
    ::GetClientRect(List(), &list);
    ListView_GetItemRect(List(), 199, &last, LVIR_BOUNDS);
    // The last row's bottom lies past the list's client area, so the list must scroll to reach it.
    EXPECT_GT(last.bottom, list.bottom);
}

}  // namespace

namespace {

// The two descriptions the fixture programs give for the standard menu.
const std::vector<std::string> kStandardRows{"Stock Importer - import stock records from CSV",
                                             "Batch Invoicer - print and e-mail invoices in bulk"};

// Settings of the wrong type, left by another program or an administrator:
// read as not set, the menu opens unpinned with its tools.
TEST_F(MenuTest, ANumericPinStoredPerUserOrPerMachineGivesAnUnpinnedMenu) {
    const std::string user = "Software\\VB and VBA Program Settings\\" + kTestApp + "\\Quorvane";
    const std::string machine = "SOFTWARE\\" + kTestApp + "\\Quorvane";
    const DWORD one = 1;
    const struct {
        const char* name;
        HKEY root;
        std::string path;
        DWORD type;
    } cases[] = {
        {"per user, a number", HKEY_CURRENT_USER, user, REG_DWORD},
        {"per user, binary", HKEY_CURRENT_USER, user, REG_BINARY},
        {"per machine, a number, nothing per user", HKEY_LOCAL_MACHINE, machine, REG_DWORD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::SHDeleteKeyA(HKEY_CURRENT_USER, ("Software\\VB and VBA Program Settings\\" + kTestApp).c_str());
        ::SHDeleteKeyA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\" + kTestApp).c_str());
        // Writes the four bytes of DWORD 1 under each declared type, REG_BINARY included.
        ASSERT_EQ(::RegSetKeyValueA(c.root, c.path.c_str(), "PinMenu", c.type, &one, sizeof(one)), ERROR_SUCCESS);
        LoadStandardMenu();
        EXPECT_FALSE(menu_->Pinned());
        EXPECT_EQ(Rows(), kStandardRows);
        // Pinning still works and replaces the wrongly typed value.
        menu_->PinClick(0);
        EXPECT_TRUE(menu_->Pinned());
        menu_.reset();
    }
}

// Every settings read and write on the way to the menu, failing with each
// code the store raises: the step is skipped and the menu opens.
struct StartupFault {
    std::string name;
    MRegistry::Fault fault;
};

// Builds 4 keys × 4 calls × 4 codes = 64 faults. Each is named like
// "Open_UserProgram_AccessDenied", and that name becomes the test name.
std::vector<StartupFault> StartupFaults() {
    using MRegistry::RegCall;
    const std::string userRoot = "HKCU\\Software\\VB and VBA Program Settings\\" + kTestApp + "\\";
    const std::string machineRoot = "HKLM\\SOFTWARE\\" + kTestApp + "\\";
    const struct {
        const char* name;
        std::string path;
    } keys[] = {{"UserProgram", userRoot + "Quorvane"},
                {"UserGlobal", userRoot + "GlobalSettings"},
                {"MachineProgram", machineRoot + "Quorvane"},
                {"MachineGlobal", machineRoot + "GlobalSettings"}};
    const struct {
        const char* name;
        RegCall call;
    } calls[] = {{"Open", RegCall::Open}, {"Query", RegCall::Query}, {"Create", RegCall::Create},
                 {"Set", RegCall::Set}};
    const struct {
        const char* name;
        long code;
    } codes[] = {{"AccessDenied", MRegistry::ErrorAccessDenied},
                 {"InvalidHandle", MRegistry::ErrorInvalidHandle},
                 {"KeyDeleted", 1018},
                 {"MoreData", MRegistry::ErrorMoreData}};
    std::vector<StartupFault> faults;
    // The nesting order fixes the order of the cases: key, then call, then code.
    for (const auto& key : keys)
        for (const auto& call : calls)
            for (const auto& code : codes)
                faults.push_back({std::string(call.name) + "_" + key.name + "_" + code.name,
                                  MRegistry::Fault{call.call, key.path, std::nullopt, code.code}});
    return faults;
}

class MenuStartupFault : public MenuTest, public ::testing::WithParamInterface<StartupFault> {};

// Each case runs the start-up settings steps and the menu load with one registry call failing in
// one way.
TEST_P(MenuStartupFault, EveryStepIsSkippedAndTheMenuOpens) {
    // Values present in every place, so that each read reaches its key.
    MRegistry::SaveProgramSetting("PinMenu", "N");
    MRegistry::SaveGlobalSetting("NoInternet", "Y");
    MRegistry::SaveProgramSetting("STOCKIMPORTER.EXE", "Cached words");
    // The wrapper forwards to the real registry except for the injected fault. The ScopedRegistry
    // installs it only for this test body, on top of the fixture's scope.
    MRegistry::PassThroughRegistry faulty(MRegistry::Registry());
    faulty.Inject(GetParam().fault);
    MRegistry::ScopedRegistry installed(faulty, MRegistry::CurrentSettingsScope());

    // Both start-up steps must swallow the fault.
    EXPECT_NO_THROW(EulaAcceptanceRequired(ProgramFolder(), ""));
    EXPECT_NO_THROW(SettleUpdateValues());
    // The start-up check itself is not part of this test: it would go out.
    Shared().RssCheckPending = false;
    // RssCheckPending is cleared before loading, so loading starts no network check.
    LoadStandardMenu();
    ASSERT_TRUE(::IsWindowVisible(menu_->Hwnd()));
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    // Only row 1 is compared. Row 0's text depends on whether the cached description could be read
    // under this fault.
    EXPECT_EQ(rows[1], kStandardRows[1]);
    // The stored "N" and an unreadable value both leave the menu unpinned.
    EXPECT_FALSE(menu_->Pinned());
    EXPECT_NO_THROW(menu_->PinClick(0));
    EXPECT_NO_THROW(menu_->PinClick(1));
    // Pin and unpin clicks must survive a failing write; after the pair the menu is unpinned
    // either way.
    EXPECT_FALSE(menu_->Pinned());
    // A non-empty call log shows the menu's settings traffic went through the faulty wrapper.
    EXPECT_FALSE(faulty.Calls().empty());
    menu_.reset();
}

// The lambda makes each case's fault name its test name.
INSTANTIATE_TEST_SUITE_P(Table, MenuStartupFault, ::testing::ValuesIn(StartupFaults()),
                         [](const auto& param) { return param.param.name; });
}  // namespace

// The commands without the mouse: the context menu and the keys.
namespace {

// Drives the next popup menu of this process from another thread, as a user
// at the keyboard would: waits for it, notes where it is and what it holds,
// then presses keys in it.
class PopupMenuDriver {
public:
    // The thread polls every 20 ms until WorkDeadline or until stop_. It looks for a visible
    // window of the system popup menu class owned by this process, so a menu of another program is
    // ignored.
    explicit PopupMenuDriver(std::vector<WPARAM> keys) {
        thread_ = std::thread([this, keys = std::move(keys)] {
            for (const auto end = WorkDeadline(); !stop_ && Before(end);) {
                // FindWindowA returns only the first window of the class. The process check
                // rejects a popup of another program.
                HWND popup = ::FindWindowA("#32768", nullptr);
                DWORD process = 0;
                if (popup) ::GetWindowThreadProcessId(popup, &process);
                if (popup && process == ::GetCurrentProcessId() && ::IsWindowVisible(popup)) {
                    ::GetWindowRect(popup, &rect_);
                    // MN_GETHMENU gives the popup's menu handle. When none comes back, items_ is
                    // set to -1.
                    HMENU menu = reinterpret_cast<HMENU>(::SendMessageA(popup, MN_GETHMENU, 0, 0));
                    items_ = menu ? ::GetMenuItemCount(menu) : -1;
                    // The keys are posted 50 ms apart, after the position and item count are
                    // recorded, so Rect() and Items() describe the menu as first shown.
                    for (WPARAM key : keys) {
                        ::Sleep(50);
                        ::PostMessageA(popup, WM_KEYDOWN, key, 0);
                        ::PostMessageA(popup, WM_KEYUP, key, 0xC0000000);
                    }
                    // shown_ is set only after all keys are posted. A waiter that sees it true can
                    // therefore read rect_ and items_.
                    shown_ = true;
                    return;
                }
                ::Sleep(20);
            }
        });
    }
    // Setting stop_ ends the polling early when no popup came. join() then returns without waiting
    // for the deadline.
    ~PopupMenuDriver() {
        stop_ = true;
        thread_.join();
    }
    bool Shown() const { return shown_; }
    RECT Rect() const { return rect_; }
    int Items() const { return items_; }

private:
    std::thread thread_;
    RECT rect_{};
    int items_ = 0;
    volatile bool shown_ = false;
    volatile bool stop_ = false;
};

// Closes the next window that the menu owns, noting its caption.
class OwnedWindowCloser {
public:
    // The thread polls the owner's thread for a visible window it owns, excluding popup menus and
    // tooltips. It notes that window's caption and posts WM_CLOSE, so a modal dialog opened by a
    // synchronous call ends and lets the call return.
    explicit OwnedWindowCloser(HWND owner) {
        thread_ = std::thread([this, owner] {
            for (const auto end = WorkDeadline(); !stop_ && Before(end);) {
                // found_ is cleared each pass so a window from an earlier pass is not taken again.
                found_ = nullptr;
                ::EnumThreadWindows(::GetWindowThreadProcessId(owner, nullptr), &Match, reinterpret_cast<LPARAM>(this));
                // Match accepts any owned window; this check narrows it to windows whose owner is
                // the menu itself.
                if (found_ && ::GetWindow(found_, GW_OWNER) == owner) {
                    char text[256] = {};
                    ::GetWindowTextA(found_, text, sizeof(text));
                    caption_ = text;
                    ::PostMessageA(found_, WM_CLOSE, 0, 0);
                    return;
                }
                ::Sleep(20);
            }
        });
    }
    ~OwnedWindowCloser() {
        stop_ = true;
        thread_.join();
    }
    std::string Caption() const { return caption_; }

private:
    // Enumeration stops at the first visible owned window that is neither a popup menu nor a
    // tooltip. Returning FALSE ends the walk.
    static BOOL CALLBACK Match(HWND hwnd, LPARAM param) {
        auto* self = reinterpret_cast<OwnedWindowCloser*>(param);
        char className[64] = {};
        ::GetClassNameA(hwnd, className, sizeof(className));
        if (::IsWindowVisible(hwnd) && ::GetWindow(hwnd, GW_OWNER) && std::string(className) != "#32768" &&
            std::string(className) != "tooltips_class32") {
            self->found_ = hwnd;
            return FALSE;
        }
        return TRUE;
    }
    std::thread thread_;
    HWND found_ = nullptr;
    std::string caption_;
    volatile bool stop_ = false;
};

// Menu texts in position order; separators come out as empty strings.
std::vector<std::string> MenuTexts(HMENU menu) {
    std::vector<std::string> texts;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        char text[128] = {};
        ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof(text), MF_BYPOSITION);
        texts.push_back(text);
    }
    return texts;
}

// Finds an item by its exact text, including & and the tab-separated key name. A missing item adds
// a failure and returns 0, so a following flag check reads as not set.
UINT ItemState(HMENU menu, const char* text) {
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        char item[128] = {};
        ::GetMenuStringA(menu, static_cast<UINT>(i), item, sizeof(item), MF_BYPOSITION);
        if (std::string(item) == text) return ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    }
    ADD_FAILURE() << "no item " << text;
    return 0;
}

TEST_F(MenuTest, ContextMenuOffersEveryCommandWithStartAsTheDefault) {
    LoadStandardMenu();
    HMENU menu = menu_->CreateContextMenu();
    // Ten items. The two empty strings are the separators that group Start and Pin, the window
    // commands, and Close.
    EXPECT_EQ(MenuTexts(menu), (std::vector<std::string>{"&Start\tEnter", "&Pin the menu", "", "&Refresh\tF5",
                                                        "&Help\tF1", "&About...", "&Global Options...",
                                                        "Company &Data Path...", "",
                                                        "&Close\tEsc"}));
    // Position 0, Start, is the default item that Enter or a double click would take.
    EXPECT_EQ(::GetMenuDefaultItem(menu, TRUE, 0), 0u);
    EXPECT_FALSE(ItemState(menu, "&Pin the menu") & MF_CHECKED);
    ::DestroyMenu(menu);

    menu_->PinClick(0);
    menu = menu_->CreateContextMenu();
    EXPECT_TRUE(ItemState(menu, "&Pin the menu") & MF_CHECKED);
    ::DestroyMenu(menu);

    // While a modal window of the menu is up, only Pin and Close remain.
    Shared().MenuBusy = true;
    menu = menu_->CreateContextMenu();
    for (const char* item : {"&Start\tEnter", "&Refresh\tF5", "&Help\tF1", "&About...", "&Global Options...",
                             "Company &Data Path..."})
        EXPECT_TRUE(ItemState(menu, item) & MF_GRAYED) << item;
    EXPECT_FALSE(ItemState(menu, "&Close\tEsc") & MF_GRAYED);
    ::DestroyMenu(menu);
}

TEST_F(MenuTest, MenuKeyOpensTheContextMenuAtTheSelectedRowAndStartsItsTool) {
    LoadStandardMenu();
    // Down selects row 1, and its rectangle is then mapped to screen coordinates to compare with
    // the popup.
    Key(VK_DOWN);
    RECT row{};
    ListView_GetItemRect(List(), 1, &row, LVIR_LABEL);
    ::MapWindowPoints(List(), nullptr, reinterpret_cast<POINT*>(&row), 2);
    {
        // With no item highlighted at first, Down highlights the first item, Start, and Enter
        // chooses it.
        PopupMenuDriver driver({VK_DOWN, VK_RETURN});  // the first item: Start
        // VK_APPS is sent synchronously, so this call returns only after the popup's own loop
        // ends.
        Key(VK_APPS);
        ASSERT_TRUE(PumpUntil([&] { return driver.Shown(); }));
        EXPECT_EQ(driver.Items(), 10);
        // The popup opens just under the selected row, within 4 pixels, and not left of its label.
        EXPECT_NEAR(driver.Rect().top, row.bottom, 4);
        EXPECT_GE(driver.Rect().left, row.left);
    }
    ASSERT_TRUE(PumpUntil([&] { return !Marker().empty(); }));
    EXPECT_NE(Marker().find("BatchInvoicer.exe"), std::string::npos) << Marker();
    EXPECT_TRUE(PumpUntil([&] { return MenuClosed(); }));
}

TEST_F(MenuTest, ShiftF10OpensTheContextMenuAndEscLeavesItWithoutACommand) {
    LoadStandardMenu();
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_SHIFT] = 0x80;
    ::SetKeyboardState(keys);
    {
        PopupMenuDriver driver({VK_ESCAPE});
        ::SendMessageA(List(), WM_SYSKEYDOWN, VK_F10, 0);
        ::SendMessageA(List(), WM_SYSKEYUP, VK_F10, 0xC0000000);
        keys[VK_SHIFT] = 0;
        ::SetKeyboardState(keys);
        EXPECT_TRUE(PumpUntil([&] { return driver.Shown(); }));
    }
    // Escape leaves the menu without running any command: the menu stays open and no tool starts.
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(MenuClosed());
    EXPECT_EQ(Marker(), "");
}

TEST_F(MenuTest, RightClickOnTheListOrTheBackgroundOpensTheContextMenu) {
    LoadStandardMenu();
    RECT client{};
    ::GetClientRect(List(), &client);
    // A point two pixels above the list's bottom edge, which with two rows is empty list
    // background, not a row.
    const LPARAM below = MAKELPARAM(client.right / 2, client.bottom - 2);  // under the last row
    {
        PopupMenuDriver driver({VK_ESCAPE});
        ::PostMessageA(List(), WM_RBUTTONDOWN, MK_RBUTTON, below);
        ::PostMessageA(List(), WM_RBUTTONUP, 0, below);
        EXPECT_TRUE(PumpUntil([&] { return driver.Shown(); }));
    }
    {
        ::GetClientRect(menu_->Hwnd(), &client);
        // A point in the window's own margin, outside the list.
        const LPARAM margin = MAKELPARAM(2, client.bottom - 2);  // beside the list
        PopupMenuDriver driver({VK_ESCAPE});
        ::PostMessageA(menu_->Hwnd(), WM_RBUTTONDOWN, MK_RBUTTON, margin);
        ::PostMessageA(menu_->Hwnd(), WM_RBUTTONUP, 0, margin);
        EXPECT_TRUE(PumpUntil([&] { return driver.Shown(); }));
    }
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(MenuClosed());
    EXPECT_EQ(Marker(), "");
}

TEST_F(MenuTest, F5RefreshesAsTheTitleDoesUnlessAModalWindowIsUp) {
    MRegistry::SaveProgramSetting("STOCKIMPORTER.EXE", "Cached words");
    LoadStandardMenu();
    // F5 is refused while busy and leaves the cached text in place. Once MenuBusy is cleared, it
    // rereads the description just as the right button on the title does.
    Shared().MenuBusy = true;
    Key(VK_F5);
    EXPECT_EQ(FirstRow(), "Cached words");
    Shared().MenuBusy = false;
    Key(VK_F5);
    EXPECT_EQ(FirstRow(), "Stock Importer - import stock records from CSV");
    EXPECT_EQ(WindowText(Control(frmMain::lblMenu)), "Pelto Tools Menu");
}

TEST_F(MenuTest, F1OpensTheHelpDocumentOwnedByTheMenu) {
    LoadStandardMenu();
    // A document left requested in the shared values must not replace the help document that F1
    // opens.
    Shared().RequestedDocument = "EULA";  // left over: F1 still means the help document
    OwnedWindowCloser closer(menu_->Hwnd());
    // Key returns only after the closer has closed the help window, so the caption is already
    // noted here.
    Key(VK_F1);
    EXPECT_EQ(closer.Caption(), std::string(ProgramTitle()) + " - Help Document");
    EXPECT_FALSE(MenuClosed());
    // The menu is enabled again once the help window closes.
    EXPECT_TRUE(::IsWindowEnabled(menu_->Hwnd()));
}

TEST_F(MenuTest, CommandsOpenAboutAndGlobalOptionsAndPinAndClose) {
    LoadStandardMenu();
    {
        OwnedWindowCloser closer(menu_->Hwnd());
        // Each command opens a window owned by the menu and returns true. The closer notes that
        // window's caption and closes it.
        EXPECT_TRUE(menu_->RunCommand(MenuCommand::GlobalOptions));
        EXPECT_EQ(closer.Caption(), "Global Options");
    }
    {
        OwnedWindowCloser closer(menu_->Hwnd());
        EXPECT_TRUE(menu_->RunCommand(MenuCommand::CompanyDataPath));
        EXPECT_EQ(closer.Caption(), "Sage Data Path");
    }
    {
        OwnedWindowCloser closer(menu_->Hwnd());
        EXPECT_TRUE(menu_->RunCommand(MenuCommand::About));
        // rfind with position 0 checks that the caption starts with "About".
        EXPECT_EQ(closer.Caption().rfind("About", 0), 0u) << closer.Caption();
    }
    // Pin toggles on each call and stores "Y" or "N" each time.
    EXPECT_TRUE(menu_->RunCommand(MenuCommand::Pin));
    EXPECT_TRUE(menu_->Pinned());
    EXPECT_EQ(ReadUserSetting("PinMenu"), "Y");
    EXPECT_TRUE(menu_->RunCommand(MenuCommand::Pin));
    EXPECT_FALSE(menu_->Pinned());
    EXPECT_EQ(ReadUserSetting("PinMenu"), "N");

    // While busy, commands that open windows or start tools return false. Close still works.
    Shared().MenuBusy = true;
    EXPECT_FALSE(menu_->RunCommand(MenuCommand::About));
    EXPECT_FALSE(menu_->RunCommand(MenuCommand::Start));
    EXPECT_EQ(Marker(), "");
    EXPECT_TRUE(menu_->RunCommand(MenuCommand::Close));
    EXPECT_TRUE(PumpUntil([&] { return MenuClosed(); }));
}

}  // namespace

namespace {

// A captioned tool window with a system menu rather than a bare popup. The whole frame lies inside
// the work area.
TEST_F(MenuTest, AToolWindowFrameWhosePlaceTheSystemChoseOnTheScreen) {
    LoadStandardMenu();
    const LONG style = ::GetWindowLongA(menu_->Hwnd(), GWL_STYLE);
    EXPECT_FALSE(style & WS_POPUP);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(::GetWindowLongA(menu_->Hwnd(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    RECT window{}, work{};
    ::GetWindowRect(menu_->Hwnd(), &window);
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_GE(window.left, work.left);
    EXPECT_GE(window.top, work.top);
    EXPECT_LE(window.right, work.right);
    EXPECT_LE(window.bottom, work.bottom);
}

// The list shares the menu's image list, so only the menu destroys it, also
// when a DPI change brings a new one.
TEST_F(MenuTest, TheImageListIsTheMenusAndFollowsADpiChange) {
    LoadStandardMenu();
    // LVS_SHAREIMAGELISTS stops the list from destroying the image list itself.
    EXPECT_TRUE(::GetWindowLongA(List(), GWL_STYLE) & LVS_SHAREIMAGELISTS);
    HIMAGELIST first = ListView_GetImageList(List(), LVSIL_SMALL);
    ASSERT_NE(first, nullptr);
    RECT window{};
    ::GetWindowRect(menu_->Hwnd(), &window);
    ::SendMessageA(menu_->Hwnd(), kDpiChangedMessage, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&window));
    HIMAGELIST second = ListView_GetImageList(List(), LVSIL_SMALL);
    ASSERT_NE(second, nullptr);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(second, &cx, &cy));
    EXPECT_EQ(cx, 24);
    EXPECT_EQ(ImageList_GetImageCount(second), 1);
}

TEST_F(MenuTest, AScrollingListHasNoHorizontalScrollBar) {
    WriteManyTools(200);
    Load();
    // The list must scroll for this test to mean anything. Its one column fits the client width,
    // so no horizontal bar appears.
    ASSERT_TRUE(::GetWindowLongA(List(), GWL_STYLE) & WS_VSCROLL) << "the list must scroll for this test";
    EXPECT_FALSE(::GetWindowLongA(List(), GWL_STYLE) & WS_HSCROLL);
    RECT client{};
    ::GetClientRect(List(), &client);
    EXPECT_LE(ListView_GetColumnWidth(List(), 0), client.right);
}

TEST_F(MenuTest, ADescriptionTooWideIsCutAndShownWholeInItsTooltip) {
    std::string longText;
    while (longText.size() < 317) longText += "Imports every kind of record ";
    longText.resize(317);
    MRegistry::SaveProgramSetting("T1.EXE", longText);
    MRegistry::SaveProgramSetting("T2.EXE", "Short");
    // The two program files exist, so both tools count as installed and their tips carry no
    // missing-file note.
    for (const char* program : {"T1.exe", "T2.exe"}) WriteTextFile(tools_.Path() + "\\" + program, "MZ");
    WriteIni("Addin2=Long," + tools_.Path() + ",t.bmp,T1.exe,,VAT,a16.bmp\r\nAddin3=Short," + tools_.Path() +
             ",t.bmp,T2.exe,,VAT,a16.bmp\r\n");
    Load();
    // The list holds the whole text; the cut is only visual.
    EXPECT_EQ(Rows(), (std::vector<std::string>{longText, "Short"}));
    RECT window{}, work{};
    ::GetWindowRect(menu_->Hwnd(), &window);
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // The window does not grow past the work area to fit the long text, and the pin stays
    // reachable.
    EXPECT_LE(window.right - window.left, work.right - work.left);
    RECT pin{};
    ::GetWindowRect(Control(frmMain::picPin0), &pin);
    EXPECT_LE(pin.right, work.right) << "the pin stays on the screen";

    EXPECT_EQ(ListTip(0), longText);
    EXPECT_EQ(ListTip(1), "") << "a row shown whole needs no tooltip";
    // SetCursorPos afterwards moves the pointer off the list so no tip lingers into the next test.
    EXPECT_EQ(dialog_test::ShownRowTip(List(), 0), longText) << "the pointer resting on the row shows its tip";
    ::SetCursorPos(0, 0);
}

// A tool uninstalled without Sage being told stays listed; its tip names the
// missing file, whether its description fits or not, and only its own row.
TEST_F(MenuTest, AToolWhoseProgramIsMissingSaysSoInItsTooltip) {
    std::string longText;
    while (longText.size() < 317) longText += "Reconciles every kind of record ";
    longText.resize(317);
    MRegistry::SaveProgramSetting("GONE.EXE", "Gone Tool");
    MRegistry::SaveProgramSetting("GONELONG.EXE", longText);
    // Spaces around the folder are trimmed, and a trailing backslash is not doubled. Both tips
    // show a single backslash before the file name.
    WriteIni(ToolLine(2, "Pelto Stock Importer", "StockImporter") +
             "Addin3=Gone,  C:\\QvTests\\Uninstalled ,t.bmp,Gone.exe,,VAT,a16.bmp\r\n"
             "Addin4=Gone long,C:\\QvTests\\Uninstalled\\,t.bmp,GoneLong.exe,,VAT,a16.bmp\r\n");
    Load();
    ASSERT_EQ(Rows().size(), 3u);
    EXPECT_EQ(Rows()[1], "Gone Tool") << "still listed";
    EXPECT_EQ(ListTip(0), "") << "an installed tool shown whole has no tip";
    // The missing-file sentence follows the description after a CRLF. It applies even to a short
    // description that would otherwise need no tip.
    EXPECT_EQ(ListTip(1),
              "Gone Tool\r\nThis tool cannot start: its program file C:\\QvTests\\Uninstalled\\Gone.exe is missing.");
    EXPECT_EQ(ListTip(2), longText + "\r\nThis tool cannot start: its program file "
                                     "C:\\QvTests\\Uninstalled\\GoneLong.exe is missing.");
    // Shown as the pointer rests on a row, and the next row's when it moves on.
    EXPECT_EQ(dialog_test::ShownRowTip(List(), 2), ListTip(2));
    EXPECT_EQ(dialog_test::ShownRowTip(List(), 1), ListTip(1));
    ::SetCursorPos(0, 0);
}

// Without any SAGE.INI the menu says why it lists nothing; the note is no
// tool: Enter and the context menu's Start start nothing and the menu stays.
TEST_F(MenuTest, WithoutSageTheListSaysSageWasNotFound) {
    // A SAGE.INI in the Windows folder is also removed so the menu finds none. It is restored
    // right after Load, once the menu has finished reading.
    char windows[MAX_PATH] = {};
    ::GetWindowsDirectoryA(windows, MAX_PATH);
    const std::string windowsIni = std::string(windows) + "\\SAGE.INI";
    std::string savedWindowsIni;
    const bool hadWindowsIni = ReadTextFileEx(windowsIni, savedWindowsIni) == ReadStatus::Ok;
    ::DeleteFileA(windowsIni.c_str());
    ::DeleteFileA(iniPath_.c_str());
    Load();
    if (hadWindowsIni) WriteTextFile(windowsIni, savedWindowsIni);
    EXPECT_EQ(Rows(), std::vector<std::string>{"Sage 50 Accounts was not found on this computer"});
    EXPECT_EQ(menu_->SageIniPath(), "");
    // The window is widened for the note: it shows whole.
    EXPECT_EQ(ListTip(0), "");
    // LVM_GETITEMRECT takes the rectangle kind in the left member, so the RECT starts with
    // LVIR_LABEL there.
    RECT row{LVIR_LABEL};
    ::SendMessageA(List(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    RECT list{};
    ::GetClientRect(List(), &list);
    EXPECT_LE(row.right, list.right);
    // Selecting and focusing the note row still leaves no tool selected. Start through the command
    // and through Enter does nothing, and the menu stays open.
    ListView_SetItemState(List(), 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    EXPECT_FALSE(menu_->CommandState().toolSelected);
    EXPECT_FALSE(menu_->RunCommand(MenuCommand::Start));
    Key(VK_RETURN);
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(MenuClosed());
    EXPECT_EQ(Marker(), "");
}

// What a second start of the menu asks of the one already open.
TEST_F(MenuTest, ASecondStartReadsTheListAgainAndBringsTheMenuForward) {
    LoadStandardMenu();
    ASSERT_EQ(Rows().size(), 2u);
    // The INI shrinks to one tool before the message arrives.
    WriteIni(ToolLine(2, "Pelto Stock Importer", "StockImporter"));
    ::PostMessageA(menu_->Hwnd(), kShowMenuMessage, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return Rows().size() == 1; }));
    EXPECT_TRUE(::IsWindowVisible(menu_->Hwnd()));
    EXPECT_TRUE(::GetWindowLongA(menu_->Hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(MenuTest, ScreenReadersReadANameForEveryControlThroughOleacc) {
    LoadStandardMenu();
    // The two pin pictures carry opposite names, and each is announced as a push button.
    EXPECT_EQ(AccessibleNameOf(Control(frmMain::picPin0)), "Pin the menu");
    EXPECT_EQ(AccessibleNameOf(Control(frmMain::picPin1)), "Unpin the menu");
    EXPECT_EQ(AccessibleRoleOf(Control(frmMain::picPin0)), ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_EQ(AccessibleNameOf(Control(frmMain::imgLogo)), "About Pelto Tools Menu");
    EXPECT_EQ(AccessibleNameOf(List()), "Pelto tools");
    EXPECT_EQ(AccessibleNameOf(Control(frmMain::picBulbR)), "Checking RSS feed for update");
    EXPECT_EQ(AccessibleNameOf(Control(frmMain::picBulbY)), "Checking for Updates");
    // The yellow bulb's name follows its tooltip when an update is found.
    Shared().AvailableUpdate = "2.5.0";
    // The report with false changes nothing checked here. The report with true, given an available
    // update, renames the yellow bulb after its tooltip. MenuBusy keeps that report from opening
    // About.
    menu_->GetRssExit(false);
    Shared().MenuBusy = true;  // no About dialog from the report below
    menu_->GetRssExit(true);
    EXPECT_EQ(AccessibleNameOf(Control(frmMain::picBulbY)),
              "A program update to 2.5.0 is available - Click the Bulb for details");
    // The rows' own names come from the system's list object, which Wine
    // does not give: not checked here.
}

}  // namespace

namespace {

TEST_F(MenuTest, HighContrastTurnsTheMenuDarkWhileItIsOpen) {
    LoadStandardMenu();
    RECT client{};
    ::GetClientRect(menu_->Hwnd(), &client);
    // A pixel in the window's margin beside the list, read before and after the contrast change.
    const int x = 2, y = client.bottom - 2;  // beside the list
    const COLORREF before = PixelOf(menu_->Hwnd(), x, y);
    // HighContrastScope switches high contrast on for its lifetime. The 100 ms pump lets the menu
    // repaint in the dark background, list included.
    HighContrastScope contrast;
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(PixelOf(menu_->Hwnd(), x, y), HighContrastScope::kBackground) << std::hex << before;
    EXPECT_EQ(ListView_GetBkColor(List()), HighContrastScope::kBackground);
}

}  // namespace

namespace {

// The yellow bulb's click has a keyboard form while the bulb shows.
TEST_F(MenuTest, TheContextMenuOffersTheUpdateCheckWhileTheYellowBulbShows) {
    LoadStandardMenu();
    HMENU menu = menu_->CreateContextMenu();
    // Without an update the menu has its usual ten items, and the update command returns false.
    EXPECT_EQ(::GetMenuItemCount(menu), 10);
    ::DestroyMenu(menu);
    EXPECT_FALSE(menu_->RunCommand(MenuCommand::CheckForUpdate));

    Shared().AvailableUpdate = "2.5.0";
    // MenuBusy only suppresses the About dialog that the report would open. It is cleared again so
    // the context menu is built enabled.
    Shared().MenuBusy = true;  // no About dialog from the report below
    menu_->GetRssExit(true);
    Shared().MenuBusy = false;
    menu = menu_->CreateContextMenu();
    // The update item takes position 2, after Start and Pin.
    EXPECT_EQ(MenuTexts(menu)[2], "Check for &Update...");
    EXPECT_FALSE(ItemState(menu, "Check for &Update...") & MF_GRAYED);
    ::DestroyMenu(menu);
}

}  // namespace
