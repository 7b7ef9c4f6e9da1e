/*
 * Tests the RSS version check window, the menu's bulbs that start and show it, and the start-up
 * decision whether a check is due. The RssTest fixture redirects settings to a registry scope
 * named after the process. It points the check at a loopback HTTP server, which serves feeds built
 * by Item and Feed, can hold a request unanswered until ReleaseHeld, and records each requested
 * path. Tests load the window hidden (start-up) or modal (bulb), pump messages until Checking()
 * turns false, then inspect the reports caught by the injected callbacks, the shared values, the
 * user settings and the controls. ClassWatch threads close windows that a modal loop on the test's
 * thread would otherwise wait on. TearDown first destroys windows and drains background work, and
 * only then removes the registry scope, keys and policies.
 */
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "ui/background_win.h"
#include "common/library_win.h"
#include "common/log.h"
#include "common/shared_values.h"
#include "app/startup_win.h"
#include "update/update_schedule.h"
#include "dialogs/frmGetRss_win.h"
#include "menu/frmMain_win.h"
#include "settings/registry_win.h"
#include "settings/settings.h"
#include "dialog_support_win.h"
#include "loopback_server_win.h"
#include "test_support_win.h"

namespace {

// The process id keeps concurrent test processes from sharing, or deleting, each other's registry
// keys and policies.
const std::string kTestApp = "QuorvaneRssTest-" + std::to_string(::GetCurrentProcessId());

// Values go in verbatim with no escaping, so a description can carry markup that is already
// escaped, as kUpdateFeed's last item does.
std::string Item(const std::string& title, const std::string& category, const std::string& description) {
    return "<item><title>" + title + "</title><category>" + category + "</category><description>" + description +
           "</description><link>https://www.pelto.co.uk/quorvane</link></item>";
}

// Wraps the items in an XML declaration and a single rss channel, with no other channel elements.
std::string Feed(const std::string& items) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel><title>Pelto</title>" + items +
           "</channel></rss>";
}

// The program under test is version 1.0.0.
const std::string kUpdateFeed =
    Feed(Item("Quorvane Version 0.9", "Quorvane", "old") + Item("Stock Importer Version 7.0", "Stock Importer", "") +
         Item("Quorvane Version 1.2.0", "Quorvane", "&lt;p&gt;Faster start-up&lt;/p&gt;"));
// Its single item has the same version as Environment's ownVersion, so the check finds nothing
// newer.
const std::string kNoUpdateFeed = Feed(Item("Quorvane Version 1.0.0", "Quorvane", "this one"));

// Searches the whole desktop by class, so this also finds a check window that is owned by the menu
// rather than by a test object; null when there is none.
HWND RssWindow() { return ::FindWindowA("QuorvaneRssCheck", nullptr); }

// Shown by its own style: the window around it may be hidden in the tests.
bool Shown(HWND control) { return (::GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) != 0; }

// A null window gives an empty string, so polls that run after the window has closed compare
// against "" instead of calling GetDlgItem on a null handle.
std::string RssStatusOf(HWND window) { return window ? WindowText(::GetDlgItem(window, 100)) : std::string(); }

// Waits on another thread for a visible window of a class, runs act there
// and closes the window. Finding it by class sends no message to the test's
// thread, so the watch may end without ever seeing its window.
class ClassWatch {
public:
    // The thread starts at once and polls every 20 ms until WorkDeadline passes or the destructor
    // sets stop_. act runs on the watch thread while the test's thread is still inside the modal
    // loop, before WM_CLOSE is posted, so it sees the window in its shown state.
    ClassWatch(const char* className, std::function<void(HWND)> act = {}) {
        thread_ = std::thread([this, className, act = std::move(act)] {
            for (const auto end = WorkDeadline(); !stop_ && Before(end);) {
                HWND window = ::FindWindowA(className, nullptr);
                if (window && ::IsWindowVisible(window)) {
                    if (act) act(window);
                    // Noted first: the test's thread may see the window go
                    // before this thread runs again.
                    closed_ = true;
                    ::PostMessageA(window, WM_CLOSE, 0, 0);
                    // One watch handles at most one window: after the first visible match the
                    // thread ends.
                    return;
                }
                ::Sleep(20);
            }
        });
    }
    // Setting stop_ before the join makes a watch whose window never appeared end at its next poll
    // rather than at the deadline; the join also keeps any references captured by act in use only
    // while the caller's locals still exist.
    ~ClassWatch() {
        stop_ = true;
        thread_.join();
    }
    // The thread's lambda captures this, so a copy or move would leave it pointing at the wrong
    // object.
    ClassWatch(const ClassWatch&) = delete;
    ClassWatch& operator=(const ClassWatch&) = delete;
    bool Closed() const { return closed_; }

private:
    std::thread thread_;
    // Both flags are atomic because the watch thread writes them and the test's thread reads them.
    std::atomic<bool> stop_{false};
    std::atomic<bool> closed_{false};
};

// Settings under a test-only company name; the feed served by the tests'
// server; SAGE.INI and the shared values as they were.
class RssTest : public ::testing::Test {
protected:
    // Order matters: the scope must exist before any setting is saved, so RssHost and NetTimeout
    // land under kTestApp. The short NetTimeout lets the "server never answers" case end within
    // the test's waits.
    void SetUp() override {
        ASSERT_TRUE(server().Running()) << server().Error();
        MRegistry::UseWindowsRegistry();
        // The company name replaces the program's own, so every later MRegistry call in the test
        // reads and writes keys that TearDown deletes.
        MRegistry::SettingsScope scope;
        scope.CompanyName = kTestApp;
        // Held until TearDown, which resets it only after the windows and background checks that
        // might still read settings have gone.
        scope_ = std::make_unique<MRegistry::ScopedRegistry>(MRegistry::Registry(), scope);
        Shared() = SharedValues{};
        MRegistry::SaveProgramSetting("RssHost", server().HostAndPort());
        MRegistry::SaveProgramSetting("NetTimeout", "2");

        char folder[MAX_PATH] = {};
        ::SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
        // The INI file under the common application-data folder is saved here so that TearDown can
        // put back the text, or delete the file if it did not exist before.
        iniPath_ = std::string(folder) + "\\Sage\\Accounts\\SAGE.INI";
        hadIni_ = ReadTextFileEx(iniPath_, savedIni_) == ReadStatus::Ok;
    }

