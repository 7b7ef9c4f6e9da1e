#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "menu/version_block.h"

// UTF-16 text in the system's ANSI code page, as the "A" functions take it.
std::string AnsiText(std::u16string_view units);

// The twelve version strings of a program file, each "Key: value", or the
// bare key when the file's version block does not hold it. Nothing when the
// file has no version resource or the version API fails.
std::optional<VersionEntries> GetFileVersionData(std::string fileName);

// The file's "Comments" version string, trimmed; empty when there is none.
std::string GetFileComments(const std::string& fileName);
