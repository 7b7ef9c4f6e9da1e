#pragma once
#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "net/network_settings.h"
#include "update/update_schedule.h"
#include "ui/dialog_parts_win.h"

class frmAbout;

// The update check behind the About dialog's "Check for Update" button. The
// dialog calls it only once its guards have passed, so the dialog's updater
// object (frmAbout::oWod) exists and checking is allowed. It runs on the
// user-interface thread; it reports through the dialog (SetUpdateLine, the
// dialog's window as owner of any message), records the check in the user
// settings "UpdateChk" and "UpdateLog", and sets Shared().EndRequested when
// the program must end so that an update can be installed.
void RunUpdateCheck(frmAbout& about);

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

// The check: the server's answer and any download are fetched off the
// user-interface thread while the dialog shows progress and stays usable;
// closing the dialog abandons the check and its download. An installer runs
// only after its size, SHA-256 and signature have been verified. When it has
// started, the dialog closes and the program is asked to end.
void RunUpdateCheckWith(frmAbout& about, const UpdateCheckEnvironment& environment);
