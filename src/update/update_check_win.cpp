#include "update/update_check_win.h"

#include <shellapi.h>

#include <memory>

#include "about/frmAbout_win.h"
#ifdef QV_RELEASE_KEY_HEADER
#include QV_RELEASE_KEY_HEADER  // a throw-away key for the update tests (CMake option)
#else
#include "update/release_key.h"
#endif
#include "update/update_download_win.h"
#include "ui/background_win.h"
#include "common/shared_values.h"
#include "resources/version.h"
#include "settings/settings.h"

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
    error = ::GetLastError();
    return false;
}

LocalTime Now() {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

// Waits for the job while the dialog's messages run. False when the dialog
// went away (or the program is quitting) and the job was abandoned.
bool WaitForJob(frmAbout& about, HWND dialog, UpdateJob& job, unsigned long long deadlineMs,
                UpdateResult& timedOut) {
    std::string shown;
    for (;;) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                if (job.TakeOrAbandon()) DiscardDownload(job.result);
                return false;
            }
            if (::IsWindow(dialog) && ::IsDialogMessageA(dialog, &msg)) continue;
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        if (about.Hwnd() != dialog || !::IsWindow(dialog)) {
            if (job.TakeOrAbandon()) DiscardDownload(job.result);
            return false;
        }
        if (job.state == 1) return true;
        if (job.downloading) {
            const std::string text = DownloadingText(job.progress.Received(), job.progress.Expected());
            if (text != shown) about.SetUpdateLine(shown = text);
        }
        if (job.progress.IdleMs() > deadlineMs) {
            if (job.TakeOrAbandon()) return true;  // finished just now after all
            timedOut.kind = UpdateResult::Kind::Failed;
            timedOut.description = "The update server did not answer in time. Try again later.";
            timedOut.log = "Update Check Failed: " + timedOut.description + "\r\n";
            return true;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
}

void Record(const std::string& started, const std::string& result, const std::string& log) {
    try {
        MRegistry::SaveUserSetting("UpdateChk", UpdateCheckRecord(started, result));
        MRegistry::SaveUserSetting("UpdateLog", log);
    } catch (const QvError&) {
        // The record is for the user's information; the check itself stands.
    }
}

}  // namespace

UpdateCheckEnvironment UpdateCheckEnvironment::Program() {
    UpdateCheckEnvironment env;
    env.settings = &ReadNetworkSettings;
    env.program = QV_PROGRAM_TITLE;
    env.ownVersion = QV_VERSION_TEXT;
    env.releaseKey = kReleasePublicKey;
    env.messageBox = SystemMessageBox();
    env.startInstaller = &ShellStart;
    env.now = &Now;
    return env;
}

void RunUpdateCheck(frmAbout& about) { RunUpdateCheckWith(about, UpdateCheckEnvironment::Program()); }

void RunUpdateCheckWith(frmAbout& about, const UpdateCheckEnvironment& env) {
    HWND dialog = about.Hwnd();
    Updater* updater = about.oWod();
    if (!dialog || !updater) return;
    const std::string started = DayMonthYearTime(env.now ? env.now() : Now());
    HWND button = about.ControlHwnd(cmdWebUpdate);
    ::EnableWindow(button, FALSE);  // one check at a time
    about.SetUpdateLine("Checking for Updates");

    UpdateRequest request;
    request.settings = env.settings ? env.settings() : NetworkSettings{};
    request.program = env.program;
    request.ownVersion = env.ownVersion;
    request.releaseKey = env.releaseKey;
    request.downloadRoot = env.downloadRoot.empty() ? TemporaryFolder() : env.downloadRoot;
    RemoveOldDownloads(request.downloadRoot);

    auto job = std::make_shared<UpdateJob>();
    StartBackgroundWork([job, request] { RunUpdateJob(request, *job); }, nullptr, 0);
    UpdateResult timedOut;
    const unsigned long long deadline =
        static_cast<unsigned long long>(request.settings.timeoutSeconds) * 1000 + kDeadlineSlackMs;
    if (!WaitForJob(about, dialog, *job, deadline, timedOut)) return;
    UpdateResult& result = job->state == 1 ? job->result : timedOut;

    std::string log = started + " Checking for Updates\r\n" + result.log;
    const auto message = [&](const std::string& text, UINT icon) {
        if (env.messageBox) env.messageBox(dialog, text, kCaption, MB_OK | icon);
    };
    const auto finish = [&](const std::string& outcome) {
        about.SetUpdateLine(outcome);
        Record(started, outcome, log + outcome + "\r\n");
    };

    switch (result.kind) {
    case UpdateResult::Kind::NoUpdate:
        finish("No New Updates Found");
        break;
    case UpdateResult::Kind::Failed:
        finish("Update Check Failed");
        message("The check for updates failed.\r\n\r\n" + result.description, MB_ICONEXCLAMATION);
        break;
    case UpdateResult::Kind::Refused:
        finish("Update Check Failed");
        message(result.description, MB_ICONSTOP);
        break;
    case UpdateResult::Kind::Ready: {
        Shared().AvailableUpdateInfo =
            "Version " + result.version + " Changes" + (result.notes.empty() ? "" : "\r\n\r\n" + result.notes);
        about.SetUpdateLine("Update Downloaded - Installing");
        const char* verb = InstallerVerb(FolderWritable(updater->ProgramFolder()));
        DWORD error = 0;
        const bool launched = env.startInstaller && env.startInstaller(verb, result.installer, result.folder, dialog, error);
        if (result.lock != INVALID_HANDLE_VALUE) ::CloseHandle(result.lock);
        result.lock = INVALID_HANDLE_VALUE;
        if (!launched) {
            log += "Installer not started (system error " + std::to_string(error) + ")\r\n";
            DiscardDownload(result);
            finish("Update Check Failed");
            message(error == ERROR_CANCELLED
                        ? "The update was not installed: starting its installer was cancelled."
                        : "The update's installer could not be started (system error " + std::to_string(error) + ").",
                    MB_ICONEXCLAMATION);
            break;
        }
        log += "Installer started (" + std::string(verb) + ")\r\n";
        finish("Update Downloaded - Installing");
        // The installer replaces this program's files: the program makes way.
        if (updater->CloseProgramToInstall) {
            Shared().EndRequested = true;
            ::PostMessageA(dialog, WM_CLOSE, 0, 0);
        }
        break;
    }
    }
    if (::IsWindow(dialog) && about.Hwnd() == dialog) ::EnableWindow(button, TRUE);
}
