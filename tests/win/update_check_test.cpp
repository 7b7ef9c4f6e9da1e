/*
 * Tests the About dialog's update check end to end against a loopback server that all tests share.
 * The fixture points the program's settings at that server and swaps in its own environment: a
 * lower own version, the server's release key, a scratch download root, a message-box recorder and
 * a fixed clock. Check() opens the dialog, clicks the button and pumps messages until the check
 * ends. Tests then read the status line, the stored settings, the recorded boxes, the files left
 * in the download root and the server's request log. Further tests call the download-folder
 * helpers and the SDDL builders directly, reading the SDDL back through ParseSddl.
 */
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "about/frmAbout_win.h"
#include "update/update_check_win.h"
#include "update/update_download_win.h"
#include "ui/background_win.h"
#include "common/log.h"
#include "common/shared_values.h"
#include "dialog_support_win.h"
#include "dialogs/frmGetRss_win.h"
#include "loopback_server_win.h"
#include "settings/settings.h"
#include "test_support_win.h"

using namespace dialog_test;

namespace {

// The fixed time every check sees through env_.now, so each stored status and log line starts with
// the same timestamp on every run.
const LocalTime kNow{2026, 3, 5, 9, 7, 0};

// The About dialog's update button against the tests' server, which has
// published release 9.1.0 of a fixture program (it writes QV_MARKER when
// it runs) under a release key of its own, with answers good and bad.
class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server must be running before any setting names its address; Error() explains why it
        // is not.
        ASSERT_TRUE(server().Running()) << server().Error();
        MRegistry::SaveProgramSetting("UpdateHost", server().HostAndPort());
        MRegistry::SaveProgramSetting("NetTimeout", "2");
        // A Put under /.hold/ makes the server hold back the matching request, as the "server
        // never answers" and close-during-download tests use it; removing both paths clears any
        // hold an earlier test left behind.
        server().Remove("/.hold/updates/l50upd.asp");
        server().Remove("/.hold/pkg/good.exe");
        ::SetEnvironmentVariableA("QV_MARKER", marker_.c_str());

