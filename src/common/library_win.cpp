/*
 * Reads text files under a size limit and rewrites files so that no write ever goes through a link
 * or into a file swapped in after it was checked. CheckedTextFile::Open opens the file without
 * following links, records its identity (volume serial and file index), attributes, real folder,
 * link state, security descriptor and bytes. Replace then checks the file still holds those bytes
 * under its name, writes a temporary beside it with copied security and renames it over the file
 * through its handle. Where the rename is refused, it falls back to an in-place rewrite that is
 * read back and undone on mismatch. Open must come before Replace, and Replace closes the handle,
 * so each Open serves one Replace; the remaining functions are small shell and path helpers.
 */
#include "common/library_win.h"

#include <aclapi.h>
#include <shlobj.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>
#include <vector>

#include "common/handles_win.h"
#include "common/library.h"
#include "common/log.h"

// Full sharing lets others keep writing or deleting the file while it is read. The cap is the
// smaller of maxBytes and 0x7FFFFFFF, so each read count fits a DWORD: with maxBytes of 1 MiB, a 2
// MiB file gives TooLarge. text is cleared first and assigned only on Ok, so every other result
// leaves it empty.
ReadStatus ReadTextFileEx(const std::string& path, std::string& text, std::uint64_t maxBytes) {
    text.clear();
    if (path.empty()) return ReadStatus::Missing;
    unique_hfile file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadStatus::Missing
                                                                               : ReadStatus::Failed;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size)) return ReadStatus::Failed;
    if (static_cast<std::uint64_t>(size.QuadPart) > std::min<std::uint64_t>(maxBytes, 0x7FFFFFFF))
        return ReadStatus::TooLarge;
    std::string buffer(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < buffer.size()) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer.data() + done, static_cast<DWORD>(buffer.size() - done), &got, nullptr))
            return ReadStatus::Failed;
        if (got == 0) break;  // the file shrank while we read it
        done += got;
    }
    // Drops the zero bytes never filled when the file shrank during the read.
    buffer.resize(done);
    text = std::move(buffer);
    return ReadStatus::Ok;
}

// The status is dropped: a missing, unreadable or too large file reads as an empty string, just
// like an empty file.
std::string ReadTextFile(const std::string& path) {
    std::string text;
    ReadTextFileEx(path, text);
    return text;
}

namespace {

bool WriteAll(HANDLE file, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 20));
        DWORD written = 0;
        if (!::WriteFile(file, text.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

// The whole file through an open handle, from its start.
bool ReadAllFrom(HANDLE file, std::string& text) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size) || size.QuadPart > 0x7FFFFFFF) return false;
    // Rewinds first, because callers have usually read or written through the same handle before.
    if (::SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
    text.assign(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD got = 0;
        if (!::ReadFile(file, text.data() + done, static_cast<DWORD>(text.size() - done), &got, nullptr)) return false;
        if (got == 0) break;  // the file shrank while we read it
        done += got;
    }
    text.resize(done);
    return true;
}

