#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "about/frmAbout_win.h"
#include "dialog_support_win.h"
#include "dialogs/frmGlobal_win.h"
#include "dialogs/frmHelp_win.h"
#include "resources/version.h"

using namespace dialog_test;

namespace {

// An updater that says when it is released.
class WatchedUpdater : public Updater {
public:
    WatchedUpdater(bool* released) : Updater("C:\\Pelto\\Quorvane"), released_(released) {}
    ~WatchedUpdater() override { *released_ = true; }

private:
    bool* released_;
};

struct WebCall {
    std::string key;
    HWND owner;
    std::string extra;
};

class AboutTest : public ::testing::Test {
protected:
    void SetUp() override {
        Shared().SdoInfo = "27.0";
        Shared().RegionName = "United Kingdom";
        Shared().RegionDetail1 = "Detail One";
        Shared().RegionDetail2 = "Detail Two";
        Shared().SupportEmail = "help@pelto.example";
        Shared().MenuShown = true;
        env_ = AboutEnvironment::Program();
        env_.programFolder = folder_.Path();
        env_.openWebPage = [this](std::string_view key, HWND owner, std::string_view extra) {
            webCalls_.push_back({std::string(key), owner, std::string(extra)});
        };
        env_.startEmail = [this](std::string_view address, HWND owner) {
            emails_.push_back(std::string(address));
            emailOwner_ = owner;
        };
        env_.messageBox = boxes_.Function();
        env_.showDocumentViewer = [this](HWND owner) {
            viewerOwner_ = owner;
            documentDuringViewer_ = Shared().RequestedDocument;
        };
        env_.showGlobalOptions = [this](HWND owner) { globalOwners_.push_back(owner); };
        env_.runUpdateCheck = [this](frmAbout& about) { checks_.push_back(&about); };
        // These tests give the SDO values themselves; the fake Sage tests detect.
        env_.detectSage = nullptr;
    }

    void TearDown() override {
        about_.reset();
        PumpUntil([] { return false; }, std::chrono::milliseconds(20));
    }

    void Load() {
        about_ = std::make_unique<frmAbout>(env_);
        ASSERT_TRUE(about_->Load(nullptr));
    }

    HWND Control(AboutControl c) const { return about_->ControlHwnd(c); }
    std::string Text(AboutControl c) const { return WindowText(Control(c)); }
    bool Visible(AboutControl c) const { return (::GetWindowLongA(Control(c), GWL_STYLE) & WS_VISIBLE) != 0; }
    UINT Dpi() const { return WindowDpi(about_->Hwnd()); }
    int Px(int twips) const { return Twips(twips, Dpi()); }
    RECT Place(AboutControl c) const { return RectIn(Control(c), about_->Hwnd()); }
    SIZE Client() const {
        RECT r{};
        ::GetClientRect(about_->Hwnd(), &r);
        return {r.right, r.bottom};
    }