        // Starts from the program's real environment and replaces only what the tests control; own
        // version 1.0.0 sits below the published 9.1.0, so the "good" answer is an update.
        env_ = UpdateCheckEnvironment::Program();
        env_.ownVersion = "1.0.0";
        env_.releaseKey = server().ReleaseKey();
        env_.downloadRoot = downloads_.Path();
        env_.messageBox = boxes_.Function();
        env_.now = [] { return kNow; };
        aboutEnv_ = AboutEnvironment::Program();
        aboutEnv_.messageBox = boxes_.Function();
        // The lambda reads env_ through this when the button is clicked, so a test body may still
        // change env_ after SetUp and before Check.
        aboutEnv_.runUpdateCheck = [this](frmAbout& about) { about.StartUpdateCheck(env_); };
    }

    void TearDown() override {
        // The dialog goes first. The loop then releases held requests and waits up to 1 s at a
        // time for background work until it ends or the work bound passes, so a held request
        // cannot keep a thread blocked into the next test.
        about_.reset();
        ::SetEnvironmentVariableA("QV_MARKER", nullptr);
        for (const auto end = WorkDeadline(); Before(end);) {
            server().ReleaseHeld();
            if (WaitForBackgroundWork(1000)) break;
        }
        // A predicate that never holds makes this a plain 20 ms pump, which runs whatever the
        // finished work posted back.
        PumpUntil([] { return false; }, std::chrono::milliseconds(20));
        server().Remove("/.hold/updates/l50upd.asp");
        server().Remove("/.hold/pkg/good.exe");
    }

    // One server for every test, so each test sets its own answer and clears the request log when
    // it counts requests.
    static LoopbackServer& server() { return LoopbackServer::Shared(); }

    // Clicks "Check for Update" and waits for the check's result.
    void Check() {
        // A fresh dialog on each call; assigning it destroys any dialog an earlier Check left in
        // about_.
        about_ = std::make_unique<frmAbout>(aboutEnv_);
        ASSERT_TRUE(about_->Load(nullptr));
        about_->cmdWebUpdate_Click();
        // One message at a time: what the result posts (the dialog's close
        // after an installer started) stays queued for the test to see.
        const auto end = WorkDeadline();
        // Stops the moment UpdateChecking turns false and sleeps 10 ms whenever the queue is empty
        // instead of blocking in GetMessage.
        while (about_->UpdateChecking() && Before(end)) {
            MSG msg;
            if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::Sleep(10);
                continue;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        // If the work bound ran out with the check still going, the test fails here rather than
        // hanging.
        EXPECT_FALSE(about_->UpdateChecking());
    }

    // Once the dialog has closed, Hwnd is null and "<closed>" is returned without touching a
    // destroyed control.
    std::string UpdateLine() const { return about_->Hwnd() ? WindowText(about_->ControlHwnd(lblUpdate)) : "<closed>"; }
    std::string Stored(const char* key) const { return MRegistry::GetUserSetting(key, "<none>"); }

    // The download folders left in the download root, each with its files.
    std::vector<std::string> Downloads() const {
        // Entries read "folder\file", one level deep, so a folder left empty is not listed; tests
        // that must see such folders call FilesIn on the root itself.
        std::vector<std::string> left;
        for (const std::string& folder : FilesIn(downloads_.Path()))
            for (const std::string& file : FilesIn(downloads_.File(folder))) left.push_back(folder + "\\" + file);
        return left;
    }

    bool InstallerRan() const {
        // True once the fixture installer has written anything into the marker file named by
        // QV_MARKER, waiting up to the work bound.
        return PumpUntil([this] { return !ReadBytes(marker_).empty(); });
    }

    // Declaration order matters: markers_ exists before marker_ is built from it, and about_,
    // declared last, is destroyed before the scratch folders are removed.
    TestSettings settings_{"QuorvaneUpdateTest"};
    ScratchFolder downloads_{"update-downloads"};
    ScratchFolder markers_{"update-marker"};
    std::string marker_ = markers_.File("installer.txt");
    BoxRecorder boxes_;
    UpdateCheckEnvironment env_;
    AboutEnvironment aboutEnv_;
    std::unique_ptr<frmAbout> about_;
};

TEST_F(UpdateCheckTest, AVerifiedUpdateIsInstalledAndTheProgramMakesWay) {
    // "good" selects the server's correctly signed release; clearing the log makes the final
    // request count cover this test only.
    server().UseAnswer("good");
    server().ClearRequests();
    Check();
    // gtest evaluates the streamed message only on failure, so front() runs only when a box
    // exists.
    EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    EXPECT_EQ(UpdateLine(), "Update Downloaded - Installing");
    EXPECT_TRUE(InstallerRan());
    EXPECT_TRUE(Shared().EndRequested);
    EXPECT_EQ(Stored("UpdateChk"), "05/03/2026 09:07 Update Downloaded - Installing");
    // The size line must equal the byte count of the StockImporter.exe fixture, the program this
    // answer serves, and the verb logged here is "open".
    EXPECT_EQ(Stored("UpdateLog"),
              "05/03/2026 09:07 Checking for Updates\r\n"
              "Quorvane v1.0.0  New v9.1.0\r\n"
              "Quorvane-9.1.0-setup.exe " + std::to_string(ReadBytes(TestBinFolder() + "\\fixtures\\StockImporter.exe").size()) +
                  " bytes\r\n"
                  "SHA-256 ok\r\nSignature ok\r\nInstaller started (open)\r\nUpdate Downloaded - Installing\r\n");
    // Built from the answer's version and its change text.
    EXPECT_EQ(Shared().AvailableUpdateInfo, "Version 9.1.0 Changes\r\n\r\nFaster start-up");
    // The installer stays where it was verified, under a name of the
    // program's own making, not the server's; the dialog closes.
    const auto left = Downloads();
    // Exactly one file in one download folder: the verified installer was neither deleted nor
    // copied elsewhere.
    ASSERT_EQ(left.size(), 1u);
    // The part after the first backslash is the file name; rfind with position 0 below is a
    // starts-with test on the folder name.
    EXPECT_EQ(left[0].substr(left[0].find('\\') + 1), "Quorvane-9.1.0-setup.exe");
    EXPECT_EQ(left[0].rfind("Quorvane-update-", 0), 0u);
    // The dialog's close was posted by the result and left queued by Check; it runs here.
    EXPECT_TRUE(PumpUntil([this] { return about_->Hwnd() == nullptr; }));
    // Only what the check needs went to the server.
    const auto requests = server().Requests();
    // The query names only the program and its version, and the second request fetches the
    // package.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], "/updates/l50upd.asp?mode=check&name=Quorvane&ver=1.0.0");
    EXPECT_EQ(requests[1], "/pkg/good.exe");
}