// One write into the file through its handle, flushed, read back and
// compared; the old bytes are put back rather than leave a torn file.
bool RewriteInPlace(HANDLE file, std::string_view expected, std::string_view text) {
    std::string before;
    // Nothing is written unless the file still holds exactly expected; this is the compare half of
    // a compare-and-swap.
    if (!ReadAllFrom(file, before) || before != expected || text.size() > 0x7FFFFFFF) return false;
    bool ok = ::SetFilePointer(file, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER && WriteAll(file, text) &&
              ::SetEndOfFile(file) && ::FlushFileBuffers(file);
    std::string after;
    // The read-back after the flush catches a short or altered write that the calls themselves did
    // not report.
    ok = ok && ReadAllFrom(file, after) && after == text;
    // Results of the restoring calls are ignored; the function reports false either way.
    if (!ok) {
        ::SetFilePointer(file, 0, nullptr, FILE_BEGIN);
        WriteAll(file, before);
        ::SetEndOfFile(file);
        ::FlushFileBuffers(file);
    }
    return ok;
}

// The path Windows knows the open file by, in the form a program names it.
std::string FinalPathOf(HANDLE file) {
    // On success the call returns the length without the terminator; when the buffer is too small
    // it returns the size needed including it. So length < size means done, and otherwise the
    // buffer grows to fit. An empty result means the path is unknown.
    std::vector<char> buffer(MAX_PATH + 8);
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleA(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return {};
        if (length < buffer.size()) return PlainPathOf(std::string_view(buffer.data(), length));
        buffer.resize(length + 1);
    }
}

// The full, long form of a path as given, to compare with a handle's own.
std::string LongFullPath(const std::string& path) {
    // Both calls return the size needed, terminator included, when the buffer is too small, so one
    // retry with that size suffices. When the full path cannot be had, the path is returned as
    // given.
    std::vector<char> full(MAX_PATH);
    DWORD length = ::GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length + 1);
        length = ::GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (length == 0 || length >= full.size()) return path;
    std::string result(full.data(), length);
    std::vector<char> longer(MAX_PATH);
    // Expands 8.3 short names so the result matches a handle's normalized path. For a file that
    // does not exist yet this fails and the full path is kept.
    length = ::GetLongPathNameA(result.c_str(), longer.data(), static_cast<DWORD>(longer.size()));
    if (length >= longer.size()) {
        longer.resize(length + 1);
        length = ::GetLongPathNameA(result.c_str(), longer.data(), static_cast<DWORD>(longer.size()));
    }
    if (length > 0 && length < longer.size()) result.assign(longer.data(), length);
    return result;
}

// Keeps the trailing separator, so "C:\a\b.ini" gives "C:\a\" and a name can be appended directly.
// A path with no separator gives empty, and an appended name is then relative to the current
// folder.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsDeletePending(HANDLE file) {
    FILE_STANDARD_INFO info{};
    // A failed query counts as no pending delete.
    return ::GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info) && info.DeletePending;
}

// A name no other start picks at the same moment: process, time and a counter.
std::string TemporaryName() {
    // Shared by every thread; InterlockedIncrement keeps two calls in one process at the same tick
    // from producing the same value.
    static LONG counter = 0;
    LARGE_INTEGER ticks{};
    ::QueryPerformanceCounter(&ticks);
    // unsigned long is 32 bits on Windows, so these products wrap. The multipliers only spread the
    // bits of each input over the whole value.
    unsigned long value = static_cast<unsigned long>(ticks.QuadPart) * 2654435761u;
    value ^= ::GetCurrentProcessId() * 40503u;
    value += static_cast<unsigned long>(::InterlockedIncrement(&counter)) * 97u;
    char name[16];
    // Always eight hex digits, "qvt" plus 8 plus ".tmp" filling 15 of the 16 bytes. That matches
    // IsOwnTemporaryName, so RemoveStaleTemporaries can clear a file left by an interrupted write.
    std::snprintf(name, sizeof name, "qvt%08lx.tmp", value & 0xFFFFFFFFul);
    return name;
}

// A temporary file created new in folder (never an existing name, so never
// a planted link), with the security descriptor of the file it replaces from
// its first moment: no one can open it in between with rights they do not
// have on that file.
unique_hfile CreateTemporaryBeside(const std::string& folder, const std::vector<char>& original, std::string& path) {
    // The copy with the original's owner is tried first. Without a DACL in the original (or with
    // an empty original) no copy can be made, and no file is created.
    const std::vector<char> withOwner = CopiedSecurity(original.data(), true);
    const std::vector<char> withoutOwner = CopiedSecurity(original.data(), false);
    if (withoutOwner.empty()) return {};
    // Up to 16 fresh names; a name already taken moves on to the next one.
    for (int attempt = 0; attempt < 16; ++attempt) {
        path = folder + TemporaryName();
        for (const std::vector<char>* security : {&withOwner, &withoutOwner}) {
            SECURITY_ATTRIBUTES attributes{sizeof attributes, const_cast<char*>(security->data()), FALSE};
            // CREATE_NEW never opens an existing file. No sharing keeps others out while it is
            // written, and DELETE access lets it be renamed or deleted through this handle.
            unique_hfile file(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, &attributes,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (file) return file;
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) break;
            // An owner the caller may not give: the access list alone.
            if (error == ERROR_INVALID_OWNER) continue;
            ::SetLastError(error);
            return {};
        }
    }
    ::SetLastError(ERROR_FILE_EXISTS);
    return {};
}

