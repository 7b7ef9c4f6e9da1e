#pragma once
#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/handles_win.h"
#include "net/network_settings.h"
#include "ui/dialog_frame_win.h"
#include "update/rss_check_win.h"

// What the RSS window takes from outside, so a test can stand in.
struct RssWindowEnvironment {
    std::function<NetworkSettings()> settings;
    std::string program;
    std::string ownVersion;
    // "Update Now": the About dialog, owned by the RSS window, starting its
    // update check at once (its own guards apply). The menu hands it over.
    std::function<void(HWND owner)> updateNow;
    // Reports the end of the check to the menu (its GetRssExit); the menu
    // hands it over, so this window never needs to know the menu's class.
    std::function<void(HWND menu, bool updateAvailable)> reportToMenu;

    // The program's settings, name and version; updateNow and reportToMenu
    // stay empty for the menu to fill.
    static RssWindowEnvironment Program();
};

// The RSS version check window. Loading it starts the check on a
// background thread; the result comes back to this window as a message.
// The window reports to the menu through reportToMenu once, then:
//  - an update: shows "Update Now" and "Exit" (when shown modally);
//  - no update: closes itself (at start-up at once, else after Timer1);
//  - an error: shown modally, "RSS Error - " and the description with
//    "Exit"; at start-up nothing shows: the error is kept in "UpdateLog".
// A server that stays silent longer than the network timeout counts as an
// error. Closing the window forgets a check still running and reports "no
// update"; its owner closing forgets it without a report.
class frmGetRss : public DialogFrame {
public:
    enum Control { txtStatus, lblSize, picButtons, cmdUpgrade, cmdExit, ControlCount };
    static constexpr UINT_PTR Timer1 = 1;

    explicit frmGetRss(RssWindowEnvironment environment = RssWindowEnvironment::Program());
    ~frmGetRss() override;

    // Creates the window, hidden and centred on menu, and starts the check.
    // modal: the window will be shown with Show(); else it stays hidden
    // unless it has an error to show.
    bool Load(HWND menu, bool modal);
    void Show();  // modal until closed
    void Unload();

    HWND ControlHwnd(Control control) const { return controls_[control]; }
    bool Checking() const { return job_ != nullptr; }
    bool Timer1Enabled() const { return timer1_; }

    void cmdUpgrade_Click();
    void cmdExit_Click();
    void Timer1_Timer();

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroyed() override;
    std::optional<StaticColours> ColoursOf(HWND control) const override;
    void OnDpiRelayout() override;
    SIZE ClientSize() const override;

private:
    struct Job;
    void Layout();
    void CheckDone();
    void Watchdog();
    void Conclude(const RssCheckOutcome& outcome);
    void SetStatus(const std::string& text);
    void ShowButtons(bool upgrade);
    void EnableTimer1();
    void Report(bool updateAvailable);

    RssWindowEnvironment env_;
    NetworkSettings settings_;
    HWND menu_ = nullptr;
    bool modal_ = false;
    bool destroyed_ = false;
    bool timer1_ = false;
    bool updateOffered_ = false;  // "Update Now" shown: Enter may act
    bool placing_ = false;        // the window is moving itself
    bool moved_ = false;          // someone else moved it: no more centring
    std::array<HWND, ControlCount> controls_{};
    int statusWidthTwips_ = 855;
    int statusHeightTwips_ = 255;
    std::shared_ptr<Job> job_;
};

// Runs the RSS version check for the menu window: modal (the yellow bulb)
// or loaded without waiting (start-up). It reports through environment's
// reportToMenu when the check ends.
void StartRssCheck(HWND menu, bool modal, const RssWindowEnvironment& environment);
