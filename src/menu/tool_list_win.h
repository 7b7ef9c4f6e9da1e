#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "menu/tool_list.h"

// Far above any real SAGE.INI: a larger file is not read (so never
// rewritten), the menu shows without its tools.
inline constexpr std::uint64_t kMaxSageIniBytes = 64ull * 1024 * 1024;

struct ToolListRun {
    ToolList list;
    bool written = false;  // the add-in section was written back
};

// Reads the SAGE.INI at sageIniPath (empty when none was found), builds the
// tool list and writes the section back when that is safe: never over a file
// that could not be read or is not single-byte text, and never over one that
// changed or vanished after it was read.
ToolListRun LoadToolList(const std::string& sageIniPath, const std::string& programFolder, bool refresh,
                         DescriptionSource& source);

// The user setting holding AddinNamesFingerprint of the last start's add-ins
// left out of the menu.
inline constexpr const char* kAddinsNotListedKey = "AddinsNotListed";

// Logs the add-ins left out of the menu, but only when they differ from those
// of the user's last start: support learns of a change, not every start.
void LogAddinsNotListed(const std::vector<std::string>& names);
