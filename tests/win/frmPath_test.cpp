/*
 * A Google Test suite for the data path dialog, run against a real window on the test thread.
 * FakeSageData builds a scratch data folder with four companies and one decoy folder. PathTest
 * swaps the dialog's environment hooks for recorders: the company scan, the last-company query,
 * the browse dialog and the message box. Each test then clicks controls or sends messages, and
 * checks texts, layout in twips, tooltips, list rows and the settings written. Load builds a fresh
 * dialog, so a second Load in a test stands for reopening it, reading back what the earlier OK
 * stored.
 */
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialog_support_win.h"
#include "dialogs/frmPath_win.h"
#include "sage/company_data_win.h"

using namespace dialog_test;

namespace {

using C = frmPath::Control;

// A Sage data folder as Sage 50cloud Accounts v27 leaves it: practice and
// demo data, two companies with their COMPANY files, and a folder that only
// looks like one.
class FakeSageData {
public:
    // Two companies get a COMPANY file holding a name with a trailing CRLF. The tests expect that
    // name without the CRLF, and the folder name for the other two.
    FakeSageData() {
        sage.version = "27";
        sage.productName = "Sage 50cloud Accounts";
        // The body runs after every member is initialised, so folder_ already exists here even
        // though it is declared last; all data lives under the scratch folder.
        sage.dataFolder = folder_.Path() + "\\Sage\\Accounts\\2021";
        Company("Practice", "");
        Company("Demodata", "");
        Company("Company.000", "Wizard Training Ltd\r\n");
        Company("Company.001", "Stationery & Computer Mart UK\r\n");
        ::SHCreateDirectoryExA(nullptr, (sage.dataFolder + "\\Backups\\ACCDATA").c_str(), nullptr);
    }
    // Builds the ACCDATA folder of a company; the tests use it as the expected path and compare it
    // exactly or with SamePath.
    std::string Data(const std::string& company) const { return sage.dataFolder + "\\" + company + "\\ACCDATA"; }

    // Copied into the environment in SetUp; a test may replace env_.sage before Load to act as if
    // the product were missing.
    SageOnThisPc sage;

private:
    // A SETUP.DTA file in ACCDATA is what makes a folder count as data: Backups\ACCDATA has none
    // and is refused by OK.
    void Company(const std::string& name, const std::string& companyFile) {
        ::SHCreateDirectoryExA(nullptr, Data(name).c_str(), nullptr);
        WriteBytes(Data(name) + "\\SETUP.DTA", std::string(64, '\0'));
        // An empty name writes no COMPANY file, so the dialog falls back to the folder name, as
        // the Practice and Demodata cases expect.
        if (!companyFile.empty()) WriteBytes(sage.dataFolder + "\\" + name + "\\COMPANY", companyFile);
    }
    ScratchFolder folder_{"PathDialog"};
};

class PathTest : public ::testing::Test {
protected:
    // Every hook captures this, so the tests can read afterwards what each hook saw. A test must
    // change env_ before Load, because the dialog takes the environment when it is built.
    void SetUp() override {
        env_.sage = data_.sage;
        env_.findAllCompanies = [this](const StillWorking& between) {
            // Records whether the please-wait window already existed when the scan began; the scan
            // is limited to the fake data folder.
            noticeDuringGetAll_ = FindThreadWindow("QuorvanePleaseWait") != nullptr;
            return FindAllCompanies({data_.sage.dataFolder}, data_.sage, between);
        };
        env_.lastCompany = [this] {
            // Counts the queries, so a test can prove nothing was asked while the dialog opened.
            ++lastAsked_;
            noticeDuringLast_ = FindThreadWindow("QuorvanePleaseWait") != nullptr;
            return data_.Data("Company.001");
        };
        env_.browse = [this](HWND owner, const std::string& start) {
            browseOwner_ = owner;
            browseStart_ = start;
            // An empty browseAnswer_ acts as a cancelled file dialog; otherwise it is a file
            // inside the folder that was picked.
            return browseAnswer_;
        };
        env_.messageBox = boxes_.Function();
    }
    // Closes the dialog while every fixture member it may use is still alive.
    void TearDown() override { dialog_.reset(); }

    void Load() {
        // Replaces any earlier dialog, so calling Load again inside a test reopens it with the
        // current env_ and stored settings.
        dialog_ = std::make_unique<frmPath>(env_);
        ASSERT_TRUE(dialog_->Load(nullptr));
    }
    HWND Control(C c) const { return dialog_->ControlHwnd(c); }
    std::string Text(C c) const { return WindowText(Control(c)); }
    // Reads the style bit rather than IsWindowVisible, so the answer does not depend on whether
    // the dialog itself has been shown.
    bool Visible(C c) const { return (::GetWindowLongA(Control(c), GWL_STYLE) & WS_VISIBLE) != 0; }
    // Converts design units to pixels at the dialog's current DPI, so the checks hold at any
    // display scaling.
    int Px(int twips) const { return Twips(twips, dialog_->Dpi()); }
    std::string Global(const std::string& key) const {
        return settings_.Stored(HKEY_CURRENT_USER, "GlobalSettings", key);
    }
    // Joins the three columns of each row with " | " so one string comparison covers the name,
    // version and path, e.g. "Practice | 27 | <path>".
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        HWND list = Control(C::lviMain);
        const int count = ListView_GetItemCount(list);
        for (int i = 0; i < count; ++i) {
            std::string row;
            for (int sub = 0; sub < 3; ++sub) {
                char text[512] = {};
                ListView_GetItemText(list, i, sub, text, sizeof(text));
                row += (sub ? " | " : "") + std::string(text);
            }
            rows.push_back(row);
        }
        return rows;
    }

