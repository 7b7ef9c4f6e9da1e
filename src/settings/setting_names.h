#pragma once
#include <array>
#include <string_view>

// Every named setting of the program, in one table: its name as stored, the
// scope it is read in, and whether an administrator may fix it by Group
// Policy. The administrative templates (installer/Pelto.admx) name exactly the
// policy settings of this table; a test holds the two together.
namespace MRegistry {

enum class Scope { User, Program, Global };

namespace SettingName {
// Global options, shared with the maker's other tools ("Y" or "N").
inline constexpr char NoInternet[] = "NoInternet";
inline constexpr char NoUpCheck[] = "NoUpCheck";
inline constexpr char UseAppObj[] = "UseAppObj";
inline constexpr char NoMultiWin[] = "NoMultiWin";
inline constexpr char NoQuikList[] = "NoQuikList";
// The company the maker's tools work on, and the quick access list.
inline constexpr char DataPath[] = "DataPath";
inline constexpr char QuikListCount[] = "QuikListCount";
inline constexpr char QuikListPrefix[] = "QuikList";  // + 1, 2, ...
// Where the program asks about new versions.
inline constexpr char RssHost[] = "RssHost";
inline constexpr char RssFeed[] = "RssFeed";
inline constexpr char UpdateHost[] = "UpdateHost";
inline constexpr char NetTimeout[] = "NetTimeout";
// The user's own state.
inline constexpr char PinMenu[] = "PinMenu";
inline constexpr char EulaAccepted[] = "EulaAccepted";
inline constexpr char UpdateChk[] = "UpdateChk";
inline constexpr char UpdateLog[] = "UpdateLog";
inline constexpr char LastRssCheck[] = "LastRssCheck";
inline constexpr char NewRssVer[] = "NewRssVer";
inline constexpr char NewUpdate[] = "NewUpdate";
}  // namespace SettingName

struct SettingDefinition {
    const char* name;
    Scope scope;
    bool policy;  // an administrator may set it under SOFTWARE\Policies
};

// The quick access list's rows ("QuikList1", ...) and the cached tool
// descriptions (named after program files) are numbered or open-ended and so
// have no row here; neither can be set by policy.
inline constexpr std::array<SettingDefinition, 18> kSettings{{
    {SettingName::NoInternet, Scope::Global, true},
    {SettingName::NoUpCheck, Scope::Global, true},
    {SettingName::UseAppObj, Scope::Global, true},
    {SettingName::NoMultiWin, Scope::Global, true},
    {SettingName::NoQuikList, Scope::Global, true},
    {SettingName::DataPath, Scope::Global, true},
    {SettingName::QuikListCount, Scope::Global, false},
    {SettingName::UpdateHost, Scope::Program, true},
    {SettingName::RssHost, Scope::Program, true},
    {SettingName::RssFeed, Scope::Program, true},
    {SettingName::NetTimeout, Scope::Program, true},
    {SettingName::PinMenu, Scope::User, false},
    {SettingName::EulaAccepted, Scope::User, false},
    {SettingName::UpdateChk, Scope::User, false},
    {SettingName::UpdateLog, Scope::User, false},
    {SettingName::LastRssCheck, Scope::User, false},
    {SettingName::NewRssVer, Scope::User, false},
    {SettingName::NewUpdate, Scope::User, false},
}};

// The table's row for a name (compared as the registry compares names, without
// regard to ASCII letter case), or nullptr.
const SettingDefinition* FindSetting(std::string_view name) noexcept;

}  // namespace MRegistry
