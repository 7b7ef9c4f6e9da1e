#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../common/log_capture.h"
#include "../common/settings_lookup_cases.h"
#include "settings/registry_memory.h"
#include "settings/sdo_engine.h"
#include "settings/settings.h"

namespace {

using namespace MRegistry;
using lookup::Place;

const SettingsScope kScope{"Pelto", "Quorvane"};

void PutPlace(MemoryRegistry& registry, Place place, const std::string& key, const std::string& text) {
    const auto location = lookup::LocationOf(place, kScope);
    registry.PutString(location.root, location.path, key, text);
}

std::optional<std::string> PlaceValue(const MemoryRegistry& registry, Place place, const std::string& key) {
    const auto location = lookup::LocationOf(place, kScope);
    return registry.FindString(location.root, location.path, key);
}

TEST(SettingsScopes, EveryLookupAndCopyPlaceByPlace) {
    for (const auto& c : lookup::kCases) {
        SCOPED_TRACE(c.name);
        MemoryRegistry registry;
        for (const Place place : lookup::kPlaces)
            if (c.before[place] != nullptr) PutPlace(registry, place, "PinMenu", c.before[place]);

        const std::string result = lookup::Run(c.op, registry, kScope, "PinMenu", c.argument);

        if (lookup::IsGet(c.op)) {
            EXPECT_EQ(result, c.result);
        }
        for (const Place place : lookup::kPlaces) {
            const auto held = PlaceValue(registry, place, "PinMenu");
            if (c.after[place] == nullptr)
                EXPECT_FALSE(held.has_value()) << lookup::PlaceName(place) << " holds \"" << held.value_or("") << '"';
            else
                EXPECT_EQ(held, std::optional<std::string>(c.after[place])) << lookup::PlaceName(place);
        }
        EXPECT_EQ(registry.OpenKeys(), std::vector<std::string>{});
        // Nothing is written outside the four places.
        std::size_t held = 0;
        for (const char* text : c.after) held += text != nullptr;
        EXPECT_EQ(registry.AllValues().size(), held);
    }
}

TEST(SettingsScopes, UserAndProgramShareThePerUserPlace) {
    MemoryRegistry registry;
    SaveUserSetting(registry, kScope, "PinMenu", "Y");
    EXPECT_EQ(GetProgramSetting(registry, kScope, "PinMenu", "N"), "Y");
}

TEST(SettingsScopes, KeysAreSeparateAndKeptExactly) {
    MemoryRegistry registry;
    SaveProgramSetting(registry, kScope, "CsvFolder", "C:\\Data Files\\ ");
    SaveProgramSetting(registry, kScope, " CsvFolder", "other");
    EXPECT_EQ(GetProgramSetting(registry, kScope, "CsvFolder", ""), "C:\\Data Files\\ ");
    EXPECT_EQ(GetProgramSetting(registry, kScope, " CsvFolder", ""), "other");
    EXPECT_EQ(GetProgramSetting(registry, kScope, "CsvFile", "none"), "none");
}

TEST(SettingsScopes, EveryReadGoesToTheRegistry) {
    MemoryRegistry registry;
    SaveUserSetting(registry, kScope, "UpdateChk", "1");
    EXPECT_EQ(GetUserSetting(registry, kScope, "UpdateChk", ""), "1");
    // Another tool changes the value behind our back: the next read sees it.
    PutPlace(registry, lookup::UserProgram, "UpdateChk", "2");
    EXPECT_EQ(GetUserSetting(registry, kScope, "UpdateChk", ""), "2");
}

TEST(SettingsScopes, AUserReadLooksInAtMostFivePlaces) {
    MemoryRegistry registry;
    EXPECT_EQ(GetUserSetting(registry, kScope, "Nowhere", "d"), "d");
    int opens = 0;
    for (const auto& call : registry.Calls()) {
        EXPECT_NE(call.call, RegCall::Create) << "a miss must not write";
        opens += call.call == RegCall::Open;
    }
    EXPECT_EQ(opens, 5);
}

TEST(SettingsScopes, MachineStoreThatRefusesWritesStillLetsEverySaveSucceed) {
    struct Refusal {
        const char* name;
        Fault fault;
    };
    const Refusal refusals[] = {
        {"create denied", {RegCall::Create, "", std::nullopt, ErrorAccessDenied}},
        {"set denied", {RegCall::Set, "", std::nullopt, ErrorAccessDenied}},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        MemoryRegistry registry;
        for (const char* machinePath : {"HKLM\\SOFTWARE\\Pelto\\Quorvane", "HKLM\\SOFTWARE\\Pelto\\GlobalSettings"}) {
            Fault fault = refusal.fault;
            fault.keyPath = machinePath;
            registry.Inject(fault);
        }

        EXPECT_NO_THROW(SaveProgramSetting(registry, kScope, "CsvFolder", "C:\\Out"));
        EXPECT_NO_THROW(SaveGlobalSetting(registry, kScope, "NoUpCheck", "Y"));
        EXPECT_EQ(registry.OpenKeys(), std::vector<std::string>{});

        EXPECT_EQ(PlaceValue(registry, lookup::UserProgram, "CsvFolder"), "C:\\Out");
        EXPECT_FALSE(PlaceValue(registry, lookup::MachineProgram, "CsvFolder"));
        EXPECT_EQ(PlaceValue(registry, lookup::UserGlobal, "NoUpCheck"), "Y");
        EXPECT_FALSE(PlaceValue(registry, lookup::MachineGlobal, "NoUpCheck"));

        EXPECT_EQ(GetProgramSetting(registry, kScope, "CsvFolder", ""), "C:\\Out");
        EXPECT_EQ(GetGlobalSetting(registry, kScope, "NoUpCheck", "N"), "Y");
        // A global value promoted to a program value also survives the refusal.
        EXPECT_EQ(GetProgramSetting(registry, kScope, "NoUpCheck", "N"), "Y");
        EXPECT_EQ(PlaceValue(registry, lookup::UserProgram, "NoUpCheck"), "Y");
    }
}

void ExpectError(const std::function<void()>& call, std::uint32_t number, const char* description) {
    try {
        call();
        ADD_FAILURE() << "no error; expected " << description;
    } catch (const QvError& e) {
        EXPECT_EQ(static_cast<std::uint32_t>(e.Number()), number) << e.Description();
        EXPECT_EQ(e.Source(), "Quorvane");
        EXPECT_EQ(e.Description(), description);
    }
}

TEST(SettingsScopes, PerUserFailuresReachTheCaller) {
    struct FailureCase {
        const char* name;
        Fault fault;
        std::function<void(IRegistry&)> call;
        std::uint32_t number;
        const char* description;
    };
    const std::string user = "HKCU\\Software\\VB and VBA Program Settings\\Pelto\\";
    const FailureCase cases[] = {
        {"user save, create denied", {RegCall::Create, user + "Quorvane"},
         [](IRegistry& r) { SaveUserSetting(r, kScope, "PinMenu", "Y"); }, 0x800407D5, "Could not open/create registry section"},
        {"program save, set denied", {RegCall::Set, user + "Quorvane"},
         [](IRegistry& r) { SaveProgramSetting(r, kScope, "PinMenu", "Y"); }, 0x800407D5, "Could not set key value"},
        {"global save, create denied", {RegCall::Create, user + "GlobalSettings"},
         [](IRegistry& r) { SaveGlobalSetting(r, kScope, "PinMenu", "Y"); }, 0x800407D5, "Could not open/create registry section"},
        {"user read, open denied", {RegCall::Open, user + "Quorvane"},
         [](IRegistry& r) { GetUserSetting(r, kScope, "PinMenu", "N"); }, 0x800407D5, "Could not open registry section"},
        {"global read, per-user global open fails", {RegCall::Open, user + "GlobalSettings", std::nullopt, 1018},
         [](IRegistry& r) { GetGlobalSetting(r, kScope, "PinMenu", "N"); }, 0x80040BCA, "Could not open registry section"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRegistry registry;
        registry.Inject(c.fault);
        ExpectError([&] { c.call(registry); }, c.number, c.description);
        EXPECT_EQ(registry.OpenKeys(), std::vector<std::string>{});
    }
}

TEST(SettingsScopes, MachineReadErrorsReachTheCallerOnlyWhenThePerUserPlaceIsEmpty) {
    MemoryRegistry registry;
    registry.PutValue(HkeyLocalMachine, "SOFTWARE\\Pelto\\Quorvane", "Count", RegDword, std::string("\x07\0\0\0", 4));
    ExpectError([&] { GetProgramSetting(registry, kScope, "Count", "0"); }, 0x800407D4, "Registry data not a string");
    ExpectError([&] { GetUserSetting(registry, kScope, "Count", "0"); }, 0x800407D4, "Registry data not a string");

    PutPlace(registry, lookup::UserProgram, "Count", "7");
    EXPECT_EQ(GetProgramSetting(registry, kScope, "Count", "0"), "7");
    EXPECT_EQ(registry.OpenKeys(), std::vector<std::string>{});
}

TEST(SettingsScopes, BlankKeyIsRejectedBeforeAnyLookUp) {
    MemoryRegistry registry;
    ExpectError([&] { GetUserSetting(registry, kScope, "  ", "d"); }, 0x800403EA, "Key may not be empty");
    ExpectError([&] { SaveProgramSetting(registry, kScope, "", "v"); }, 0x800403EA, "Key may not be empty");
    EXPECT_TRUE(registry.Calls().empty());
}

TEST(SettingsScopes, FreeFunctionsUseTheInstalledRegistryAndScope) {
    MemoryRegistry registry;
    {
        ScopedRegistry installed(registry, SettingsScope{"QuorvaneTestCo", "QuorvaneTestTitle"});
        SaveUserSetting("PinMenu", "Y");
        SaveGlobalSetting("NoUpCheck", "N");
        EXPECT_EQ(GetUserSetting("PinMenu", "N"), "Y");
        EXPECT_EQ(GetProgramSetting("NoUpCheck", ""), "N");
        EXPECT_EQ(GetGlobalSetting("NoUpCheck", ""), "N");
        SaveProgramSetting("CsvFile", "out.csv");
        EXPECT_EQ(&Registry(), &registry);
    }
    const std::string user = "Software\\VB and VBA Program Settings\\QuorvaneTestCo\\";
    EXPECT_EQ(registry.FindString(HkeyCurrentUser, user + "QuorvaneTestTitle", "PinMenu"), "Y");
    EXPECT_EQ(registry.FindString(HkeyCurrentUser, user + "GlobalSettings", "NoUpCheck"), "N");
    EXPECT_EQ(registry.FindString(HkeyLocalMachine, "SOFTWARE\\QuorvaneTestCo\\QuorvaneTestTitle", "CsvFile"),
              "out.csv");
    EXPECT_FALSE(registry.HasKey(HkeyCurrentUser, "Software\\VB and VBA Program Settings\\Pelto"));

    // The scope is put back when the override ends.
    EXPECT_EQ(CurrentSettingsScope().CompanyName, "Pelto");
    EXPECT_EQ(CurrentSettingsScope().ProgramTitle, "Quorvane");
}

TEST(SettingsScopes, WithoutARegistryReadsAndSavesFailLoudly) {
    SetRegistry(nullptr);
    ExpectError([] { GetUserSetting("PinMenu", "N"); }, 0x800407D6, "Could not open registry section");
    ExpectError([] { SaveUserSetting("PinMenu", "Y"); }, 0x800407D6, "Could not open/create registry section");
    EXPECT_EQ(GetSdoEngineFolder("27", ""), "");
}

TEST(SettingsScopes, MustNotFailFormsGiveTheFallbackAndLogWhatTheStoreRaised) {
    const std::string user = "HKCU\\Software\\VB and VBA Program Settings\\Pelto\\Quorvane";
    const std::string machine = "HKLM\\SOFTWARE\\Pelto\\Quorvane";
    struct Case {
        const char* name;
        std::optional<Fault> fault;
        bool numericMachineValue;
        const char* logged;
    };
    const Case cases[] = {
        {"per-user key cannot be opened", Fault{RegCall::Open, user, std::nullopt, ErrorAccessDenied}, false,
         "Setting not read: user \"PinMenu\": Could not open registry section (error 2005); using \"N\""},
        {"per-user key handle invalid", Fault{RegCall::Open, user, std::nullopt, ErrorInvalidHandle}, false,
         "Could not open registry section (error 2006)"},
        {"machine key cannot be opened", Fault{RegCall::Open, machine, std::nullopt, ErrorAccessDenied}, false,
         "Could not open registry section (error 2005)"},
        {"number in the machine store", std::nullopt, true,
         "Registry data not a string (error 2004)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRegistry registry;
        if (c.numericMachineValue)
            registry.PutValue(HkeyLocalMachine, "SOFTWARE\\Pelto\\Quorvane", "PinMenu", RegDword,
                              std::string("\x01\0\0\0", 4));
        if (c.fault) registry.Inject(*c.fault);
        ScopedRegistry installed(registry, kScope);
        CapturedLog log;
        EXPECT_EQ(ReadSettingOr(Scope::User, "PinMenu", "N"), "N");
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find(c.logged), std::string::npos) << log.Lines()[0];
        EXPECT_EQ(registry.OpenKeys(), std::vector<std::string>{});
    }
}

TEST(SettingsScopes, MustNotFailFormsPassValuesThroughInEveryScope) {
    MemoryRegistry registry;
    ScopedRegistry installed(registry, kScope);
    CapturedLog log;
    for (const Scope scope : {Scope::User, Scope::Program, Scope::Global}) {
        EXPECT_EQ(ReadSettingOr(scope, "Missing", "fallback"), "fallback");
        EXPECT_TRUE(SaveSettingOrLog(scope, "Key", "stored"));
        EXPECT_EQ(ReadSettingOr(scope, "Key", "fallback"), "stored");
    }
    EXPECT_EQ(registry.FindString(HkeyCurrentUser, "Software\\VB and VBA Program Settings\\Pelto\\GlobalSettings",
                                  "Key"),
              "stored");
    EXPECT_TRUE(log.Lines().empty());
}

TEST(SettingsScopes, MustNotFailSaveReportsAndLogsEveryFailure) {
    struct Case {
        Scope scope;
        Fault fault;
        const char* logged;
    };
    const std::string user = "HKCU\\Software\\VB and VBA Program Settings\\Pelto\\";
    const Case cases[] = {
        {Scope::User, {RegCall::Create, user + "Quorvane"},
         "Setting not saved: user \"PinMenu\": Could not open/create registry section (error 2005)"},
        {Scope::Program, {RegCall::Set, user + "Quorvane", std::nullopt, ErrorInvalidHandle},
         "Setting not saved: program \"PinMenu\": Could not set key value (error 2006)"},
        {Scope::Global, {RegCall::Set, user + "GlobalSettings"},
         "Setting not saved: global \"PinMenu\": Could not set key value (error 2005)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        MemoryRegistry registry;
        registry.Inject(c.fault);
        ScopedRegistry installed(registry, kScope);
        CapturedLog log;
        EXPECT_FALSE(SaveSettingOrLog(c.scope, "PinMenu", "Y"));
        EXPECT_EQ(log.Lines(), std::vector<std::string>{c.logged});
    }
}

}  // namespace