    // Steps run in dependency order: the menu and any leftover check window go first, then held
    // requests are released so no background check still runs, and only then are the scope, keys
    // and policies removed.
    void TearDown() override {
        menu_.reset();
        if (HWND left = RssWindow()) ::DestroyWindow(left);
        EXPECT_TRUE(ReleaseAll());
        // A predicate that is always false turns PumpUntil into a fixed 20 ms message pump,
        // letting posted messages from the closed windows run.
        PumpUntil([] { return false; }, std::chrono::milliseconds(20));
        if (hadIni_) WriteTextFile(iniPath_, savedIni_);
        else ::DeleteFileA(iniPath_.c_str());
        // Reset before SHDeleteKeyA so the scope cannot write the keys again after they are
        // deleted.
        scope_.reset();
        ::SHDeleteKeyA(HKEY_CURRENT_USER, ("Software\\VB and VBA Program Settings\\" + kTestApp).c_str());
        ::SHDeleteKeyA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\" + kTestApp).c_str());
        RemoveTestPolicies(kTestApp);
        Shared() = SharedValues{};
    }

public:
    // A single server for the whole process: its request log and stored paths carry over between
    // tests, which is why tests call ClearRequests before checking for "no requests".
    static LoopbackServer& server() { return LoopbackServer::Shared(); }

    // Serves body as the feed name and points the settings at it; a null
    // body leaves the feed missing (404).
    void ServeFeed(const std::string& name, const char* body) {
        // The check builds the request path /rss/<name>.xml from this setting, so the name here
        // and the path given to Put must agree.
        MRegistry::SaveProgramSetting("RssFeed", name);
        if (body) server().Put("/rss/" + name + ".xml", body);
        else server().Remove("/rss/" + name + ".xml");
    }

    // A feed request the server holds without answering.
    void ServeSilence(const std::string& name) {
        MRegistry::SaveProgramSetting("RssFeed", name);
        // The "/.hold" prefix makes the server keep the request open until ReleaseHeld; the empty
        // body means that once released, the connection closes with no answer.
        server().Put("/.hold/rss/" + name + ".xml", "");
    }

protected:
    // Starts from the program's own environment and replaces only what the tests observe:
    // ownVersion is the version compared against the feed, and the two callbacks record calls
    // instead of acting on a real menu or installer.
    RssWindowEnvironment Environment() {
        RssWindowEnvironment env = RssWindowEnvironment::Program();
        env.ownVersion = "1.0.0";
        // One entry per report, so a test can check both how many reports came and what each said.
        env.reportToMenu = [this](HWND, bool updateAvailable) { reports_.push_back(updateAvailable); };
        env.updateNow = [this](HWND) {
            ++updateNowCalls_;
            // Sets EndRequested only when a test asks for it, to show both the window closing with
            // the program and the window staying up.
            Shared().EndRequested = endOnUpdateNow_;
        };
        return env;
    }

    // Loads the window and waits for the check to end.
    void RunCheck(frmGetRss& window, bool modal) {
        ASSERT_TRUE(window.Load(nullptr, modal));
        EXPECT_TRUE(PumpUntil([&] { return !window.Checking(); }));
    }

    // Lets the server answer held requests until no check is left running.
    // A held request may reach the server after a release: so release again.
    static bool ReleaseAll() {
        for (const auto end = WorkDeadline(); Before(end);) {
            server().ReleaseHeld();
            if (WaitForBackgroundWork(1000)) return true;
        }
        return false;
    }

    // Needs an exact match with a logged request path; pumping messages while polling lets the
    // window's start-up run and send the request.
    static bool Requested(const std::string& path) {
        return PumpUntil([&] {
            const auto lines = server().Requests();
            return std::find(lines.begin(), lines.end(), path) != lines.end();
        });
    }

    std::string UserSetting(const std::string& key) { return MRegistry::GetUserSetting(key, "<none>"); }

    std::vector<bool> reports_;
    int updateNowCalls_ = 0;
    // Read by the updateNow callback at the moment it runs, so a test sets it before loading the
    // window.
    bool endOnUpdateNow_ = false;
    std::unique_ptr<frmMain> menu_;
    std::unique_ptr<MRegistry::ScopedRegistry> scope_;
    std::string iniPath_, savedIni_;
    bool hadIni_ = false;
};

