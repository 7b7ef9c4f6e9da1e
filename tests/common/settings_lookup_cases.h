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

enum class Op { GetUser, GetProgram, GetGlobal, SaveUser, SaveProgram, SaveGlobal };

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

// Each place starts with its own text, so a result names the place it came from.
inline const Case kCases[] = {
    // GetGlobalSetting: per-user global, then machine global.
    {"global found per-user", {kNone, kNone, "ug", "mg"}, Op::GetGlobal, "d", "ug", {kNone, kNone, "ug", "mg"}},
    {"global only on the machine is copied to the user", {kNone, kNone, kNone, "mg"}, Op::GetGlobal, "d", "mg",
     {kNone, kNone, "mg", "mg"}},
    {"global stored nowhere gives the default and writes nothing", {kNone, kNone, kNone, kNone}, Op::GetGlobal,
     "d", "d", {kNone, kNone, kNone, kNone}},
    {"global ignores program values", {"up", "mp", kNone, kNone}, Op::GetGlobal, "d", "d",
     {"up", "mp", kNone, kNone}},
    {"a stored sentinel counts as absent", {kNone, kNone, kNone, kSentinel}, Op::GetGlobal, "d", "d",
     {kNone, kNone, kNone, kSentinel}},

    // GetProgramSetting: per-user program, machine program, then the global places.
    {"program found per-user", {"up", "mp", "ug", "mg"}, Op::GetProgram, "d", "up", {"up", "mp", "ug", "mg"}},
    {"program only on the machine is copied to the user", {kNone, "mp", kNone, kNone}, Op::GetProgram, "d", "mp",
     {"mp", "mp", kNone, kNone}},
    {"machine program wins over the global places", {kNone, "mp", "ug", "mg"}, Op::GetProgram, "d", "mp",
     {"mp", "mp", "ug", "mg"}},
    {"per-user global becomes a program value in both stores", {kNone, kNone, "ug", kNone}, Op::GetProgram, "d",
     "ug", {"ug", "ug", "ug", kNone}},
    {"machine global becomes global per-user and program in both stores", {kNone, kNone, kNone, "mg"},
     Op::GetProgram, "d", "mg", {"mg", "mg", "mg", "mg"}},
    {"with the sentinel as default machine global is copied to per-user global only", {kNone, kNone, kNone, "mg"},
     Op::GetProgram, kSentinel, "mg", {kNone, kNone, "mg", "mg"}},
    {"with the sentinel as default per-user global is not copied", {kNone, kNone, "ug", kNone}, Op::GetProgram,
     kSentinel, "ug", {kNone, kNone, "ug", kNone}},
    {"program stored nowhere gives the default", {kNone, kNone, kNone, kNone}, Op::GetProgram, "d", "d",
     {kNone, kNone, kNone, kNone}},
    {"program stored nowhere with the sentinel gives the sentinel", {kNone, kNone, kNone, kNone}, Op::GetProgram,
     kSentinel, kSentinel, {kNone, kNone, kNone, kNone}},
    {"a per-user sentinel is passed over and replaced", {kSentinel, "mp", kNone, kNone}, Op::GetProgram, "d", "mp",
     {"mp", "mp", kNone, kNone}},
    {"an empty value is a value, not a miss", {kNone, "", "ug", "mg"}, Op::GetProgram, "d", "",
     {"", "", "ug", "mg"}},

    // GetUserSetting: per-user program, then GetProgramSetting with the sentinel.
    {"user found per-user", {"up", "mp", "ug", "mg"}, Op::GetUser, "d", "up", {"up", "mp", "ug", "mg"}},
    {"user from the machine program place", {kNone, "mp", kNone, kNone}, Op::GetUser, "d", "mp",
     {"mp", "mp", kNone, kNone}},
    {"user from per-user global: the machine program place stays empty", {kNone, kNone, "ug", kNone}, Op::GetUser,
     "d", "ug", {"ug", kNone, "ug", kNone}},
    {"user from machine global: copied to per-user global and per-user program", {kNone, kNone, kNone, "mg"},
     Op::GetUser, "d", "mg", {"mg", kNone, "mg", "mg"}},
    {"user stored nowhere gives the default", {kNone, kNone, kNone, kNone}, Op::GetUser, "N", "N",
     {kNone, kNone, kNone, kNone}},
    {"user sentinel per-user falls through to global", {kSentinel, kNone, "ug", kNone}, Op::GetUser, "d", "ug",
     {"ug", kNone, "ug", kNone}},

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
                       const std::string& key, const std::string& argument) {
    using namespace MRegistry;
    switch (op) {
        case Op::GetUser: return GetUserSetting(registry, scope, key, argument);
        case Op::GetProgram: return GetProgramSetting(registry, scope, key, argument);
        case Op::GetGlobal: return GetGlobalSetting(registry, scope, key, argument);
        case Op::SaveUser: SaveUserSetting(registry, scope, key, argument); break;
        case Op::SaveProgram: SaveProgramSetting(registry, scope, key, argument); break;
        case Op::SaveGlobal: SaveGlobalSetting(registry, scope, key, argument); break;
    }
    return {};
}

inline bool IsGet(Op op) { return op == Op::GetUser || op == Op::GetProgram || op == Op::GetGlobal; }

}  // namespace lookup
