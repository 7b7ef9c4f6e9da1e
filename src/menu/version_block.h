#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

// The twelve standard version strings, in the order GetFileVersionData
// returns them.
inline constexpr std::string_view kVersionKeyList =
    "CompanyName;FileDescription;FileVersion;InternalName;"
    "LegalCopyright;OriginalFilename;ProductName;ProductVersion;"
    "Comments;LegalTrademarks;PrivateBuild;SpecialBuild";
inline constexpr std::size_t kVersionKeyCount = 12;

using VersionEntries16 = std::array<std::u16string, kVersionKeyCount>;
using VersionEntries = std::array<std::string, kVersionKeyCount>;

// Searches a version block (the bytes the version API returns, read as
// little-endian UTF-16) for each key: entry i is "key: value" when key i
// occurs in the block, the bare key when it does not. Never reads outside
// block; an odd last byte is ignored.
VersionEntries16 SearchVersionBlock(std::string_view block);

// The "Comments" value among the entries, trimmed of spaces; empty when
// there is none. A value that holds colons itself comes back whole.
std::string CommentsFromVersionData(const std::optional<VersionEntries>& entries);
