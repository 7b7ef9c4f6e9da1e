/*
 * Drives one update check from a dialog. Start fills an UpdateRequest from the environment, clears
 * old downloads and hands RunUpdateJob to a background thread through StartWindowWork. The
 * work-done message or the watchdog timer then reach Finish on the window's thread. UpdateCheck
 * and the thread share one Job through a shared_ptr, and UpdateJob's TakeOrAbandon decides which
 * side cleans up. Finish records the outcome, may start the installer and close the program, and
 * shows a message box last.
 */
#include "update/update_check_win.h"

#include <shellapi.h>

#include "common/log.h"
#include "common/shared_values.h"
#include "resources/version.h"
#include "settings/settings.h"
#include "ui/background_win.h"
#ifdef QV_RELEASE_KEY_HEADER
#include QV_RELEASE_KEY_HEADER  // a throw-away key for the update tests (CMake option)
#else
#include "update/release_key.h"
#endif
#include "update/update_download_win.h"

namespace {

constexpr char kCaption[] = "Check for Updates";
constexpr char kInstallerArguments[] = "/S /UPDATE";
// Past WinHTTP's own timeouts, for a request stuck beyond their reach.
constexpr unsigned long long kDeadlineSlackMs = 2000;

bool ShellStart(const std::string& verb, const std::string& file, const std::string& folder, HWND owner,
                DWORD& error) {
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof(info);
    // Done before returning: the program is about to end.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpVerb = verb.c_str();
    info.lpFile = file.c_str();
    // Silent, and the installer starts the menu again when it is done.
    info.lpParameters = kInstallerArguments;
    info.lpDirectory = folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (::ShellExecuteExA(&info)) return true;
    // Read at once, before other calls can change it; Finish tells ERROR_CANCELLED apart from
    // other codes.
    error = ::GetLastError();
    return false;
}

LocalTime Now() {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

// The log setting is written only when the check record itself was saved.
void Record(const std::string& started, const std::string& result, const std::string& log) {
    // The record is for the user's information; the check itself stands.
    if (MRegistry::SaveSettingOrLog(MRegistry::Scope::User, MRegistry::SettingName::UpdateChk, UpdateCheckRecord(started, result)))
        MRegistry::SaveSettingOrLog(MRegistry::Scope::User, MRegistry::SettingName::UpdateLog, log);
}

}  // namespace

// Shared with the work's thread: whoever comes second cleans up (see UpdateJob).
struct UpdateCheck::Job {
    // The thread fills result and state; this side reads result only once state is 1 or after
    // TakeOrAbandon.
    UpdateJob work;
};

UpdateCheckEnvironment UpdateCheckEnvironment::Program() {
    UpdateCheckEnvironment env;
    // A function, so the settings are read when each check starts.
    env.settings = &ReadNetworkSettings;
    env.program = QV_PROGRAM_TITLE;
    env.ownVersion = QV_VERSION_TEXT;
    env.releaseKey = kReleasePublicKey;
    env.messageBox = SystemMessageBox();
    env.startInstaller = &ShellStart;
    env.now = &Now;
    return env;
}

UpdateCheck::UpdateCheck(UpdateCheckHost& host, const Updater& updater, UpdateCheckEnvironment environment)
    : host_(host), updater_(updater), env_(std::move(environment)) {}

UpdateCheck::~UpdateCheck() {
    // No job means no check is running, so there is nothing to stop or abandon.
    if (!job_) return;
    // The timer stops first, so it no longer fires into this object.
    StopWatchdog(window_);
    // Finished but never taken (the dialog went first): the download goes.
    if (job_->work.TakeOrAbandon()) DiscardDownload(job_->work.result);
    LogLine("Update check: abandoned (the dialog closed)");
}

void UpdateCheck::Start() {
    if (job_) return;  // one check at a time
    // The start time comes from the environment's clock when one is set.
    started_ = DayMonthYearTime(env_.now ? env_.now() : Now());
    host_.UpdateCheckRunning(true, {});
    // shown_ holds the last status text, so the watchdog can skip repeats.
    host_.ShowUpdateStatus(shown_ = "Checking for Updates");

    UpdateRequest request;
    request.settings = env_.settings ? env_.settings() : NetworkSettings{};
    request.program = env_.program;
    request.ownVersion = env_.ownVersion;
    request.releaseKey = env_.releaseKey;
    // An empty downloadRoot means the temporary folder.
    request.downloadRoot = env_.downloadRoot.empty() ? TemporaryFolder() : env_.downloadRoot;
    // Downloads left by earlier checks are removed before this one starts.
    RemoveOldDownloads(request.downloadRoot);
    // Widened before multiplying; a 30 s timeout gives 30000 + 2000 = 32000 ms of silence before
    // the watchdog gives up.
    deadlineMs_ = static_cast<unsigned long long>(request.settings.timeoutSeconds) * 1000 + kDeadlineSlackMs;
    LogLine("Update check: asking " + request.settings.updateHost + " about " + request.program + " " +
            request.ownVersion);

    job_ = std::make_shared<Job>();
    // The lambda holds its own reference, so the Job outlives this object if the dialog closes
    // first.
    std::shared_ptr<Job> job = job_;
    window_ = host_.CheckWindow();
    // The request is copied into the lambda, so the thread holds nothing of this object.
    StartWindowWork(window_, [job, request] { RunUpdateJob(request, job->work); });
}

bool UpdateCheck::HandleMessage(UINT message, WPARAM wParam) {
    if (message == kWorkDoneMessage) {
        // state 1 means the work is done; a late message after Finish, with job_ null, is still
        // eaten.
        if (job_ && job_->work.state == 1) Finish();
        return true;
    }
    if (message == WM_TIMER && wParam == kWatchdogTimer) {
        Watchdog();
        return true;
    }
    return false;
}

void UpdateCheck::Watchdog() {
    if (!job_) return;
    UpdateJob& work = job_->work;
    if (work.state == 1) {
        Finish();
        return;
    }
    if (work.downloading) {
        const std::string text = DownloadingText(work.progress.Received(), work.progress.Expected());
        // The host is updated only when the downloading text changes.
        if (text != shown_) host_.ShowUpdateStatus(shown_ = text);
    }
    // IdleMs is the time since progress last moved; below the deadline the check keeps waiting.
    if (work.progress.IdleMs() <= deadlineMs_) return;
    // On true the work finished meanwhile and its own result is used; on false it is abandoned and
    // gets a failure result here.
    if (!work.TakeOrAbandon()) {
        // Given up: the work deletes its own download whenever it ends.
        work.result = UpdateResult{};
        work.result.kind = UpdateResult::Kind::Failed;
        work.result.description = "The update server did not answer in time. Try again later.";
        work.result.log = "Update Check Failed: " + work.result.description + "\r\n";
    }
    Finish();
}

void UpdateCheck::Finish() {
    HWND window = window_;
    StopWatchdog(window);
    // Moving job_ out leaves it null, so later messages and the destructor do nothing; the local
    // pointer keeps result alive here.
    const std::shared_ptr<Job> job = std::move(job_);
    UpdateResult& result = job->work.result;

    std::string log = started_ + " Checking for Updates\r\n" + result.log;
    // The box comes last and touches nothing of this check: while it is up
    // the dialog may close, and the check with it.
    std::string boxText;
    UINT boxIcon = 0;
    // Only stores the text and icon; the box is shown at the very end.
    const auto message = [&](const std::string& text, UINT icon) {
        boxText = text;
        boxIcon = icon;
    };
    // Each outcome calls this once: it appends to the log, shows the status, saves both settings
    // and writes a log line.
    const auto record = [&](const std::string& what) {
        log += what + "\r\n";
        host_.ShowUpdateStatus(what);
        Record(started_, what, log);
        LogLine("Update check: " + what + (result.description.empty() ? "" : " (" + result.description + ")"));
    };

    switch (result.kind) {
    case UpdateResult::Kind::NoUpdate:
        record("No New Updates Found");
        break;
    case UpdateResult::Kind::Failed:
        record("Update Check Failed");
        message("The check for updates failed.\r\n\r\n" + result.description, MB_ICONEXCLAMATION);
        break;
    case UpdateResult::Kind::Refused:
        record("Update Check Failed");
        message(result.description, MB_ICONSTOP);
        break;
    case UpdateResult::Kind::Ready: {
        Shared().AvailableUpdateInfo =
            "Version " + result.version + " Changes" + (result.notes.empty() ? "" : "\r\n\r\n" + result.notes);
        host_.ShowUpdateStatus("Update Downloaded - Installing");
        const char* verb = InstallerVerb(FolderWritable(updater_.ProgramFolder()));
        DWORD error = 0;
        const bool launched =
            env_.startInstaller && env_.startInstaller(verb, result.installer, result.folder, window, error);
        if (launched) {
            // The download's locks are released only after the installer started; on failure
            // DiscardDownload handles them.
            result.lock.reset();
            result.folderLock.reset();
        } else {
            LogLine("Update check: the installer did not start (system error " + std::to_string(error) + ")");
        }
        if (!launched) {
            log += "Installer not started (system error " + std::to_string(error) + ")\r\n";
            DiscardDownload(result);
            record("Update Check Failed");
            // A cancelled start, ERROR_CANCELLED, gets its own wording.
            message(error == ERROR_CANCELLED
                        ? "The update was not installed: starting its installer was cancelled."
                        : "The update's installer could not be started (system error " + std::to_string(error) + ").",
                    MB_ICONEXCLAMATION);
            break;
        }
        log += "Installer started (" + std::string(verb) + ")\r\n";
        record("Update Downloaded - Installing");
        // The installer replaces this program's files: the program makes way.
        if (updater_.CloseProgramToInstall) {
            // EndRequested is already set when the posted WM_CLOSE arrives.
            Shared().EndRequested = true;
            ::PostMessageA(window, WM_CLOSE, 0, 0);
        }
        break;
    }
    }
    // The host hears that the check ended, with the full log, before any box appears.
    host_.UpdateCheckRunning(false, log);
    if (boxText.empty() || !env_.messageBox) return;
    // Copied out first, since the box is modal and the dialog, with this object, may close while
    // it is up.
    const MessageBoxFunction box = env_.messageBox;
    box(window, boxText, kCaption, MB_OK | boxIcon);
}