// One row per bad server answer: serve sets up the server, message and lastLogLine are substrings
// of the box text and of the stored log, and icon is the exact MB_ICON flag expected.
struct FailureCase {
    const char* name;
    std::function<void()> serve;
    const char* message;  // part of the message box's text
    UINT icon;
    const char* lastLogLine;
};

class UpdateCheckFailure : public UpdateCheckTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UpdateCheckFailure, NothingIsRunOrKeptAndTheUserIsTold) {
    const auto& c = GetParam();
    // Runs after SetUp, so its Put or Remove overrides SetUp's cleanup of the same paths.
    c.serve();
    Check();
    EXPECT_EQ(UpdateLine(), "Update Check Failed");
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_NE(boxes_.boxes[0].text.find(c.message), std::string::npos) << boxes_.boxes[0].text;
    EXPECT_EQ(boxes_.boxes[0].caption, "Check for Updates");
    // Compared whole: exactly MB_OK plus the row's icon, with no other flags.
    EXPECT_EQ(boxes_.boxes[0].flags, MB_OK | c.icon);
    // The box is owned by the dialog, which stays open after a failure.
    EXPECT_EQ(boxes_.boxes[0].owner, about_->Hwnd());
    EXPECT_EQ(Stored("UpdateChk"), "05/03/2026 09:07 Update Check Failed");
    const std::string log = Stored("UpdateLog");
    EXPECT_NE(log.find(c.lastLogLine), std::string::npos) << log;
    EXPECT_TRUE(Downloads().empty());
    EXPECT_FALSE(Shared().EndRequested);
    EXPECT_NE(about_->Hwnd(), nullptr);
    // The button is enabled again so the user can retry.
    EXPECT_TRUE(::IsWindowEnabled(about_->ControlHwnd(cmdWebUpdate)));
    // 300 ms of pumping gives a wrongly started installer time to write the marker before the
    // marker is read as empty.
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(ReadBytes(marker_), "");
}

// Verification faults (tampered, forged, other key, unsigned) expect MB_ICONSTOP; faults in
// fetching or reading the answer expect MB_ICONEXCLAMATION.
const FailureCase kFailures[] = {
    {"tampered", [] { LoopbackServer::Shared().UseAnswer("tampered"); },
     "does not match what the update server announced (its size or SHA-256 differs)", MB_ICONSTOP,
     "SHA-256 does not match: deleted"},
    {"forged", [] { LoopbackServer::Shared().UseAnswer("forged"); }, "not signed by Pelto: its signature does not match",
     MB_ICONSTOP, "Signature does not match: deleted"},
    {"signed with another key", [] { LoopbackServer::Shared().UseAnswer("otherkey"); },
     "not signed by Pelto: its signature does not match", MB_ICONSTOP, "Signature does not match: deleted"},
    {"unsigned", [] { LoopbackServer::Shared().UseAnswer("unsigned"); },
     "The update to version 9.1.0 is not signed by Pelto, so it was not downloaded or installed.", MB_ICONSTOP,
     "Not signed: not downloaded"},
    {"download over plain http", [] { LoopbackServer::Shared().UseAnswer("plainhttp"); },
     "could not be used (the download only secure (https) addresses are used", MB_ICONEXCLAMATION,
     "Update Check Failed"},
    {"download missing", [] { LoopbackServer::Shared().UseAnswer("missing"); },
     "The server 127.0.0.1 does not have /pkg/nothere.exe (error 404).", MB_ICONEXCLAMATION, "(error 404)"},
    {"no answer (404)", [] { LoopbackServer::Shared().Remove("/updates/l50upd.asp"); },
     "The server 127.0.0.1 does not have /updates/l50upd.asp (error 404).", MB_ICONEXCLAMATION, "(error 404)"},
    {"malformed answer", [] { LoopbackServer::Shared().Put("/updates/l50upd.asp", "<update name=\"Quorvane\"><version>9.1"); },
     "The answer from the update server 127.0.0.1 could not be used (line", MB_ICONEXCLAMATION,
     "Update Check Failed"},
    {"oversized answer",
     [] { LoopbackServer::Shared().Put("/updates/l50upd.asp", "<update name=\"Quorvane\">" + std::string(100000, ' ') + "</update>"); },
     "was larger than expected (over 64 KB)", MB_ICONEXCLAMATION, "Update Check Failed"},
    {"server never answers",
     [] {
         // A good answer is served but the query itself is held, so the check can end only through
         // its network timeout.
         LoopbackServer::Shared().UseAnswer("good");
         LoopbackServer::Shared().Put("/.hold/updates/l50upd.asp", "");
     },
     "The update server did not answer in time. Try again later.", MB_ICONEXCLAMATION, "did not answer in time"},
};

