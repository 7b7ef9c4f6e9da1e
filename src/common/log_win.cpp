/*
 * Writes log lines to a file. StartFileLog records the path and size limit, creates the folder and
 * installs a sink that passes each line to AppendLine; LogLineWithoutLock calls AppendLine
 * directly with the recorded values. AppendLine stamps the line, opens the file without following
 * a link, and either appends or, past the limit, rewrites it through that same handle as the
 * trimmed tail plus the new line.
 */
#include "common/log_win.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <string_view>

#include "common/handles_win.h"
#include "common/library.h"
#include "common/library_win.h"
#include "common/log.h"

std::string DefaultLogPath() {
    const std::string local = GetSpecialFolderPath("LOCAL_APPDATA");
    // StartFileLog ignores an empty path, so an unknown folder means no file log.
    if (local.empty()) return {};
    return AddBackslash(local) + "Pelto\\Quorvane\\Quorvane.log";
}

namespace {

void AppendLine(const std::string& path, std::size_t maxBytes, std::string_view line) {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    char stamp[64];
    // The stamp is local time as year-month-day hour:minute:second, then the process id in
    // brackets.
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u [%lu] ", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond, static_cast<unsigned long>(::GetCurrentProcessId()));
    std::string text = stamp;
    text.append(line);
    text += "\r\n";

    // Never through a link: a run with more rights than the user's would
    // otherwise write wherever a link planted in the user's profile points.
    unique_hfile file(::CreateFileA(path.c_str(), FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA, FILE_SHARE_READ,
                                    nullptr, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file || CheckOpenedFile(file.get(), path) != LinkState::Plain) return;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size)) return;
    if (static_cast<unsigned long long>(size.QuadPart) + text.size() > maxBytes && size.QuadPart < 0x7FFFFFFF) {
        // Trimmed in place through the same handle, never rewritten by path.
        std::string old(static_cast<std::size_t>(size.QuadPart), '\0');
        DWORD got = 0;
        if (::SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
            !::ReadFile(file.get(), old.data(), static_cast<DWORD>(old.size()), &got, nullptr))
            return;
        old.resize(got);
        // Keeps at most maxBytes / 2 (131072 here) of the newest old text, starting at a line,
        // followed by the new line.
        text = TrimLog(old, maxBytes / 2) + text;
        if (::SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return;
        DWORD written = 0;
        if (::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
            ::SetEndOfFile(file.get());
        return;
    }
    ::SetFilePointer(file.get(), 0, nullptr, FILE_END);
    DWORD written = 0;
    ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Kept apart from the sink for LogLineWithoutLock.
std::string& FileLogPath() {
    static std::string path;
    return path;
}
// Set by StartFileLog and read by LogLineWithoutLock.
std::size_t fileLogMaxBytes = 0;

}  // namespace

bool RunningElevated() {
    unique_handle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return ::GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated != 0;
}

void StartFileLog(const std::string& path, std::size_t maxBytes) {
    if (path.empty()) return;
    FileLogPath() = path;
    fileLogMaxBytes = maxBytes;
    const auto slash = path.find_last_of('\\');
    // The folder is created if needed; a failure is ignored. OPEN_ALWAYS in AppendLine creates the
    // file itself.
    if (slash != std::string::npos) ::SHCreateDirectoryExA(nullptr, path.substr(0, slash).c_str(), nullptr);
    SetLogSink([path, maxBytes](std::string_view line) { AppendLine(path, maxBytes, line); });
}

void LogLineWithoutLock(std::string_view line) {
    // Writes nothing when StartFileLog has not run.
    if (!FileLogPath().empty()) AppendLine(FileLogPath(), fileLogMaxBytes, line);
}
