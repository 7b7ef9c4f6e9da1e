#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sage/sdo_engine.h"
#include "settings/registry_api.h"

// Which Sage releases have their SDO engine registered on this computer, and
// what the About dialog says about them.

// Releases after the table (2022 on) are found by the programmatic identifier
// their engine registers, "SDOEngine.<release>", which names the class.
inline constexpr int kFirstReleaseByProgId = 28;
// How far up the identifiers are looked for: a failed open costs microseconds,
// and this leaves room for a release a year for decades.
inline constexpr int kLastReleaseByProgId = 99;
std::string SdoEngineProgId(const std::string& version);

// The product's name as Sage called it in that release.
std::string SageProductName(const SageRelease& release);

// The year folder Sage gives that release's data ("2021" for 27), and back:
// the release whose data a year folder holds ("27" for "2021"). Empty where
// the text is no release, or no year Sage has used for one.
std::string SageYearFolder(const std::string& version);
std::string SageReleaseOfYearFolder(const std::string& year);

// An SDO engine found registered.
struct SdoEngine {
    SageRelease release;
    std::string folder;      // GetSdoEngineFolder's answer
    std::string serverPath;  // the registered server file, whole
    std::string progId;      // from the class's ProgID key; may be empty
    bool fileMissing = false;
};

// The registered engines, newest first: those found by their identifier
// (releases 28 and up), then those of the class table. fileExists tells whether a server
// file is there; nothing else outside the registry is looked at.
std::vector<SdoEngine> FindSdoEngines(MRegistry::IRegistry& registry,
                                      const std::function<bool(const std::string&)>& fileExists);

// The About dialog's values for what was found: the newest engine is the one
// this PC uses. Empty optional fields mean "leave the value as it is".
struct SageAboutTexts {
    std::string sdoProgId;
    std::string sdoInfo;
    std::optional<std::string> regionDetail1;
    std::optional<std::string> regionDetail2;
};
SageAboutTexts DescribeSdoEngines(const std::vector<SdoEngine>& engines);

// Folders where Sage keeps its data (Practice, Demodata and the companies)
// for a release, most likely first: its year folder below the all-users
// "Sage\Accounts" folder, then that folder itself.
std::vector<std::string> SageDataFolderCandidates(const std::string& commonAppData, const std::string& version);
