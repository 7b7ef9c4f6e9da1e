#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/setting_names.h"

// Sage company data folders and the quick access list of them that the
// maker's tools share through the global settings.

// Global settings read by the maker's other tools:
//   "DataPath"        the company data folder the user chose last (no trailing backslash);
//   "QuikListCount"   how many rows the quick access list has;
//   "QuikList1" ...   one row each: data path, "|", data version, "|", company name.
inline constexpr const char* kDataPathKey = MRegistry::SettingName::DataPath;
inline constexpr const char* kQuickListCountKey = MRegistry::SettingName::QuikListCount;
inline constexpr const char* kQuickListKeyPrefix = MRegistry::SettingName::QuikListPrefix;
// The global option that hides the list ("Y" hides it).
inline constexpr const char* kNoQuickListKey = MRegistry::SettingName::NoQuikList;

// The file whose presence makes a folder a Sage data folder.
inline constexpr char kSetupFile[] = "setup.dta";

struct QuickAccessEntry {
    std::string company;
    std::string version;
    std::string path;
    bool operator==(const QuickAccessEntry&) const = default;
};

std::string QuickListRow(const QuickAccessEntry& entry);
// Nothing for a row without a path. A company name may itself hold "|".
std::optional<QuickAccessEntry> ParseQuickListRow(const std::string& row);

using SettingGetter = std::function<std::string(const std::string& key, const std::string& fallback)>;
using SettingSaver = std::function<void(const std::string& key, const std::string& value)>;

// The stored list; rows that cannot be read are left out.
std::vector<QuickAccessEntry> LoadQuickList(const SettingGetter& get);
// Stores the list; rows beyond it that an earlier, longer list left are emptied.
void SaveQuickList(const std::vector<QuickAccessEntry>& entries, const SettingGetter& get, const SettingSaver& save);

// Stores the chosen path and, when changed, the list, all or nothing: when a
// write fails, what was already written is put back as it was and the
// failure is thrown on (a QvError from save).
void SaveDataPathChoice(const std::string& path, const std::vector<QuickAccessEntry>* list, const SettingGetter& get,
                        const SettingSaver& save);

// Whether looking at the typed path can tell anything: a network path names
// its server and share before anything below it is looked for, so that a half
// typed "\\ser" is not a lookup of a server that does not exist.
bool PathWorthChecking(const std::string& path);

// Paths compare without letter case and without a trailing backslash, as Windows does.
bool SamePath(const std::string& a, const std::string& b);
// A typed path as used: blanks around it and trailing backslashes removed
// (a drive root keeps its backslash).
std::string CleanDataPath(const std::string& typed);
// The index of the row holding path, if any.
std::optional<std::size_t> FindInQuickList(const std::vector<QuickAccessEntry>& list, const std::string& path);
// Adds the entry, or refreshes the row with its path; true when a row was added.
bool AddToQuickList(std::vector<QuickAccessEntry>& list, const QuickAccessEntry& entry);
bool RemoveFromQuickList(std::vector<QuickAccessEntry>& list, const std::string& path);

// The folder of a chosen file (the Browse result); empty without a backslash.
std::string FolderOfFile(const std::string& file);
// The company's own folder above its data folder ("...\Company.000" for
// "...\Company.000\ACCDATA"), and that folder's name.
std::string CompanyFolderOf(const std::string& dataPath);
std::string LastPathPart(const std::string& path);
// The name a company goes by when its COMPANY file names none: the folder
// Sage made for it ("Company.000" above "ACCDATA"), or the data folder itself
// where that is not called ACCDATA; the whole path rather than a bare drive.
std::string CompanyNameFromPath(const std::string& dataPath);

// The company name a COMPANY text file holds: its first non-blank line, when
// that looks like a name and not a path; otherwise nothing.
std::optional<std::string> CompanyNameFromText(const std::string& text);

// The Sage release whose data the path holds, from Sage's year folder in it
// ("...\Sage\Accounts\2021\<company>" is 27); empty when the path is not
// laid out as Sage lays out its data folders.
std::string DataVersionFromPath(const std::string& path);
