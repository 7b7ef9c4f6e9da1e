/*
 * GoogleTest cases that build the Global Options dialog as real Win32 windows and check its
 * layout, keyboard order, loading and saving of options, policy locks, accessibility and the Test
 * button's report. Each test fills env_ with the program's own environment, except that message
 * boxes go to a recorder. It then calls Load, which must come before any control is touched, and
 * works the controls through Click, messages or direct handler calls. Results are read back from
 * control state, from the GlobalSettings values under HKCU and HKLM, and from the recorded boxes.
 * TearDown destroys the dialog and drains leftover messages so one test cannot leak into the next.
 */
#include <windows.h>

#include <cstring>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialog_support_win.h"
#include "dialogs/frmGlobal_win.h"
#include "dialogs/global_options.h"

using namespace dialog_test;

namespace {

class GlobalTest : public ::testing::Test {
protected:
    // Only the message-box hook is replaced, so every box the dialog raises lands in boxes_.boxes,
    // where tests can count and inspect it, and none is shown on screen.
    void SetUp() override {
        env_ = GlobalOptionsEnvironment::Program();
        env_.messageBox = boxes_.Function();
    }
    void TearDown() override {
        // The dialog is destroyed first, so the 20 ms pump afterwards also clears messages its
        // destruction posted; a predicate that is always false makes the pump run for the whole
        // period.
        options_.reset();
        PumpUntil([] { return false; }, std::chrono::milliseconds(20));
    }

