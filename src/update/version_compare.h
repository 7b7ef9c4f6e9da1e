#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Program versions as the maker writes them: numbers separated by dots
// ("1.2", "1.2.0.15"), optionally "v" in front, optionally a pre-release
// suffix ("1.3.0-beta.2", "1.3 rc1", "1.3b") and build details after "+",
// which do not count.
struct ProgramVersion {
    std::vector<std::string> numbers;  // decimal digits without leading zeros ("0" for zero)
    std::string preRelease;            // empty for a release
};

// Nothing when text is not a version. Blanks around it are ignored.
std::optional<ProgramVersion> ParseVersion(std::string_view text);

// Negative, zero or positive as a is older than, the same as or newer than b.
// Numbers compare as numbers of any length, a missing number counts as 0
// (1.2 == 1.2.0.0), and a pre-release comes before its release. Pre-release
// suffixes compare piece by piece, digit runs as numbers and letters without
// regard to case, so beta.2 < beta.10 and alpha < beta < rc.
int CompareVersions(const ProgramVersion& a, const ProgramVersion& b);

// The same on texts; nothing when either is not a version.
std::optional<int> CompareVersionTexts(std::string_view a, std::string_view b);

// True only when both are versions and candidate is the newer one.
bool IsNewerVersion(std::string_view candidate, std::string_view current);