// Test names keep only letters and digits from each row's name, as gtest requires; for example "no
// answer (404)" becomes "noanswer404".
INSTANTIATE_TEST_SUITE_P(Table, UpdateCheckFailure, ::testing::ValuesIn(kFailures), [](const auto& param) {
    std::string name;
    for (const char* p = param.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
});

TEST_F(UpdateCheckTest, NoUpdateIsRecordedQuietlyAndOldDownloadsGo) {
    ::CreateDirectoryA(downloads_.File("Quorvane-update-0123456789abcdef").c_str(), nullptr);
    WriteBytes(downloads_.File("Quorvane-update-0123456789abcdef\\old.exe"), "old");
    server().UseAnswer("noupdate");
    Check();
    EXPECT_EQ(UpdateLine(), "No New Updates Found");
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_EQ(Stored("UpdateChk"), "05/03/2026 09:07 No New Updates Found");
    EXPECT_EQ(Stored("UpdateLog"),
              "05/03/2026 09:07 Checking for Updates\r\nQuorvane v1.0.0 ok\r\nNo New Updates Found\r\n");
    // FilesIn on the root rather than Downloads(), so an emptied folder still left there would
    // also fail.
    EXPECT_TRUE(FilesIn(downloads_.Path()).empty());
    EXPECT_FALSE(Shared().EndRequested);
}

TEST_F(UpdateCheckTest, TheCheckAndItsOutcomeAreLogged) {
    std::vector<std::string> lines;
    const LogSink previous = SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
    server().UseAnswer("noupdate");
    Check();
    // The second check gets a 404 for the query itself.
    server().Remove("/updates/l50upd.asp");
    Check();
    SetLogSink(previous);
    const std::vector<std::string> expected{
        "Update check: asking " + server().HostAndPort() + " about Quorvane 1.0.0",
        "Update check: No New Updates Found",
        "Update check: asking " + server().HostAndPort() + " about Quorvane 1.0.0",
        "Update check: Update Check Failed (The server 127.0.0.1 does not have /updates/l50upd.asp (error 404).",
    };
    std::vector<std::string> checks;
    for (const std::string& line : lines)
        if (line.rfind("Update check: ", 0) == 0) checks.push_back(line.substr(0, expected[checks.size() % 4].size()));
    EXPECT_EQ(checks, expected);
}

TEST_F(UpdateCheckTest, TheSameVersionIsNoUpdate) {
    server().UseAnswer("good");
    // Equal to the published 9.1.0: nothing is downloaded.
    env_.ownVersion = "9.1.0";
    Check();
    EXPECT_EQ(UpdateLine(), "No New Updates Found");
    EXPECT_TRUE(Downloads().empty());
}

TEST_F(UpdateCheckTest, AProgramFolderTheUserCannotWriteAsksForElevation) {
    server().UseAnswer("good");
    // A folder that does not exist, which the check cannot write into.
    aboutEnv_.programFolder = "C:\\QvTests\\no-such-folder-" + std::to_string(::GetCurrentProcessId());
    std::vector<std::string> starts;
    env_.startInstaller = [&](const std::string& verb, const std::string& file, const std::string& folder, HWND,
                              DWORD&) {
        // Cutting the folder's length off the path leaves "\name", so the recorded start reads
        // "verb \name".
        starts.push_back(verb + " " + file.substr(folder.size()));
        // The file cannot be changed while it is being started.
        HANDLE writer = ::CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        // Opening the file for writing must fail while the starter runs: the file is held against
        // change at the moment it is started.
        EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
        if (writer != INVALID_HANDLE_VALUE) ::CloseHandle(writer);
        // Reporting a successful start makes the program ask to end.
        return true;
    };
    Check();
    // The verb is "runas", not the "open" logged for a writable program folder.
    EXPECT_EQ(starts, std::vector<std::string>{"runas \\Quorvane-9.1.0-setup.exe"});
    EXPECT_TRUE(Shared().EndRequested);
}

TEST_F(UpdateCheckTest, AnInstallerThatDoesNotStartLeavesTheProgramRunning) {
    server().UseAnswer("good");
    env_.startInstaller = [](const std::string&, const std::string&, const std::string&, HWND, DWORD& error) {
        // ERROR_CANCELLED becomes the "was cancelled" wording in the box below.
        error = ERROR_CANCELLED;  // the user said no to the elevation prompt
        return false;
    };
    Check();
    EXPECT_FALSE(Shared().EndRequested);
    EXPECT_EQ(UpdateLine(), "Update Check Failed");
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "The update was not installed: starting its installer was cancelled.");
    EXPECT_EQ(Stored("UpdateChk"), "05/03/2026 09:07 Update Check Failed");
    // The installer that did not start is deleted, not kept.
    EXPECT_TRUE(Downloads().empty());
    EXPECT_NE(about_->Hwnd(), nullptr);
}