    void Load(HWND owner = nullptr) {
        // Assigning a new dialog destroys any earlier one. A failed ASSERT here returns only from
        // Load, not from the calling test.
        options_ = std::make_unique<frmGlobal>(env_);
        ASSERT_TRUE(options_->Load(owner));
    }
    // Only BST_CHECKED counts as ticked; an indeterminate state reads as unticked.
    bool Ticked(int n) const { return ::SendMessageA(options_->chkBox(n), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    std::string GlobalValue(const char* key) const { return settings_.Stored(HKEY_CURRENT_USER, "GlobalSettings", key); }
    std::string MachineValue(const char* key) const {
        return settings_.Stored(HKEY_LOCAL_MACHINE, "GlobalSettings", key);
    }
    UINT Dpi() const { return WindowDpi(options_->Hwnd()); }
    // Design positions are in twips, as on the form; this turns them into pixels at the DPI the
    // dialog is currently shown at.
    int Px(int twips) const { return Twips(twips, Dpi()); }

    // Tests delete the keys under this store's Company() name to start from an empty state.
    TestSettings settings_{"QuorvaneGlobalTest"};
    GlobalOptionsEnvironment env_;
    BoxRecorder boxes_;
    // Reset between loops so that each Load starts a fresh window.
    std::unique_ptr<frmGlobal> options_;
};

TEST_F(GlobalTest, ShowsTheFiveOptionsWithTheirTextsInTheDesign) {
    Load();
    HWND window = options_->Hwnd();
    EXPECT_EQ(WindowText(window), "Global Options");
    // The dialog has a fixed size: no minimise or maximise box and no sizing border.
    EXPECT_FALSE(::GetWindowLongA(window, GWL_STYLE) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    // Wider texts than the design's fonts give move the boxes and buttons
    // right by one amount; the dialog grows by it.
    const int x = options_->Shift();
    // The client area is 4950 + x by 3495 twips; Shift's x widens it but never makes it taller.
    RECT client{};
    ::GetClientRect(window, &client);
    EXPECT_EQ(client.right, Px(4950 + x));
    EXPECT_EQ(client.bottom, Px(3495));
    EXPECT_TRUE(TextFits(options_->lblLabel(0)));
    // The intro note must fit and must also end inside the frame.
    EXPECT_LE(RectIn(options_->lblLabel(0), window).right, RectIn(options_->fraMain(), window).right);

    EXPECT_EQ(WindowText(options_->fraMain()), "Global Options");
    EXPECT_EQ(WindowText(options_->lblLabel(0)), "These option will affect all the Pelto software on this computer");
    // Indices skip 4: the Test button takes that place in the tab order, after box 3 and before
    // box 5.
    const struct {
        int n;
        const char* text;
        int top;
        const char* tooltip;
    } rows[] = {
        {1, "Disable Internet RSS version checking", 600,
         "Tick this box to disable the mechanism which shows a yellow light bulb icon when there is an update "
         "available for your software."},
        {2, "Disable Internet Check for Updates", 960,
         "Tick this box to disable the \"Check for Updates\" button or menu option."},
        {3, "Enable Application Object Path Detection", 1680,
         "This option is normally used for Citrix or Terminal Server installations."},
        {5, "Disable Multiple Sage Window Detection", 2040,
         "Tick this box to disable the detection of multiple copies of Sage 50 running."},
        {6, "Disable Quick Access Company Selection", 2400,
         "Tick this box to disable the Quick Access Sage Company Selection feature"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(WindowText(options_->lblLabel(row.n)), row.text);
        EXPECT_EQ(WindowText(options_->chkBox(row.n)), "") << row.n;  // no caption of its own
        const RECT box = RectIn(options_->chkBox(row.n), window);
        const RECT label = RectIn(options_->lblLabel(row.n), window);
        // Inside the frame at (120, 120).
        EXPECT_EQ(box.left, Px(120 + 3360 + x)) << row.n;
        EXPECT_EQ(box.top, Px(120 + row.top)) << row.n;
        // Each box is only 195 twips wide, just the tick square, because its text is a separate
        // label.
        EXPECT_EQ(box.right - box.left, Px(195)) << row.n;
        EXPECT_EQ(label.left, Px(120 + 240)) << row.n;
        EXPECT_EQ(label.top, box.top) << row.n;
        // The label starts at 240 within the frame and must end before its box, which is pushed
        // right by x.
        EXPECT_LE(label.right, box.left) << row.n;
        EXPECT_TRUE(TextFits(options_->lblLabel(row.n))) << row.n;
        EXPECT_EQ(TooltipText(window, options_->chkBox(row.n)), row.tooltip) << row.n;
    }
    EXPECT_EQ(WindowText(options_->cmdTest()), "Test");
    EXPECT_EQ(WindowText(options_->cmdOk()), "OK");
    EXPECT_EQ(WindowText(options_->cmdCancel()), "Cancel");
    EXPECT_EQ(RectIn(options_->cmdTest(), window).left, Px(120 + 3840 + x));
    EXPECT_EQ(RectIn(options_->cmdOk(), window).left, Px(1920 + x));
    EXPECT_EQ(RectIn(options_->cmdCancel(), window).left, Px(1920 + 1560 + x));
    EXPECT_EQ(RectIn(options_->fraMain(), window).right, Px(120 + 4695 + x));
    EXPECT_EQ(RectIn(options_->cmdCancel(), window).top, Px(3000));
    // OK is the default button, which is why Enter saves in the modal test.
    EXPECT_TRUE(::GetWindowLongA(options_->cmdOk(), GWL_STYLE) & BS_DEFPUSHBUTTON);
    EXPECT_EQ(TooltipText(window, options_->cmdOk()), "Press this button to save any changes and close this window.");
    EXPECT_EQ(TooltipText(window, options_->cmdCancel()),
              "Press this button to close this window without saving any changes.");
    EXPECT_EQ(TooltipText(window, options_->cmdTest()),
              "Click this button to test that the Sage Application Object returns the Data Path and User Name of "
              "the instance of Sage 50 running in your current session.");

    // The frame's caption is bold.
    LOGFONTA font{};
    ::GetObjectA(reinterpret_cast<HFONT>(::SendMessageA(options_->fraMain(), WM_GETFONT, 0, 0)), sizeof(font), &font);
    EXPECT_GE(font.lfWeight, FW_BOLD);
}

// Opened from the About box (which it is taller than), it opens over it but
// wholly inside the work area; so does every owner near a screen edge.
TEST_F(GlobalTest, OpensWhollyInsideTheWorkAreaOverItsOwner) {
    const RECT work = WorkAreaOf(nullptr);
    // Three owners hug screen edges, where centring would push the dialog off screen. The fourth
    // leaves room on every side, so only that one is checked for exact centring.
    const struct {
        const char* where;
        int x, y, width, height;
    } owners[] = {
        {"a short owner at the top", work.left + 100, work.top, 500, 100},
        {"an owner at the top left corner", work.left, work.top, 60, 60},
        {"an owner at the bottom right", work.right - 60, work.bottom - 60, 60, 60},
        {"an owner in the middle", (work.left + work.right) / 2 - 250, (work.top + work.bottom) / 2 - 200, 500, 400},
    };
    for (const auto& o : owners) {
        // A bare visible popup is enough to stand in as the owner window.
        HWND owner = ::CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, o.x, o.y, o.width, o.height,
                                       nullptr, nullptr, nullptr, nullptr);
        Load(owner);
        RECT outer{};
        ::GetWindowRect(options_->Hwnd(), &outer);
        EXPECT_GE(outer.left, work.left) << o.where;
        EXPECT_GE(outer.top, work.top) << o.where;
        EXPECT_LE(outer.right, work.right) << o.where;
        EXPECT_LE(outer.bottom, work.bottom) << o.where;
        if (std::string(o.where) == "an owner in the middle") {
            // Integer halves are compared, so an odd width is allowed to differ by rounding on
            // both sides.
            EXPECT_EQ((outer.left + outer.right) / 2, o.x + o.width / 2) << "centred over its owner";
        }
        // The dialog goes before its owner, and the next Load gets a new owner.
        options_.reset();
        ::DestroyWindow(owner);
    }
}

TEST_F(GlobalTest, TheLayoutFollowsAChangeOfDpi) {
    Load();
    HWND window = options_->Hwnd();
    // Choose whichever of 96 or 144 differs from the current DPI, so the message always causes a
    // real change.
    const UINT dpi = Dpi() == 144 ? 96 : 144;
    RECT suggested{40, 50, 400, 300};
    ::SendMessageA(window, kDpiChangedMessage, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    const int x = options_->Shift();
    RECT client{};
    ::GetClientRect(window, &client);
    EXPECT_EQ(client.right, Twips(4950 + x, dpi));
    EXPECT_EQ(client.bottom, Twips(3495, dpi));
    EXPECT_EQ(RectIn(options_->chkBox(6), window).left, Twips(120 + 3360 + x, dpi));
    EXPECT_EQ(RectIn(options_->chkBox(6), window).top, Twips(120 + 2400, dpi));
    EXPECT_EQ(RectIn(options_->cmdCancel(), window).left, Twips(1920 + 1560 + x, dpi));
    LOGFONTA font{};
    ::GetObjectA(reinterpret_cast<HFONT>(::SendMessageA(options_->lblLabel(1), WM_GETFONT, 0, 0)), sizeof(font), &font);
    // The labels use an 8.25 pt font, rounded half up. At 144 DPI that is 8.25*144/72 = 16.5,
    // which gives -17; at 96 DPI it is 11.5, which gives -11.
    EXPECT_EQ(font.lfHeight, -static_cast<LONG>(8.25 * dpi / 72.0 + 0.5));
    RECT window_rect{};
    ::GetWindowRect(window, &window_rect);
    // The window moves to the suggested top-left. Only the position is checked, because the size
    // follows the twip layout above.
    EXPECT_EQ(window_rect.left, 40);
    EXPECT_EQ(window_rect.top, 50);
}

TEST_F(GlobalTest, TabWalksTheOptionsTopToBottomThenOkAndCancel) {
    Load();
    HWND window = options_->Hwnd();
    const std::vector<HWND> expected = {options_->chkBox(1), options_->chkBox(2), options_->chkBox(3),
                                        options_->cmdTest(),  options_->chkBox(5), options_->chkBox(6),
                                        options_->cmdOk(),    options_->cmdCancel()};
    // The modulo makes Tab from Cancel wrap back to box 1.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(::GetNextDlgTabItem(window, expected[i], FALSE), expected[(i + 1) % expected.size()]) << i;
}

TEST_F(GlobalTest, LblCidShowsTheComputersName) {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // GetComputerNameA takes the buffer size in characters and overwrites it with the name's
    // length.
    DWORD size = sizeof(name);
    ASSERT_TRUE(::GetComputerNameA(name, &size));
    Load();
    EXPECT_EQ(WindowText(options_->lblCid()), name);
    const RECT cid = RectIn(options_->lblCid(), options_->Hwnd());
    EXPECT_EQ(cid.left, Px(360));
    EXPECT_EQ(cid.top, Px(3090));
    // The name label must end before the OK button's left edge on the same row.
    EXPECT_LE(cid.right, RectIn(options_->cmdOk(), options_->Hwnd()).left);
}

TEST_F(GlobalTest, OnlyAStoredExactYLoadsTicked) {
    const struct {
        const char* stored;  // nullptr: nothing stored
        bool ticked;
    } cases[] = {{"Y", true}, {"N", false}, {"y", false}, {"Yes", false}, {"", false}, {nullptr, false}};
    for (const auto& c : cases) {
        ::SHDeleteKeyA(HKEY_CURRENT_USER, (kSettingsRoot + settings_.Company()).c_str());
        ::SHDeleteKeyA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\" + settings_.Company()).c_str());
        if (c.stored)
            for (const GlobalOption& option : kGlobalOptions) MRegistry::SaveGlobalSetting(option.key, c.stored);
        Load();
        for (const GlobalOption& option : kGlobalOptions)
            EXPECT_EQ(Ticked(option.index), c.ticked) << (c.stored ? c.stored : "none") << " " << option.key;
        options_.reset();
    }
}

TEST_F(GlobalTest, EachBoxLoadsItsOwnKey) {
    // These keys belong to boxes 2 and 5, so only those two may tick. This also pins the key
    // order: NoInternet, NoUpCheck, UseAppObj, NoMultiWin, NoQuikList for boxes 1, 2, 3, 5 and 6.
    MRegistry::SaveGlobalSetting("NoUpCheck", "Y");
    MRegistry::SaveGlobalSetting("NoMultiWin", "Y");
    Load();
    EXPECT_FALSE(Ticked(1));
    EXPECT_TRUE(Ticked(2));
    EXPECT_FALSE(Ticked(3));
    EXPECT_TRUE(Ticked(5));
    EXPECT_FALSE(Ticked(6));
}

TEST_F(GlobalTest, OkSavesEveryOptionAsYOrNInBothStores) {
    MRegistry::SaveGlobalSetting("NoInternet", "Y");
    Load();
    // Box 1 starts ticked from the stored "Y", so this click clears it, while boxes 3 and 6 go
    // from clear to ticked.
    Click(options_->chkBox(1));  // untick
    Click(options_->chkBox(3));
    Click(options_->chkBox(6));
    Click(options_->cmdOk());
    // OK closes and destroys the window, so Hwnd is null afterwards.
    EXPECT_EQ(options_->Hwnd(), nullptr);
    const struct {
        const char* key;
        const char* value;
    } expected[] = {{"NoInternet", "N"}, {"NoUpCheck", "N"}, {"UseAppObj", "Y"}, {"NoMultiWin", "N"}, {"NoQuikList", "Y"}};
    for (const auto& e : expected) {
        EXPECT_EQ(GlobalValue(e.key), e.value) << e.key;
        EXPECT_EQ(MachineValue(e.key), e.value) << e.key;
    }
    // Box 2 stayed clear, so the running program's update-check flag stays off.
    EXPECT_FALSE(Shared().UpdateCheckDisabled);
    // And the next opening shows them.
    Load();
    EXPECT_FALSE(Ticked(1));
    EXPECT_TRUE(Ticked(3));
    EXPECT_TRUE(Ticked(6));
}

TEST_F(GlobalTest, SwitchingOffUpdateChecksTakesEffectForTheRunningProgram) {
    Load();
    Click(options_->chkBox(2));
    // Cancel discards the click, so the running flag must not move.
    Click(options_->cmdCancel());
    EXPECT_FALSE(Shared().UpdateCheckDisabled);
    Load();
    Click(options_->chkBox(2));
    Click(options_->cmdOk());
    // OK both sets the flag in the running program and stores "Y".
    EXPECT_TRUE(Shared().UpdateCheckDisabled);
    EXPECT_EQ(GlobalValue("NoUpCheck"), "Y");
}

TEST_F(GlobalTest, CancelAndTheCloseBoxSaveNothing) {
    MRegistry::SaveGlobalSetting("NoUpCheck", "Y");
    for (int way = 0; way < 2; ++way) {
        Load();
        Click(options_->chkBox(1));
        Click(options_->chkBox(2));
        if (way == 0) Click(options_->cmdCancel());
        else ::SendMessageA(options_->Hwnd(), WM_CLOSE, 0, 0);
        EXPECT_EQ(options_->Hwnd(), nullptr) << way;
        // The preloaded NoUpCheck stays "Y" in both stores even though its box was cleared before
        // closing.
        EXPECT_EQ(GlobalValue("NoInternet"), "<none>") << way;
        EXPECT_EQ(GlobalValue("NoUpCheck"), "Y") << way;
        EXPECT_EQ(MachineValue("NoUpCheck"), "Y") << way;
    }
}

TEST_F(GlobalTest, ClickingAnOptionsTextTicksItsBox) {
    Load();
    Click(options_->lblLabel(5));
    EXPECT_TRUE(Ticked(5));
    Click(options_->lblLabel(5));
    EXPECT_FALSE(Ticked(5));
    // A label click only toggles the box in the window; nothing is stored until OK.
    EXPECT_EQ(GlobalValue("NoMultiWin"), "<none>");  // still only OK saves
}

TEST_F(GlobalTest, EnterSavesAndEscapeDoesNotInTheModalDialog) {
    HWND owner = ::CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, nullptr, nullptr,
                                   nullptr, nullptr);
    const struct {
        WPARAM key;
        const char* saved;
    } cases[] = {{VK_ESCAPE, "<none>"}, {VK_RETURN, "Y"}};
    for (const auto& c : cases) {
        Load(owner);
        HWND first = nullptr;
        ModalDriver driver([&] {
            // The callback returns false until the modal dialog is showing. After that it records
            // the focus, ticks box 1 and posts the key to whichever control has the focus.
            if (!::IsWindowVisible(options_->Hwnd())) return false;
            first = ::GetFocus();
            ::SendMessageA(options_->chkBox(1), BM_CLICK, 0, 0);
            ::PostMessageA(::GetFocus(), WM_KEYDOWN, c.key, 0);
            return true;
        });
        // Show runs the dialog modally and returns only after the posted key has closed it.
        options_->Show();
        EXPECT_TRUE(driver.Done());
        EXPECT_NE(first, nullptr);
        EXPECT_EQ(options_->Hwnd(), nullptr) << c.key;
        EXPECT_EQ(GlobalValue("NoInternet"), c.saved) << c.key;
        // The owner, disabled while the dialog was modal, must be enabled again.
        EXPECT_TRUE(::IsWindowEnabled(owner));
        options_.reset();
    }
    ::DestroyWindow(owner);
}

// Sage running in this session: its application object is in the running
// object table for the life of this.
class RunningSage {
public:
    explicit RunningSage(const char* progId) {
        CLSID clsid{};
        // Each char is widened on its own, which is enough only for ASCII ProgIDs.
        std::wstring wide(progId, progId + std::strlen(progId));
        if (FAILED(::CLSIDFromProgID(wide.c_str(), &clsid))) return;
        if (FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                      reinterpret_cast<void**>(&object_))))
            return;
        ::RegisterActiveObject(object_, clsid, ACTIVEOBJECT_STRONG, &cookie_);
    }
    // The registration is revoked before the test's own reference is released.
    ~RunningSage() {
        if (cookie_) ::RevokeActiveObject(cookie_, nullptr);
        if (object_) object_->Release();
    }
    bool Running() const { return cookie_ != 0; }

private:
    IUnknown* object_ = nullptr;
    DWORD cookie_ = 0;
};

TEST_F(GlobalTest, TestReportsWhatTheApplicationObjectReturns) {
    FixtureRegistration sage("QvGlobalTest.Application");
    ScopedEnvironment user("QV_FIXTURE_USERNAME", "Jo Bloggs");
    env_.applicationProgId = "QvGlobalTest.Application";
    RunningSage running("QvGlobalTest.Application");
    ASSERT_TRUE(running.Running());
    Load();
    WindowWatch notice("QuorvanePleaseWait");
    Click(options_->cmdTest());
    // The please-wait notice appears exactly once and is destroyed again before the result box.
    EXPECT_EQ(notice.created, 1) << "asking Sage may start it: the please-wait notice covers it";
    EXPECT_EQ(notice.destroyed, 1) << "and is gone after it";
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].caption, "Sage Application Object");
    EXPECT_EQ(boxes_.boxes[0].text,
              "Sage Application Object returned:\r\n\r\nData Path = " QV_FIXTURE_DATAPATH "\r\nUser Name = Jo Bloggs");
    EXPECT_EQ(boxes_.boxes[0].flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    // The result box is owned by the dialog, not the desktop.
    EXPECT_EQ(boxes_.boxes[0].owner, options_->Hwnd());
    // One live fixture object means Test used the registered instance and created no second one.
    EXPECT_EQ(FixtureLiveObjects(), 1) << "only the running one";
}

// Test never starts Sage: an application object that is installed but not
// running is reported missing, and none is made.
TEST_F(GlobalTest, TestAsksOnlyASageThatIsRunning) {
    FixtureRegistration sage("QvGlobalTest.Application");
    env_.applicationProgId = "QvGlobalTest.Application";
    Load();
    options_->cmdTest_Click();
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    // Without a running instance the report is the missing message, checked by prefix, and the
    // live count shows nothing was made.
    EXPECT_EQ(boxes_.boxes[0].text.rfind("The Sage Application Object is Missing", 0), 0u);
    EXPECT_LE(FixtureLiveObjects(), 0) << "no object was created";
}

TEST_F(GlobalTest, TestSaysSoWhenSageAnswersButItsValuesCannotBeRead) {
    FixtureRegistration sage("QvGlobalTest.Application");
    ScopedEnvironment unreadable("QV_FIXTURE_UNREADABLE", "1");
    ScopedEnvironment user("QV_FIXTURE_USERNAME", "Jo Bloggs");
    env_.applicationProgId = "QvGlobalTest.Application";
    RunningSage running("QvGlobalTest.Application");
    Load();
    // The handler is called directly, bypassing the click, so only its report is checked.
    options_->cmdTest_Click();
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text,
              "Sage Application Object returned:\r\n\r\nData Path = (could not be read)\r\nUser Name = Jo "
              "Bloggs\r\n\r\nThe Sage Application Object answered, but not every value could be read.");
}

