/*
 * Reads a program file's version resource through the ANSI version API, passes the raw block to
 * SearchVersionBlock to find the twelve keys, and converts each UTF-16 entry into the ANSI code
 * page. GetFileComments then picks the Comments value out of those entries.
 */
#include "menu/version_info_win.h"

#include <windows.h>

std::string AnsiText(std::u16string_view units) {
    if (units.empty()) return {};
    const auto* wide = reinterpret_cast<const wchar_t*>(units.data());
    const int length = static_cast<int>(units.size());
    // The first call has no output buffer and only measures. The second converts into a string of
    // exactly that size, with no terminator added, because the input length is given explicitly.
    const int size = ::WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide, length, text.data(), size, nullptr, nullptr);
    return text;
}

std::optional<VersionEntries> GetFileVersionData(std::string fileName) {
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(fileName.c_str(), &handle);
    if (size == 0) return std::nullopt;
    // Filled with spaces first, so that any part the API leaves unwritten
    // holds no stray NULs or keys.
    std::string block(size, ' ');
    if (!::GetFileVersionInfoA(fileName.c_str(), handle, size, block.data())) return std::nullopt;

    const VersionEntries16 found = SearchVersionBlock(block);
    VersionEntries entries;
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = AnsiText(found[i]);
    return entries;
}

std::string GetFileComments(const std::string& fileName) {
    return CommentsFromVersionData(GetFileVersionData(fileName));
}