TEST_F(UpdateCheckTest, TheButtonsGuardsStillComeFirst) {
    server().ClearRequests();
    // The guard is checked before any network work: one box, no request and no stored status.
    Shared().UpdateCheckDisabled = true;
    Check();
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "Internet Update Checking has been disabled on this computer");
    EXPECT_TRUE(server().Requests().empty());
    EXPECT_EQ(Stored("UpdateChk"), "<none>");
}

TEST_F(UpdateCheckTest, ClosingTheDialogDuringTheDownloadDiscardsIt) {
    server().UseAnswer("good");
    // The package request is held so the download is still running when the dialog closes.
    server().Put("/.hold/pkg/good.exe", "");
    server().ClearRequests();
    about_ = std::make_unique<frmAbout>(aboutEnv_);
    ASSERT_TRUE(about_->Load(nullptr));
    HWND dialog = about_->Hwnd();
    // Closes the dialog from outside once the download has begun.
    std::atomic<bool> stop{false};
    // Polls the server's request log every 20 ms and posts WM_CLOSE once the package was asked
    // for; stop lets it give up if the dialog closed some other way.
    std::thread closer([&] {
        for (const auto end = WorkDeadline(); !stop && Before(end);) {
            const auto lines = server().Requests();
            if (std::find(lines.begin(), lines.end(), "/pkg/good.exe") != lines.end()) {
                ::PostMessageA(dialog, WM_CLOSE, 0, 0);
                return;
            }
            ::Sleep(20);
        }
    });
    about_->cmdWebUpdate_Click();
    // Pumping runs the posted WM_CLOSE on this thread, which owns the dialog.
    EXPECT_TRUE(PumpUntil([this] { return about_->Hwnd() == nullptr; }));
    // Set before join so the thread need not wait out its bound.
    stop = true;
    closer.join();
    EXPECT_EQ(about_->Hwnd(), nullptr);
    // The abandoned check stores no status and shows no box.
    EXPECT_EQ(Stored("UpdateChk"), "<none>");
    EXPECT_TRUE(boxes_.boxes.empty());
    // Releasing the held download lets the background work finish and clean up before the checks
    // that follow.
    for (const auto end = WorkDeadline(); Before(end);) {
        server().ReleaseHeld();
        if (WaitForBackgroundWork(1000)) break;
    }
    EXPECT_EQ(RunningBackgroundWork(), 0);
    // The abandoned download cleaned up after itself.
    EXPECT_TRUE(Downloads().empty());
    // Not even an empty download folder is left in the root.
    EXPECT_TRUE(FilesIn(downloads_.Path()).empty());
    EXPECT_FALSE(Shared().EndRequested);
}

