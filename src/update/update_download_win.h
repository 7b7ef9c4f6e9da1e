#pragma once
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "common/handles_win.h"
#include "net/http_win.h"
#include "net/network_settings.h"
#include "update/update_offer.h"

// The update check's work off the user-interface thread: ask the update
// server, and when it offers a newer signed release, download it into a
// fresh folder and verify it. Nothing here runs the download.

struct UpdateRequest {
    NetworkSettings settings;
    std::string program;
    std::string ownVersion;
    std::array<std::uint8_t, 65> releaseKey{};
    std::string downloadRoot;  // fresh folders are made here (see MakeDownloadFolder)
};

struct UpdateResult {
    enum class Kind {
        NoUpdate,  // the server knows nothing newer
        Failed,    // no answer, or one that cannot be used (description says why)
        Refused,   // the download did not verify, or the offer was unsigned: nothing kept
        Ready,     // downloaded and verified: installer is locked against changes
    };
    Kind kind = Kind::Failed;
    std::string version;      // the version offered, when there was one
    std::string notes;        // what the server says changed
    std::string description;  // Failed and Refused: for the user
    std::string log;          // lines for the "UpdateLog" record
    std::string folder;       // Ready: the fresh folder
    std::string installer;    // Ready: the verified file in it, named by LocalInstallerName
    unique_hfile lock;        // Ready: open, so the file cannot be changed until it has started
    unique_hfile folderLock;  // Ready: the folder, through which its access list is given back
};

// Shared between the work and the window waiting for it. Whoever comes
// second cleans up: the window takes a finished result; work that has been
// abandoned deletes its own download.
struct UpdateJob {
    HttpProgress progress;
    std::atomic<bool> downloading{false};
    UpdateResult result;
    std::atomic<int> state{0};  // 0 running, 1 finished, 2 abandoned

    // The window's side: true when the result is its to take, false when the
    // work is still running and is now abandoned.
    bool TakeOrAbandon();
};

// Blocking: the whole check, for a background thread.
void RunUpdateJob(const UpdateRequest& request, UpdateJob& job);

// Closes the lock and deletes the file and its folder.
void DiscardDownload(UpdateResult& result);

// Makes a fresh folder for one download in root, open only to the user,
// SYSTEM and Administrators (whatever root would pass on). Empty when root
// is no usable folder (empty, relative, a drive's root, missing) or the
// folder cannot be made: the download then has nowhere to go.
std::string MakeDownloadFolder(const std::string& root);

// The access lists, as SDDL, of a download for the user with the SID given:
// its folder while it is fetched (the user, SYSTEM and Administrators; nothing
// passed on from the root), and the verified file and its folder until the
// installer has run: the user may read and run them only, owner rights
// included, so no program of the user's can swap the installer before it
// starts elevated or while it reads itself.
std::string DownloadFolderSddl(const std::string& userSid);
std::string VerifiedDownloadSddl(const std::string& userSid, bool folder);

// Removes folders that earlier checks left in root (their installers have
// long run); folders still in use stay. A junction or symbolic link is never
// followed: whatever it points at is not ours.
void RemoveOldDownloads(const std::string& root);

// True when the user can create files in folder.
bool FolderWritable(const std::string& folder);

// The user's temporary folder, without a trailing backslash.
std::string TemporaryFolder();