    TestSettings settings_{"QuorvaneAboutTest"};
    ScratchFolder folder_{"about"};
    AboutEnvironment env_;
    BoxRecorder boxes_;
    std::vector<WebCall> webCalls_;
    std::vector<std::string> emails_;
    HWND emailOwner_ = nullptr;
    HWND viewerOwner_ = nullptr;
    std::string documentDuringViewer_ = "<not shown>";
    std::vector<HWND> globalOwners_;
    std::vector<frmAbout*> checks_;
    std::unique_ptr<frmAbout> about_;
};

TEST_F(AboutTest, OpensWithTheProgramsTextsInTheDesignPlaces) {
    Load();
    HWND window = about_->Hwnd();
    EXPECT_FALSE(::IsWindowVisible(window));  // the set-up runs before the dialog is shown
    EXPECT_EQ(WindowText(window), "About " QV_FILE_DESCRIPTION);

    const struct {
        AboutControl control;
        std::string text;
        bool visible;
    } expected[] = {
        {lblTitle, QV_FILE_DESCRIPTION, true},
        {lblVersion, "Version: " QV_VERSION_TEXT "   SDO: 27.0", true},
        {lblRegion, "Region: United Kingdom Detail One", true},
        {lblWb, "Web:", true},
        {lblWeb, "Your Pelto Reseller", true},
        {lblHp, "Help:", true},
        {lblHlp, "Pelto Installation Notes", true},
        {lblLg, "Legal:", true},
        {lblPnote, "Privacy Notice", true},
        {lblEm, "Email:", false},
        {lblEmail, "help@pelto.example", false},
        {lblUpdate, "Click this button to check that your program is up to date ==>", true},
        {cmdWebUpdate, "Check for Update", true},
        {lblCopyright, "Copyright " QV_LEGAL_COPYRIGHT, true},
        {cmdEula, "EULA", false},  // no agreement in the program's folder
        {cmdOK, "Exit", true},
        {lblTrade, QV_LEGAL_TRADEMARKS, true},
        {lblDvr, "v34", true},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(Text(e.control), e.text) << "control " << e.control;
        EXPECT_EQ(Visible(e.control), e.visible) << "control " << e.control;
    }

    // The controls where the design puts them at this DPI; the program's own
    // title may be long enough to widen the dialog.
    const int x = about_->WidthExcess();
    const SIZE client = Client();
    EXPECT_EQ(client.cx, Px(8415 + x));
    EXPECT_EQ(client.cy, Px(4695));
    const struct {
        AboutControl control;
        int left, top, width, height;
    } places[] = {
        {Image1, 240, 180, 3900, 2100},       {lblUpdate, 240, -1, 6375, -1},  // its height follows its text
        {cmdWebUpdate, 6720 + x, 2820, 1455, 375}, {cmdOK, 6720 + x, 3555, 1455, 345},
        {cmdEula, 5520 + x, 3540, 855, 375},  {lblTrade, 120, 4200, 8175 + x, 495},
        {lblTitle, 4560, 120, -1, -1},        {lblVersion, 4560, 420, -1, -1},
        {lblWeb, 5400, 1320, -1, -1},         {lblCopyright, 240, 3607, -1, -1},
    };
    for (const auto& p : places) {
        const RECT r = Place(p.control);
        EXPECT_NEAR(r.left, Px(p.left), 1) << "control " << p.control;
        if (p.top >= 0) {
            EXPECT_NEAR(r.top, Px(p.top), 1) << "control " << p.control;
        }
        if (p.width >= 0) {
            EXPECT_NEAR(r.right - r.left, Px(p.width), 1) << "control " << p.control;
        }
        if (p.height >= 0) {
            EXPECT_NEAR(r.bottom - r.top, Px(p.height), 1) << "control " << p.control;
        }
    }
    // lblDvr in the bottom right corner; its tooltip names the library.
    const RECT dvr = Place(lblDvr);
    EXPECT_EQ(dvr.right, client.cx);
    EXPECT_EQ(dvr.bottom, client.cy);
    EXPECT_EQ(TooltipText(window, Control(lblDvr)), "Pelto Library: v145");
    EXPECT_EQ(TooltipText(window, Control(cmdWebUpdate)),
              "Click this button to check whether there are any updates available for this program.  If there are "
              "they will be installed automatically.");
    EXPECT_EQ(TooltipText(window, Control(cmdOK)), "Click this button to close the About dialog");
    EXPECT_EQ(TooltipText(window, Control(cmdEula)),
              "Click this button to view the End User Licence Agreement (EULA)");

    // A fixed dialog frame without minimise or maximise boxes.
    const LONG style = ::GetWindowLongA(window, GWL_STYLE);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_TRUE(::GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
    EXPECT_FALSE(::GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_APPWINDOW);

    // Tab walks OK, Check for Update, EULA, then the links; OK is the default button.
    EXPECT_TRUE(::GetWindowLongA(Control(cmdOK), GWL_STYLE) & BS_DEFPUSHBUTTON);
    EXPECT_EQ(::GetNextDlgTabItem(window, Control(cmdOK), FALSE), Control(cmdWebUpdate));
    ::ShowWindow(Control(cmdEula), SW_SHOWNA);
    EXPECT_EQ(::GetNextDlgTabItem(window, Control(cmdWebUpdate), FALSE), Control(cmdEula));
    EXPECT_EQ(::GetNextDlgTabItem(window, Control(cmdEula), FALSE), Control(lblWeb));
}

TEST_F(AboutTest, LabelsUseTheDesignFonts) {
    Load();
    const struct {
        AboutControl control;
        const char* face;
        double points;
        bool bold, underline;
    } fonts[] = {
        {lblTitle, "Microsoft Sans Serif", 9.75, true, false}, {lblWeb, "Microsoft Sans Serif", 9.75, true, true},
        {lblUpdate, "Microsoft Sans Serif", 9.75, true, false}, {lblTrade, "Microsoft Sans Serif", 8.25, false, false},
        {lblDvr, "Arial", 8.25, false, false},
    };
    for (const auto& f : fonts) {
        LOGFONTA font{};
        ::GetObjectA(reinterpret_cast<HFONT>(::SendMessageA(Control(f.control), WM_GETFONT, 0, 0)), sizeof(font), &font);
        EXPECT_STREQ(font.lfFaceName, f.face) << "control " << f.control;
        EXPECT_EQ(font.lfHeight, -static_cast<LONG>(f.points * Dpi() / 72.0 + 0.5)) << "control " << f.control;
        EXPECT_EQ(font.lfWeight >= FW_BOLD, f.bold) << "control " << f.control;
        EXPECT_EQ(font.lfUnderline != 0, f.underline) << "control " << f.control;
    }
    EXPECT_EQ(about_->TextColour(lblWeb), RGB(0, 0, 255));
    EXPECT_EQ(about_->TextColour(lblTitle), RGB(0, 0, 0));
}

TEST_F(AboutTest, TheLayoutFollowsAChangeOfDpi) {
    Load();
    HWND window = about_->Hwnd();
    const UINT dpi = Dpi() == 144 ? 96 : 144;
    RECT suggested{30, 40, 500, 400};
    ::SendMessageA(window, kDpiChangedMessage, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    const AboutLayout& layout = about_->Layout();
    const auto px = [dpi](float twips) { return static_cast<int>(std::lround(twips * dpi / 1440.0f)); };
    EXPECT_EQ(Client().cx, px(layout.clientWidth));
    EXPECT_EQ(Client().cy, px(4695));
    EXPECT_EQ(Place(cmdOK).left, px(layout.controls[cmdOK].left));
    EXPECT_EQ(Place(Image1).right - Place(Image1).left, px(3900));
    const RECT dvr = Place(lblDvr);
    EXPECT_EQ(dvr.right, Client().cx);
    EXPECT_EQ(dvr.bottom, Client().cy);
    EXPECT_TRUE(TextFits(Control(lblTitle)));
    LOGFONTA font{};
    ::GetObjectA(reinterpret_cast<HFONT>(::SendMessageA(Control(lblTitle), WM_GETFONT, 0, 0)), sizeof(font), &font);
    EXPECT_EQ(font.lfHeight, -static_cast<LONG>(9.75 * dpi / 72.0 + 0.5));
}

TEST_F(AboutTest, VersionAndRegionLinesFollowTheSdoValues) {
    FixtureRegistration engine("QvAboutTest.SDOEngine.29");
    const struct {
        const char* progId;
        const char* sdoInfo;
        bool noSdoInfo;
        const char* version;
        const char* region;
    } cases[] = {
        {"", "27.0", false, "Version: " QV_VERSION_TEXT "   SDO: 27.0", "Region: United Kingdom Detail One"},
        {"", "27.0", true, "Version: " QV_VERSION_TEXT, "Region: United Kingdom Detail One"},
        {"", "", false, "Version: " QV_VERSION_TEXT "   SDO: Not Detected", "Region: United Kingdom Detail One"},
        // Three fields: only the first names the engine.
        {"QvAboutTest.SDOEngine.29", "27.0", false, "Version: " QV_VERSION_TEXT "   QvAboutTest: " QV_FIXTURE_DLLVERSION,
         "SDO: 27.0   Region: United Kingdom Detail Two"},
        {"QvAboutTest.SDOEngine.29", "27.0", true, "Version: " QV_VERSION_TEXT "   QvAboutTest: " QV_FIXTURE_DLLVERSION,
         "Region: United Kingdom Detail Two"},
        // Not installed: the line keeps its ": " and the set-up goes on.
        {"QvNotInstalled.SDOEngine.1", "27.0", false, "Version: " QV_VERSION_TEXT "   QvNotInstalled: ",
         "SDO: 27.0   Region: United Kingdom Detail Two"},
    };
    for (const auto& c : cases) {
        Shared().SdoProgId = c.progId;
        Shared().SdoInfo = c.sdoInfo;
        Shared().NoSdoInfo = c.noSdoInfo;
        Load();
        EXPECT_EQ(Text(lblVersion), c.version) << c.progId << " / " << c.noSdoInfo;
        EXPECT_EQ(Text(lblRegion), c.region) << c.progId << " / " << c.noSdoInfo;
        EXPECT_EQ(Text(lblCopyright), "Copyright " QV_LEGAL_COPYRIGHT) << "later steps still ran";
        about_.reset();
    }
    // Every engine object the probe made has been released.
    EXPECT_EQ(FixtureLiveObjects(), 0);
}

TEST_F(AboutTest, TheEnginesVersionIsShownAsTextWhateverItsType) {
    FixtureRegistration engine("QvAboutTest.SDOEngine.30");
    ScopedEnvironment numeric("QV_FIXTURE_NUMERIC", "1");
    Shared().SdoProgId = "QvAboutTest.SDOEngine.30";
    Load();
    EXPECT_EQ(Text(lblVersion), "Version: " QV_VERSION_TEXT "   QvAboutTest: 27");
    EXPECT_EQ(FixtureLiveObjects(), 0);
}

TEST_F(AboutTest, AShortTitleKeepsTheDesignWidth) {
    env_.facts.fileDescription = "Tools";
    Shared().RegionName = "UK";
    Shared().RegionDetail1 = "S50";
    Load();
    EXPECT_EQ(about_->WidthExcess(), 0);
    EXPECT_EQ(Client().cx, Px(8415));
    EXPECT_EQ(WindowText(about_->Hwnd()), "About Tools");
}

TEST_F(AboutTest, ALongTitleWidensTheDialogByExactlyItsExcess) {
    // A title about 100 twips too long at this DPI, measured in the title's font.
    std::string title = "Pelto Tools Menu for Sage 50 Accounts";
    {
        const UINT dpi = SystemDpi();
        unique_hfont font = MakeFont("Microsoft Sans Serif", 9.75, true, dpi);
        HDC dc = ::GetDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, font.get());
        for (;;) {
            SIZE size{};
            ::GetTextExtentPoint32A(dc, title.c_str(), static_cast<int>(title.size()), &size);
            if (4560 + size.cx * 1440.0 / dpi + 120 - 8415 >= 100) break;
            title += " Plus";
        }
        ::SelectObject(dc, old);
        ::ReleaseDC(nullptr, dc);
    }
    env_.facts.fileDescription = title;
    Load();
    EXPECT_EQ(Text(lblTitle), title);

    // The excess is what the title's own width says, rounded to a whole twip.
    const RECT titleRect = Place(lblTitle);
    const double titleTwips = (titleRect.right - titleRect.left) * 1440.0 / Dpi();
    const int excess = about_->WidthExcess();
    EXPECT_EQ(excess, static_cast<int>(std::nearbyint(4560 + titleTwips + 120 - 8415)));
    ASSERT_GE(excess, 100);

    const AboutLayout& layout = about_->Layout();
    EXPECT_FLOAT_EQ(layout.clientWidth, 8415.0f + excess);
    EXPECT_FLOAT_EQ(layout.controls[cmdWebUpdate].left, 6720.0f + excess);
    EXPECT_FLOAT_EQ(layout.controls[cmdOK].left, 6720.0f + excess);
    EXPECT_FLOAT_EQ(layout.controls[cmdEula].left, 6720.0f + excess - 1200);
    EXPECT_FLOAT_EQ(layout.controls[lblTrade].width, 8175.0f + excess);
    for (const TwipLine& line : layout.lines) {
        EXPECT_FLOAT_EQ(line.x1, 120.0f);
        EXPECT_FLOAT_EQ(line.x2, 8280.0f + excess);
    }
    // Nothing else moves.
    EXPECT_FLOAT_EQ(layout.controls[lblUpdate].left, 240.0f);
    EXPECT_FLOAT_EQ(layout.controls[lblUpdate].width, 6375.0f);
    EXPECT_FLOAT_EQ(layout.controls[Image1].left, 240.0f);
    EXPECT_FLOAT_EQ(layout.clientHeight, 4695.0f);

    // And the window shows it.
    const SIZE client = Client();
    const auto px = [&](float twips) { return static_cast<int>(std::lround(twips * Dpi() / 1440.0f)); };
    EXPECT_EQ(client.cx, px(8415.0f + excess));
    EXPECT_EQ(Place(cmdWebUpdate).left, px(6720.0f + excess));
    EXPECT_EQ(Place(cmdOK).left, px(6720.0f + excess));
    EXPECT_EQ(Place(cmdEula).left, px(5520.0f + excess));
    EXPECT_EQ(Place(lblTrade).right, px(8295.0f + excess));
    const RECT dvr = Place(lblDvr);
    EXPECT_EQ(dvr.right, client.cx);
    EXPECT_EQ(dvr.bottom, client.cy);
}

TEST_F(AboutTest, ALongRegionLineWidensTheDialogSoThatNothingIsCutOff) {
    env_.facts.fileDescription = "Tools";
    Shared().SdoProgId = "QvNotInstalled.SDOEngine.1";
    Shared().SdoInfo = "Sage 50 Accounts Professional v32.1.234";
    Shared().RegionDetail2 = "Sage 50 Accounts Professional";
    Load();
    const RECT region = Place(lblRegion);
    const double regionTwips = (region.right - region.left) * 1440.0 / Dpi();
    const int excess = about_->WidthExcess();
    EXPECT_EQ(excess, static_cast<int>(std::nearbyint(4560 + regionTwips + 120 - 8415)));
    EXPECT_GT(excess, 0);
    EXPECT_TRUE(TextFits(Control(lblRegion)));
    EXPECT_LE(region.right, Client().cx);
    EXPECT_FLOAT_EQ(about_->Layout().controls[cmdOK].left, 6720.0f + excess);
}

// However long the lines, the box fits the work area and its buttons stay on
// the screen; a cut line ends in "..." and shows whole in its tip.
TEST_F(AboutTest, TheWideningStopsAtTheWorkArea) {
    env_.facts.fileDescription = "Tools";
    Shared().SdoProgId = "QvNotInstalled.SDOEngine.1";
    Shared().SdoInfo = std::string(400, 'W');
    Shared().RegionDetail2 = "Sage 50 Accounts Professional";
    Load();
    const RECT work = WorkAreaOf(about_->Hwnd());
    RECT outer{};
    ::GetWindowRect(about_->Hwnd(), &outer);
    EXPECT_GE(outer.left, work.left);
    EXPECT_LE(outer.right, work.right);
    EXPECT_GE(outer.top, work.top);
    EXPECT_LE(outer.bottom, work.bottom);
    for (const AboutControl button : {cmdOK, cmdWebUpdate, cmdEula}) EXPECT_LE(Place(button).right, Client().cx);
    EXPECT_LE(Place(lblRegion).right, Client().cx);
    const std::string region = WindowText(Control(lblRegion));
    EXPECT_EQ(TooltipText(about_->Hwnd(), Control(lblRegion)), region);
    EXPECT_NE(::GetWindowLongA(Control(lblRegion), GWL_STYLE) & SS_ENDELLIPSIS, 0);
}

TEST_F(AboutTest, TheEulaButtonShowsWhenEitherAgreementFileExists) {
    const struct {
        const char* suffix;
        std::vector<const char*> files;
        bool visible;
    } cases[] = {
        {"", {}, false},
        {"", {"Eula.rtf"}, true},
        {"UK", {"Eula.rtf"}, true},
        {"UK", {"EulaUK.rtf"}, true},
        {"UK", {"EulaIE.rtf", "Help.rtf"}, false},
        {"", {"EulaUK.rtf"}, false},
    };
    for (const auto& c : cases) {
        for (const auto& name : FilesIn(folder_.Path())) ::DeleteFileA(folder_.File(name).c_str());
        for (const char* name : c.files) WriteBytes(folder_.File(name), "{\\rtf1 x}");
        Shared().EulaSuffix = c.suffix;
        Load();
        EXPECT_EQ(Visible(cmdEula), c.visible) << "suffix '" << c.suffix << "', " << c.files.size() << " files";
        about_.reset();
    }
}

TEST_F(AboutTest, TheUpdateLineAnnouncesAnUpdateElseTheLastCheck) {
    const struct {
        const char* available;
        const char* lastCheck;  // nullptr: no setting
        const char* line;
    } cases[] = {
        {"", nullptr, "Click this button to check that your program is up to date ==>"},
        {"", "", "Click this button to check that your program is up to date ==>"},
        {"", "12/03/2026 10:15 No New Updates Found", "Last Update Check was 12/03/2026 10:15 No New Updates Found"},
        {"Quorvane 1.2.0", "12/03/2026 10:15 No New Updates Found",
         "UPDATE AVAILABLE Click this button to install Quorvane 1.2.0 ==>"},
        {"Quorvane 1.2.0", nullptr, "UPDATE AVAILABLE Click this button to install Quorvane 1.2.0 ==>"},
        {"Pelto Tools Menu for Sage 50 Accounts 12.3.456", nullptr,
         "UPDATE AVAILABLE Click this button to install Pelto Tools Menu for Sage 50 Accounts 12.3.456 ==>"},
    };
    for (const auto& c : cases) {
        ::SHDeleteKeyA(HKEY_CURRENT_USER, (kSettingsRoot + settings_.Company()).c_str());
        if (c.lastCheck) MRegistry::SaveUserSetting("UpdateChk", c.lastCheck);
        MRegistry::SaveUserSetting("UpdateLog", "Log of the last update");
        Shared().AvailableUpdate = c.available;
        Load();
        EXPECT_EQ(Text(lblUpdate), c.line) << c.available << " / " << (c.lastCheck ? c.lastCheck : "none");
        EXPECT_EQ(about_->LastUpdateCheck(), c.lastCheck ? c.lastCheck : "");
        EXPECT_EQ(about_->UpdateLogText(), "Log of the last update");
        EXPECT_TRUE(WrappedTextFits(Control(lblUpdate))) << c.line;
        // Level with its button whether it takes one line or two, between the grey lines.
        const RECT line = Place(lblUpdate);
        EXPECT_NEAR(line.top + line.bottom, Px(2880) + Px(2880 + 255), 2) << c.line;
        EXPECT_GT(line.top, Px(2640)) << c.line;
        EXPECT_LT(line.bottom, Px(3360)) << c.line;
        about_.reset();
    }
}

TEST_F(AboutTest, WithoutTheMenuTheCloseButtonReadsContinueAndStillOnlyCloses) {
    Shared().MenuShown = false;
    Shared().EndRequested = true;
    Load();
    EXPECT_EQ(Text(cmdOK), "Continue");
    EXPECT_FALSE(Shared().EndRequested);  // cleared at every opening
    Click(Control(cmdOK));
    EXPECT_EQ(about_->Hwnd(), nullptr);
    EXPECT_FALSE(Shared().EndRequested);
}

TEST_F(AboutTest, TheUpdaterIsMadeAtLoadWithItsOptionsAndReleasedAtUnload) {
    bool released = false;
    env_.createUpdater = [&released](const std::string&) { return std::make_unique<WatchedUpdater>(&released); };
    Load();
    ASSERT_NE(about_->oWod(), nullptr);
    EXPECT_TRUE(about_->oWod()->CloseProgramToInstall);
    EXPECT_FALSE(released);
    ::SendMessageA(about_->Hwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(released);
    EXPECT_EQ(about_->oWod(), nullptr);
}

TEST_F(AboutTest, TheProgramsUpdaterBelongsToItsFolderAndCanFailWithoutStoppingTheSetUp) {
    Load();  // the program's own factory, for the test's folder
    ASSERT_NE(about_->oWod(), nullptr);
    EXPECT_EQ(about_->oWod()->ProgramFolder(), folder_.Path());
    about_.reset();

    env_.programFolder.clear();
    Load();
    EXPECT_EQ(about_->oWod(), nullptr);
    EXPECT_EQ(Text(lblTrade), QV_LEGAL_TRADEMARKS);
}

TEST_F(AboutTest, LinkLabelsTurnMagentaAndOpenTheirPageEveryTime) {
    Load();
    const struct {
        AboutControl label;
        const char* key;
    } links[] = {{lblWeb, "about"}, {lblHlp, "abthelp"}, {lblPnote, "privacy"}};
    for (const auto& link : links) {
        webCalls_.clear();
        Click(Control(link.label));
        Click(Control(link.label));
        ASSERT_EQ(webCalls_.size(), 2u) << link.key;
        for (const WebCall& call : webCalls_) {
            EXPECT_EQ(call.key, link.key);
            EXPECT_EQ(call.owner, about_->Hwnd());
            EXPECT_EQ(call.extra, "");
        }
        EXPECT_EQ(about_->TextColour(link.label), RGB(255, 0, 255));
    }
    EXPECT_TRUE(emails_.empty());
    EXPECT_EQ(about_->TextColour(lblEmail), RGB(0, 0, 255));
}

TEST_F(AboutTest, TheEmailLabelStartsAnEmailToItsCaption) {
    Load();
    ::ShowWindow(Control(lblEmail), SW_SHOWNA);
    Click(Control(lblEmail));
    ASSERT_EQ(emails_, std::vector<std::string>{"help@pelto.example"});
    EXPECT_EQ(emailOwner_, about_->Hwnd());
    EXPECT_EQ(about_->TextColour(lblEmail), RGB(255, 0, 255));
    EXPECT_TRUE(webCalls_.empty());
}

TEST_F(AboutTest, TheEulaButtonOpensTheViewerOnTheAgreementAndClearsTheRequestAfter) {
    WriteBytes(folder_.File("Eula.rtf"), "{\\rtf1 x}");
    Load();
    Click(Control(cmdEula));
    EXPECT_EQ(viewerOwner_, about_->Hwnd());
    EXPECT_EQ(documentDuringViewer_, "EULA");
    EXPECT_EQ(Shared().RequestedDocument, "");
    EXPECT_NE(about_->Hwnd(), nullptr);  // the dialog stays open
}

TEST_F(AboutTest, AnAgreementTurnedDownInTheViewerClosesTheDialogForTheProgramToEnd) {
    WriteBytes(folder_.File("Eula.rtf"), "{\\rtf1 x}");
    env_.showDocumentViewer = [](HWND) { Shared().EndRequested = true; };
    Load();
    about_->cmdEula_Click();
    EXPECT_EQ(about_->Hwnd(), nullptr);
    EXPECT_TRUE(Shared().EndRequested);
}

TEST_F(AboutTest, DoubleClickOnTheUpdateLineShowsTheUpdateOrTheLog) {
    const struct {
        const char* available;
        const char* info;
        const char* log;
        const char* shown;
    } cases[] = {
        {"", "About 1.2.0", "Log text", "Log text"},
        {"Quorvane 1.2.0", "About 1.2.0", "Log text", "About 1.2.0"},
        {"Quorvane 1.2.0", "", "Log text", "Log text"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        MRegistry::SaveUserSetting("UpdateLog", c.log);
        Shared().AvailableUpdate = c.available;
        Shared().AvailableUpdateInfo = c.info;
        Load();
        boxes_.boxes.clear();
        ::SendMessageA(Control(lblUpdate), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
        ASSERT_EQ(boxes_.boxes.size(), 1u);
        const RecordedBox& box = boxes_.boxes[0];
        EXPECT_EQ(box.text, c.shown);
        EXPECT_EQ(box.caption, "Quorvane");
        EXPECT_EQ(box.flags, static_cast<UINT>(MB_OK));  // OK only, no icon
        EXPECT_EQ(box.owner, about_->Hwnd());
        about_.reset();
    }
}

TEST_F(AboutTest, TheUpdateTextReachesARealMessageBox) {
    MRegistry::SaveUserSetting("UpdateLog", "Updated 1.0.0 to 1.1.0 ok");
    env_.messageBox = AboutEnvironment::Program().messageBox;
    Load();
    MessageBoxAnswerer answer("Quorvane", IDOK);
    about_->lblUpdate_DblClick();
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(answer.Text(), "Updated 1.0.0 to 1.1.0 ok");
}

TEST_F(AboutTest, RightButtonOnTheUpdateButtonOpensGlobalOptionsAndLeftButtonChecks) {
    Load();
    HWND button = Control(cmdWebUpdate);
    ::SendMessageA(button, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 3));
    ::SendMessageA(button, WM_RBUTTONUP, 0, MAKELPARAM(3, 3));
    ASSERT_EQ(globalOwners_, std::vector<HWND>{about_->Hwnd()});
    EXPECT_TRUE(checks_.empty());
    EXPECT_TRUE(boxes_.boxes.empty());

    Click(button);
    EXPECT_EQ(globalOwners_.size(), 1u);
    ASSERT_EQ(checks_.size(), 1u);
    EXPECT_EQ(checks_[0], about_.get());
}

TEST_F(AboutTest, TheUpdateClickIsGuarded) {
    const struct {
        bool blocked, disabled, updater;
        const char* message;  // nullptr: no box
        UINT icon;
        bool checks;
    } cases[] = {
        {true, true, false, nullptr, 0, false},
        {true, false, true, nullptr, 0, false},
        {false, true, false, "Internet Update Checking has been disabled on this computer", MB_ICONEXCLAMATION, false},
        {false, true, true, "Internet Update Checking has been disabled on this computer", MB_ICONEXCLAMATION, false},
        {false, false, false,
         "Failed to initialise the Updater Component. Try restarting this application using right click \"Run as "
         "Administrator\".",
         MB_ICONSTOP, false},
        {false, false, true, nullptr, 0, true},
    };
    for (const auto& c : cases) {
        Shared().UpdateBlocked = c.blocked;
        Shared().UpdateCheckDisabled = c.disabled;
        env_.createUpdater = [&c](const std::string&) -> std::unique_ptr<Updater> {
            return c.updater ? std::make_unique<Updater>("C:\\Pelto") : nullptr;
        };
        Load();
        boxes_.boxes.clear();
        checks_.clear();
        about_->cmdWebUpdate_Click();
        const std::string label = std::to_string(c.blocked) + std::to_string(c.disabled) + std::to_string(c.updater);
        if (c.message) {
            ASSERT_EQ(boxes_.boxes.size(), 1u) << label;
            EXPECT_EQ(boxes_.boxes[0].text, c.message) << label;
            EXPECT_EQ(boxes_.boxes[0].caption, "Check for Updates") << label;
            EXPECT_EQ(boxes_.boxes[0].flags, MB_OK | c.icon) << label;
            EXPECT_EQ(boxes_.boxes[0].owner, about_->Hwnd()) << label;
        } else {
            EXPECT_TRUE(boxes_.boxes.empty()) << label;
        }
        EXPECT_EQ(checks_.size(), c.checks ? 1u : 0u) << label;
        about_.reset();
    }
}

// The real windows, modal, as the program opens them.
class AboutModalTest : public AboutTest {
protected:
    void SetUp() override {
        AboutTest::SetUp();
        owner_ = ::CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, nullptr, nullptr,
                                   nullptr, nullptr);
    }
    void TearDown() override {
        AboutTest::TearDown();
        ::DestroyWindow(owner_);
    }
    HWND owner_ = nullptr;
};

TEST_F(AboutModalTest, EnterAndEscCloseTheModalDialogFromTheCloseButton) {
    for (const WPARAM key : {static_cast<WPARAM>(VK_RETURN), static_cast<WPARAM>(VK_ESCAPE)}) {
        about_ = std::make_unique<frmAbout>(env_);
        ASSERT_TRUE(about_->Load(owner_));
        HWND ok = about_->ControlHwnd(cmdOK);
        HWND focus = nullptr;
        bool ownerDisabled = false;
        ModalDriver driver([&] {
            if (!::IsWindowVisible(about_->Hwnd())) return false;
            focus = ::GetFocus();
            ownerDisabled = !::IsWindowEnabled(owner_);
            ::PostMessageA(focus, WM_KEYDOWN, key, 0);
            return true;
        });
        about_->Show();
        EXPECT_TRUE(driver.Done());
        EXPECT_EQ(focus, ok) << "OK has the focus first";
        EXPECT_TRUE(ownerDisabled);
        EXPECT_EQ(about_->Hwnd(), nullptr) << "key " << key;
        EXPECT_TRUE(::IsWindowEnabled(owner_));
    }
}

TEST_F(AboutModalTest, TheAgreementOpensInTheRealViewerOwnedByTheDialog) {
    WriteBytes(folder_.File("Eula.rtf"), "{\\rtf1 The agreement of ~ProgramName~.}");
    MRegistry::SaveUserSetting("EulaAccepted", "accepted long ago");
    HelpEnvironment help = HelpEnvironment::Program();
    help.programFolder = folder_.Path();
    BoxRecorder confirm(IDYES);  // closing the agreement unticked is confirmed
    help.messageBox = confirm.Function();
    std::string shownText, requested;
    HWND viewerOwner = nullptr;
    env_.showDocumentViewer = [&](HWND owner) {
        frmHelp viewer(help);
        ASSERT_TRUE(viewer.Load(owner));
        ModalDriver driver([&] {
            if (!::IsWindowVisible(viewer.Hwnd())) return false;
            shownText = viewer.DocumentText();
            requested = Shared().RequestedDocument;
            viewerOwner = ::GetWindow(viewer.Hwnd(), GW_OWNER);
            ::PostMessageA(viewer.Hwnd(), WM_CLOSE, 0, 0);
            return true;
        });
        viewer.Show();
    };
    Load();
    HWND dialog = about_->Hwnd();
    about_->cmdEula_Click();
    EXPECT_EQ(shownText, "The agreement of Quorvane.");
    EXPECT_EQ(requested, "EULA");
    EXPECT_EQ(viewerOwner, dialog);
    EXPECT_EQ(Shared().RequestedDocument, "");
    // The agreement was new to this user and not ticked: the program must end.
    EXPECT_TRUE(Shared().EndRequested);
    EXPECT_EQ(about_->Hwnd(), nullptr);
}

TEST_F(AboutModalTest, GlobalOptionsOpenModallyOverTheDialog) {
    env_.showGlobalOptions = &RunGlobalOptions;
    Load();
    HWND options = nullptr, optionsOwner = nullptr;
    bool aboutDisabled = false;
    ModalDriver driver([&] {
        options = FindThreadWindow("QuorvaneGlobalOptions");
        if (!options) return false;
        optionsOwner = ::GetWindow(options, GW_OWNER);
        aboutDisabled = !::IsWindowEnabled(about_->Hwnd());
        ::PostMessageA(options, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    about_->cmdWebUpdate_MouseUp(2);
    EXPECT_TRUE(driver.Done());
    EXPECT_FALSE(::IsWindow(options));
    EXPECT_EQ(optionsOwner, about_->Hwnd());
    EXPECT_TRUE(aboutDisabled);
    EXPECT_TRUE(::IsWindowEnabled(about_->Hwnd()));
}

}  // namespace

namespace {

// A user at the keyboard alone: Tab reaches the links (with a focus
// rectangle), Enter and Space open them without closing the dialog, and the
// context-menu key or Shift+F10 on "Check for Update" opens Global Options.
// The update line is reached too, and Enter shows the last check's log.
TEST_F(AboutModalTest, TheKeyboardReachesTheLinksAndGlobalOptions) {
    MRegistry::SaveUserSetting("UpdateLog", "Log of the keyboard's check");
    about_ = std::make_unique<frmAbout>(env_);
    ASSERT_TRUE(about_->Load(owner_));
    const auto press = [](HWND to, UINT down, WPARAM key) {
        ::PostMessageA(to, down, key, 0);
        ::PostMessageA(to, down + 1, key, 0xC0000000);  // WM_KEYUP, WM_SYSKEYUP
    };
    // How many pixels of the label's top edge are not the background.
    const auto edge = [](HWND control) {
        ::RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        RECT box{};
        ::GetClientRect(control, &box);
        HDC dc = ::GetDC(control);
        int marked = 0;
        for (int x = 0; x < box.right; ++x) marked += ::GetPixel(dc, x, 0) != RGB(255, 255, 255) ? 1 : 0;
        ::ReleaseDC(control, dc);
        return marked;
    };
    BYTE keys[256] = {};
    std::vector<HWND> order;
    int focused = -1, unfocused = -1;
    bool openAfterKeys = false;
    int tick = 0;
    ModalDriver driver([&] {
        if (!::IsWindowVisible(about_->Hwnd())) return false;
        HWND focus = ::GetFocus();
        const int at = tick++;
        if (at < 6) {  // the focus after each of six Tabs from Exit
            if (at > 0) order.push_back(focus);
            press(focus, WM_KEYDOWN, VK_TAB);
        } else if (at == 6) {
            order.push_back(focus);
            ::SetFocus(Control(lblWeb));
            focused = edge(Control(lblWeb));
            press(Control(lblWeb), WM_KEYDOWN, VK_RETURN);
        } else if (at == 7) {
            ::SetFocus(Control(lblPnote));
            unfocused = edge(Control(lblWeb));
            press(Control(lblPnote), WM_KEYDOWN, VK_SPACE);
        } else if (at == 8) {
            ::SetFocus(Control(lblUpdate));
            press(Control(lblUpdate), WM_KEYDOWN, VK_RETURN);
        } else if (at == 9) {
            ::SetFocus(Control(cmdWebUpdate));
            press(Control(cmdWebUpdate), WM_KEYDOWN, VK_APPS);
        } else if (at == 10) {
            ::GetKeyboardState(keys);
            keys[VK_SHIFT] = 0x80;
            ::SetKeyboardState(keys);
            press(Control(cmdWebUpdate), WM_SYSKEYDOWN, VK_F10);
        } else {
            keys[VK_SHIFT] = 0;
            ::SetKeyboardState(keys);
            openAfterKeys = true;
            press(::GetFocus(), WM_KEYDOWN, VK_ESCAPE);
            return true;
        }
        return false;
    });
    about_->Show();
    EXPECT_TRUE(driver.Done());
    // The buttons, then the links and the update line (the agreement button
    // is hidden here: no agreement file).
    EXPECT_EQ(order, (std::vector<HWND>{Control(cmdWebUpdate), Control(lblWeb), Control(lblHlp), Control(lblPnote),
                                        Control(lblUpdate), Control(cmdOK)}));
    ASSERT_EQ(boxes_.boxes.size(), 1u) << "Enter on the update line shows the last update's log";
    EXPECT_EQ(boxes_.boxes[0].text, "Log of the keyboard's check");
    EXPECT_EQ(webCalls_.size(), 2u);
    if (webCalls_.size() == 2) {
        EXPECT_EQ(webCalls_[0].key, "about");
        EXPECT_EQ(webCalls_[1].key, "privacy");
    }
    EXPECT_TRUE(openAfterKeys) << "Enter on a link does not close the dialog";
    EXPECT_GT(focused, 4) << "the focused link shows a focus rectangle";
    EXPECT_EQ(unfocused, 0);
    EXPECT_EQ(globalOwners_.size(), 2u) << "the Menu key and Shift+F10 each open Global Options once";
    EXPECT_EQ(about_->Hwnd(), nullptr);
}

}  // namespace

namespace {

// What a label would be drawn with: the dialog's answer to WM_CTLCOLORSTATIC.
struct LabelColours {
    COLORREF text, background;
};
LabelColours ColoursOf(HWND dialog, HWND label) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    ::SendMessageA(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label));
    const LabelColours colours{::GetTextColor(dc), ::GetBkColor(dc)};
    ::DeleteDC(dc);
    return colours;
}

TEST_F(AboutTest, HighContrastDrawsInTheSystemColoursAndFollowsAChangeWhileOpen) {
    Load();
    HWND window = about_->Hwnd();
    ::ShowWindow(window, SW_SHOWNA);
    RECT client{};
    ::GetClientRect(window, &client);
    const int x = client.right - 3, y = client.bottom / 2;  // bare background
    EXPECT_EQ(PixelOf(window, x, y), RGB(255, 255, 255));
    EXPECT_EQ(ColoursOf(window, Control(lblWeb)).text, RGB(0, 0, 255));
    {
        HighContrastScope contrast;
        PumpUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_EQ(PixelOf(window, x, y), HighContrastScope::kBackground);
        const LabelColours link = ColoursOf(window, Control(lblWeb));
        EXPECT_EQ(link.text, HighContrastScope::kLink);
        EXPECT_EQ(link.background, HighContrastScope::kBackground);
        EXPECT_EQ(ColoursOf(window, Control(lblTitle)).text, HighContrastScope::kText);
    }
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(PixelOf(window, x, y), RGB(255, 255, 255));
    EXPECT_EQ(ColoursOf(window, Control(lblWeb)).text, RGB(0, 0, 255));
}

}  // namespace

namespace {

TEST_F(AboutTest, ScreenReadersReadThePictureAndTheLinksByName) {
    Load();
    EXPECT_EQ(AccessibleNameOf(Control(Image1)), "Pelto logo");
    EXPECT_EQ(AccessibleRoleOf(Control(Image1)), ROLE_SYSTEM_GRAPHIC);
    EXPECT_EQ(AccessibleNameOf(Control(lblWeb)), "Your Pelto Reseller");
    EXPECT_EQ(AccessibleNameOf(Control(cmdWebUpdate)), "Check for Update");
}

}  // namespace