// The whole road from the yellow bulb's window: "Update Now" opens the About
// dialog, which checks, verifies, starts the installer and closes; the RSS
// window closes with it.
TEST_F(UpdateCheckTest, UpdateNowInTheRssWindowInstallsTheUpdate) {
    // The RSS settings point at the same server, whose feed item names version 9.1.0 of the
    // program in its category.
    MRegistry::SaveProgramSetting("RssHost", server().HostAndPort());
    MRegistry::SaveProgramSetting("RssFeed", "updatenow");
    server().Put("/rss/updatenow.xml",
                 "<rss version=\"2.0\"><channel><item><title>Quorvane Version 9.1.0</title><category>Quorvane"
                 "</category><description>Faster start-up</description></item></channel></rss>");
    server().UseAnswer("good");
    RssWindowEnvironment rssEnv = RssWindowEnvironment::Program();
    std::vector<bool> reports;
    // Records each availability report sent to the menu; exactly one "available" is expected.
    rssEnv.reportToMenu = [&](HWND, bool available) { reports.push_back(available); };
    // The RSS window's "Update Now" opens the About dialog with the fixture's aboutEnv_, so its
    // check runs with env_.
    rssEnv.updateNow = [this](HWND owner) { OpenAboutForUpdate(owner, aboutEnv_); };
    Shared().MenuShown = true;
    frmGetRss window(rssEnv);
    ASSERT_TRUE(window.Load(nullptr, true));
    // Waits for the feed check to finish before the button is clicked.
    ASSERT_TRUE(PumpUntil([&] { return !window.Checking(); }));
    EXPECT_EQ(reports, std::vector<bool>{true});
    window.cmdUpgrade_Click();
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_TRUE(InstallerRan());
    EXPECT_TRUE(Shared().EndRequested);
    // Both windows are gone; FindWindowA by class name finds no About dialog left anywhere.
    EXPECT_EQ(window.Hwnd(), nullptr);
    EXPECT_EQ(::FindWindowA("QuorvaneAbout", nullptr), nullptr);
    EXPECT_EQ(Stored("UpdateChk"), "05/03/2026 09:07 Update Downloaded - Installing");
}

// The update line's double-click shows the log of the check just made in
// this dialog, not the one read when it opened.
TEST_F(UpdateCheckTest, TheUpdateLineShowsTheLogJustWritten) {
    // An older log is stored before the dialog opens, so showing what was read at open would give
    // "an older log".
    MRegistry::SaveUserSetting("UpdateLog", "an older log");
    server().Remove("/updates/l50upd.asp");
    Check();
    ASSERT_EQ(UpdateLine(), "Update Check Failed");
    // Drops the failure's box so only the box from the double-click is counted.
    boxes_.boxes.clear();
    about_->lblUpdate_DblClick();
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, Stored("UpdateLog"));
    EXPECT_NE(boxes_.boxes[0].text.find("(error 404)"), std::string::npos) << boxes_.boxes[0].text;
}

TEST_F(UpdateCheckTest, NoUsableDownloadFolderIsRefusedNotReplacedByADrivesRoot) {
    server().UseAnswer("good");
    // A drive's root is refused as a download root; no other folder is tried instead.
    env_.downloadRoot = "C:\\";
    Check();
    EXPECT_EQ(UpdateLine(), "Update Check Failed");
    EXPECT_FALSE(Shared().EndRequested);
    EXPECT_EQ(ReadBytes(marker_), "");
}