    TestSettings settings_{"QvPathTest"};
    FakeSageData data_;
    PathDialogEnvironment env_;
    BoxRecorder boxes_;
    std::unique_ptr<frmPath> dialog_;
    bool noticeDuringGetAll_ = false;
    int lastAsked_ = 0;
    bool noticeDuringLast_ = false;
    HWND browseOwner_ = nullptr;
    std::string browseStart_;
    std::string browseAnswer_;
};

// Checks the design against the environment's product name and version, the client size in twips,
// the captions and the label placement.
TEST_F(PathTest, DesignTextsAndTheSageVersionInCaptionAndTooltips) {
    Load();
    EXPECT_EQ(WindowText(dialog_->Hwnd()), "Sage 50cloud Accounts v27 - Sage Data Path");
    RECT client{};
    ::GetClientRect(dialog_->Hwnd(), &client);
    EXPECT_EQ(client.right, Px(8790));
    EXPECT_EQ(client.bottom, Px(4380));
    EXPECT_NE(::GetWindowLongA(dialog_->Hwnd(), GWL_STYLE) & WS_THICKFRAME, 0) << "sizable";
    const std::pair<C, const char*> captions[] = {
        {C::lblPath, "Sage Path"}, {C::lblCompany, "Company"}, {C::lblVer, "Version"},
        {C::cmdAll, "Get All"},    {C::cmdAdd, "Add"},         {C::cmdPractice, "Practice"},
        {C::cmdDemo, "Demo"},      {C::cmdLast, "Last"},       {C::cmdBrowse, "Browse"},
        {C::cmdOk, "OK"},          {C::cmdCancel, "Cancel"},   {C::lblQAL, "Quick Access List"},
        {C::lblDvr, "v16"},
    };
    // Each caption is compared exactly, including the fixed "v16" text of lblDvr.
    for (const auto& [control, caption] : captions) EXPECT_EQ(Text(control), caption);
    EXPECT_FALSE(Visible(C::lblSize));
    for (C label : {C::lblPath, C::lblCompany, C::lblVer, C::lblQAL, C::lblDvr})
        EXPECT_TRUE(TextFits(Control(label))) << Text(label);
    // A label's right edge may not pass the left edge of its box, so the label cannot overlap the
    // text it names.
    EXPECT_LE(RectIn(Control(C::lblVer), dialog_->Hwnd()).right, RectIn(Control(C::txtVer), dialog_->Hwnd()).left);
    EXPECT_LE(RectIn(Control(C::lblCompany), dialog_->Hwnd()).right,
              RectIn(Control(C::txtCompany), dialog_->Hwnd()).left);
    // The tooltip text carries the version from the environment ("v27").
    EXPECT_EQ(TooltipText(dialog_->Hwnd(), Control(C::cmdAll)),
              "Click this button to add all of your v27 companies to the quick access company selection list");
    EXPECT_EQ(TooltipText(dialog_->Hwnd(), Control(C::cmdLast)),
              "Click this button to load the path to the Last Company that was accessed by Sage on this computer.");
    const RECT list = RectIn(Control(C::lviMain), dialog_->Hwnd());
    EXPECT_EQ(list.left, Px(120));
    EXPECT_EQ(list.right - list.left, Px(8295));
    char title[64] = {};
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT;
    column.pszText = title;
    column.cchTextMax = sizeof(title);
    // Column index 2 is the third column, the path.
    ListView_GetColumn(Control(C::lviMain), 2, &column);
    EXPECT_STREQ(title, "Data Path");
    // The first two columns keep the design's widths; the path takes the rest.
    EXPECT_EQ(ListView_GetColumnWidth(Control(C::lviMain), 0), Px(2880));
    EXPECT_EQ(ListView_GetColumnWidth(Control(C::lviMain), 1), Px(720));
    // Only a minimum is checked, because the path column takes whatever width the other two leave.
    EXPECT_GE(ListView_GetColumnWidth(Control(C::lviMain), 2), Px(2880));
}

