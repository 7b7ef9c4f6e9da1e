#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/library_win.h"
#include "common/shared_values.h"
#include "dialog_support_win.h"
#include "menu/frmMain_win.h"
#include "settings/registry_win.h"
#include "settings/settings.h"
#include "test_support_win.h"

namespace {

const std::string kTestApp = "QuorvaneMenuTest-" + std::to_string(::GetCurrentProcessId());

std::string SageIniFile() {
    char path[MAX_PATH] = {};
    ::SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path);
    return std::string(path) + "\\Sage\\Accounts\\SAGE.INI";
}

std::string ReadUserSetting(const std::string& key) {
    char value[512] = {};
    DWORD size = sizeof(value);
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
    void SetUp() override {
        MRegistry::UseWindowsRegistry();
        MRegistry::SettingsScope scope;
        scope.CompanyName = kTestApp;
        scope_ = std::make_unique<MRegistry::ScopedRegistry>(MRegistry::Registry(), scope);
        Shared() = SharedValues{};

        iniPath_ = SageIniFile();
        ::SHCreateDirectoryExA(nullptr, iniPath_.substr(0, iniPath_.rfind('\\')).c_str(), nullptr);
        hadIni_ = ReadTextFileEx(iniPath_, savedIni_) == ReadStatus::Ok;

        for (const char* tool : {"StockImporter", "BatchInvoicer", "BankFeedMatcher"}) {
            const std::string folder = tools_.Path() + "\\" + tool;
            ::CreateDirectoryA(folder.c_str(), nullptr);
            ::CopyFileA((TestBinFolder() + "\\fixtures\\" + tool + ".exe").c_str(),
                        (folder + "\\" + tool + ".exe").c_str(), FALSE);
        }
        ::SetEnvironmentVariableA("QV_MARKER", marker_.c_str());
        ::DeleteFileA(marker_.c_str());
    }

    void TearDown() override {
        menu_.reset();
        PumpUntil([] { return false; }, std::chrono::milliseconds(20));
        ::SetEnvironmentVariableA("QV_MARKER", nullptr);
        if (hadIni_) WriteTextFile(iniPath_, savedIni_);
        else ::DeleteFileA(iniPath_.c_str());
        scope_.reset();
        ::SHDeleteKeyA(HKEY_CURRENT_USER, ("Software\\VB and VBA Program Settings\\" + kTestApp).c_str());
        ::SHDeleteKeyA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\" + kTestApp).c_str());
        Shared() = SharedValues{};
    }

    std::string ToolLine(int n, const char* name, const char* tool, const char* args = "") const {
        return "Addin" + std::to_string(n) + "=" + name + "," + tools_.Path() + "\\" + tool + ",x.bmp," + tool +
               ".exe," + args + ",VAT,a16.bmp\r\n";
    }

    void WriteIni(const std::string& section) {
        WriteTextFile(iniPath_, "[General]\r\nX=1\r\n\r\n[SFWADDINS]\r\n" + section + "\r\n[Next]\r\nY=2\r\n");
    }

    void LoadStandardMenu() {
        WriteIni(ToolLine(2, "Pelto Stock Importer", "StockImporter", "-stock") +
                 "Addin3=Other,C:\\Other,o.bmp,Other.exe,,,o16.bmp\r\n" +
                 ToolLine(4, "Pelto Batch Invoicer", "BatchInvoicer"));
        Load();
    }

    void Load() {
        menu_ = std::make_unique<frmMain>();
        ASSERT_TRUE(menu_->Load());
    }

    HWND Control(frmMain::Control c) const { return menu_->ControlHwnd(c); }
    HWND List() const { return Control(frmMain::lviMenu); }

    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        const int count = ListView_GetItemCount(List());
        for (int i = 0; i < count; ++i) {
            char text[256] = {};
            ListView_GetItemText(List(), i, 0, text, sizeof(text));
            rows.push_back(text);
        }
        return rows;
    }

    void Key(WPARAM key) {
        ::SendMessageA(List(), WM_KEYDOWN, key, 0);
        ::SendMessageA(List(), WM_KEYUP, key, 0xC0000000);
    }

    bool MenuClosed() const { return !menu_->Hwnd(); }
    std::string Marker() const { return ReadBytes(marker_); }

    ScratchFolder tools_{"menu-tools"};
    std::string marker_ = tools_.Path() + "\\marker.txt";
    std::string iniPath_;
    std::string savedIni_;
    bool hadIni_ = false;
    std::unique_ptr<MRegistry::ScopedRegistry> scope_;
    std::unique_ptr<frmMain> menu_;
};