TEST(UpdateDownloadWin, DownloadFoldersNeedAUsableRoot) {
    ScratchFolder root("download-root");
    // Empty, a bare drive, a drive's root, a relative path and a missing folder each give "".
    for (const std::string& bad : {std::string(), std::string("C:"), std::string("C:\\"), std::string("relative"),
                                   root.Path() + "\\missing"})
        EXPECT_EQ(MakeDownloadFolder(bad), "") << bad;
    const std::string made = MakeDownloadFolder(root.Path());
    ASSERT_FALSE(made.empty());
    // The new folder sits directly under the root, and its name starts with the download prefix.
    EXPECT_EQ(made.rfind(root.Path() + "\\Quorvane-update-", 0), 0u);
    EXPECT_NE(MakeDownloadFolder(root.Path()), made);  // a fresh one every time
}

// Only the user, SYSTEM and Administrators: nothing passed on from the root.
TEST(UpdateDownloadWin, ADownloadFolderHasItsOwnAccessList) {
    ScratchFolder root("download-acl");
    const std::string made = MakeDownloadFolder(root.Path());
    ASSERT_FALSE(made.empty());
    DWORD size = 0;
    ::GetFileSecurityA(made.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<char> buffer(size ? size : 1);
    ASSERT_TRUE(::GetFileSecurityA(made.c_str(), DACL_SECURITY_INFORMATION, buffer.data(), size, &size));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(::GetSecurityDescriptorControl(buffer.data(), &control, &revision));
    // Wine accepts an access list for a file but keeps none: it reports its
    // own default, which has no protection. Windows keeps what was given.
    if (!(control & SE_DACL_PROTECTED) && ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "wine_get_version"))
        GTEST_SKIP() << "Wine keeps no access lists for files";
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(buffer.data(), &present, &dacl, &defaulted));
    ASSERT_TRUE(present && dacl);
    // Three entries: the user, SYSTEM and Administrators, as the comment above the test states.
    EXPECT_EQ(dacl->AceCount, 3);
}

// Clearing old downloads removes its own folders but never walks through a
// link into what it points at.
TEST(UpdateDownloadWin, ClearingOldDownloadsNeverFollowsALink) {
    ScratchFolder root("download-links");
    ScratchFolder elsewhere("download-elsewhere");
    WriteBytes(elsewhere.File("precious.txt"), "keep me");
    ::CreateDirectoryA(root.File("Quorvane-update-00000000000000aa").c_str(), nullptr);
    WriteBytes(root.File("Quorvane-update-00000000000000aa\\old.exe"), "old");
    const std::string link = root.File("Quorvane-update-00000000000000bb");
    // Making symbolic links can need a privilege the test account lacks, so the test is skipped
    // rather than failed.
    if (!::CreateSymbolicLinkA(link.c_str(), elsewhere.Path().c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY))
        GTEST_SKIP() << "no symbolic links here (system error " << ::GetLastError() << ")";
    RemoveOldDownloads(root.Path());
    // The real folder is removed with its file, while the file behind the link below keeps its
    // text.
    EXPECT_EQ(::GetFileAttributesA(root.File("Quorvane-update-00000000000000aa").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ReadBytes(elsewhere.File("precious.txt")), "keep me");
    ::RemoveDirectoryA(link.c_str());
}

TEST(UpdateDownloadWin, FolderWritableTellsWritableFromNot) {
    ScratchFolder folder("writable");
    EXPECT_TRUE(FolderWritable(folder.Path()));
    // The probe file FolderWritable writes is removed again.
    EXPECT_TRUE(FilesIn(folder.Path()).empty());  // the probe is gone
    EXPECT_FALSE(FolderWritable(folder.Path() + "\\missing"));
    EXPECT_FALSE(TemporaryFolder().empty());
    // The temporary folder's path has no trailing backslash.
    EXPECT_NE(TemporaryFolder().back(), '\\');
}

}  // namespace