// Growing the window by 200 by 100 pixels must grow the list by the same amounts, stretch the path
// box to the right and leave the buttons where they were.
TEST_F(PathTest, TheListFollowsTheWindowsSize) {
    Load();
    const RECT before = RectIn(Control(C::lviMain), dialog_->Hwnd());
    const RECT path = RectIn(Control(C::txtPath), dialog_->Hwnd());
    RECT outer{};
    ::GetWindowRect(dialog_->Hwnd(), &outer);
    ::SetWindowPos(dialog_->Hwnd(), nullptr, 0, 0, outer.right - outer.left + 200, outer.bottom - outer.top + 100,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT after = RectIn(Control(C::lviMain), dialog_->Hwnd());
    EXPECT_NEAR(after.right - before.right, 200, 1);
    EXPECT_NEAR(after.bottom - before.bottom, 100, 1);
    EXPECT_NEAR(RectIn(Control(C::txtPath), dialog_->Hwnd()).right - path.right, 200, 1);
    EXPECT_EQ(RectIn(Control(C::cmdOk), dialog_->Hwnd()).left, Px(6600)) << "the buttons stay";
    // It does not shrink below the design.
    ::SetWindowPos(dialog_->Hwnd(), nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    ::GetClientRect(dialog_->Hwnd(), &client);
    EXPECT_GE(client.right, Px(8790) - 1);
}

// Sends the DPI change message by hand with a suggested window rectangle and expects the layout
// and fonts to be rebuilt from twips at the new DPI.
TEST_F(PathTest, TheLayoutFollowsAChangeOfDpi) {
    Load();
    HWND window = dialog_->Hwnd();
    // Picks whichever of 96 and 144 differs from the current DPI, so the message always asks for a
    // real change.
    const UINT dpi = dialog_->Dpi() == 144 ? 96 : 144;
    RECT suggested{40, 50, 40 + Twips(9500, dpi), 50 + Twips(5500, dpi)};
    ::SendMessageA(window, kDpiChangedMessage, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    RECT client{};
    ::GetClientRect(window, &client);
    EXPECT_EQ(RectIn(Control(C::cmdOk), window).left, Twips(6600, dpi));
    EXPECT_EQ(RectIn(Control(C::lviMain), window).top, Twips(1680, dpi));
    // The right margin is 8790 - 120 - 8295 = 375 twips: the list's design margin, which must
    // survive the rescale.
    EXPECT_NEAR(client.right - RectIn(Control(C::lviMain), window).right, Twips(8790 - 120 - 8295, dpi), 1);
    // The bottom gap is 4380 - 1680 - 1815 = 885 twips, room for the row of controls under the
    // list.
    EXPECT_NEAR(client.bottom - RectIn(Control(C::lviMain), window).bottom, Twips(4380 - 1680 - 1815, dpi), 1);
    EXPECT_EQ(ListView_GetColumnWidth(Control(C::lviMain), 0), Twips(2880, dpi));
    LOGFONTA font{};
    ::GetObjectA(reinterpret_cast<HFONT>(::SendMessageA(Control(C::lblPath), WM_GETFONT, 0, 0)), sizeof(font), &font);
    // A font of 8.25 points: at 96 DPI that is 8.25 * 96 / 72 = 11, so -11; at 144 it is 16.5 +
    // 0.5, cast to 17, so -17.
    EXPECT_EQ(font.lfHeight, -static_cast<LONG>(8.25 * dpi / 72.0 + 0.5));
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    RECT outer{};
    ::GetWindowRect(window, &outer);
    // The window takes the top-left corner of the suggested rectangle, 40 and 50.
    EXPECT_EQ(outer.left, 40);
    EXPECT_EQ(outer.top, 50);
}

TEST_F(PathTest, TabWalksThePathTheButtonsAndTheList) {
    Load();
    // Add is disabled for a folder that is not data, and a disabled control drops out of the tab
    // order, so a data path is set first.
    dialog_->SetPath(data_.Data("Practice"));  // Add is on for Sage data
    HWND window = dialog_->Hwnd();
    const std::vector<C> order = {C::txtPath,  C::cmdAll,    C::cmdAdd, C::cmdPractice, C::cmdDemo,
                                  C::cmdLast,  C::cmdBrowse, C::cmdOk,  C::cmdCancel,   C::lviMain};
    // The index wraps with (i + 1) % size, so Tab from the list must lead back to the path box.
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(::GetNextDlgTabItem(window, Control(order[i]), FALSE), Control(order[(i + 1) % order.size()]))
            << i;
}

TEST_F(PathTest, EachButtonFillsThePathAndTheCompanyShown) {
    // Browse answers with the SETUP.DTA file; the dialog must turn it into its folder.
    browseAnswer_ = data_.Data("Company.000") + "\\SETUP.DTA";
    struct Case {
        C button;
        std::string path;
        const char* company;
    };
    const Case cases[] = {
        {C::cmdPractice, data_.Data("Practice"), "Practice"},
        {C::cmdDemo, data_.Data("Demodata"), "Demodata"},
        {C::cmdLast, data_.Data("Company.001"), "Stationery & Computer Mart UK"},
        {C::cmdBrowse, data_.Data("Company.000"), "Wizard Training Ltd"},
    };
    Load();
    for (const Case& c : cases) {
        ::SetWindowTextA(Control(C::txtPath), "");
        Click(Control(c.button));
        // Compared with SamePath, so differences of letter case or a trailing separator do not
        // fail it.
        EXPECT_TRUE(SamePath(Text(C::txtPath), c.path)) << Text(C::txtPath);
        EXPECT_EQ(Text(C::txtCompany), c.company) << c.path;
        EXPECT_EQ(Text(C::txtVer), "27") << c.path;
    }
    EXPECT_EQ(browseOwner_, dialog_->Hwnd());
    // A cancelled file dialog leaves the path alone.
    browseAnswer_.clear();
    Click(Control(C::cmdBrowse));
    EXPECT_TRUE(SamePath(Text(C::txtPath), data_.Data("Company.000")));
    EXPECT_TRUE(SamePath(browseStart_, data_.Data("Company.000"))) << "it starts at the current path";
}

// A busy Sage must not hold up the opening: it is asked when Last is pressed.
TEST_F(PathTest, LastAsksTheRunningSageWhenPressedBehindTheNotice) {
    // The Last button must be enabled and must ask only when clicked, with the please-wait window
    // up during the query and gone after it.
    Load();
    EXPECT_EQ(lastAsked_, 0) << "not asked while opening";
    EXPECT_TRUE(::IsWindowEnabled(Control(C::cmdLast)));
    Click(Control(C::cmdLast));
    EXPECT_EQ(lastAsked_, 1);
    EXPECT_TRUE(noticeDuringLast_);
    EXPECT_EQ(FindThreadWindow("QuorvanePleaseWait"), nullptr) << "gone after the step";
    EXPECT_TRUE(SamePath(Text(C::txtPath), data_.Data("Company.001")));

    // No Sage running: the user is told, the path stays.
    env_.lastCompany = [] { return std::string(); };
    // The replaced hook returns an empty string to mean nothing is running; Load again so the new
    // dialog takes that hook.
    Load();
    dialog_->SetPath(data_.Data("Practice"));
    Click(Control(C::cmdLast));
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_NE(boxes_.boxes[0].text.find("No Sage 50 Accounts is running"), std::string::npos) << boxes_.boxes[0].text;
    EXPECT_TRUE(SamePath(Text(C::txtPath), data_.Data("Practice")));
}

// Leaves only the product name set in the environment, so the dialog behaves as if the product had
// not been found and names it in the explanation.
TEST_F(PathTest, WithoutSagePracticeAndDemoAreOffAndTheirTipSaysWhy) {
    env_.sage = SageOnThisPc{};
    env_.sage.productName = "Sage 50 Accounts";
    Load();
    const std::string why =
        "Sage 50 Accounts was not found on this computer, so there is no practice or demo data to load.";
    for (C c : {C::cmdPractice, C::cmdDemo}) {
        EXPECT_FALSE(::IsWindowEnabled(Control(c))) << c;
        EXPECT_EQ(TooltipText(dialog_->Hwnd(), Control(c)), why);
    }
    // The disabled button gets no mouse; its place in the window carries the tip.
    std::vector<HWND> tooltips;
    ::EnumThreadWindows(::GetCurrentThreadId(), &CollectTooltips, reinterpret_cast<LPARAM>(&tooltips));
    for (C c : {C::cmdPractice, C::cmdDemo}) {
        const RECT r = RectIn(Control(c), dialog_->Hwnd());
        std::string found;
        for (HWND tooltip : tooltips) {
            TTHITTESTINFOW hit{};
            hit.hwnd = dialog_->Hwnd();
            // Hit-tests the centre of the button in the dialog's client coordinates, because a
            // disabled child receives no mouse messages and the tool must sit on the dialog
            // instead.
            hit.pt = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            hit.ti.cbSize = sizeof(hit.ti);
            if (!::SendMessageW(tooltip, TTM_HITTESTW, 0, reinterpret_cast<LPARAM>(&hit))) continue;
            wchar_t text[512] = {};
            TTTOOLINFOW info{sizeof(info)};
            info.hwnd = dialog_->Hwnd();
            info.uId = hit.ti.uId;
            info.lpszText = text;
            ::SendMessageW(tooltip, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&info));
            char narrow[512] = {};
            ::WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof(narrow), nullptr, nullptr);
            // When more than one tooltip answers the hit test, the last one wins.
            found = narrow;
        }
        EXPECT_EQ(found, why) << c;
    }
}

// Each look at a typed path may be a network lookup: it waits for a pause.
TEST_F(PathTest, ATypedPathIsCheckedOnceTypingPauses) {
    // The typed path is checked only after a pause, not on each change of the text.
    Load();
    dialog_->SetPath("");
    ::SetWindowTextA(Control(C::txtPath), data_.Data("Company.000").c_str());  // as typing does: EN_CHANGE
    // Read straight away, before any message is pumped, so the company box must still be empty.
    EXPECT_EQ(Text(C::txtCompany), "") << "not on the keystroke itself";
    EXPECT_TRUE(PumpUntil([this] { return Text(C::txtCompany) == "Wizard Training Ltd"; }));
    EXPECT_EQ(Text(C::txtVer), "27");

    // A half-typed network path names no server and share yet: nothing to say.
    ::SetWindowTextA(Control(C::txtPath), "\\\\ser");
    EXPECT_TRUE(PumpUntil([this] { return Text(C::txtCompany).empty(); }));
    ::SetWindowTextA(Control(C::txtPath), "\\\\qvnosuchserver\\share");
    EXPECT_TRUE(PumpUntil([this] { return Text(C::txtCompany) == "Not a Sage data folder"; }));
}

TEST_F(PathTest, AFolderWithoutSetupDtaIsRefusedByOk) {
    Load();
    // The decoy folder with no SETUP.DTA file.
    const std::string notData = data_.sage.dataFolder + "\\Backups\\ACCDATA";
    dialog_->SetPath(notData);
    EXPECT_EQ(Text(C::txtCompany), "Not a Sage data folder");
    EXPECT_EQ(Text(C::txtVer), "");
    // Add stays off, so a folder that is not data cannot enter the list.
    EXPECT_FALSE(::IsWindowEnabled(Control(C::cmdAdd)));
    Click(Control(C::cmdOk));
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_NE(boxes_.boxes[0].text.find("is not a Sage data folder: it has no setup.dta file"), std::string::npos)
        << boxes_.boxes[0].text;
    EXPECT_EQ(boxes_.boxes[0].caption, "Sage Data Path");
    EXPECT_TRUE(::IsWindow(dialog_->Hwnd())) << "the dialog stays open";
    EXPECT_FALSE(dialog_->Chosen());
    EXPECT_EQ(Global("DataPath"), "<none>");

    // Calls the handler directly with an empty path; it must also refuse with a box and store
    // nothing.
    dialog_->SetPath("");
    dialog_->cmdOk_Click();
    ASSERT_EQ(boxes_.boxes.size(), 2u);
    EXPECT_EQ(Global("DataPath"), "<none>");
}

TEST_F(PathTest, OkStoresThePathForTheOtherTools) {
    Load();
    // The trailing separator is stripped before the path is stored and returned.
    dialog_->SetPath(data_.Data("Company.000") + "\\");
    Click(Control(C::cmdOk));
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_FALSE(::IsWindow(dialog_->Hwnd()));
    ASSERT_TRUE(dialog_->Chosen());
    EXPECT_EQ(*dialog_->Chosen(), data_.Data("Company.000"));
    EXPECT_EQ(Global("DataPath"), data_.Data("Company.000"));
    // The path is written under both HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE.
    EXPECT_EQ(settings_.Stored(HKEY_LOCAL_MACHINE, "GlobalSettings", "DataPath"), data_.Data("Company.000"));
    EXPECT_EQ(Global("QuikListCount"), "<none>") << "an unchanged list is not written";
    // The next opening starts from it.
    Load();
    EXPECT_EQ(Text(C::txtPath), data_.Data("Company.000"));
    EXPECT_EQ(Text(C::txtCompany), "Wizard Training Ltd");
}

TEST_F(PathTest, CancelAndEscChangeNothing) {
    // Runs the same checks twice, once with Cancel and once with Escape. Get All changes the list
    // each time, so any write of it on close would show in QuikListCount.
    for (const bool escape : {false, true}) {
        Load();
        Click(Control(C::cmdAll));
        dialog_->SetPath(data_.Data("Company.001"));
        if (escape) {
            // Escape is posted to the path box while Show runs its modal loop, so the key must get
            // from a child to the dialog.
            ModalDriver esc([this] {
                ::PostMessageA(Control(C::txtPath), WM_KEYDOWN, VK_ESCAPE, 0);
                return true;
            });
            dialog_->Show();
        } else {
            Click(Control(C::cmdCancel));
        }
        EXPECT_FALSE(::IsWindow(dialog_->Hwnd())) << escape;
        EXPECT_FALSE(dialog_->Chosen());
        EXPECT_EQ(Global("DataPath"), "<none>") << escape;
        EXPECT_EQ(Global("QuikListCount"), "<none>") << escape;
    }
}

// The Add button turns into Remove while the current path is in the list, and its tooltip follows
// the caption.
TEST_F(PathTest, AddAndRemoveToggleWithMatchingCaptionAndTooltip) {
    Load();
    Click(Control(C::cmdPractice));
    EXPECT_EQ(Text(C::cmdAdd), "Add");
    EXPECT_EQ(TooltipText(dialog_->Hwnd(), Control(C::cmdAdd)),
              "Click this button to add this company to your quick access company selection list");
    Click(Control(C::cmdAdd));
    // The expected row spells the folder "Accdata" and is compared exactly, unlike the SamePath
    // checks.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Practice | 27 | " + data_.sage.dataFolder + "\\Practice\\Accdata"}));
    EXPECT_EQ(Text(C::cmdAdd), "Remove");
    EXPECT_EQ(TooltipText(dialog_->Hwnd(), Control(C::cmdAdd)),
              "Click this button to remove this company from your quick access company selection list");
    Click(Control(C::cmdAdd));
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Text(C::cmdAdd), "Add");
}

