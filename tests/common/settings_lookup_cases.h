#pragma once
// The settings scopes place by place, shared by the native tests (in-memory
// registry) and the Wine tests (the real registry): before each operation
// some of the four places hold a value, and afterwards exactly the listed
// places hold exactly the listed texts.
#include <array>
#include <optional>
#include <string>

#include "settings/settings.h"

namespace lookup {

enum Place { UserProgram, MachineProgram, UserGlobal, MachineGlobal };
inline constexpr std::array<Place, 4> kPlaces{UserProgram, MachineProgram, UserGlobal, MachineGlobal};
inline const char* PlaceName(Place place) {
    static constexpr const char* names[] = {"per-user program", "machine program", "per-user global",
                                            "machine global"};
    return names[place];
}

// Spelled out here rather than taken from the code under test, so that a
// changed root or section name shows up as a failure.
struct Location {
    MRegistry::RegHandle root;
    std::string path;
};
inline Location LocationOf(Place place, const MRegistry::SettingsScope& scope) {
    const std::string user = "Software\\VB and VBA Program Settings\\" + scope.CompanyName + "\\";
    const std::string machine = "SOFTWARE\\" + scope.CompanyName + "\\";
    switch (place) {
        case UserProgram: return {MRegistry::HkeyCurrentUser, user + scope.ProgramTitle};
        case MachineProgram: return {MRegistry::HkeyLocalMachine, machine + scope.ProgramTitle};
        case UserGlobal: return {MRegistry::HkeyCurrentUser, user + "GlobalSettings"};
        case MachineGlobal: return {MRegistry::HkeyLocalMachine, machine + "GlobalSettings"};
    }
    return {};
}

enum class Op { GetUser, GetProgram, GetGlobal, SaveUser, SaveProgram, SaveGlobal, CopyUpUser, CopyUpProgram, CopyUpGlobal };

using Contents = std::array<const char*, 4>;  // by Place; nullptr: no value there
inline constexpr const char* kNone = nullptr;
inline constexpr const char* kSentinel = "GETSETTINGNOTFOUND";

struct Case {
    const char* name;
    Contents before;
    Op op;
    const char* argument;  // the default of a Get, the value of a Save
    const char* result;    // what a Get returns
    Contents after;
};

// Each place starts with its own text, so a result names the place it came
// from. Reading never writes: after a Get every place holds what it held.
inline const Case kCases[] = {
    // GetGlobalSetting: per-user global, then machine global.
    {"global found per-user", {kNone, kNone, "ug", "mg"}, Op::GetGlobal, "d", "ug", {kNone, kNone, "ug", "mg"}},
    {"global only on the machine is read there and not copied", {kNone, kNone, kNone, "mg"}, Op::GetGlobal, "d",
     "mg", {kNone, kNone, kNone, "mg"}},
    {"global stored nowhere gives the default and writes nothing", {kNone, kNone, kNone, kNone}, Op::GetGlobal,
     "d", "d", {kNone, kNone, kNone, kNone}},
    {"global ignores program values", {"up", "mp", kNone, kNone}, Op::GetGlobal, "d", "d",
     {"up", "mp", kNone, kNone}},
    {"a stored sentinel counts as absent", {kNone, kNone, kNone, kSentinel}, Op::GetGlobal, "d", "d",
     {kNone, kNone, kNone, kSentinel}},

    // GetProgramSetting: per-user program, machine program, then the global places.
    {"program found per-user", {"up", "mp", "ug", "mg"}, Op::GetProgram, "d", "up", {"up", "mp", "ug", "mg"}},
    {"program only on the machine is read there and not copied", {kNone, "mp", kNone, kNone}, Op::GetProgram, "d",
     "mp", {kNone, "mp", kNone, kNone}},
    {"machine program wins over the global places", {kNone, "mp", "ug", "mg"}, Op::GetProgram, "d", "mp",
     {kNone, "mp", "ug", "mg"}},
    {"per-user global is read without becoming a program value", {kNone, kNone, "ug", kNone}, Op::GetProgram, "d",
     "ug", {kNone, kNone, "ug", kNone}},
    {"machine global is read without any copy", {kNone, kNone, kNone, "mg"}, Op::GetProgram, "d", "mg",
     {kNone, kNone, kNone, "mg"}},
    {"program stored nowhere gives the default", {kNone, kNone, kNone, kNone}, Op::GetProgram, "d", "d",
     {kNone, kNone, kNone, kNone}},
    {"program stored nowhere with the sentinel gives the sentinel", {kNone, kNone, kNone, kNone}, Op::GetProgram,
     kSentinel, kSentinel, {kNone, kNone, kNone, kNone}},
    {"a per-user sentinel is passed over and left", {kSentinel, "mp", kNone, kNone}, Op::GetProgram, "d", "mp",
     {kSentinel, "mp", kNone, kNone}},
    {"an empty value is a value, not a miss", {kNone, "", "ug", "mg"}, Op::GetProgram, "d", "",
     {kNone, "", "ug", "mg"}},

    // GetUserSetting: the same places as a program read.
    {"user found per-user", {"up", "mp", "ug", "mg"}, Op::GetUser, "d", "up", {"up", "mp", "ug", "mg"}},
    {"user from the machine program place", {kNone, "mp", kNone, kNone}, Op::GetUser, "d", "mp",
     {kNone, "mp", kNone, kNone}},
    {"user from per-user global", {kNone, kNone, "ug", kNone}, Op::GetUser, "d", "ug", {kNone, kNone, "ug", kNone}},
    {"user from machine global", {kNone, kNone, kNone, "mg"}, Op::GetUser, "d", "mg", {kNone, kNone, kNone, "mg"}},
    {"user stored nowhere gives the default", {kNone, kNone, kNone, kNone}, Op::GetUser, "N", "N",
     {kNone, kNone, kNone, kNone}},
    {"user sentinel per-user falls through to global", {kSentinel, kNone, "ug", kNone}, Op::GetUser, "d", "ug",
     {kSentinel, kNone, "ug", kNone}},

    // The copy-up step: what a read of the scope finds goes into the user's
    // own section of that scope, and only there.
    {"copy-up global from the machine", {kNone, kNone, kNone, "mg"}, Op::CopyUpGlobal, nullptr, nullptr,
     {kNone, kNone, "mg", "mg"}},
    {"copy-up global leaves the user's own value", {kNone, kNone, "ug", "mg"}, Op::CopyUpGlobal, nullptr, nullptr,
     {kNone, kNone, "ug", "mg"}},
    {"copy-up global of nothing writes nothing", {"up", "mp", kNone, kNone}, Op::CopyUpGlobal, nullptr, nullptr,
     {"up", "mp", kNone, kNone}},
    {"copy-up program from the machine program place", {kNone, "mp", "ug", "mg"}, Op::CopyUpProgram, nullptr,
     nullptr, {"mp", "mp", "ug", "mg"}},
    {"copy-up program from per-user global: the machine is never written", {kNone, kNone, "ug", kNone},
     Op::CopyUpProgram, nullptr, nullptr, {"ug", kNone, "ug", kNone}},
    {"copy-up program from machine global fills the program place only", {kNone, kNone, kNone, "mg"},
     Op::CopyUpProgram, nullptr, nullptr, {"mg", kNone, kNone, "mg"}},
    {"copy-up user replaces a stored sentinel", {kSentinel, "mp", kNone, kNone}, Op::CopyUpUser, nullptr, nullptr,
     {"mp", "mp", kNone, kNone}},
    {"copy-up user leaves the user's own value", {"up", "mp", "ug", "mg"}, Op::CopyUpUser, nullptr, nullptr,
     {"up", "mp", "ug", "mg"}},

    // The saves write exactly the places of their scope.
    {"save user writes the per-user program place only", {kNone, kNone, kNone, kNone}, Op::SaveUser, "Y", nullptr,
     {"Y", kNone, kNone, kNone}},
    {"save program writes both program places", {"up", "mp", "ug", "mg"}, Op::SaveProgram, "Y", nullptr,
     {"Y", "Y", "ug", "mg"}},
    {"save global writes both global places", {"up", "mp", "ug", "mg"}, Op::SaveGlobal, "Y", nullptr,
     {"up", "mp", "Y", "Y"}},
    {"save user overwrites and leaves the machine copy", {"up", "mp", kNone, kNone}, Op::SaveUser, "", nullptr,
     {"", "mp", kNone, kNone}},
};

// Runs a case's operation; the result is empty for a save.
inline std::string Run(Op op, MRegistry::IRegistry& registry, const MRegistry::SettingsScope& scope,
                       const std::string& key, const char* argument) {
    using namespace MRegistry;
    switch (op) {
        case Op::GetUser: return GetUserSetting(registry, scope, key, argument);
        case Op::GetProgram: return GetProgramSetting(registry, scope, key, argument);
        case Op::GetGlobal: return GetGlobalSetting(registry, scope, key, argument);
        case Op::SaveUser: SaveUserSetting(registry, scope, key, argument); break;
        case Op::SaveProgram: SaveProgramSetting(registry, scope, key, argument); break;
        case Op::SaveGlobal: SaveGlobalSetting(registry, scope, key, argument); break;
        case Op::CopyUpUser: CopyUp(registry, scope, Scope::User, key); break;
        case Op::CopyUpProgram: CopyUp(registry, scope, Scope::Program, key); break;
        case Op::CopyUpGlobal: CopyUp(registry, scope, Scope::Global, key); break;
    }
    return {};
}

// Policies over the stores. A policy lives in the section of its setting's
// scope: "GlobalSettings" for the global options and DataPath, the program
// title for the network settings.
enum PolicyPlace { MachinePolicy, MachinePolicy32, UserPolicy };
inline constexpr std::array<PolicyPlace, 3> kPolicyPlaces{MachinePolicy, MachinePolicy32, UserPolicy};
inline const char* PolicyPlaceName(PolicyPlace place) {
    static constexpr const char* names[] = {"machine policy", "machine policy (32-bit view)", "user policy"};
    return names[place];
}

// A place as a program sees it: a key path in one view of the registry
// (KeyWow64_64Key, KeyWow64_32Key, or 0 where there is one view only).
struct ViewLocation {
    MRegistry::RegHandle root;
    std::string path;
    std::uint32_t view;
};
inline ViewLocation PolicyLocationOf(PolicyPlace place, const MRegistry::SettingsScope& scope,
                                     const std::string& section) {
    const std::string path = "SOFTWARE\\Policies\\" + scope.CompanyName + "\\" + section;
    switch (place) {
        case MachinePolicy: return {MRegistry::HkeyLocalMachine, path, MRegistry::KeyWow64_64Key};
        case MachinePolicy32: return {MRegistry::HkeyLocalMachine, path, MRegistry::KeyWow64_32Key};
        case UserPolicy: return {MRegistry::HkeyCurrentUser, path, 0};
    }
    return {};
}
inline ViewLocation StoreLocationOf(Place place, const MRegistry::SettingsScope& scope) {
    const Location at = LocationOf(place, scope);
    return {at.root, at.path, at.root == MRegistry::HkeyLocalMachine ? MRegistry::KeyWow64_32Key : 0u};
}
// Where a place lies in a 64-bit registry: the 32-bit view of
// HKLM\SOFTWARE is its WOW6432Node subkey.
inline std::string PhysicalPath(const ViewLocation& at) {
    if (at.root == MRegistry::HkeyLocalMachine && at.view == MRegistry::KeyWow64_32Key)
        return "SOFTWARE\\WOW6432Node" + at.path.substr(8);
    return at.path;
}

using Policies = std::array<const char*, 3>;  // by PolicyPlace

struct PolicyCase {
    const char* name;
    const char* key;
    const char* section;  // of the policies placed
    Op op;                // a Get: nothing may change
    Policies policies;
    Contents stores;
    const char* result;
};

inline const PolicyCase kPolicyCases[] = {
    {"machine policy beats the user's own option", "NoInternet", "GlobalSettings", Op::GetGlobal,
     {"Y", kNone, kNone}, {kNone, kNone, "N", "N"}, "Y"},
    {"user policy beats the user's own option", "NoInternet", "GlobalSettings", Op::GetGlobal,
     {kNone, kNone, "Y"}, {kNone, kNone, "N", kNone}, "Y"},
    {"machine policy beats user policy", "NoUpCheck", "GlobalSettings", Op::GetGlobal, {"Y", kNone, "N"},
     {kNone, kNone, kNone, kNone}, "Y"},
    {"a machine policy in the 32-bit view counts when the 64-bit view has none", "UseAppObj", "GlobalSettings",
     Op::GetGlobal, {kNone, "Y", kNone}, {kNone, kNone, "N", kNone}, "Y"},
    {"the 64-bit view wins over the 32-bit view", "NoMultiWin", "GlobalSettings", Op::GetGlobal, {"N", "Y", kNone},
     {kNone, kNone, kNone, kNone}, "N"},
    {"a policy DataPath wins over the user's", "DataPath", "GlobalSettings", Op::GetGlobal,
     {"C:\\Sage\\Company.001", kNone, kNone}, {kNone, kNone, "C:\\Mine", kNone}, "C:\\Sage\\Company.001"},
    {"a policy RssHost is the host while the user's copy stays", "RssHost", "Quorvane", Op::GetProgram,
     {"feeds.example.com", kNone, kNone}, {"user.example.com", "machine.example.com", kNone, kNone},
     "feeds.example.com"},
    {"a user policy UpdateHost beats the machine store", "UpdateHost", "Quorvane", Op::GetProgram,
     {kNone, kNone, "updates.example.com"}, {kNone, "machine.example.com", kNone, kNone}, "updates.example.com"},
    {"a user read of a program policy sees the policy", "NetTimeout", "Quorvane", Op::GetUser, {kNone, kNone, "90"},
     {"30", kNone, kNone, kNone}, "90"},
    {"a global policy does not set a program setting", "RssFeed", "GlobalSettings", Op::GetProgram,
     {"other", kNone, "other"}, {"quorvane", kNone, kNone, kNone}, "quorvane"},
    {"a program policy does not set a global option", "NoQuikList", "Quorvane", Op::GetGlobal, {"Y", kNone, "Y"},
     {kNone, kNone, "N", kNone}, "N"},
    {"a setting no policy covers ignores a policy value", "PinMenu", "Quorvane", Op::GetUser, {"Y", kNone, "Y"},
     {"N", kNone, kNone, kNone}, "N"},
    {"an empty policy is set", "RssHost", "Quorvane", Op::GetProgram, {"", kNone, kNone},
     {"user.example.com", kNone, kNone, kNone}, ""},
    {"a policy holding the sentinel counts as not set", "NoInternet", "GlobalSettings", Op::GetGlobal,
     {kSentinel, kNone, kNone}, {kNone, kNone, "N", kNone}, "N"},
    {"with no policy the stores answer as before", "NoInternet", "GlobalSettings", Op::GetGlobal,
     {kNone, kNone, kNone}, {kNone, kNone, kNone, "Y"}, "Y"},
};

inline bool IsGet(Op op) { return op == Op::GetUser || op == Op::GetProgram || op == Op::GetGlobal; }

}  // namespace lookup