bool SetAttributesThrough(HANDLE file, DWORD attributes) {
    FILE_BASIC_INFO info{};
    // The current times are read first so that setting the attributes writes them back unchanged.
    // Zero must be given as FILE_ATTRIBUTE_NORMAL.
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info)) return false;
    info.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return ::SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info) != 0;
}

// Renames the open file over target (replacing it) through its own handle,
// so no one can swap the file between its last write and the rename.
bool RenameThrough(HANDLE file, const std::string& target) {
    std::string ntPath = target;
    if (target.size() > 2 && target[1] == ':') ntPath = "\\??\\" + target;
    else if (target.rfind("\\\\", 0) == 0) ntPath = "\\??\\UNC\\" + target.substr(2);
    const int wide = ::MultiByteToWideChar(CP_ACP, 0, ntPath.c_str(), -1, nullptr, 0);
    // wide counts the terminator, so 1 or less means an empty path or a failed conversion.
    if (wide <= 1) return false;
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + static_cast<std::size_t>(wide) * sizeof(WCHAR));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    // Length in bytes and without the terminator; the buffer has room for the terminator as well.
    info->FileNameLength = static_cast<DWORD>(wide - 1) * sizeof(WCHAR);
    ::MultiByteToWideChar(CP_ACP, 0, ntPath.c_str(), -1, info->FileName, wide);
    return ::SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0;
}

bool DeleteThrough(HANDLE file) {
    // Marks the file for deletion; it disappears once its last handle closes. The handle needs
    // DELETE access.
    FILE_DISPOSITION_INFO dispose{TRUE};
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose) != 0;
}

// Only these attributes are carried over to a replacement; any others of the original are not set
// again.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

