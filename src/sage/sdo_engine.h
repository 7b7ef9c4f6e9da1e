#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "settings/registry_api.h"

// A Sage release as its SDO engine registers it.
struct SageRelease {
    std::string version;  // "27"
    bool instant = false; // Sage Instant, where the release has a class of its own
};

// Where Sage's SDO engine lives: each Sage release registers the engine as a
// COM class of its own, and the folder of its registered server is taken
// from HKEY_CLASSES_ROOT (the 32-bit view, where the 32-bit engine is).
namespace MRegistry {

// The key looked up in the class table: version, plus "I" when the first
// character of variant is "I" or "i" (Sage Instant). Nothing is trimmed.
std::string SdoVersionKey(const std::string& version, const std::string& variant);

// The class's key below HKEY_CLASSES_ROOT for a version key, or empty when
// the table has no such key (the comparison is exact and case-sensitive).
std::string_view SdoEngineClassKey(std::string_view versionKey);

// Every release with a class of its own in the class table, newest first.
// Releases from 16 on share their class with Instant, so they appear once,
// as the plain release.
const std::vector<SageRelease>& SdoEngineClassReleases();

// The folder (without a trailing backslash) of the SDO engine registered for
// that release, or empty text when the release is unknown, the class is not
// registered or its server path cannot be read. Never throws.
std::string GetSdoEngineFolder(IRegistry& registry, const std::string& version, const std::string& variant);

// The same on the process's registry (see settings.h).
std::string GetSdoEngineFolder(const std::string& version, const std::string& variant);

}  // namespace MRegistry
