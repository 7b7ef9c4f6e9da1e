#include "common/library_win.h"

#include <aclapi.h>
#include <shlobj.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "common/handles_win.h"
#include "common/library.h"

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
    buffer.resize(done);
    text = std::move(buffer);
    return ReadStatus::Ok;
}

std::string ReadTextFile(const std::string& path) {
    std::string text;
    ReadTextFileEx(path, text);
    return text;
}

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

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
    if (::SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
    text.assign(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    if (!text.empty() && !::ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr)) return false;
    text.resize(got);
    return true;
}

// Where no temporary file can be made beside the target (a folder the user
// may not write to) but the target itself is writable: one write into the
// file, flushed, read back and compared. The handle is held without sharing
// from the check of expected to the end, so no other program writes between.
bool RewriteInPlace(const std::string& path, const std::string_view* expected, std::string_view text) {
    unique_hfile file(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    std::string before;
    if (!ReadAllFrom(file.get(), before)) return false;
    if (expected && before != *expected) return false;
    if (text.size() > 0x7FFFFFFF) return false;
    DWORD written = 0;
    bool ok = ::SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
              ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
              written == text.size() && ::SetEndOfFile(file.get()) && ::FlushFileBuffers(file.get());
    std::string after;
    ok = ok && ReadAllFrom(file.get(), after) && after == text;
    if (!ok) {
        // Put the old bytes back rather than leave a torn file.
        DWORD restored = 0;
        ::SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN);
        ::WriteFile(file.get(), before.data(), static_cast<DWORD>(before.size()), &restored, nullptr);
        ::SetEndOfFile(file.get());
        ::FlushFileBuffers(file.get());
    }
    return ok;
}

// The file's own access list, to be checked after the replace.
std::vector<char> AccessListOf(const std::string& path) {
    DWORD needed = 0;
    ::GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<char> descriptor(needed);
    if (needed == 0 ||
        !::GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed))
        descriptor.clear();
    return descriptor;
}

// Some ReplaceFile implementations (Wine's) move the new file in with its
// own access list: the old one is put back, as Windows' ReplaceFile keeps it.
void KeepAccessList(const std::string& path, std::vector<char>& before) {
    if (before.empty()) return;
    const std::vector<char> after = AccessListOf(path);
    if (after == before) return;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    if (!::GetSecurityDescriptorControl(before.data(), &control, &revision) ||
        !::GetSecurityDescriptorDacl(before.data(), &present, &acl, &defaulted) || !present)
        return;
    const SECURITY_INFORMATION which = DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED)
                                                                        ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                        : UNPROTECTED_DACL_SECURITY_INFORMATION);
    ::SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT, which, nullptr, nullptr, acl, nullptr);
}

// Whether another program holds the file so that it cannot be replaced; asked
// first because a failed ReplaceFile may leave a stray file behind (Wine's).
bool Replaceable(const std::string& path) {
    unique_hfile probe(::CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(probe);
}

bool ReplaceFileText(const std::string& path, const std::string_view* expected, std::string_view text) {
    if (path.empty()) return false;
    const DWORD oldAttributes = ::GetFileAttributesA(path.c_str());
    if (oldAttributes != INVALID_FILE_ATTRIBUTES && (oldAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    const bool exists = oldAttributes != INVALID_FILE_ATTRIBUTES;

    // Where the folder refuses a new file, or the file may be written but not
    // replaced (a grant of write access to the file alone), it is written in place.
    const bool inPlaceAllowed = exists && !(oldAttributes & FILE_ATTRIBUTE_READONLY);
    char temp[MAX_PATH] = {};
    if (!::GetTempFileNameA(FolderOf(path).c_str(), "qvt", 0, temp))
        return inPlaceAllowed && RewriteInPlace(path, expected, text);
    bool ok = false;
    bool refused = false;
    {
        unique_hfile file(::CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ok = file && WriteAll(file.get(), text) && ::FlushFileBuffers(file.get());
    }
    if (ok && expected) {
        std::string current;
        ok = ReadTextFileEx(path, current) == ReadStatus::Ok && current == *expected;
    }
    if (ok && !exists) {
        ok = ::MoveFileExA(temp, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    } else if (ok) {
        // ReplaceFile keeps what belongs to the file rather than its content:
        // its permissions and owner, attributes and streams. A read-only
        // target must be made writable for it, and is read-only again after.
        std::vector<char> accessList = AccessListOf(path);
        if (oldAttributes & FILE_ATTRIBUTE_READONLY)
            ::SetFileAttributesA(path.c_str(), oldAttributes & ~FILE_ATTRIBUTE_READONLY);
        ok = Replaceable(path) &&
             ::ReplaceFileA(path.c_str(), temp, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
        refused = !ok && ::GetLastError() == ERROR_ACCESS_DENIED;
        if (ok) KeepAccessList(path, accessList);
        if (oldAttributes & FILE_ATTRIBUTE_READONLY) ::SetFileAttributesA(path.c_str(), oldAttributes);
    }
    if (!ok) ::DeleteFileA(temp);
    if (refused && inPlaceAllowed) return RewriteInPlace(path, expected, text);
    return ok;
}

}  // namespace

bool WriteTextFile(const std::string& path, std::string_view text) { return ReplaceFileText(path, nullptr, text); }

bool WriteTextFileIfUnchanged(const std::string& path, std::string_view expected, std::string_view text) {
    return ReplaceFileText(path, &expected, text);
}

bool WriteTextFileInPlaceIfUnchanged(const std::string& path, std::string_view expected, std::string_view text) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) && RewriteInPlace(path, &expected, text);
}

bool FileExists(const std::string& path) {
    if (path.empty()) return false;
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
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(path, length);
}

std::string ProgramFolder() {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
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
    const std::string url = WebPageUrl(pageKey);
    if (url.empty()) return;
    ::ShellExecuteA(owner, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void StartEmail(std::string_view address, HWND owner) {
    const std::string trimmed = TrimSpaces(address);
    if (trimmed.empty()) return;
    ::ShellExecuteA(owner, "open", MailtoUrl(trimmed).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::string WindowsErrorText(DWORD code) {
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = "error " + std::to_string(code);
    if (length && text) {
        std::string message(text, length);
        while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' ' ||
                                    message.back() == '.'))
            message.pop_back();
        if (!message.empty()) result += ": " + message;
    }
    if (text) ::LocalFree(text);
    return result;
}