LinkState CheckOpenedFile(HANDLE file, const std::string& path) {
    BY_HANDLE_FILE_INFORMATION info{};
    // A file whose information cannot be read is judged Elsewhere, so it is left alone.
    if (!::GetFileInformationByHandle(file, &info)) return LinkState::Elsewhere;
    return JudgeOpenedFile((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0, info.nNumberOfLinks,
                           FinalPathOf(file), LongFullPath(path));
}

// Builds a new self-relative descriptor holding only the original's DACL, plus its owner when
// withOwner is set. Group and SACL are not copied. The result is empty for an invalid descriptor,
// one without a DACL, or one without an owner when withOwner is set.
std::vector<char> CopiedSecurity(const void* original, bool withOwner) {
    PSECURITY_DESCRIPTOR source = const_cast<void*>(original);
    if (!source || !::IsValidSecurityDescriptor(source)) return {};
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    BOOL present = FALSE, defaulted = FALSE, ownerDefaulted = FALSE;
    PACL acl = nullptr;
    PSID owner = nullptr;
    if (!::GetSecurityDescriptorControl(source, &control, &revision) ||
        !::GetSecurityDescriptorDacl(source, &present, &acl, &defaulted) || !present ||
        !::GetSecurityDescriptorOwner(source, &owner, &ownerDefaulted))
        return {};
    SECURITY_DESCRIPTOR copy{};
    if (!::InitializeSecurityDescriptor(&copy, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&copy, TRUE, acl, FALSE))
        return {};
    if (withOwner && (!owner || !::SetSecurityDescriptorOwner(&copy, owner, FALSE))) return {};
    // Protected or inheriting from the folder, as the original was.
    const SECURITY_DESCRIPTOR_CONTROL flags = SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED;
    // Only these two control bits are taken from the original; the call leaves every other bit of
    // the copy unchanged.
    if (!::SetSecurityDescriptorControl(&copy, flags, control & flags)) return {};
    DWORD size = 0;
    ::MakeSelfRelativeSD(&copy, nullptr, &size);
    std::vector<char> result(size);
    if (size == 0 || !::MakeSelfRelativeSD(&copy, result.data(), &size)) return {};
    return result;
}

ReadStatus CheckedTextFile::Open(const std::string& path, std::uint64_t maxBytes) {
    // Every field that Replace relies on is reset, so a failed Open leaves nothing from an earlier
    // one.
    bytes_.clear();
    security_.clear();
    file_.reset();
    link_ = LinkState::Plain;
    if (path.empty()) return ReadStatus::Missing;
    // Stored in long full form so it can be compared with the handle's normalized final path.
    path_ = LongFullPath(path);
    // Read access (the attributes too where granted, for a read-only file),
    // and every kind of sharing: held while the list is built, it must not
    // keep Sage or anyone else from reading or writing the file.
    static constexpr DWORD kAccess[] = {GENERIC_READ | FILE_WRITE_ATTRIBUTES | READ_CONTROL,
                                        GENERIC_READ | READ_CONTROL, GENERIC_READ};
    DWORD error = ERROR_ACCESS_DENIED;
    // Access sets are tried from most to fewest rights. Only access-denied or sharing-violation
    // moves on to the next set; any other error stops the loop. FILE_FLAG_OPEN_REPARSE_POINT opens
    // a link itself rather than its target, so it can be judged.
    for (const DWORD access : kAccess) {
        file_.reset(::CreateFileA(path_.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (file_) break;
        error = ::GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) break;
    }
    if (!file_)
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadStatus::Missing : ReadStatus::Failed;

    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file_.get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        file_.reset();
        return ReadStatus::Failed;
    }
    // Volume serial and file index identify this file; NameLeadsToTheFile and the later reopenings
    // compare against them.
    attributes_ = info.dwFileAttributes;
    volume_ = info.dwVolumeSerialNumber;
    indexHigh_ = info.nFileIndexHigh;
    indexLow_ = info.nFileIndexLow;
    const std::string finalPath = FinalPathOf(file_.get());
    link_ = JudgeOpenedFile((attributes_ & FILE_ATTRIBUTE_REPARSE_POINT) != 0, info.nNumberOfLinks, finalPath, path_);
    // The temporary file goes in the folder where the file really lies. When no final path is
    // known, the folder of the path given is used.
    folder_ = FolderOf(finalPath.empty() ? path_ : finalPath);
    // link_ stays ReparsePoint after this reopening, so Replace refuses to write.
    if (link_ == LinkState::ReparsePoint) {
        // The link's target is read, to list what it holds, and never written.
        file_.reset(::CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file_) return ReadStatus::Failed;
    }

    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file_.get(), &size)) return ReadStatus::Failed;
    if (static_cast<std::uint64_t>(size.QuadPart) > std::min<std::uint64_t>(maxBytes, 0x7FFFFFFF))
        return ReadStatus::TooLarge;
    if (!ReadAllFrom(file_.get(), bytes_)) {
        bytes_.clear();
        return ReadStatus::Failed;
    }

    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Only a Plain file gets its security copied; otherwise security_ stays empty.
    if (link_ == LinkState::Plain &&
        ::GetSecurityInfo(file_.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                          nullptr, nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS) {
        const auto* bytes = static_cast<const char*>(descriptor);
        // Copied into the object, so the buffer that GetSecurityInfo allocated can be freed at
        // once.
        security_.assign(bytes, bytes + ::GetSecurityDescriptorLength(descriptor));
        ::LocalFree(descriptor);
    }
    return ReadStatus::Ok;
}

// Through the handle: the same bytes, and the file still under its name
// (not deleted, not renamed away or replaced by another file meanwhile).
bool CheckedTextFile::StillHoldsWhatWasRead() {
    BY_HANDLE_FILE_INFORMATION info{};
    std::string now;
    // A link count above 1 means a second name was added since Open. Any failed query counts as a
    // change.
    if (!::GetFileInformationByHandle(file_.get(), &info) || info.nNumberOfLinks != 1 || IsDeletePending(file_.get()) ||
        !ReadAllFrom(file_.get(), now) || now != bytes_)
        return false;
    return NameLeadsToTheFile();
}