namespace {

// One access-allowed entry as read back: its SID as a string, its access mask and its ACE flags.
struct AceSeen {
    std::string sid;
    ACCESS_MASK mask;
    BYTE flags;
};

// What an access list in SDDL grants, entry by entry, and whether it is protected.
bool ParseSddl(const std::string& sddl, bool& isProtected, std::vector<AceSeen>& aces) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The descriptor is built from the text; on failure there is nothing to free.
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    bool ok = ::GetSecurityDescriptorControl(descriptor, &control, &revision) &&
              ::GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) && present && acl;
    isProtected = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; ok && i < acl->AceCount; ++i) {
        void* ace = nullptr;
        // Any entry that is not an access-allowed entry fails the parse, so deny entries cannot
        // pass unnoticed.
        ok = ::GetAce(acl, i, &ace) && static_cast<ACE_HEADER*>(ace)->AceType == ACCESS_ALLOWED_ACE_TYPE;
        if (!ok) break;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        char* sid = nullptr;
        ok = ::ConvertSidToStringSidA(&allowed->SidStart, &sid);
        if (ok) aces.push_back({sid, allowed->Mask, allowed->Header.AceFlags});
        ::LocalFree(sid);
    }
    ::LocalFree(descriptor);
    return ok;
}

// Wine keeps no access lists on files, so the lists the download asks for
// are checked as asked: protected, and the user may not change the verified
// installer or its folder in any way (owner rights included) until it has run.
TEST(UpdateDownloadWin, TheVerifiedInstallerIsReadAndRunOnlyForTheUser) {
    // An account SID of the usual shape; the SDDL builders only embed the text they are given.
    const std::string user = "S-1-5-21-1-2-3-1001";
    // Every right that would let its holder change the data, attributes, extended attributes,
    // access list or owner of the file, or delete it or anything in the folder.
    constexpr ACCESS_MASK kChange = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                    FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
    // Checks the installer file's list (false) and its folder's list (true).
    for (const bool folder : {false, true}) {
        bool isProtected = false;
        std::vector<AceSeen> aces;
        ASSERT_TRUE(ParseSddl(VerifiedDownloadSddl(user, folder), isProtected, aces)) << folder;
        EXPECT_TRUE(isProtected) << "nothing inherited from the temporary folder";
        std::map<std::string, ACCESS_MASK> granted;
        for (const AceSeen& ace : aces) {
            // Masks are ORed per SID, so rights split over several entries add up.
            granted[ace.sid] |= ace.mask;
            const BYTE inherit = ace.flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
            // Folder entries must pass to files and subfolders; file entries pass nothing on.
            EXPECT_EQ(inherit, folder ? OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE : 0) << ace.sid;
        }
        EXPECT_EQ(granted.size(), 4u);
        EXPECT_EQ(granted["S-1-5-18"], FILE_ALL_ACCESS) << "SYSTEM";
        EXPECT_EQ(granted["S-1-5-32-544"], FILE_ALL_ACCESS) << "Administrators";
        EXPECT_EQ(granted[user], FILE_GENERIC_READ | FILE_GENERIC_EXECUTE);
        // The S-1-3-4 entry replaces the rights an owner gets implicitly, so owning the installer
        // gives no way to change its access list.
        EXPECT_EQ(granted["S-1-3-4"], FILE_GENERIC_READ | FILE_GENERIC_EXECUTE) << "owner rights";
        EXPECT_EQ(granted[user] & kChange, 0u);
        EXPECT_EQ(granted["S-1-3-4"] & kChange, 0u);
    }

    bool isProtected = false;
    std::vector<AceSeen> aces;
    // The plain download folder: protected, with the user first, then SYSTEM, then Administrators.
    ASSERT_TRUE(ParseSddl(DownloadFolderSddl(user), isProtected, aces));
    EXPECT_TRUE(isProtected) << "the fresh folder inherits nothing from the temporary folder";
    ASSERT_EQ(aces.size(), 3u);
    EXPECT_EQ(aces[0].sid, user);
    EXPECT_EQ(aces[1].sid, "S-1-5-18");
    EXPECT_EQ(aces[2].sid, "S-1-5-32-544");
}

}  // namespace