TEST_F(PathTest, GetAllAddsEveryCompanyBehindThePleaseWaitNotice) {
    Load();
    Click(Control(C::cmdAll));
    // The please-wait window must already be up when the scan starts, and gone once the click
    // returns.
    EXPECT_TRUE(noticeDuringGetAll_);
    EXPECT_EQ(FindThreadWindow("QuorvanePleaseWait"), nullptr) << "gone after the step";
    // The rows must come in exactly this order after the scan.
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "Wizard Training Ltd | 27 | " + data_.Data("Company.000"),
                          "Stationery & Computer Mart UK | 27 | " + data_.Data("Company.001"),
                          "Demodata | 27 | " + data_.Data("Demodata"),
                          "Practice | 27 | " + data_.Data("Practice"),
                      }));
    // Twice adds nothing twice.
    Click(Control(C::cmdAll));
    EXPECT_EQ(Rows().size(), 4u);
}

// The list is still inside its notification when it reports a double-click:
// the dialog closes only once the list is done with it.
TEST_F(PathTest, ADoubleClickChoosesAfterTheListsNotification) {
    // Builds an NM_DBLCLK notification by hand and sends it, so the handler runs inside the call
    // just as it does inside the list's own notification.
    Load();
    Click(Control(C::cmdAll));
    NMITEMACTIVATE activate{};
    activate.hdr.hwndFrom = Control(C::lviMain);
    activate.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(Control(C::lviMain)));
    activate.hdr.code = NM_DBLCLK;
    // Row 1 is Company.001, going by the order Get All produces.
    activate.iItem = 1;
    ::SendMessageA(dialog_->Hwnd(), WM_NOTIFY, activate.hdr.idFrom, reinterpret_cast<LPARAM>(&activate));
    EXPECT_TRUE(::IsWindow(Control(C::lviMain))) << "the list outlives its own notification";
    // The dialog may close only once messages are pumped after the notification has returned.
    EXPECT_TRUE(PumpUntil([this] { return !::IsWindow(dialog_->Hwnd()); }));
    EXPECT_EQ(Global("DataPath"), data_.Data("Company.001"));
}