TEST_F(GlobalTest, TestSaysWhenThereIsNoApplicationObject) {
    env_.applicationProgId = "QvGlobalTest.NotInstalled";
    Load();
    options_->cmdTest_Click();
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text,
              "The Sage Application Object is Missing\r\n\r\nSage have discontinued the Application Object in Sage 50 "
              "v29 and higher");
    EXPECT_EQ(boxes_.boxes[0].caption, "Sage Application Object");
    // The missing case uses an exclamation icon, unlike the information icon of a successful
    // report.
    EXPECT_EQ(boxes_.boxes[0].flags, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
}

TEST_F(GlobalTest, TheProgramAsksSagesOwnApplicationObject) {
    EXPECT_EQ(GlobalOptionsEnvironment::Program().applicationProgId, kSageApplicationProgId);
    // Not installed under Wine: the real object's absence is reported.
    env_.applicationProgId = GlobalOptionsEnvironment::Program().applicationProgId;
    Load();
    options_->cmdTest_Click();
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text.rfind("The Sage Application Object is Missing", 0), 0u);
}

}  // namespace

namespace {

// The boxes have no caption of their own: a screen reader reads the option's
// text, and the focus shows around that text.
TEST_F(GlobalTest, EachBoxIsNamedByItsOptionAndShowsItsFocusOnTheText) {
    Load();
    ::ShowWindow(options_->Hwnd(), SW_SHOW);
    for (int n : {1, 2, 3, 5, 6})
        EXPECT_EQ(AccessibleNameOf(options_->chkBox(n)), WindowText(options_->lblLabel(n))) << n;
    // The lambda repaints the label, then counts the pixels along its bottom row that differ from
    // the button face colour. A focus mark drawn there makes the count non-zero.
    const auto marked = [](HWND label) {
        ::RedrawWindow(label, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        RECT box{};
        ::GetClientRect(label, &box);
        HDC dc = ::GetDC(label);
        const COLORREF background = ::GetSysColor(COLOR_BTNFACE);
        int count = 0;
        for (int x = 0; x < box.right; ++x) count += ::GetPixel(dc, x, box.bottom - 1) != background ? 1 : 0;
        ::ReleaseDC(label, dc);
        return count;
    };
    ::SetFocus(options_->chkBox(2));
    // More than four marked pixels rules out stray anti-aliasing being taken for a focus mark.
    EXPECT_GT(marked(options_->lblLabel(2)), 4);
    EXPECT_EQ(marked(options_->lblLabel(1)), 0);
    ::SetFocus(options_->chkBox(1));
    EXPECT_EQ(marked(options_->lblLabel(2)), 0);
    EXPECT_GT(marked(options_->lblLabel(1)), 4);
}

}  // namespace

namespace {

TEST_F(GlobalTest, HighContrastDrawsTheBlueNoteInTheSystemsTextColour) {
    Load();
    // WM_CTLCOLORSTATIC is sent directly with a memory DC, and the text colour the handler sets on
    // that DC is read back.
    const auto noteColour = [this] {
        HDC dc = ::CreateCompatibleDC(nullptr);
        ::SendMessageA(options_->Hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                       reinterpret_cast<LPARAM>(options_->lblLabel(0)));
        const COLORREF colour = ::GetTextColor(dc);
        ::DeleteDC(dc);
        return colour;
    };
    EXPECT_EQ(noteColour(), RGB(0, 0, 255));
    HighContrastScope contrast;
    // While high contrast is on, the note must use the system text colour instead of fixed blue.
    EXPECT_EQ(noteColour(), HighContrastScope::kText);
}

TEST_F(GlobalTest, AnOptionSetByPolicyShowsItsValueAndCannotBeChanged) {
    // The user's own choices say the opposite of the policies.
    MRegistry::SaveGlobalSetting("NoInternet", "N");
    MRegistry::SaveGlobalSetting("NoQuikList", "Y");
    // The machine policy forces NoInternet on and the user policy forces NoQuikList off, both
    // against the user's stored values.
    settings_.SetPolicy(HKEY_LOCAL_MACHINE, "GlobalSettings", "NoInternet", "Y");
    settings_.SetPolicy(HKEY_CURRENT_USER, "GlobalSettings", "NoQuikList", "N");
    Load();

    const struct {
        int index;
        bool ticked;
        bool locked;
    } shown[] = {{1, true, true}, {2, false, false}, {3, false, false}, {5, false, false}, {6, false, true}};
    for (const auto& e : shown) {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(Ticked(e.index), e.ticked);
        EXPECT_EQ(::IsWindowEnabled(options_->chkBox(e.index)) != FALSE, !e.locked);
        const std::string tip = options_->TooltipOf(options_->lblLabel(e.index));
        // Only locked options get a tooltip mentioning an administrator, and the box shares its
        // label's tooltip.
        EXPECT_EQ(tip.find("administrator") != std::string::npos, e.locked) << tip;
        if (e.locked) {
            EXPECT_EQ(options_->TooltipOf(options_->chkBox(e.index)), tip);
        }
    }

    // Neither a click on its text nor OK changes a locked option; the others save as usual.
    Click(options_->lblLabel(1));
    EXPECT_TRUE(Ticked(1));
    Click(options_->chkBox(2));
    Click(options_->cmdOk());
    EXPECT_EQ(options_->Hwnd(), nullptr);
    // OK keeps the user's own stored values for locked options in both stores instead of writing
    // the policy values.
    EXPECT_EQ(GlobalValue("NoInternet"), "N");
    EXPECT_EQ(MachineValue("NoInternet"), "N");
    EXPECT_EQ(GlobalValue("NoQuikList"), "Y");
    // The unlocked box 2, ticked above, saves normally to both stores.
    EXPECT_EQ(GlobalValue("NoUpCheck"), "Y");
    EXPECT_EQ(MachineValue("NoUpCheck"), "Y");
}

TEST_F(GlobalTest, TheFocusStartsOnTheFirstOptionThatMayBeChanged) {
    settings_.SetPolicy(HKEY_LOCAL_MACHINE, "GlobalSettings", "NoInternet", "Y");
    Load();
    // Box 1 is locked by policy, so the first focusable option is box 2.
    HWND expected = options_->chkBox(2);
    HWND first = nullptr;
    ModalDriver driver([&] {
        if (!::IsWindowVisible(options_->Hwnd())) return false;
        first = ::GetFocus();
        ::PostMessageA(options_->Hwnd(), WM_CLOSE, 0, 0);
        return true;
    });
    options_->Show();
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(first, expected);
}

}  // namespace
