#pragma once
#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/network_settings.h"
#include "ui/dialog_parts_win.h"
#include "update/update_schedule.h"
#include "update/updater.h"

// What the check takes from outside, so that a test can stand in.
struct UpdateCheckEnvironment {
    std::function<NetworkSettings()> settings;
    std::string program;
    std::string ownVersion;
    // Downloads must be signed with the private half of this key.
    std::array<std::uint8_t, 65> releaseKey{};
    std::string downloadRoot;  // empty: the user's temporary folder
    MessageBoxFunction messageBox;
    // Starts the verified installer with verb ("open" or "runas"); false with
    // the system's error code when it did not start.
    std::function<bool(const std::string& verb, const std::string& file, const std::string& folder, HWND owner,
                       DWORD& error)>
        startInstaller;
    std::function<LocalTime()> now;

    static UpdateCheckEnvironment Program();
};

// The window a check runs in (the About dialog): it owns the check, forwards
// kWorkDoneMessage and the watchdog timer to HandleMessage, and is told how
// the check goes.
class UpdateCheckHost {
public:
    // Owner of the check's message boxes; gets its messages and timer.
    virtual HWND CheckWindow() const = 0;
    // A progress or result text for the update line.
    virtual void ShowUpdateStatus(const std::string& text) = 0;
    // The check has begun (running) or ended; at the end log is the record
    // just written to "UpdateLog" (empty when nothing was recorded).
    virtual void UpdateCheckRunning(bool running, const std::string& log) = 0;

protected:
    ~UpdateCheckHost() = default;
};

// The update check behind the About dialog's "Check for Update" button, run
// once its guards have passed. The server's answer and any download are
// fetched off the user-interface thread while the dialog stays usable; the
// result comes back as a posted message, and the watchdog gives up on a
// server gone quiet. An installer runs only after its size, SHA-256 and
// signature have been verified; once it has started, the dialog is closed
// and Shared().EndRequested set. The check is recorded in the user settings
// "UpdateChk" and "UpdateLog". Destroying the check abandons it and its
// download.
class UpdateCheck {
public:
    UpdateCheck(UpdateCheckHost& host, const Updater& updater, UpdateCheckEnvironment environment);
    ~UpdateCheck();
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    void Start();
    bool Running() const { return job_ != nullptr; }
    // The host's messages: true when this one was the check's.
    bool HandleMessage(UINT message, WPARAM wParam);

private:
    struct Job;
    void Watchdog();
    void Finish();

    UpdateCheckHost& host_;
    const Updater& updater_;
    UpdateCheckEnvironment env_;
    std::shared_ptr<Job> job_;
    HWND window_ = nullptr;
    std::string started_;
    std::string shown_;
    unsigned long long deadlineMs_ = 0;
};