// The name still leads to the file opened: one deleted or replaced meanwhile
// is not brought back. Wine reports no pending delete, and removes the name
// only once the last handle is closed, so this is asked again after that.
bool CheckedTextFile::NameLeadsToTheFile() const {
    // Opens the name without following links and with attribute rights only. A missing name, or
    // one that now leads to another file, gives false.
    unique_hfile named(::CreateFileA(path_.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION namedInfo{};
    return named && ::GetFileInformationByHandle(named.get(), &namedInfo) &&
           namedInfo.nFileIndexLow == indexLow_ && namedInfo.nFileIndexHigh == indexHigh_ &&
           namedInfo.dwVolumeSerialNumber == volume_;
}

// refused becomes true only on ERROR_ACCESS_DENIED; that is Replace's cue to try the in-place
// write. Steps: create the temporary, check its folder, write and flush, copy attributes, check
// the original again, clear its read-only bit, close it, check the name, rename.
bool CheckedTextFile::ReplaceByRename(std::string_view text, bool& refused) {
    std::string tempPath;
    unique_hfile temp = CreateTemporaryBeside(folder_, security_, tempPath);
    if (!temp) {
        refused = ::GetLastError() == ERROR_ACCESS_DENIED;
        return false;
    }
    // The temporary file must lie beside the file, not behind a folder
    // swapped for a link since the file was opened.
    bool ok = UpperAscii(FolderOf(FinalPathOf(temp.get()))) == UpperAscii(folder_) && WriteAll(temp.get(), text) &&
              ::FlushFileBuffers(temp.get()) && SetAttributesThrough(temp.get(), attributes_ & kKeptAttributes) &&
              StillHoldsWhatWasRead();
    // Windows replaces no file that is open, and none that is read-only.
    const bool readOnly = (attributes_ & FILE_ATTRIBUTE_READONLY) != 0;
    // Clearing read-only through file_ needs FILE_WRITE_ATTRIBUTES; if Open got only lesser
    // rights, this fails and the temporary is deleted.
    if (ok && readOnly) ok = SetAttributesThrough(file_.get(), attributes_ & kKeptAttributes & ~FILE_ATTRIBUTE_READONLY);
    if (!ok) {
        // It may carry the original's read-only attribute by now.
        SetAttributesThrough(temp.get(), FILE_ATTRIBUTE_NORMAL);
        DeleteThrough(temp.get());
        return false;
    }
    // The original must be closed before it can be replaced. The name is checked again because the
    // file could change while no handle is held.
    file_.reset();
    if (!NameLeadsToTheFile()) {
        SetAttributesThrough(temp.get(), FILE_ATTRIBUTE_NORMAL);
        DeleteThrough(temp.get());
        return false;
    }
    // The temporary's handle closes at the end of scope, now under the file's name.
    if (RenameThrough(temp.get(), path_)) {
        ::FlushFileBuffers(temp.get());
        return true;
    }
    // Read before any other call can overwrite the last error.
    refused = ::GetLastError() == ERROR_ACCESS_DENIED;
    SetAttributesThrough(temp.get(), FILE_ATTRIBUTE_NORMAL);
    DeleteThrough(temp.get());
    temp.reset();
    // The original's read-only bit is put back, but only if its name still leads to the same file.
    if (readOnly) {
        unique_hfile again(::CreateFileA(path_.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION info{};
        if (again && ::GetFileInformationByHandle(again.get(), &info) && info.nFileIndexLow == indexLow_ &&
            info.nFileIndexHigh == indexHigh_ && info.dwVolumeSerialNumber == volume_)
            SetAttributesThrough(again.get(), attributes_ & kKeptAttributes);
    }
    return false;
}

// After the rename was refused the checked handle is closed: the in-place
// write goes through a new one, without sharing, that must be the same file.
bool CheckedTextFile::RewriteInPlaceByIdentity(std::string_view text) {
    // No sharing keeps every other reader and writer out while it is rewritten. Identity and link
    // state are checked again because the file was closed in between.
    unique_hfile again(::CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!again || !::GetFileInformationByHandle(again.get(), &info) || info.nFileIndexLow != indexLow_ ||
        info.nFileIndexHigh != indexHigh_ || info.dwVolumeSerialNumber != volume_ ||
        JudgeOpenedFile((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0, info.nNumberOfLinks,
                        FinalPathOf(again.get()), path_) != LinkState::Plain)
        return false;
    return RewriteInPlace(again.get(), bytes_, text);
}

bool CheckedTextFile::Replace(std::string_view text) {
    // Refused for a link, a hard-linked or misplaced file, or content changed since Open.
    if (!file_ || link_ != LinkState::Plain || !StillHoldsWhatWasRead()) return false;
    // The in-place write keeps what belongs to the file but is not atomic:
    // only where nothing else can be done, and never for a read-only file.
    const bool inPlaceAllowed = !(attributes_ & FILE_ATTRIBUTE_READONLY);
    // Without the file's own access list no file may take its place.
    bool refused = security_.empty();
    // Example: the user may write the file but not create files in its folder. Creating the
    // temporary is then denied, refused is set, and file_ is still open.
    if (!refused && ReplaceByRename(text, refused)) return true;
    bool ok = false;
    // When file_ is still open, ReOpenFile gives a writing handle to the very same file. When
    // ReplaceByRename already closed it, the file is opened by name and its identity checked.
    if (refused && inPlaceAllowed && file_) {
        // The same file opened anew from the checked handle, for writing,
        // and with no other writer while it is written.
        unique_hfile writer(::ReOpenFile(file_.get(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, 0));
        ok = writer && RewriteInPlace(writer.get(), bytes_, text);
    } else if (refused && inPlaceAllowed) {
        ok = RewriteInPlaceByIdentity(text);
    }
    // Closed on every path, so a second Replace without a new Open fails.
    file_.reset();
    return ok;
}

// The pattern can match more than the program's own names, so IsOwnTemporaryName filters again.
// The checks on the search record are repeated on the opened handle because the entry may change
// in between. Example: a file last written two hours ago is stale; one hour is 36,000,000,000
// units of 100 ns.
int RemoveStaleTemporaries(const std::string& folder) {
    if (folder.empty()) return 0;
    const std::string base = AddBackslash(folder);
    WIN32_FIND_DATAA found{};
    HANDLE search = ::FindFirstFileA((base + "qvt*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    FILETIME nowTime{};
    ::GetSystemTimeAsFileTime(&nowTime);
    const auto ticks = [](const FILETIME& t) {
        // Combines the two halves of a FILETIME into one count of 100 ns units.
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    int removed = 0;
    do {
        if (!IsOwnTemporaryName(found.cFileName) ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            continue;
        const std::string path = base + found.cFileName;
        unique_hfile file(::CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION info{};
        if (!file || !::GetFileInformationByHandle(file.get(), &info) || info.nNumberOfLinks != 1 ||
            (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
            !IsStaleTemporary(ticks(info.ftLastWriteTime), ticks(nowTime)))
            continue;
        // The read-only bit is cleared first, as a read-only file cannot be marked for deletion.
        if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) SetAttributesThrough(file.get(), FILE_ATTRIBUTE_NORMAL);
        if (DeleteThrough(file.get())) {
            ++removed;
            LogLine("Left-over temporary file removed: " + path);
        }
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
    return removed;
}

// An existing file goes through the checked Replace and a missing one through a new temporary.
// Failed and TooLarge give false, so a file above the size cap is never rewritten.
bool WriteTextFile(const std::string& path, std::string_view text) {
    CheckedTextFile file;
    switch (file.Open(path)) {
    case ReadStatus::Ok: return file.Replace(text);
    case ReadStatus::Missing: break;
    default: return false;
    }
    if (path.empty()) return false;
    // A new file: written under its name only when complete.
    std::string tempPath;
    // The full path keeps its form even though the file does not exist yet, as LongFullPath falls
    // back to it.
    const std::string folder = FolderOf(LongFullPath(path));
    for (int attempt = 0; attempt < 16; ++attempt) {
        tempPath = folder + TemporaryName();
        // Created without copied security, so the new file takes the folder's default access. No
        // sharing keeps others out until the rename.
        unique_hfile temp(::CreateFileA(tempPath.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!temp) {
            // Only a name clash retries, up to 16 times; any other failure gives up.
            if (::GetLastError() == ERROR_FILE_EXISTS) continue;
            return false;
        }
        if (!WriteAll(temp.get(), text) || !::FlushFileBuffers(temp.get())) {
            DeleteThrough(temp.get());
            return false;
        }
        if (RenameThrough(temp.get(), LongFullPath(path))) return true;
        DeleteThrough(temp.get());
        return false;
    }
    return false;
}

// Compare-and-swap: written only when the file still holds expected, and Replace checks again just
// before writing.
bool WriteTextFileIfUnchanged(const std::string& path, std::string_view expected, std::string_view text) {
    CheckedTextFile file;
    return file.Open(path) == ReadStatus::Ok && file.Bytes() == expected && file.Replace(text);
}

// No temporary and no rename, so the file keeps its identity and security. Directories, read-only
// files and links are refused, and the open without sharing keeps others out for the whole
// rewrite.
bool WriteTextFileInPlaceIfUnchanged(const std::string& path, std::string_view expected, std::string_view text) {
    if (path.empty()) return false;
    const std::string full = LongFullPath(path);
    unique_hfile file(::CreateFileA(full.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !::GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) ||
        JudgeOpenedFile((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0, info.nNumberOfLinks,
                        FinalPathOf(file.get()), full) != LinkState::Plain)
        return false;
    // Checks expected once more, and puts the old bytes back if the read-back differs.
    return RewriteInPlace(file.get(), expected, text);
}

bool FileExists(const std::string& path) {
    if (path.empty()) return false;
    // Follows links; a folder is not counted as a file.
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string GetSpecialFolderPath(std::string_view folderName) {
    static constexpr std::array<std::pair<std::string_view, int>, 6> kFolders{{
        {"COMMON_APPDATA", CSIDL_COMMON_APPDATA},
        {"APPDATA", CSIDL_APPDATA},
        {"LOCAL_APPDATA", CSIDL_LOCAL_APPDATA},
        {"PROGRAM_FILES", CSIDL_PROGRAM_FILES},
        {"WINDOWS", CSIDL_WINDOWS},
        {"SYSTEM", CSIDL_SYSTEM},
    }};
    // Matched after trimming and upper-casing: " appdata " becomes "APPDATA" and maps to
    // CSIDL_APPDATA. An unknown name or a failed lookup gives empty.
    const std::string name = UpperAscii(TrimSpaces(folderName));
    for (const auto& [key, csidl] : kFolders) {
        if (key != name) continue;
        char path[MAX_PATH] = {};
        if (SUCCEEDED(::SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return path;
        return {};
    }
    return {};
}

std::string GetWindowsFolder() {
    char path[MAX_PATH] = {};
    const UINT length = ::GetWindowsDirectoryA(path, MAX_PATH);
    // The call returns the size needed when MAX_PATH is too small, so a length of MAX_PATH or more
    // is treated as failure.
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(path, length);
}

std::string ProgramFolder() {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        // A path that does not fit is cut off and the buffer size is returned, so a length equal
        // to the size means the buffer is doubled and the call retried.
        const DWORD length = ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            std::string path(buffer.data(), length);
            const std::size_t slash = path.find_last_of('\\');
            if (slash == std::string::npos) return {};
            // A drive's root keeps its backslash ("C:\"), as a folder must.
            return slash == 2 && path[1] == ':' ? path.substr(0, 3) : path.substr(0, slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}

void OpenWebPage(std::string_view pageKey, HWND owner, std::string_view /*extra*/) {
    // An unknown page key opens nothing; extra is ignored.
    const std::string url = WebPageUrl(pageKey);
    if (url.empty()) return;
    ::ShellExecuteA(owner, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void StartEmail(std::string_view address, HWND owner) {
    // A blank address starts nothing; MailtoUrl escapes everything else.
    const std::string trimmed = TrimSpaces(address);
    if (trimmed.empty()) return;
    ::ShellExecuteA(owner, "open", MailtoUrl(trimmed).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::string WindowsErrorText(DWORD code) {
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<char*>(&text), 0, nullptr);
    // Always begins "error <code>". The system's message follows after ": " with trailing CR, LF,
    // spaces and periods removed; with no message the number stands alone.
    std::string result = "error " + std::to_string(code);
    if (length && text) {
        std::string message(text, length);
        while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' ' ||
                                    message.back() == '.'))
            message.pop_back();
        if (!message.empty()) result += ": " + message;
    }
    // The buffer was allocated by FormatMessageA and must be freed with LocalFree.
    if (text) ::LocalFree(text);
    return result;
}