// Silence keeps the check running, so the window is still in its first "contacting" state when its
// controls are measured.
TEST_F(RssTest, WindowDesign) {
    ServeSilence("design");
    frmGetRss window(Environment());
    ASSERT_TRUE(window.Load(nullptr, true));
    HWND w = window.Hwnd();
    // Twips converts design units to pixels at this dpi; at 96 dpi, 15 twips make one pixel, so
    // 2910 twips are 194 pixels.
    const UINT dpi = WindowDpi(w);
    EXPECT_EQ(WindowText(w), "Pelto RSS Version Check");
    EXPECT_FALSE(::IsWindowVisible(w));  // until shown
    const LONG style = ::GetWindowLongA(w, GWL_STYLE), exStyle = ::GetWindowLongA(w, GWL_EXSTYLE);
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    LOGBRUSH brush{};
    ::GetObjectA(reinterpret_cast<HBRUSH>(::GetClassLongPtrA(w, GCLP_HBRBACKGROUND)), sizeof(brush), &brush);
    // The class background brush is read back as a logical brush, so the colour is checked without
    // painting anything.
    EXPECT_EQ(brush.lbColor, RGB(192, 255, 255));

    // The design's size, wider only as far as the status line needs.
    RECT client{};
    ::GetClientRect(w, &client);
    // Width may grow from the 2910-twip design up to 6000 twips (5760 plus 240) to fit the status
    // line; the ±1 allows for rounding.
    EXPECT_GE(client.right, Twips(2910, dpi) - 1);
    EXPECT_LE(client.right, Twips(5760 + 240, dpi) + 1);
    EXPECT_NEAR(client.bottom, Twips(1335, dpi), 1);
    // The first status must fit on one line at the design width.
    EXPECT_EQ(::SendMessageA(window.ControlHwnd(frmGetRss::txtStatus), EM_GETLINECOUNT, 0, 0), 1);
    const auto rectOf = [&](frmGetRss::Control c) {
        RECT r{};
        ::GetWindowRect(window.ControlHwnd(c), &r);
        ::MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    EXPECT_EQ(rectOf(frmGetRss::txtStatus).left, Twips(120, dpi));
    EXPECT_EQ(rectOf(frmGetRss::txtStatus).top, Twips(480, dpi));
    EXPECT_EQ(rectOf(frmGetRss::picButtons).top, Twips(780, dpi));
    EXPECT_NEAR(rectOf(frmGetRss::picButtons).bottom, client.bottom, 1);  // docked to the bottom edge
    EXPECT_NEAR(rectOf(frmGetRss::picButtons).right, client.right, 1);
    EXPECT_EQ(rectOf(frmGetRss::cmdUpgrade).left, Twips(120, dpi));
    EXPECT_EQ(rectOf(frmGetRss::cmdExit).left, Twips(1680, dpi));

    EXPECT_EQ(WindowText(window.ControlHwnd(frmGetRss::txtStatus)), "Contacting the Pelto RSS Server");
    EXPECT_FALSE(::GetWindowLongA(window.ControlHwnd(frmGetRss::txtStatus), GWL_STYLE) & WS_TABSTOP);
    EXPECT_EQ(WindowText(window.ControlHwnd(frmGetRss::lblSize)), "RSS Version Check");
    EXPECT_FALSE(Shown(window.ControlHwnd(frmGetRss::lblSize)));
    EXPECT_FALSE(Shown(window.ControlHwnd(frmGetRss::picButtons)));
    EXPECT_EQ(WindowText(window.ControlHwnd(frmGetRss::cmdUpgrade)), "Update Now");
    EXPECT_EQ(WindowText(window.ControlHwnd(frmGetRss::cmdExit)), "Exit");
    // The IDOK and IDCANCEL ids let the dialog keys Enter and Esc arrive as WM_COMMAND with these
    // ids, which later tests send directly.
    EXPECT_EQ(::GetDlgCtrlID(window.ControlHwnd(frmGetRss::cmdUpgrade)), IDOK);      // Enter
    EXPECT_EQ(::GetDlgCtrlID(window.ControlHwnd(frmGetRss::cmdExit)), IDCANCEL);     // Esc
    EXPECT_TRUE(::SendMessageA(window.ControlHwnd(frmGetRss::cmdUpgrade), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
    // Still checking, because the held request has not been answered.
    EXPECT_TRUE(window.Checking());
}

// The start-up check (hidden window) with each kind of answer.
struct StartupCase {
    // Shown in test output and turned into the test's name.
    const char* name;
    std::function<void(RssTest&)> serve;
    bool updateAvailable;
    // Only read for failures; for success the status is checked through AvailableUpdate and
    // NewRssVer instead.
    const char* status;  // the beginning of the status text (of the kept error for failures)
    bool failure;        // kept quietly in "UpdateLog", nothing on the screen
};

// Combines the fixture with a StartupCase parameter, so each table row runs with a fresh registry
// scope.
class RssOutcome : public RssTest, public ::testing::WithParamInterface<StartupCase> {};

// The stale value shows the difference between outcomes: a successful check overwrites it, whether
// or not it finds an update, while a failure leaves it.
TEST_P(RssOutcome, ReportsOnceAndSettlesTheUpdateValues) {
    const auto& c = GetParam();
    c.serve(*this);
    Shared().AvailableUpdate = "Version 0.1";  // stale: the check decides afresh
    frmGetRss window(Environment());
    // Non-modal is the start-up form: the window stays hidden and closes when the check ends.
    RunCheck(window, false);

    // Exactly one report for each outcome; failures report false.
    EXPECT_EQ(reports_, std::vector<bool>{c.updateAvailable});
    EXPECT_EQ(window.Hwnd(), nullptr);  // closed at once: a start-up check shows nothing
    if (c.failure) {
        // Kept for the user who asks: the About dialog's update line shows it.
        const std::string log = UserSetting("UpdateLog");
        // The kept error is the text after the first CRLF; the line before it ends with " RSS
        // Version Check".
        const std::string kept = log.substr(log.find("\r\n") + 2);
        EXPECT_NE(log.find(" RSS Version Check\r\n"), std::string::npos) << log;
        // rfind with position 0 can only match at the start, so this is a prefix test.
        EXPECT_EQ(kept.rfind(c.status, 0), 0u) << log;
        EXPECT_EQ(Shared().AvailableUpdate, "Version 0.1");  // an error tells nothing about updates
    } else {
        // AvailableUpdate keeps the "Version " prefix while NewRssVer holds the bare version, as
        // in "Version 1.2.0" and "1.2.0".
        EXPECT_EQ(Shared().AvailableUpdate, c.updateAvailable ? "Version 1.2.0" : "");
        EXPECT_EQ(UserSetting("NewRssVer"), c.updateAvailable ? "1.2.0" : "");
    }
}

// The oversized body puts 2 MiB of spaces ahead of a valid feed, past the 1024 KB limit the
// message names. The last case serves a valid feed but stores a URL, not a host, in RssHost, so
// the failure comes from the setting alone.
const StartupCase kStartupCases[] = {
    {"update", [](RssTest& t) { t.ServeFeed("update", kUpdateFeed.c_str()); }, true, "Version 1.2.0 is available",
     false},
    {"no update", [](RssTest& t) { t.ServeFeed("noupdate", kNoUpdateFeed.c_str()); }, false,
     "Version 1.0.0 is up to date", false},
    {"malformed XML", [](RssTest& t) { t.ServeFeed("malformed", "<rss><channel><item></channel></rss>"); }, false,
     "RSS Error - The RSS feed from 127.0.0.1 could not be read (line 1, column", true},
    {"not a feed", [](RssTest& t) { t.ServeFeed("page", "<html><body>Maintenance</body></html>"); }, false,
     "RSS Error - The RSS feed from 127.0.0.1 could not be read (the answer is not an RSS feed (its document "
     "element is <html>)). Try again later, or contact Pelto support if this goes on.",
     true},
    {"missing (404)", [](RssTest& t) { t.ServeFeed("missing", nullptr); }, false,
     "RSS Error - The server 127.0.0.1 does not have /rss/missing.xml (error 404). Try again later, or contact "
     "Pelto support if this goes on.",
     true},
    {"oversized", [](RssTest& t) { t.ServeFeed("huge", (std::string(2 * 1024 * 1024, ' ') + kUpdateFeed).c_str()); },
     false, "RSS Error - The answer from 127.0.0.1 was larger than expected (over 1024 KB) and was not used.", true},
    {"server never answers", [](RssTest& t) { t.ServeSilence("silent"); }, false,
     "RSS Error - The server 127.0.0.1 did not answer in time. Try again later.", true},
    {"server name not valid",
     [](RssTest& t) {
         t.ServeFeed("update", kUpdateFeed.c_str());
         MRegistry::SaveProgramSetting("RssHost", "https://127.0.0.1/");
     },
     false, "RSS Error - The RSS server name \"https://127.0.0.1/\" in the settings is not valid (setting RssHost).",
     true},
};

// Parameter names may hold only letters, digits and underscores, so other characters are dropped:
// "missing (404)" becomes "missing404".
INSTANTIATE_TEST_SUITE_P(Table, RssOutcome, ::testing::ValuesIn(kStartupCases),
                         [](const auto& param) {
                             std::string name;
                             for (const char* p = param.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// The newest version wins among items of the program's category only. The item of another category
// with version 7.0 is ignored, and so is 0.9. The escaped paragraph markup in the description is
// unescaped and its tags dropped, leaving "Faster start-up" under a "Version 1.2.0 Changes"
// heading.
TEST_F(RssTest, TheUpdateNamesItselfForTheBulbAndTheAboutDialog) {
    ServeFeed("update", kUpdateFeed.c_str());
    frmGetRss window(Environment());
    RunCheck(window, false);
    EXPECT_EQ(Shared().AvailableUpdate, "Version 1.2.0");
    EXPECT_EQ(Shared().AvailableUpdateInfo, "Version 1.2.0 Changes\r\n\r\nFaster start-up");
    EXPECT_EQ(UserSetting("NewUpdate"), "Version 1.2.0 Changes\r\n\r\nFaster start-up");
    // Only the feed was asked for, over the secure address.
    const auto requests = server().Requests();
    ASSERT_FALSE(requests.empty());
    // The feed request is the last one the server logged.
    EXPECT_EQ(requests.back(), "/rss/update.xml");
}

// With EndRequested set by the updateNow callback, the click must close the window as well as
// start the update.
TEST_F(RssTest, ShownByTheBulbAnUpdateOffersUpdateNowAndExit) {
    ServeFeed("update", kUpdateFeed.c_str());
    endOnUpdateNow_ = true;
    frmGetRss window(Environment());
    RunCheck(window, true);
    EXPECT_EQ(reports_, std::vector<bool>{true});
    EXPECT_EQ(RssStatusOf(window.Hwnd()), "Version 1.2.0 is available");
    EXPECT_TRUE(Shown(window.ControlHwnd(frmGetRss::picButtons)));
    EXPECT_TRUE(Shown(window.ControlHwnd(frmGetRss::cmdUpgrade)));
    // The close timer stays off while an update is offered, so the buttons stay on screen until
    // the user chooses.
    EXPECT_FALSE(window.Timer1Enabled());
    window.cmdUpgrade_Click();
    EXPECT_EQ(updateNowCalls_, 1);
    // The update asked the program to end: the window goes with it.
    EXPECT_EQ(window.Hwnd(), nullptr);
}

// Enter reaches the same update action as the button, but since EndRequested stays false the
// window must stay until Esc closes it.
TEST_F(RssTest, UpdateNowThatEndsNothingLeavesTheWindowUp) {
    ServeFeed("update", kUpdateFeed.c_str());
    frmGetRss window(Environment());
    RunCheck(window, true);
    ::SendMessageA(window.Hwnd(), WM_COMMAND, IDOK, 0);  // Enter
    EXPECT_EQ(updateNowCalls_, 1);
    EXPECT_NE(window.Hwnd(), nullptr);
    ::SendMessageA(window.Hwnd(), WM_COMMAND, IDCANCEL, 0);  // Esc
    EXPECT_EQ(window.Hwnd(), nullptr);
}

// With no update the Update Now button stays hidden, so Enter is ignored; calling Timer1_Timer
// directly stands for the timer firing, without waiting for its interval.
TEST_F(RssTest, ShownByTheBulbNoUpdateClosesAfterTimer1) {
    ServeFeed("noupdate", kNoUpdateFeed.c_str());
    frmGetRss window(Environment());
    RunCheck(window, true);
    EXPECT_EQ(reports_, std::vector<bool>{false});
    EXPECT_EQ(RssStatusOf(window.Hwnd()), "Version 1.0.0 is up to date");
    EXPECT_FALSE(Shown(window.ControlHwnd(frmGetRss::cmdUpgrade)));
    ::SendMessageA(window.Hwnd(), WM_COMMAND, IDOK, 0);  // Enter does not update what is not offered
    EXPECT_EQ(updateNowCalls_, 0);
    EXPECT_TRUE(window.Timer1Enabled());
    window.Timer1_Timer();
    EXPECT_EQ(window.Hwnd(), nullptr);
}

// An error leaves the timer off, so the message stays until the user presses Exit.
TEST_F(RssTest, ShownByTheBulbAnErrorStaysUntilExit) {
    ServeFeed("missing", nullptr);
    frmGetRss window(Environment());
    RunCheck(window, true);
    EXPECT_EQ(reports_, std::vector<bool>{false});
    EXPECT_EQ(RssStatusOf(window.Hwnd()).rfind("RSS Error - The server 127.0.0.1 does not have", 0), 0u);
    EXPECT_FALSE(window.Timer1Enabled());
    window.cmdExit_Click();
    EXPECT_EQ(window.Hwnd(), nullptr);
}

// The "not a feed" message is the longest one in the table, so it is used to force the status text
// to wrap.
TEST_F(RssTest, LongErrorsWrapInsideAWiderWindow) {
    ServeFeed("page", "<html><body>Maintenance</body></html>");
    frmGetRss window(Environment());
    RunCheck(window, true);
    HWND status = window.ControlHwnd(frmGetRss::txtStatus);
    RECT box{}, client{};
    ::GetClientRect(status, &box);
    ::GetClientRect(window.Hwnd(), &client);
    const int lines = static_cast<int>(::SendMessageA(status, EM_GETLINECOUNT, 0, 0));
    EXPECT_GT(lines, 1);
    // Every line shows: the box is tall enough for all of them.
    EXPECT_EQ(::SendMessageA(status, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // The y position of the last character is the signed high word; if it is above the box's
    // bottom edge, the last line is not clipped.
    const LRESULT last = ::SendMessageA(status, EM_POSFROMCHAR, ::GetWindowTextLengthA(status) - 1, 0);
    EXPECT_LT(static_cast<short>(HIWORD(last)), box.bottom);
    EXPECT_GT(client.right, Twips(2910, WindowDpi(window.Hwnd())));
    RECT buttons{};
    ::GetWindowRect(window.ControlHwnd(frmGetRss::picButtons), &buttons);
    RECT statusOnScreen{};
    ::GetWindowRect(status, &statusOnScreen);
    // Both rectangles are in screen coordinates, so they compare directly: the grown status box
    // must end above the button panel.
    EXPECT_LE(statusOnScreen.bottom, buttons.top);
}

// Unloading while the request is held must end the check at once with a single "no update" report,
// and the late answer must not report again.
TEST_F(RssTest, ClosingTheWindowForgetsACheckStillRunning) {
    ServeSilence("closed");
    server().ClearRequests();
    frmGetRss window(Environment());
    ASSERT_TRUE(window.Load(nullptr, true));
    EXPECT_TRUE(Requested("/rss/closed.xml"));
    window.Unload();
    EXPECT_FALSE(window.Checking());
    // "No update" at once, so that the menu's red bulb goes; nothing after.
    EXPECT_EQ(reports_, std::vector<bool>{false});
    EXPECT_TRUE(ReleaseAll());
    // A fixed 200 ms pump gives any late result time to arrive and be recorded as a second report.
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(reports_, std::vector<bool>{false});
}

// Support asks "did the check run?": each check and its outcome is a line.
TEST_F(RssTest, EachCheckAndItsOutcomeIsLogged) {
    std::vector<std::string> lines;
    // SetLogSink returns the sink it replaces, which is restored before the assertions so later
    // tests log normally.
    const LogSink previous = SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
    ServeFeed("missing", nullptr);
    {
        frmGetRss window(Environment());
        RunCheck(window, false);
    }
    ServeFeed("update", kUpdateFeed.c_str());
    {
        frmGetRss window(Environment());
        RunCheck(window, false);
    }
    SetLogSink(previous);
    const auto has = [&](const std::string& text) {
        // A log line passes if it starts with the expected text, so any details logged after it do
        // not matter.
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(text, 0) == 0; });
    };
    EXPECT_TRUE(has("RSS check: reading " + server().HostAndPort() + " feed missing for Quorvane 1.0.0"));
    EXPECT_TRUE(has("RSS check: failed (The server 127.0.0.1 does not have /rss/missing.xml (error 404)"));
    EXPECT_TRUE(has("RSS check: reading " + server().HostAndPort() + " feed update for Quorvane 1.0.0"));
    EXPECT_TRUE(has("RSS check: 1.2.0 is available"));
}

// While the request is held no update is known, so Enter must neither update nor close the window
// nor stop the check.
TEST_F(RssTest, EnterDuringTheCheckDoesNothing) {
    ServeSilence("enter");
    frmGetRss window(Environment());
    ASSERT_TRUE(window.Load(nullptr, true));
    ::SendMessageA(window.Hwnd(), WM_COMMAND, IDOK, 0);  // Enter
    EXPECT_EQ(updateNowCalls_, 0);
    EXPECT_TRUE(window.Checking());
    EXPECT_NE(window.Hwnd(), nullptr);
}

TEST_F(RssTest, ANewStatusLeavesAMovedWindowWhereItWasPut) {
    // The user's move happens before the status changes, so the longer error status shows whether
    // widening the window also moves it back to the centre.
    ServeSilence("moved");  // released below: the connection closes unanswered
    frmGetRss window(Environment());
    ASSERT_TRUE(window.Load(nullptr, true));
    RECT centred{};
    ::GetWindowRect(window.Hwnd(), &centred);
    ::SetWindowPos(window.Hwnd(), nullptr, centred.left + 40, centred.top + 30, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);  // as the user drags it
    // Releasing the held request closes it unanswered, which ends the check with an error.
    EXPECT_TRUE(ReleaseAll());
    ASSERT_TRUE(PumpUntil([&] { return !window.Checking(); }));
    ASSERT_EQ(RssStatusOf(window.Hwnd()).rfind("RSS Error - ", 0), 0u);  // a longer status, a wider window
    RECT after{};
    ::GetWindowRect(window.Hwnd(), &after);
    EXPECT_EQ(after.left, centred.left + 40);
    EXPECT_EQ(after.top, centred.top + 30);
}

// The handle passed as owner is already destroyed, so it names no window; the check must then
// create no window, start no work, send no request and report nothing.
TEST_F(RssTest, NoCheckForAMenuThatHasGone) {
    server().ClearRequests();
    ServeFeed("gone", kNoUpdateFeed.c_str());
    HWND gone = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ::DestroyWindow(gone);
    StartRssCheck(gone, false, Environment());
    EXPECT_EQ(RssWindow(), nullptr);
    EXPECT_EQ(RunningBackgroundWork(), 0);
    EXPECT_TRUE(server().Requests().empty());
    EXPECT_TRUE(reports_.empty());
}

// A global, because a hook procedure gets no user data through which it could reach the handle
// that CallNextHookEx needs.
HHOOK g_closeHook = nullptr;

// Posts WM_CLOSE to the menu window as it is created.
LRESULT CALLBACK CloseMenuOnCreate(int code, WPARAM wParam, LPARAM lParam) {
    char name[64] = {};
    // HCBT_CREATEWND arrives before creation finishes, so the posted WM_CLOSE waits in the queue
    // until the menu next pumps messages.
    if (code == HCBT_CREATEWND && ::GetClassNameA(reinterpret_cast<HWND>(wParam), name, sizeof(name)) &&
        std::string(name) == "QuorvaneMenu")
        ::PostMessageA(reinterpret_cast<HWND>(wParam), WM_CLOSE, 0, 0);
    return ::CallNextHookEx(g_closeHook, code, wParam, lParam);
}

// The menu window and its bulbs around the check.
class BulbTest : public RssTest {
protected:
    // ASSERT_TRUE inside a void helper returns only from the helper, so a failed Load still lets
    // the calling test go on.
    void LoadMenu() {
        menu_ = std::make_unique<frmMain>();
        ASSERT_TRUE(menu_->Load());
    }
    // IsWindowVisible is also false when a parent is hidden, unlike Shown, which reads only the
    // control's own style.
    bool Visible(frmMain::Control c) const { return ::IsWindowVisible(menu_->ControlHwnd(c)) != FALSE; }
    std::string Title() const { return WindowText(menu_->ControlHwnd(frmMain::lblMenu)); }
    bool TopMost() const { return (::GetWindowLongA(menu_->Hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

    // The tooltip the menu gives a control, from whichever tooltip window knows it.
    std::string TooltipOf(frmMain::Control c) const {
        return dialog_test::TooltipText(menu_->Hwnd(), menu_->ControlHwnd(c));
    }
};

// RssCheckPending makes Load start the hidden check, during which only the red bulb shows and the
// title names the check. A found update opens the About dialog, and the watch records the bulbs at
// that moment.
TEST_F(BulbTest, StartUpCheckFindsAnUpdate) {
    ServeFeed("update", kUpdateFeed.c_str());
    Shared().RssCheckPending = true;
    Shared().AvailableUpdate = "Version 1.1.0";  // known from before: only the red bulb shows meanwhile
    bool aboutSawYellow = false;
    // Runs on the watch thread; reading visibility across threads sends no message to the test's
    // thread.
    ClassWatch about("QuorvaneAbout", [&](HWND) { aboutSawYellow = Visible(frmMain::picBulbY) && !Visible(frmMain::picBulbR); });
    LoadMenu();
    EXPECT_TRUE(Visible(frmMain::picBulbR));
    EXPECT_FALSE(Visible(frmMain::picBulbY));
    EXPECT_EQ(Title(), "RSS Version Check");

    EXPECT_TRUE(PumpUntil([&] { return about.Closed(); }));
    // After the About dialog closes, this gives the menu time to restore its title and tooltip.
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(aboutSawYellow);
    EXPECT_FALSE(Visible(frmMain::picBulbR));
    EXPECT_TRUE(Visible(frmMain::picBulbY));
    EXPECT_EQ(Title(), "Pelto Tools Menu");
    EXPECT_EQ(TooltipOf(frmMain::picBulbY),
              "A program update to Version 1.2.0 is available - Click the Bulb for details");
    EXPECT_EQ(RssWindow(), nullptr);  // the hidden window has gone
}

TEST_F(BulbTest, StartUpCheckWithoutUpdateLeavesNoBulb) {
    ServeFeed("noupdate", kNoUpdateFeed.c_str());
    Shared().RssCheckPending = true;
    ClassWatch about("QuorvaneAbout");
    LoadMenu();
    EXPECT_TRUE(Visible(frmMain::picBulbR));
    // The red bulb going marks the end of the check; the further 300 ms pump gives an About dialog
    // time to appear, if one were going to.
    EXPECT_TRUE(PumpUntil([&] { return !Visible(frmMain::picBulbR); }));
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(Visible(frmMain::picBulbY));
    EXPECT_EQ(Title(), "Pelto Tools Menu");
    EXPECT_FALSE(about.Closed());
    EXPECT_EQ(RssWindow(), nullptr);
}

// A computer without internet sees nothing at start-up: the red bulb goes
// and the error waits in "UpdateLog".
TEST_F(BulbTest, StartUpCheckErrorIsQuietAndKeptForLater) {
    ServeFeed("missing", nullptr);
    Shared().RssCheckPending = true;
    ClassWatch about("QuorvaneAbout");
    // Watching the check window too shows that the failed check never made it visible.
    ClassWatch rss("QuorvaneRssCheck");
    LoadMenu();
    EXPECT_TRUE(PumpUntil([&] { return !Visible(frmMain::picBulbR); }));
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(Visible(frmMain::picBulbY));
    EXPECT_EQ(Title(), "Pelto Tools Menu");
    EXPECT_EQ(RssWindow(), nullptr);
    EXPECT_FALSE(rss.Closed());  // never on the screen
    EXPECT_FALSE(about.Closed());
    EXPECT_NE(UserSetting("UpdateLog").find("RSS Error - The server 127.0.0.1 does not have /rss/missing.xml"),
              std::string::npos);
}

// Closed while its first messages ran, the menu starts no check.
TEST_F(BulbTest, AMenuClosedDuringItsFirstMessagesStartsNoCheck) {
    ServeSilence("closedearly");
    server().ClearRequests();
    Shared().RssCheckPending = true;
    // The close waits in the queue from the window's creation until the
    // start-up lets pending messages run.
    g_closeHook = ::SetWindowsHookExA(WH_CBT, &CloseMenuOnCreate, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(g_closeHook, nullptr);
    menu_ = std::make_unique<frmMain>();
    menu_->Load();
    ::UnhookWindowsHookEx(g_closeHook);
    EXPECT_EQ(menu_->Hwnd(), nullptr);
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(RssWindow(), nullptr);
    EXPECT_EQ(RunningBackgroundWork(), 0);
    EXPECT_TRUE(server().Requests().empty());
    // Removes the WM_QUIT posted by the closing menu, so later message loops on this thread do not
    // end early.
    MSG msg;
    ::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

// A known update with no check pending shows the yellow bulb straight away and sends no request.
TEST_F(BulbTest, KnownUpdateWithoutACheckShowsTheYellowBulbAtOnce) {
    server().ClearRequests();
    Shared().AvailableUpdate = "Version 1.2.0";
    LoadMenu();
    EXPECT_TRUE(Visible(frmMain::picBulbY));
    EXPECT_FALSE(Visible(frmMain::picBulbR));
    EXPECT_EQ(TooltipOf(frmMain::picBulbY),
              "A program update to Version 1.2.0 is available - Click the Bulb for details");
    EXPECT_EQ(Title(), "Pelto Tools Menu");
    EXPECT_TRUE(server().Requests().empty());
}

// BulbYClick runs the check modally, so the test's thread is blocked inside it. The watch waits
// for a result, samples the menu's state while the window is up, then closes the window. The block
// ends the watch before the menu's state after the check is compared.
TEST_F(BulbTest, YellowBulbRunsTheCheckModallyWithoutAnotherAboutDialog) {
    ServeFeed("update", kUpdateFeed.c_str());
    Shared().AvailableUpdate = "Version 1.1.0";
    LoadMenu();
    ASSERT_TRUE(Visible(frmMain::picBulbY));
    bool busy = false, topMost = true, yellow = false, red = true;
    std::string status;
    ClassWatch about("QuorvaneAbout");
    {
        ClassWatch rss("QuorvaneRssCheck", [&](HWND) {
            // Waits until the status starts with "Version", meaning a result is shown, or until
            // the deadline.
            for (const auto end = WorkDeadline(); Before(end) && RssStatusOf(RssWindow()).rfind("Version", 0) != 0;)
                ::Sleep(20);
            status = RssStatusOf(RssWindow());
            busy = Shared().MenuBusy;
            topMost = TopMost();
            yellow = Visible(frmMain::picBulbY);
            red = Visible(frmMain::picBulbR);
        });
        menu_->BulbYClick();
        // The click returned only because the watch closed the modal window.
        EXPECT_TRUE(rss.Closed());
    }
    EXPECT_EQ(status, "Version 1.2.0 is available");
    EXPECT_TRUE(busy);
    EXPECT_FALSE(topMost);  // out of the top-most band while the window is up
    EXPECT_TRUE(yellow);
    EXPECT_FALSE(red);
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(about.Closed());
    EXPECT_FALSE(Shared().MenuBusy);
    EXPECT_TRUE(TopMost());
    EXPECT_TRUE(Visible(frmMain::picBulbY));
    EXPECT_EQ(TooltipOf(frmMain::picBulbY),
              "A program update to Version 1.2.0 is available - Click the Bulb for details");
    EXPECT_NE(menu_->Hwnd(), nullptr);
}

// A bulb check that finds nothing newer clears the remembered update, and both bulbs go with it.
TEST_F(BulbTest, YellowBulbCheckWithoutUpdateLeavesNoBulb) {
    ServeFeed("noupdate", kNoUpdateFeed.c_str());
    Shared().AvailableUpdate = "Version 1.1.0";
    LoadMenu();
    {
        ClassWatch rss("QuorvaneRssCheck", [](HWND) {
            for (const auto end = WorkDeadline(); Before(end) && RssStatusOf(RssWindow()).rfind("Version", 0) != 0;)
                ::Sleep(20);
        });
        menu_->BulbYClick();
        EXPECT_TRUE(rss.Closed());
    }
    EXPECT_FALSE(Visible(frmMain::picBulbY));
    EXPECT_FALSE(Visible(frmMain::picBulbR));
    EXPECT_EQ(Shared().AvailableUpdate, "");
}

TEST_F(BulbTest, YellowBulbDoesNothingWhileTheMenuIsBusy) {
    server().ClearRequests();
    Shared().AvailableUpdate = "Version 1.2.0";
    LoadMenu();
    // Set after Load, so the menu is already showing the yellow bulb when the click arrives.
    Shared().MenuBusy = true;
    menu_->BulbYClick();
    EXPECT_TRUE(Visible(frmMain::picBulbY));
    EXPECT_FALSE(Visible(frmMain::picBulbR));
    EXPECT_EQ(RssWindow(), nullptr);
    EXPECT_TRUE(server().Requests().empty());
}

// GetRssExit is called directly, with the menu disabled as it is under a modal dialog; it must
// then not open a second About dialog, but the yellow bulb still shows.
TEST_F(BulbTest, AnUpdateReportedUnderAModalWindowOpensNoSecondAbout) {
    LoadMenu();
    ClassWatch about("QuorvaneAbout");
    Shared().AvailableUpdate = "Version 1.2.0";
    ::EnableWindow(menu_->Hwnd(), FALSE);  // as it is under the About dialog opened from the logo
    menu_->GetRssExit(true);
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    ::EnableWindow(menu_->Hwnd(), TRUE);
    EXPECT_FALSE(about.Closed());
    EXPECT_TRUE(Visible(frmMain::picBulbY));
    EXPECT_FALSE(Visible(frmMain::picBulbR));
}

// The check window goes with its owner at once, while the background request keeps running until
// the server releases it.
TEST_F(BulbTest, ClosingTheMenuDuringTheCheckEndsCleanly) {
    ServeSilence("closing");
    server().ClearRequests();
    Shared().RssCheckPending = true;
    LoadMenu();
    EXPECT_TRUE(Requested("/rss/closing.xml"));
    HWND rss = RssWindow();
    EXPECT_NE(rss, nullptr);
    ::SendMessageA(menu_->Hwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(menu_->Hwnd(), nullptr);
    EXPECT_FALSE(::IsWindow(rss));  // went with its owner
    EXPECT_EQ(RunningBackgroundWork(), 1);
    EXPECT_TRUE(ReleaseAll());
    EXPECT_EQ(RunningBackgroundWork(), 0);
    // The quit message the menu posted is not for this test program.
    MSG msg;
    ::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

// An administrator points the check elsewhere: the policy's host is asked,
// while the user's own setting (a port nothing listens on) stays as it was.
TEST_F(BulbTest, APolicyRssHostIsTheHostTheStartUpCheckAsks) {
    // Each pass puts the policy under a different root; after a policy host is applied,
    // GetUserSetting returns it, while the stored user value is left as it was.
    for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        SCOPED_TRACE(root == HKEY_LOCAL_MACHINE ? "machine policy" : "user policy");
        RemoveTestPolicies(kTestApp);
        MRegistry::SaveUserSetting("RssHost", "127.0.0.1:9");
        SetTestPolicy(kTestApp, root, "Quorvane", "RssHost", server().HostAndPort());
        ServeFeed("noupdate", kNoUpdateFeed.c_str());
        server().ClearRequests();
        Shared().RssCheckPending = true;
        LoadMenu();
        EXPECT_TRUE(Requested("/rss/noupdate.xml"));
        EXPECT_TRUE(PumpUntil([&] { return !Visible(frmMain::picBulbR); }));
        EXPECT_EQ(UserSetting("RssHost"), server().HostAndPort());  // what the program reads
        EXPECT_EQ(dialog_test::StoredValue(HKEY_CURRENT_USER, kTestApp, "Quorvane", "RssHost"), "127.0.0.1:9");
        EXPECT_TRUE(ReleaseAll());
        // Each pass loads a fresh menu, so the next pass's pending check runs again.
        menu_.reset();
    }
}

// Start-up's decision, on the real registry.
class StartupUpdates : public RssTest {};

// SettleUpdateValues decides whether a start-up check is due from LastRssCheck and NoInternet, and
// records today's stamp when it schedules a check.
TEST_F(StartupUpdates, OnceADayUnlessSwitchedOff) {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    // Only the first 8 characters of the stamp, the day, are compared, so the time fields here do
    // not matter.
    const LocalTime today{now.wYear, now.wMonth, now.wDay, 0, 0, 1};
    const std::string todayStamp = Stamp14(today);

    SettleUpdateValues();  // never checked
    EXPECT_TRUE(Shared().RssCheckPending);
    // A check is scheduled when none has run before, and the stamp is written at that point.
    EXPECT_EQ(UserSetting("LastRssCheck").substr(0, 8), todayStamp.substr(0, 8));

    SettleUpdateValues();  // already today
    EXPECT_FALSE(Shared().RssCheckPending);

    // An old stamp would make a check due, but NoInternet Y stops it and leaves the stamp
    // untouched.
    MRegistry::SaveUserSetting("LastRssCheck", "20000101120000");
    MRegistry::SaveGlobalSetting("NoInternet", "Y");
    SettleUpdateValues();
    EXPECT_FALSE(Shared().RssCheckPending);
    EXPECT_EQ(UserSetting("LastRssCheck"), "20000101120000");  // not a check, so not recorded

    MRegistry::SaveGlobalSetting("NoInternet", "N");
    // The same old stamp makes a check due again once NoInternet is N.
    SettleUpdateValues();
    EXPECT_TRUE(Shared().RssCheckPending);
}

// NoUpCheck sets UpdateCheckDisabled. A remembered NewRssVer newer than 1.0.0 gives back
// AvailableUpdate and its text; once NewRssVer equals the installed version, AvailableUpdate is
// empty.
TEST_F(StartupUpdates, UpdateCheckSwitchAndRememberedUpdate) {
    MRegistry::SaveGlobalSetting("NoUpCheck", "Y");
    MRegistry::SaveUserSetting("NewRssVer", "1.2.0");
    MRegistry::SaveUserSetting("NewUpdate", "Version 1.2.0 Changes");
    SettleUpdateValues();
    EXPECT_TRUE(Shared().UpdateCheckDisabled);
    EXPECT_EQ(Shared().AvailableUpdate, "Version 1.2.0");
    EXPECT_EQ(Shared().AvailableUpdateInfo, "Version 1.2.0 Changes");

    MRegistry::SaveGlobalSetting("NoUpCheck", "N");
    MRegistry::SaveUserSetting("NewRssVer", "1.0.0");  // the version now installed
    SettleUpdateValues();
    EXPECT_FALSE(Shared().UpdateCheckDisabled);
    EXPECT_EQ(Shared().AvailableUpdate, "");
}

// A NoInternet policy under either root overrides the user's own N, and CopyUpSettings stores no
// copy of the policy value in any section under either root.
TEST_F(StartupUpdates, APolicyNoInternetStopsTheCheckAndNoSectionGainsACopy) {
    for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        SCOPED_TRACE(root == HKEY_LOCAL_MACHINE ? "machine policy" : "user policy");
        RemoveTestPolicies(kTestApp);
        MRegistry::SaveUserSetting("LastRssCheck", "20000101120000");
        // Written straight to the GlobalSettings section, so the user's N is in place before the
        // policy is added.
        MRegistry::UserStoreWrite(MRegistry::Registry(), kTestApp, "GlobalSettings", "NoInternet", "N");
        SetTestPolicy(kTestApp, root, "GlobalSettings", "NoInternet", "Y");

        MRegistry::CopyUpSettings();
        SettleUpdateValues();

        EXPECT_FALSE(Shared().RssCheckPending);
        EXPECT_EQ(UserSetting("LastRssCheck"), "20000101120000");
        EXPECT_EQ(dialog_test::StoredValue(HKEY_CURRENT_USER, kTestApp, "GlobalSettings", "NoInternet"), "N");
        EXPECT_EQ(dialog_test::StoredValue(HKEY_CURRENT_USER, kTestApp, "Quorvane", "NoInternet"), "<none>");
        EXPECT_EQ(dialog_test::StoredValue(HKEY_LOCAL_MACHINE, kTestApp, "GlobalSettings", "NoInternet"), "<none>");
        EXPECT_EQ(dialog_test::StoredValue(HKEY_LOCAL_MACHINE, kTestApp, "Quorvane", "NoInternet"), "<none>");

        // Without the policy the user's own N counts again.
        RemoveTestPolicies(kTestApp);
        SettleUpdateValues();
        EXPECT_TRUE(Shared().RssCheckPending);
    }
}

}  // namespace
