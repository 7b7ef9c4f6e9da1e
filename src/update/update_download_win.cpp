/*
 * Runs the update check away from the user-interface thread and manages where its download lives
 * on disk. RunUpdateJob calls Check, which fetches the server's answer with a size cap, reads it
 * into an offer and, for a signed newer release, downloads it into a fresh folder. The file is
 * then hashed through a handle that blocks writers, compared with the announced size and SHA-256,
 * and its signature checked, before LockDown narrows the access lists of the file and its folder.
 * Every failure goes through Fail or Refuse, which delete the download first. UpdateJob's atomic
 * state decides whether the window or the finished work cleans up.
 */
#include "update/update_download_win.h"

#include <bcrypt.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/log.h"
#include "net/crypto_win.h"
#include "net/http_url.h"
#include "net/xml_win.h"

namespace {

// Caps the server's answer at 64 KiB; the installer's own limit is the size the answer announces.
constexpr std::uint64_t kMaxAnswerBytes = 64 * 1024;
// Shared by MakeDownloadFolder and RemoveOldDownloads, so that only folders made here are ever
// cleaned up.
constexpr char kFolderPrefix[] = "Quorvane-update-";

// Sixteen hex digits from eight random bytes. They keep a folder's name from being known in
// advance.
std::string RandomName() {
    unsigned char bytes[8] = {};
    // A negative NTSTATUS means failure. The eight bytes then come from the tick count XORed with
    // the process id moved into the upper 32 bits, which differ between runs but are not random.
    if (::BCryptGenRandom(nullptr, bytes, sizeof(bytes), BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0) {
        const ULONGLONG tick = ::GetTickCount64() ^ (static_cast<ULONGLONG>(::GetCurrentProcessId()) << 32);
        std::memcpy(bytes, &tick, sizeof(bytes));
    }
    return HexText(bytes, sizeof(bytes));
}

// The current user's SID as text ("S-1-5-21-…"), empty when unknown.
std::string UserSid() {
    // The token handle closes itself on every return path.
    unique_handle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return {};
    // This first call only learns the buffer size it needs.
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    // At least one byte, so data() is valid even when no size came back; the second call then
    // fails and the result is empty.
    std::vector<std::uint8_t> buffer(size ? size : 1);
    if (!::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return {};
    char* text = nullptr;
    // ConvertSidToStringSidA allocates the text, and LocalFree must release it once it has been
    // copied.
    if (!::ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return {};
    std::string sid = text;
    ::LocalFree(text);
    return sid;
}

// An absolute folder that is not a drive's root ("C:", "C:\\"), and exists.
bool UsableRoot(const std::string& root) {
    // Needs more than three characters, so "C:" and "C:\" are refused while "C:\x" passes.
    // Relative paths match neither form.
    const bool drivePath = root.size() > 3 && root[1] == ':' && root[2] == '\\';
    // UNC form: two leading backslashes, as in "\\server\share".
    const bool uncPath = root.size() > 2 && root[0] == '\\' && root[1] == '\\';
    if (!drivePath && !uncPath) return false;
    // Relative and missing roots are both refused, as is a path that names a file.
    const DWORD attributes = ::GetFileAttributesA(root.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Gives the object behind handle the access list in sddl, protected.
bool ApplyAccessList(HANDLE handle, const std::string& sddl) {
    // Parsed fresh for each call and freed below whether or not it was applied.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    // Stays ERROR_INVALID_SECURITY_DESCR when the SDDL carries no DACL.
    DWORD error = ERROR_INVALID_SECURITY_DESCR;
    // PROTECTED_DACL_SECURITY_INFORMATION stops inheritance from the parent, so only the listed
    // entries apply.
    if (::GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) && present)
        error = ::SetSecurityInfo(handle, SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  acl, nullptr);
    ::LocalFree(descriptor);
    ::SetLastError(error);
    // The error is put back into the thread's last error so that callers such as Check can report
    // it through GetLastError.
    return error == ERROR_SUCCESS;
}

// The verified file and its folder become read-and-run for the user, through
// the handles that checked them: nothing is reached by its path again.
bool LockDown(UpdateResult& r) {
    // Fetched before the folder is opened, but the && chain below still demands it.
    const std::string sid = UserSid();
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target.
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileA open a folder at all.
    r.folderLock.reset(::CreateFileA(r.folder.c_str(), READ_CONTROL | WRITE_DAC,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // The file's list is narrowed before the folder's. If the SID or the folder handle is missing,
    // no list is changed and the call returns false.
    return !sid.empty() && r.folderLock && ApplyAccessList(r.lock.get(), VerifiedDownloadSddl(sid, false)) &&
           ApplyAccessList(r.folderLock.get(), VerifiedDownloadSddl(sid, true));
}

// Builds the user's message for an answer that arrived but could not be read; why is the parser's
// or reader's problem text.
std::string Unreadable(const std::string& host, const std::string& why) {
    return "The answer from the update server " + host + " could not be used (" + why +
           "). Try again later, or contact Pelto support if this goes on.";
}

// The file's size and SHA-256, read through handle from its start.
bool HashFile(HANDLE handle, std::uint64_t& size, std::array<std::uint8_t, 32>& digest) {
    // Seeks to the start before hashing, so the result does not depend on where the handle was
    // left.
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) return false;
    // Ok() is checked because the hash object can fail to set up, and nothing would then be
    // verified.
    Sha256 hash;
    if (!hash.Ok()) return false;
    // Reads 64 KiB at a time; size counts the bytes actually hashed, not a size reported by the
    // file system.
    std::vector<char> buffer(64 * 1024);
    size = 0;
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return false;
        // A successful read of zero bytes is end of file.
        if (read == 0) break;
        hash.Update(buffer.data(), read);
        size += read;
    }
    const auto finished = hash.Finish();
    // Finish yields nothing when the digest could not be produced.
    if (!finished) return false;  // not computed: nothing is verified
    digest = *finished;
    return true;
}

// Refused is for a download or offer that did not pass verification, unlike Fail, which is for
// problems with the network or the disk. Both delete any download first, so nothing refused stays
// on disk.
void Refuse(UpdateResult& result, std::string description, const std::string& logLine) {
    DiscardDownload(result);
    result.kind = UpdateResult::Kind::Refused;
    result.description = std::move(description);
    result.log += logLine + "\r\n";
}

// The description is both shown to the user and logged after a fixed prefix.
void Fail(UpdateResult& result, std::string description) {
    DiscardDownload(result);
    result.kind = UpdateResult::Kind::Failed;
    result.description = std::move(description);
    result.log += "Update Check Failed: " + result.description + "\r\n";
}

// Steps run in order, and each failure returns at once through Fail or Refuse. Kind is set to
// Ready only at the end, after every check has passed.
void Check(const UpdateRequest& rq, UpdateJob& job, UpdateResult& r) {
    const NetworkSettings& s = rq.settings;
    // The host comes from the user's settings, so a bad name is reported together with its setting
    // key.
    const auto server = ParseServerName(s.updateHost);
    if (!server) {
        Fail(r, "The update server name \"" + s.updateHost + "\" in the settings is not valid (setting " +
                    kUpdateHostKey + ").");
        return;
    }
    std::string url = SecureUrl(*server, UpdateCheckPath(rq.program, rq.ownVersion));
    if (s.plainHttpToLoopback && IsLoopbackHost(server->host)) url.replace(0, 5, "http");
    HttpOptions options;
    // For example, 30 seconds becomes 30000 ms; the download below uses the same timeout.
    options.timeoutMs = s.timeoutSeconds * 1000;
    options.maxBytes = kMaxAnswerBytes;
    options.plainHttpToLoopback = s.plainHttpToLoopback;
    // Progress is shared through job, so the window can show it while this blocks.
    const HttpResult answer = HttpGet(url, options, &job.progress);
    if (!answer.Ok()) {
        Fail(r, DescribeProblem(answer.problem));
        return;
    }
    const XmlDocument document = ParseXml(answer.body);
    if (!document.ok) {
        Fail(r, Unreadable(server->host, document.error));
        return;
    }
    const AnswerReading reading = ReadUpdateAnswer(document.root, rq.program, rq.ownVersion, s.plainHttpToLoopback);
    // Gives log lines such as "Prog v1.2 ok".
    const std::string us = rq.program + " v" + rq.ownVersion;
    if (reading.kind == AnswerKind::Invalid) {
        Fail(r, Unreadable(server->host, reading.problem));
        return;
    }
    if (reading.kind == AnswerKind::NoUpdate) {
        r.kind = UpdateResult::Kind::NoUpdate;
        r.log += us + " ok\r\n";
        return;
    }

    // From here the log records the offered version even when the download is later refused.
    const UpdateOffer& offer = reading.offer;
    r.version = offer.version;
    r.notes = offer.notes;
    r.log += us + "  New v" + offer.version + "\r\n";
    if (!offer.signature) {
        // Nothing unsigned is even fetched.
        Refuse(r, "The update to version " + offer.version +
                      " is not signed by Pelto, so it was not downloaded or installed. Please contact Pelto support.",
               "Not signed: not downloaded");
        return;
    }

    // The saved file's name is built from the program and version and not taken from the server.
    // An empty name means the version did not parse.
    const std::string localName = LocalInstallerName(rq.program, offer.version);
    // A new, randomly named folder for each check, made with a per-user access list.
    r.folder = MakeDownloadFolder(rq.downloadRoot);
    if (r.folder.empty() || localName.empty()) {
        Fail(r, "No folder for the download could be made in \"" + rq.downloadRoot + "\".");
        return;
    }
    r.installer = r.folder + "\\" + localName;
    // CREATE_NEW fails if the name already exists, and share mode 0 stops anyone else from opening
    // the file while it is written.
    unique_hfile file(::CreateFileA(r.installer.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        Fail(r, "The download could not be saved in " + r.folder + " (system error " +
                    std::to_string(::GetLastError()) + ").");
        return;
    }
    // Tells the window that the download phase, not the answer, is now under way.
    job.downloading = true;
    job.progress.SetExpected(offer.size);
    HttpOptions download = options;
    // The transfer is capped at the announced size. A larger body comes back as TooLarge, which is
    // refused below.
    download.maxBytes = offer.size;  // not a byte more than announced
    bool written = true;
    // The callback returns whether each chunk was fully written. written keeps the outcome so it
    // can be checked once HttpGet returns.
    const HttpResult got = HttpGet(ToString(offer.url), download, &job.progress, [&](const char* data, std::size_t n) {
        DWORD wrote = 0;
        written = ::WriteFile(file.get(), data, static_cast<DWORD>(n), &wrote, nullptr) && wrote == n;
        return written;
    });
    // The write handle is closed before reopening, because its share mode 0 would make the read
    // open below fail.
    file.reset();
    if (!written) {
        Fail(r, "The download could not be saved in " + r.folder + ".");
        return;
    }
    // Checked before Ok(), so an oversized body is refused rather than reported as a plain network
    // failure.
    if (got.problem.kind == NetFailure::TooLarge) {
        Refuse(r, "The download is larger than the update server announced. It was deleted and not installed. Try "
                  "again later, or contact Pelto support if this goes on.",
               "Download larger than announced: deleted");
        return;
    }
    if (!got.Ok()) {
        Fail(r, DescribeProblem(got.problem));
        return;
    }

    // From here the file cannot change under us: hashed through the handle
    // that keeps it locked until the installer has started.
    r.lock.reset(::CreateFileA(r.installer.c_str(), GENERIC_READ | READ_CONTROL | WRITE_DAC, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // The size and digest are taken from the bytes read through the lock, not from what was
    // written.
    std::uint64_t size = 0;
    std::array<std::uint8_t, 32> digest{};
    // A missing lock and a failed hash are both reported as a read-back failure.
    if (!r.lock || !HashFile(r.lock.get(), size, digest)) {
        Fail(r, "The download could not be read back from " + r.folder + ".");
        return;
    }
    r.log += localName + " " + std::to_string(size) + " bytes\r\n";
    // Size and hash are compared before the signature, so the signature is only checked against
    // bytes that match the announcement.
    if (size != offer.size || digest != offer.sha256) {
        Refuse(r, "The downloaded update does not match what the update server announced (its size or SHA-256 "
                  "differs). It may have been damaged or changed on the way. It was deleted and not installed; "
                  "try again later.",
               "SHA-256 does not match: deleted");
        return;
    }
    r.log += "SHA-256 ok\r\n";
    // The signature covers name, version, size and SHA-256 together. A valid signature therefore
    // binds the hash just checked to this release.
    if (!VerifyP256Signature(rq.releaseKey, SignedStatement(offer.name, offer.version, offer.size, offer.sha256),
                             *offer.signature)) {
        Refuse(r, "The downloaded update is not signed by Pelto: its signature does not match. It was deleted and "
                  "not installed. Please contact Pelto support.",
               "Signature does not match: deleted");
        return;
    }
    r.log += "Signature ok\r\n";
    // On failure, GetLastError reports the code that ApplyAccessList stored.
    if (!LockDown(r)) {
        Fail(r, "The downloaded update could not be protected against changes in " + r.folder +
                    " (system error " + std::to_string(::GetLastError()) + ").");
        return;
    }
    // Here lock and folderLock are both still open; they stay with the result until the installer
    // has started or DiscardDownload runs.
    r.kind = UpdateResult::Kind::Ready;
}

}  // namespace

// Tries to move state from 0 (running) to 2 (abandoned). If that succeeds, the work is still
// running, so its transfer is cancelled and false is returned. If it fails, the state was already
// 1 and the result is the window's.
bool UpdateJob::TakeOrAbandon() {
    int expected = 0;
    if (state.compare_exchange_strong(expected, 2)) {
        progress.Cancel();
        return false;
    }
    return true;
}

// The mirror image of TakeOrAbandon. Only one of the two compare-exchanges can succeed, so either
// the window or this thread cleans up, never both.
void RunUpdateJob(const UpdateRequest& request, UpdateJob& job) {
    UpdateResult result;
    // Only std::exception is caught; it turns into an ordinary Failed result carrying its log.
    try {
        Check(request, job, result);
    } catch (const std::exception&) {
        Fail(result, "The update check failed unexpectedly. Try again later.");
    }
    // The result is stored before state becomes 1, so a window that sees 1 finds it complete.
    job.result = std::move(result);
    int expected = 0;
    // Abandoned meanwhile: nobody will start the installer, so it goes.
    if (!job.state.compare_exchange_strong(expected, 1)) DiscardDownload(job.result);
}

// Full access for the user, SYSTEM and Administrators, inherited by objects and containers. "P"
// protects the list from the parent's entries.
std::string DownloadFolderSddl(const std::string& userSid) {
    return "D:P(A;OICI;FA;;;" + userSid + ")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
}

// folder chooses object and container inheritance. The file's entries carry no inheritance flags.
std::string VerifiedDownloadSddl(const std::string& userSid, bool folder) {
    // OWNER RIGHTS (S-1-3-4) takes from the user, who owns the file, the
    // owner's implicit right to change its access list.
    const std::string inherit = folder ? "OICI" : "";
    // The access mask given to the user and to OWNER RIGHTS, in place of full access.
    constexpr char kReadAndRun[] = "0x1200a9";
    return "D:P(A;" + inherit + ";FA;;;SY)(A;" + inherit + ";FA;;;BA)(A;" + inherit + ";" + kReadAndRun + ";;;" +
           userSid + ")(A;" + inherit + ";" + kReadAndRun + ";;;S-1-3-4)";
}

// Safe to call at any stage: each step is skipped when its field is empty. fields are cleared, so
// a second call does nothing.
void DiscardDownload(UpdateResult& result) {
    // A verified download is read-only to the user: its handles, opened
    // before that, give the user's rights back so it can go.
    const std::string sid = result.folderLock ? UserSid() : std::string();
    // Rights are restored only when folderLock is set, which means LockDown opened the folder and
    // may have narrowed its access lists.
    if (!sid.empty()) {
        // Full access for the user, SYSTEM and Administrators, given back on the file alone, with
        // no inheritance.
        if (result.lock) ApplyAccessList(result.lock.get(), "D:P(A;;FA;;;" + sid + ")(A;;FA;;;SY)(A;;FA;;;BA)");
        ApplyAccessList(result.folderLock.get(), DownloadFolderSddl(sid));
    }
    // The handles are closed before deleting. The lock shares read access only, so deletion would
    // fail while it was open.
    result.folderLock.reset();
    result.lock.reset();
    if (!result.installer.empty()) ::DeleteFileA(result.installer.c_str());
    // RemoveDirectoryA only removes an empty folder, so it runs after the file has gone.
    if (!result.folder.empty()) ::RemoveDirectoryA(result.folder.c_str());
    result.installer.clear();
    result.folder.clear();
}

// The access list goes into CreateDirectoryA itself, so the folder never exists with inherited
// rights.
std::string MakeDownloadFolder(const std::string& root) {
    if (!UsableRoot(root)) {
        LogLine("Update download: no usable folder for downloads (\"" + root + "\")");
        return {};
    }
    const std::string sid = UserSid();
    // Without the user's SID no access list can be built, so no folder is made.
    if (sid.empty()) return {};
    const std::string sddl = DownloadFolderSddl(sid);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return {};
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    std::string made;
    // Up to five random names. CreateDirectoryA fails on a name that already exists, including one
    // placed there in advance, and the next attempt then tries a new name.
    for (int attempt = 0; attempt < 5 && made.empty(); ++attempt) {
        const std::string folder = root + "\\" + kFolderPrefix + RandomName();
        if (::CreateDirectoryA(folder.c_str(), &attributes)) made = folder;
    }
    ::LocalFree(descriptor);
    return made;
}

// Only entries matching the prefix are looked at. Folders still holding an open or protected file
// fail RemoveDirectoryA and are left behind.
void RemoveOldDownloads(const std::string& root) {
    if (!UsableRoot(root)) return;
    WIN32_FIND_DATAA found{};
    // The finder handle is closed by unique_hfind on every return path.
    unique_hfind search(::FindFirstFileA((root + "\\" + kFolderPrefix + "*").c_str(), &found));
    if (!search) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        // Junctions and folder symbolic links carry this attribute, so they are skipped and never
        // entered.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            LogLine(std::string("Update download: left the link ") + found.cFileName + " alone");
            continue;
        }
        // Only files directly inside are deleted, and failures are ignored; RemoveDirectoryA then
        // succeeds only if the folder has become empty.
        const std::string folder = root + "\\" + found.cFileName;
        WIN32_FIND_DATAA inner{};
        unique_hfind files(::FindFirstFileA((folder + "\\*").c_str(), &inner));
        if (files) {
            do {
                // A file link is deleted as a link; folders inside are never entered.
                if (!(inner.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    ::DeleteFileA((folder + "\\" + inner.cFileName).c_str());
            } while (::FindNextFileA(files.get(), &inner));
        }
        ::RemoveDirectoryA(folder.c_str());
    } while (::FindNextFileA(search.get(), &found));
}

// Proves writability by actually creating a file rather than by reading access lists.
bool FolderWritable(const std::string& folder) {
    // The process id keeps probes from two running copies apart. CREATE_NEW makes an existing file
    // of that name count as not writable.
    const std::string probe = folder + "\\~quorvane-" + std::to_string(::GetCurrentProcessId()) + ".tmp";
    // FILE_FLAG_DELETE_ON_CLOSE removes the probe as soon as the handle goes out of scope.
    const unique_hfile file(::CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return static_cast<bool>(file);
}

// GetTempPathA returns 0 on failure and the size it needs when the buffer is too small. Both cases
// give an empty string here.
std::string TemporaryFolder() {
    char path[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathA(MAX_PATH + 1, path);
    // The length excludes the terminator, so a result of up to MAX_PATH characters fits.
    std::string folder(path, length <= MAX_PATH ? length : 0);
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}