RECT ClientRectOf(HWND control, HWND parent) {
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST_F(MenuTest, StartsWithTheToolsListedAndTheControlsInPlace) {
    LoadStandardMenu();
    HWND window = menu_->Hwnd();
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_TRUE(Shared().MenuShown);
    EXPECT_TRUE(::GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(::GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_EQ(WindowText(window), "");

    EXPECT_EQ(Rows(), (std::vector<std::string>{"Stock Importer - import stock records from CSV",
                                                "Batch Invoicer - print and e-mail invoices in bulk"}));
    EXPECT_EQ(::GetFocus(), List());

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
    EXPECT_EQ(list.left, Twips(120, dpi));
    EXPECT_EQ(list.top, Twips(1680, dpi));
    EXPECT_EQ(list.bottom - list.top, Twips(2 * 255, dpi));
    EXPECT_EQ(client.bottom, Twips(1800 + 2 * 255, dpi));
    EXPECT_NEAR(list.right, client.right - Twips(120, dpi), 1);
    const RECT pin = ClientRectOf(Control(frmMain::picPin0), window);
    EXPECT_NEAR(pin.right, client.right - Twips(60, dpi), 1);
    const RECT bulb = ClientRectOf(Control(frmMain::picBulbY), window);
    EXPECT_NEAR(bulb.right, pin.left - Twips(120, dpi), 1);
    const RECT logo = ClientRectOf(Control(frmMain::imgLogo), window);
    EXPECT_EQ(logo.right - logo.left, Twips(2940, dpi));
    EXPECT_NEAR(logo.left, client.right - logo.right, 1);  // centred
    const RECT title = ClientRectOf(Control(frmMain::lblMenu), window);
    EXPECT_NEAR(title.left, client.right - title.right, 1);
}

TEST_F(MenuTest, RewritesTheAddinSectionWithItsOwnEntryFirst) {
    LoadStandardMenu();
    const std::string expected = "[General]\r\nX=1\r\n\r\n[SFWADDINS]\r\nAddin1=Pelto Tools Menu," + ProgramFolder() +
                                 ",Quorvane.bmp,Quorvane.exe,-M,VAT,A16.bmp\r\n" +
                                 ToolLine(2, "Pelto Stock Importer", "StockImporter", "-stock") +
                                 "Addin3=Other,C:\\Other,o.bmp,Other.exe,,,o16.bmp\r\n" +
                                 ToolLine(4, "Pelto Batch Invoicer", "BatchInvoicer") + "[Next]\r\nY=2\r\n";
    EXPECT_EQ(ReadBytes(iniPath_), expected);
    EXPECT_EQ(menu_->SageIniPath(), iniPath_);
}

TEST_F(MenuTest, PinStateIsSavedAndRestored) {
    LoadStandardMenu();
    EXPECT_EQ(ReadUserSetting("PinMenu"), "<none>");
    ::SendMessageA(menu_->Hwnd(), WM_COMMAND, MAKEWPARAM(0, STN_CLICKED),
                   reinterpret_cast<LPARAM>(Control(frmMain::picPin0)));
    EXPECT_TRUE(menu_->Pinned());
    EXPECT_FALSE(::IsWindowVisible(Control(frmMain::picPin0)));
    EXPECT_EQ(ReadUserSetting("PinMenu"), "Y");
    menu_->PinClick(1);
    EXPECT_FALSE(menu_->Pinned());
    EXPECT_TRUE(::IsWindowVisible(Control(frmMain::picPin0)));
    EXPECT_EQ(ReadUserSetting("PinMenu"), "N");
}

TEST_F(MenuTest, OnlyAnExactYStartsPinned) {
    const struct {
        const char* stored;
        bool pinned;
    } cases[] = {{"Y", true}, {"y", false}, {"N", false}, {"Yes", false}};
    for (const auto& c : cases) {
        MRegistry::SaveUserSetting("PinMenu", c.stored);
        LoadStandardMenu();
        EXPECT_EQ(menu_->Pinned(), c.pinned) << c.stored;
        EXPECT_TRUE(::GetWindowLongA(menu_->Hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST) << c.stored;
        EXPECT_EQ(ReadUserSetting("PinMenu"), c.stored);
        menu_.reset();
    }
}

TEST_F(MenuTest, RightButtonOnTheTitleRereadsEveryDescription) {
    MRegistry::SaveProgramSetting("STOCKIMPORTER.EXE", "Cached words");
    LoadStandardMenu();
    EXPECT_EQ(Rows().front(), "Cached words");
    menu_->TitleMouseUp(1);
    EXPECT_EQ(Rows().front(), "Cached words");
    menu_->TitleMouseUp(2);
    EXPECT_EQ(Rows().front(), "Stock Importer - import stock records from CSV");
    EXPECT_EQ(WindowText(Control(frmMain::lblMenu)), "Pelto Tools Menu");
    EXPECT_EQ(MRegistry::GetUserSetting("STOCKIMPORTER.EXE", ""), "Stock Importer - import stock records from CSV");
}

TEST_F(MenuTest, ARefreshOfManyToolsShowsThePleaseWaitNoticeForItsLength) {
    for (const int tools : {3, 8}) {
        std::string section;
        for (int n = 1; n <= tools; ++n) {
            const std::string tool = "Tool" + std::to_string(n);
            section += ToolLine(n, ("Pelto " + tool).c_str(), tool.c_str());
        }
        WriteIni(section);
        Load();
        ASSERT_EQ(Rows().size(), static_cast<std::size_t>(tools));
        dialog_test::WindowWatch watch("QuorvanePleaseWait");
        menu_->TitleMouseUp(2);
        EXPECT_EQ(watch.created, tools >= 8 ? 1 : 0) << tools;
        EXPECT_EQ(watch.destroyed, watch.created) << "gone when the refresh ends";
        menu_.reset();
    }
}

TEST_F(MenuTest, EscClosesTheMenu) {
    LoadStandardMenu();
    Key(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return MenuClosed(); }));
}

TEST_F(MenuTest, ArrowKeysStartNothingAndEnterStartsTheSelectedTool) {
    LoadStandardMenu();
    Key(VK_DOWN);
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(MenuClosed());
    EXPECT_EQ(Marker(), "");
    EXPECT_EQ(ListView_GetNextItem(List(), -1, LVNI_SELECTED), 1);

    Key(VK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return MenuClosed(); }));
    ASSERT_TRUE(PumpUntil([&] { return !Marker().empty(); }, std::chrono::seconds(20)));
    const std::string folder = tools_.Path() + "\\BatchInvoicer";
    EXPECT_NE(Marker().find("exe=" + folder + "\\BatchInvoicer.exe"), std::string::npos) << Marker();
    EXPECT_NE(Marker().find("cwd=" + folder), std::string::npos) << Marker();
}

