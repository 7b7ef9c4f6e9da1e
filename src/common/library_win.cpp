#include "common/library_win.h"

#include <shlobj.h>
#include <shellapi.h>

#include <array>
#include <utility>
#include <vector>

#include "common/handles_win.h"
#include "common/library.h"

ReadStatus ReadTextFileEx(const std::string& path, std::string& text) {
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
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart > 0x7FFFFFFF) return ReadStatus::Failed;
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

bool ReplaceFileText(const std::string& path, const std::string_view* expected, std::string_view text) {
    if (path.empty()) return false;
    const DWORD oldAttributes = ::GetFileAttributesA(path.c_str());
    if (oldAttributes != INVALID_FILE_ATTRIBUTES && (oldAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;

    char temp[MAX_PATH] = {};
    if (!::GetTempFileNameA(FolderOf(path).c_str(), "qvt", 0, temp)) return false;
    bool ok = false;
    {
        unique_hfile file(::CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ok = file && WriteAll(file.get(), text) && ::FlushFileBuffers(file.get());
    }
    if (ok && expected) {
        std::string current;
        ok = ReadTextFileEx(path, current) == ReadStatus::Ok && current == *expected;
    }
    if (ok) {
        // A read-only or hidden target keeps what it was; the move needs it writable.
        if (oldAttributes != INVALID_FILE_ATTRIBUTES) {
            const DWORD kept = oldAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
            ::SetFileAttributesA(temp, kept & ~FILE_ATTRIBUTE_READONLY);
            if (oldAttributes & FILE_ATTRIBUTE_READONLY)
                ::SetFileAttributesA(path.c_str(), oldAttributes & ~FILE_ATTRIBUTE_READONLY);
        }
        ok = ::MoveFileExA(temp, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        if (oldAttributes != INVALID_FILE_ATTRIBUTES && (oldAttributes & FILE_ATTRIBUTE_READONLY))
            ::SetFileAttributesA(path.c_str(), oldAttributes);
    }
    if (!ok) ::DeleteFileA(temp);
    return ok;
}

}  // namespace

bool WriteTextFile(const std::string& path, std::string_view text) { return ReplaceFileText(path, nullptr, text); }

bool WriteTextFileIfUnchanged(const std::string& path, std::string_view expected, std::string_view text) {
    return ReplaceFileText(path, &expected, text);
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
