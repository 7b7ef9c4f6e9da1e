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
    if (local.empty()) return {};
    return AddBackslash(local) + "Pelto\\Quorvane\\Quorvane.log";
}

namespace {

void AppendLine(const std::string& path, std::size_t maxBytes, std::string_view line) {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u [%lu] ", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond, static_cast<unsigned long>(::GetCurrentProcessId()));
    std::string text = stamp;
    text.append(line);
    text += "\r\n";

    unique_hfile file(::CreateFileA(path.c_str(), FILE_APPEND_DATA | FILE_READ_DATA, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file.get(), &size) && static_cast<unsigned long long>(size.QuadPart) + text.size() > maxBytes) {
        file.reset();
        std::string old;
        if (ReadTextFileEx(path, old) == ReadStatus::Ok) WriteTextFile(path, TrimLog(old, maxBytes / 2) + text);
        return;
    }
    DWORD written = 0;
    ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

namespace {
// Kept apart from the sink for LogLineWithoutLock.
std::string& FileLogPath() {
    static std::string path;
    return path;
}
std::size_t fileLogMaxBytes = 0;
}  // namespace

void StartFileLog(const std::string& path, std::size_t maxBytes) {
    if (path.empty()) return;
    FileLogPath() = path;
    fileLogMaxBytes = maxBytes;
    const auto slash = path.find_last_of('\\');
    if (slash != std::string::npos) ::SHCreateDirectoryExA(nullptr, path.substr(0, slash).c_str(), nullptr);
    SetLogSink([path, maxBytes](std::string_view line) { AppendLine(path, maxBytes, line); });
}

void LogLineWithoutLock(std::string_view line) {
    if (!FileLogPath().empty()) AppendLine(FileLogPath(), fileLogMaxBytes, line);
}