TEST_F(PathTest, RowsNameTheCompanyAndTheirTipShowsItWhole) {
    Load();
    Click(Control(C::cmdAll));
    // The first column shows the company name, never a folder name ending in ACCDATA.
    for (const std::string& row : Rows()) EXPECT_EQ(row.find("ACCDATA |"), std::string::npos) << row;
    // The pointer resting on a row shows its tip, and moving onto another
    // row shows that one's.
    ::ShowWindow(dialog_->Hwnd(), SW_SHOWNA);
    // A row tip gives the name, two spaces, the version in brackets, then CRLF and the whole path.
    EXPECT_EQ(ShownRowTip(Control(C::lviMain), 1),
              "Stationery & Computer Mart UK  (v27)\r\n" + data_.Data("Company.001"));
    const std::string other = ShownRowTip(Control(C::lviMain), 0);
    EXPECT_NE(other.find("\r\n" + data_.Data("Company.000")), std::string::npos) << other;
    ::SetCursorPos(0, 0);
    // The path column's item keeps the whole path, for the tip and a screen reader.
    char path[512] = {};
    ListView_GetItemText(Control(C::lviMain), 1, 2, path, sizeof(path));
    EXPECT_EQ(std::string(path), data_.Data("Company.001"));
}

// Giving the list focus must mark a row as focused so the user sees where they are, without
// picking that row into the path.
TEST_F(PathTest, TheListShowsWhereTheFocusIs) {
    Load();
    Click(Control(C::cmdAll));
    dialog_->SetPath(data_.Data("Practice"));
    // The list's own focus handling, as Tab or a click gives it.
    ::SendMessageA(Control(C::lviMain), WM_SETFOCUS, 0, 0);
    EXPECT_TRUE(PumpUntil([this] { return ListView_GetNextItem(Control(C::lviMain), -1, LVNI_FOCUSED) == 0; }))
        << "a row has the focus";
    EXPECT_TRUE(SamePath(Text(C::txtPath), data_.Data("Practice"))) << "focusing a row does not choose it";
}