TEST_F(MenuTest, ClickingARowStartsItsToolWithItsArguments) {
    LoadStandardMenu();
    RECT row{};
    ListView_GetItemRect(List(), 0, &row, LVIR_LABEL);
    const LPARAM at = MAKELPARAM(row.left + 5, row.top + 3);
    ::PostMessageA(List(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageA(List(), WM_LBUTTONUP, 0, at);
    ASSERT_TRUE(PumpUntil([&] { return !Marker().empty(); }, std::chrono::seconds(20)));
    EXPECT_NE(Marker().find("StockImporter.exe"), std::string::npos) << Marker();
    EXPECT_NE(Marker().find("-stock"), std::string::npos) << Marker();
    EXPECT_TRUE(PumpUntil([&] { return MenuClosed(); }));
}

TEST_F(MenuTest, APinnedMenuStaysOpenAfterAFailedStart) {
    WriteIni("Addin2=Gone,C:\\QvTests\\nowhere,x.bmp,Missing.exe,,VAT,a16.bmp\r\n");
    MRegistry::SaveUserSetting("PinMenu", "Y");
    Load();
    MessageBoxAnswerer answer("Quorvane", IDOK);
    Key(VK_RETURN);
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(answer.Text(), "Failed to run program C:\\QvTests\\nowhere\\Missing.exe");
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(MenuClosed());
}

TEST_F(MenuTest, NothingStartsWhileAModalWindowIsUp) {
    LoadStandardMenu();
    Shared().MenuBusy = true;
    Key(VK_RETURN);
    PumpUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_FALSE(MenuClosed());
    EXPECT_EQ(Marker(), "");
}

TEST_F(MenuTest, BusyMenuLeavesTheTopMostBandAndReturns) {
    LoadStandardMenu();
    menu_->SetMenuBusy(true);
    EXPECT_FALSE(::GetWindowLongA(menu_->Hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    menu_->SetMenuBusy(false);
    EXPECT_TRUE(::GetWindowLongA(menu_->Hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(MenuTest, NoToolGivesTheSmallestWindow) {
    WriteIni("Addin2=Other,C:\\Other,o.bmp,Other.exe,,,o16.bmp\r\n");
    Load();
    EXPECT_TRUE(Rows().empty());
    const UINT dpi = WindowDpi(menu_->Hwnd());
    RECT client{};
    ::GetClientRect(menu_->Hwnd(), &client);
    EXPECT_EQ(client.bottom, Twips(1800, dpi));
    EXPECT_EQ(client.right, Twips(2940 + 120, dpi));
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
    ASSERT_TRUE(PumpUntil([&] { return !Marker().empty(); }, std::chrono::seconds(20)));
    EXPECT_NE(Marker().find("BatchInvoicer.exe"), std::string::npos) << Marker();
}

TEST_F(MenuTest, MovingToAMonitorOfAnotherDpiLaysTheWindowOutAgain) {
    LoadStandardMenu();
    RECT window{};
    ::GetWindowRect(menu_->Hwnd(), &window);
    ::SendMessageA(menu_->Hwnd(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&window));
    const RECT list = ClientRectOf(List(), menu_->Hwnd());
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
    std::string section;
    for (int i = 0; i < 200; ++i)
        section += "Addin" + std::to_string(i + 2) + "=Tool number " + std::to_string(i) + ",C:\\Nowhere" +
                   std::to_string(i) + ",t.bmp,T" + std::to_string(i) + ".exe,,VAT,a16.bmp\r\n";
    WriteIni(section);
    Load();
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 200u);
    EXPECT_EQ(rows.front(), "Tool number 0");
    EXPECT_EQ(rows.back(), "Tool number 199");
    RECT work{}, window{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    ::GetWindowRect(menu_->Hwnd(), &window);
    EXPECT_LE(window.bottom - window.top, work.bottom - work.top);
    // The list scrolls: its last row lies below its visible part.
    RECT list{}, last{};
    ::GetClientRect(List(), &list);
    ListView_GetItemRect(List(), 199, &last, LVIR_BOUNDS);
    EXPECT_GT(last.bottom, list.bottom);
}

}  // namespace