// The notice's timer runs during Get All; nothing else does, so no click on
// the dialog gets in half-way through the scan.
TEST_F(PathTest, GetAllLetsOnlyTheNoticeRun) {
    bool topAgain = false;
    bool dialogStillOpen = false;
    // Before scanning, the hook drops the notice's topmost style, posts the notice a timer message
    // and posts the dialog a close. After the scan, a topmost notice shows its timer ran in
    // between, and an open dialog shows the close was held back.
    env_.findAllCompanies = [&](const StillWorking& between) {
        HWND notice = FindThreadWindow("QuorvanePleaseWait");
        // With no notice there is nothing to test; returning no companies makes the row count
        // below fail.
        if (!notice) return std::vector<QuickAccessEntry>{};
        ::SetWindowPos(notice, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ::PostMessageA(notice, WM_TIMER, 1, 0);
        ::PostMessageA(dialog_->Hwnd(), WM_CLOSE, 0, 0);
        auto found = FindAllCompanies({data_.sage.dataFolder}, data_.sage, between);
        topAgain = (::GetWindowLongA(notice, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        dialogStillOpen = ::IsWindow(dialog_->Hwnd()) != FALSE;
        return found;
    };
    Load();
    Click(Control(C::cmdAll));
    EXPECT_TRUE(topAgain) << "the notice's timer ran during the scan";
    EXPECT_TRUE(dialogStillOpen);
    EXPECT_EQ(Rows().size(), 4u);
}

// Setting selection state programmatically must still fill the path and the company, as a user's
// selection does.
TEST_F(PathTest, ARowIsPickedBySelectingAndByDoubleClick) {
    Load();
    Click(Control(C::cmdAll));
    ListView_SetItemState(Control(C::lviMain), 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(Text(C::txtPath), data_.Data("Company.001"));
    EXPECT_EQ(Text(C::txtCompany), "Stationery & Computer Mart UK");
    // The direct call chooses row 0, Company.000, closes the dialog and stores that path.
    dialog_->lviMain_DblClick(0);
    EXPECT_FALSE(::IsWindow(dialog_->Hwnd()));
    EXPECT_EQ(Global("DataPath"), data_.Data("Company.000"));
}

TEST_F(PathTest, TheListSurvivesARestartAndIsSharedThroughTheGlobalSettings) {
    Load();
    Click(Control(C::cmdAll));
    dialog_->SetPath(data_.Data("Practice"));
    // Practice is already listed after Get All, so the button acts as Remove and 3 rows are left.
    Click(Control(C::cmdAdd));  // it was there: now removed
    Click(Control(C::cmdOk));
    // Each entry is stored as path|version|name under QuikList1 to QuikListN, in list order, so
    // Demodata moves up to the third entry.
    EXPECT_EQ(Global("QuikListCount"), "3");
    EXPECT_EQ(Global("QuikList1"), data_.Data("Company.000") + "|27|Wizard Training Ltd");
    EXPECT_EQ(settings_.Stored(HKEY_LOCAL_MACHINE, "GlobalSettings", "QuikList3"),
              data_.Data("Demodata") + "|27|Demodata");

    Load();
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_EQ(Rows()[0], "Wizard Training Ltd | 27 | " + data_.Data("Company.000"));

    // Another of the maker's tools writes the list; this dialog shows it.
    MRegistry::SaveGlobalSetting("QuikListCount", "1");
    MRegistry::SaveGlobalSetting("QuikList1", "\\\\server\\sage\\ACCDATA|26|Head Office");
    Load();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Head Office | 26 | \\\\server\\sage\\ACCDATA"}));
}

TEST_F(PathTest, NoQuikListHidesTheList) {
    // The user's own NoQuikList set to "Y" hides the list and its controls; the window shrinks and
    // lblDvr stays under OK inside it.
    MRegistry::SaveGlobalSetting("NoQuikList", "Y");
    MRegistry::SaveGlobalSetting("QuikListCount", "1");
    MRegistry::SaveGlobalSetting("QuikList1", data_.Data("Practice") + "|27|Practice");
    Load();
    for (C c : {C::lviMain, C::lblQAL, C::cmdAll, C::cmdAdd}) EXPECT_FALSE(Visible(c)) << c;
    for (C c : {C::cmdPractice, C::cmdOk, C::txtPath, C::lblDvr}) EXPECT_TRUE(Visible(c)) << c;
    RECT client{};
    ::GetClientRect(dialog_->Hwnd(), &client);
    EXPECT_LT(client.bottom, Px(4380));
    EXPECT_GE(RectIn(Control(C::lblDvr), dialog_->Hwnd()).bottom, RectIn(Control(C::cmdOk), dialog_->Hwnd()).bottom);
    EXPECT_LE(RectIn(Control(C::lblDvr), dialog_->Hwnd()).bottom, client.bottom);
    // OK still stores the path and leaves the hidden list as it was.
    dialog_->SetPath(data_.Data("Demodata"));
    Click(Control(C::cmdOk));
    EXPECT_EQ(Global("DataPath"), data_.Data("Demodata"));
    // The hidden list is left exactly as stored: count 1.
    EXPECT_EQ(Global("QuikListCount"), "1");
}

// The company and version boxes give up their light yellow in a high-contrast
// theme, so the theme's text stays readable on them.
TEST_F(PathTest, HighContrastDrawsTheCompanyBoxesInTheSystemsColours) {
    Load();
    const auto colours = [this] {
        HDC dc = ::CreateCompatibleDC(nullptr);
        ::SendMessageA(dialog_->Hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                       reinterpret_cast<LPARAM>(Control(C::txtCompany)));
        const std::pair<COLORREF, COLORREF> result{::GetBkColor(dc), ::GetTextColor(dc)};
        ::DeleteDC(dc);
        return result;
    };
    // RGB(255, 255, 192) is the light yellow used outside a high-contrast theme.
    EXPECT_EQ(colours().first, RGB(255, 255, 192));
    // While the scope lives, the colours must be the two system colours it sets.
    HighContrastScope contrast;
    EXPECT_EQ(colours(), std::make_pair(HighContrastScope::kBackground, HighContrastScope::kText));
}

TEST_F(PathTest, APolicyDataPathIsShownUsedAndNeverChangedOrCopied) {
    // The user's own choice is Company.000, while a policy names Company.001 with a trailing
    // separator.
    MRegistry::SaveGlobalSetting("DataPath", data_.Data("Company.000"));
    settings_.SetPolicy(HKEY_LOCAL_MACHINE, "GlobalSettings", "DataPath", data_.Data("Company.001") + "\\");
    browseAnswer_ = data_.Data("Practice") + "\\SETUP.DTA";
    Load();

    // The locked path is shown without the separator, read-only, with a tooltip naming the
    // administrator; every button that would change it is disabled, and OK stays on.
    EXPECT_TRUE(dialog_->PathLocked());
    EXPECT_EQ(Text(C::txtPath), data_.Data("Company.001"));
    EXPECT_EQ(Text(C::txtCompany), "Stationery & Computer Mart UK");
    EXPECT_NE(::GetWindowLongA(Control(C::txtPath), GWL_STYLE) & ES_READONLY, 0);
    EXPECT_NE(dialog_->TooltipOf(C::txtPath).find("administrator"), std::string::npos);
    for (C c : {C::cmdPractice, C::cmdDemo, C::cmdLast, C::cmdBrowse}) {
        EXPECT_FALSE(::IsWindowEnabled(Control(c)));
    }
    EXPECT_TRUE(::IsWindowEnabled(Control(C::cmdOk)));

    // None of the ways of choosing another company moves it.
    dialog_->cmdPractice_Click();
    dialog_->cmdLast_Click();
    dialog_->cmdBrowse_Click();
    dialog_->cmdAll_Click();
    dialog_->lviMain_DblClick(0);
    // The double-click may already have closed the dialog with the locked path; if not, OK closes
    // it.
    if (dialog_->Hwnd()) {
        EXPECT_EQ(Text(C::txtPath), data_.Data("Company.001"));
        Click(Control(C::cmdOk));
    }
    EXPECT_EQ(dialog_->Hwnd(), nullptr);
    // Chosen returns the policy path, yet neither hive's DataPath is overwritten by it.
    EXPECT_EQ(dialog_->Chosen(), data_.Data("Company.001"));
    // The user's own choice stays as it was; the policy is copied nowhere.
    EXPECT_EQ(Global("DataPath"), data_.Data("Company.000"));
    EXPECT_EQ(settings_.Stored(HKEY_LOCAL_MACHINE, "GlobalSettings", "DataPath"), data_.Data("Company.000"));
}

// A policy NoQuikList of "Y" under HKEY_CURRENT_USER beats the user's "N". It hides the list
// without locking the path, and a label explains the hiding inside the client area.
TEST_F(PathTest, APolicyNoQuikListHidesTheListWhateverTheUserChose) {
    MRegistry::SaveGlobalSetting("NoQuikList", "N");
    settings_.SetPolicy(HKEY_CURRENT_USER, "GlobalSettings", "NoQuikList", "Y");
    Load();
    EXPECT_FALSE(Visible(C::lviMain));
    EXPECT_FALSE(Visible(C::cmdAll));
    EXPECT_FALSE(dialog_->PathLocked());
    // Where the list would be, the user reads why it is not.
    EXPECT_TRUE(Visible(C::lblListManaged));
    EXPECT_NE(Text(C::lblListManaged).find("administrator"), std::string::npos);
    RECT label{}, client{};
    ::GetWindowRect(Control(C::lblListManaged), &label);
    ::MapWindowPoints(nullptr, dialog_->Hwnd(), reinterpret_cast<POINT*>(&label), 2);
    ::GetClientRect(dialog_->Hwnd(), &client);
    EXPECT_LE(label.bottom, client.bottom);
}

// When the user set NoQuikList themselves, the list is hidden but the managed-by-administrator
// label is not shown.
TEST_F(PathTest, TheUsersOwnNoQuikListHidesTheListWithoutNamingTheAdministrator) {
    MRegistry::SaveGlobalSetting("NoQuikList", "Y");
    Load();
    EXPECT_FALSE(Visible(C::lviMain));
    EXPECT_FALSE(Visible(C::lblListManaged));
}

}  // namespace
