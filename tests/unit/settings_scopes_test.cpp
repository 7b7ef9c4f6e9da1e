/*
 * Tests the settings store: four store places (per-user and machine, each with a program section
 * and a shared global section), with policy keys layered over them, all reached through an
 * IRegistry. Most tests build a MemoryRegistry and may inject a fault on a named call and key
 * path. They then run a Get, Save, ReadSettingOr, SaveSettingOrLog or CopyUpSettings call and
 * check the value returned, what each place holds, the error raised, the log lines, and that no
 * handle stays open. The shared lookup helpers map each place to a root and path. ScopedRegistry
 * installs a registry and scope for the overloads without an IRegistry argument, and restores the
 * earlier scope when it ends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../common/log_capture.h"
#include "../common/settings_lookup_cases.h"
#include "settings/registry_memory.h"
#include "sage/sdo_engine.h"
#include "settings/settings.h"
#include "common/library.h"

namespace {

using namespace MRegistry;
using lookup::Place;

// Company and program names used to build every path. "Quorvane" is also the error source that
// ExpectError requires.
const SettingsScope kScope{"Pelto", "Quorvane"};

// Writes at the place's logical location, the path the settings code opens.
void PutPlace(MemoryRegistry& registry, Place place, const std::string& key, const std::string& text) {
    const auto location = lookup::LocationOf(place, kScope);
    registry.PutString(location.root, location.path, key, text);
}

std::optional<std::string> PlaceValue(const MemoryRegistry& registry, Place place, const std::string& key) {
    const auto location = lookup::LocationOf(place, kScope);
    return registry.FindString(location.root, location.path, key);
}

// Reads at the physical path of the store location. This differs from the logical path once
// SimulateWow64 splits HKLM\SOFTWARE into two views.
std::optional<std::string> PhysicalValue(const MemoryRegistry& registry, Place place, const std::string& key) {
    const auto at = lookup::StoreLocationOf(place, kScope);
    return registry.FindString(at.root, lookup::PhysicalPath(at), key);
}

// Each kCases row gives which places hold PinMenu beforehand, the operation and its argument, the
// expected result for a get, and what each place must hold afterwards. A null entry means the
// place holds nothing.
TEST(SettingsScopes, EveryLookupAndCopyPlaceByPlace) {
    for (const auto& c : lookup::kCases) {
        SCOPED_TRACE(c.name);
        MemoryRegistry registry;
        for (const Place place : lookup::kPlaces)
            if (c.before[place] != nullptr) PutPlace(registry, place, "PinMenu", c.before[place]);

        const std::string result = lookup::Run(c.op, registry, kScope, "PinMenu", c.argument);

        // Only gets are checked for a result. Saves are checked solely through what the places
        // hold afterwards.
        if (lookup::IsGet(c.op)) {
            EXPECT_EQ(result, c.result);
        }
        for (const Place place : lookup::kPlaces) {
            const auto held = PlaceValue(registry, place, "PinMenu");
            // The stray value is printed so a failure shows what was copied or written there.
            if (c.after[place] == nullptr)
                EXPECT_FALSE(held.has_value()) << lookup::PlaceName(place) << " holds \"" << held.value_or("") << '"';
            else
                EXPECT_EQ(held, std::optional<std::string>(c.after[place])) << lookup::PlaceName(place);
        }
        EXPECT_EQ(registry.OpenKeys(), std::vector<std::string>{});
        // Nothing is written outside the four places.
        std::size_t held = 0;
        // Counts the places that should hold a value, for comparison with every value left in the
        // registry.
        for (const char* text : c.after) held += text != nullptr;
        EXPECT_EQ(registry.AllValues().size(), held);
    }
}

// A user save followed by a program read returns the same value, because both use the per-user
// program place.
TEST(SettingsScopes, UserAndProgramShareThePerUserPlace) {
    MemoryRegistry registry;
    SaveUserSetting(registry, kScope, "PinMenu", "Y");
    EXPECT_EQ(GetProgramSetting(registry, kScope, "PinMenu", "N"), "Y");
}

// Keys and values are kept byte for byte: " CsvFolder" is a separate key from "CsvFolder", and the
// trailing space in the folder survives. A key never saved gives the default.
TEST(SettingsScopes, KeysAreSeparateAndKeptExactly) {
    MemoryRegistry registry;
    SaveProgramSetting(registry, kScope, "CsvFolder", "C:\\Data Files\\ ");
    SaveProgramSetting(registry, kScope, " CsvFolder", "other");
    EXPECT_EQ(GetProgramSetting(registry, kScope, "CsvFolder", ""), "C:\\Data Files\\ ");
    EXPECT_EQ(GetProgramSetting(registry, kScope, " CsvFolder", ""), "other");
    EXPECT_EQ(GetProgramSetting(registry, kScope, "CsvFile", "none"), "none");
}

// A cached value would make the second read return "1".
TEST(SettingsScopes, EveryReadGoesToTheRegistry) {
    MemoryRegistry registry;
    SaveUserSetting(registry, kScope, "UpdateChk", "1");
    EXPECT_EQ(GetUserSetting(registry, kScope, "UpdateChk", ""), "1");
    // Another tool changes the value behind our back: the next read sees it.
    PutPlace(registry, lookup::UserProgram, "UpdateChk", "2");
    EXPECT_EQ(GetUserSetting(registry, kScope, "UpdateChk", ""), "2");
}

// A read that finds nothing opens exactly four keys and creates none, so a miss leaves the
// registry unchanged.
TEST(SettingsScopes, AUserReadLooksInEachStorePlaceOnce) {
    MemoryRegistry registry;
    EXPECT_EQ(GetUserSetting(registry, kScope, "Nowhere", "d"), "d");
    int opens = 0;
    for (const auto& call : registry.Calls()) {
        EXPECT_NE(call.call, RegCall::Create) << "a miss must not write";
        opens += call.call == RegCall::Open;
    }
    EXPECT_EQ(opens, 4);
}

// Both machine keys refuse either creation or writing. Saves must still return without throwing,
// the values must land in the per-user places only, and later reads must find them there.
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
            // Each machine path gets its own copy of the fault, with only keyPath changed.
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
        // A program read finds the global value without making it a program value.
        EXPECT_EQ(GetProgramSetting(registry, kScope, "NoUpCheck", "N"), "Y");
        // Reading a global value through a program read must not copy it into the per-user program
        // place.
        EXPECT_FALSE(PlaceValue(registry, lookup::UserProgram, "NoUpCheck"));
    }
}

// The call must raise a QvError whose number, source and description all match. A normal return is
// reported as a failure. Any other exception type is not caught here and propagates out of the
// test.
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

// Failures at the per-user places are raised to the caller for saves (create or set refused) and
// for reads (open refused). The global read's fault uses result code 1018 and expects a different
// number from the other cases, so the number raised follows the registry result code.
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

// A REG_DWORD at the machine program place raises "not a string" for program and user reads while
// the per-user place is empty. Once the per-user place holds "7", the same read returns it without
// error.
TEST(SettingsScopes, MachineReadErrorsReachTheCallerOnlyWhenThePerUserPlaceIsEmpty) {
    MemoryRegistry registry;
    registry.PutValue(HkeyLocalMachine, "SOFTWARE\\Pelto\\Quorvane", "Count", RegDword, std::string("\x07\0\0\0", 4));
    ExpectError([&] { GetProgramSetting(registry, kScope, "Count", "0"); }, 0x800407D4, "Registry data not a string");
    ExpectError([&] { GetUserSetting(registry, kScope, "Count", "0"); }, 0x800407D4, "Registry data not a string");

    PutPlace(registry, lookup::UserProgram, "Count", "7");
    EXPECT_EQ(GetProgramSetting(registry, kScope, "Count", "0"), "7");
    EXPECT_EQ(registry.OpenKeys(), std::vector<std::string>{});
}

// "  " counts as blank even though keys are otherwise kept exactly. The check runs before any
// registry call, which the empty call list proves.
TEST(SettingsScopes, BlankKeyIsRejectedBeforeAnyLookUp) {
    MemoryRegistry registry;
    ExpectError([&] { GetUserSetting(registry, kScope, "  ", "d"); }, 0x800403EA, "Key may not be empty");
    ExpectError([&] { SaveProgramSetting(registry, kScope, "", "v"); }, 0x800403EA, "Key may not be empty");
    EXPECT_TRUE(registry.Calls().empty());
}

// The overloads without a registry argument must use the installed registry and scope. User and
// global saves land under the test scope's per-user keys, and the program save reaches the machine
// key. The default scope's company key must never be created.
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

// With no registry installed, reads and saves raise their own number instead of crashing. The
// folder lookup returns empty text instead of raising. The overloads stay without a registry until
// one is installed again.
TEST(SettingsScopes, WithoutARegistryReadsAndSavesFailLoudly) {
    SetRegistry(nullptr);
    ExpectError([] { GetUserSetting("PinMenu", "N"); }, 0x800407D6, "Could not open registry section");
    ExpectError([] { SaveUserSetting("PinMenu", "Y"); }, 0x800407D6, "Could not open/create registry section");
    EXPECT_EQ(GetSdoEngineFolder("27", ""), "");
}

// ReadSettingOr never raises. It returns the fallback and logs exactly one line with the store's
// description and error number. The first case shows the whole line format. The machine cases show
// that a user read whose per-user place is empty goes on to the machine place and logs what
// happens there.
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
        // The fallback "N" comes back whatever the store raised.
        EXPECT_EQ(ReadSettingOr(Scope::User, "PinMenu", "N"), "N");
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find(c.logged), std::string::npos) << log.Lines()[0];
        EXPECT_EQ(registry.OpenKeys(), std::vector<std::string>{});
    }
}

// For every scope, a missing key gives the fallback, a save reports true, and the next read
// returns the saved value. A global save lands in the per-user GlobalSettings key, and success
// logs nothing.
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

// SaveSettingOrLog returns false and logs one line naming the scope in lower case, the key, the
// description and the error number. An invalid handle on a set gives a different number from a
// refused set.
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

// The reader's layers: policies over the stores, in a registry that has both
// views of HKLM\SOFTWARE as 64-bit Windows does.

void PutAt(MemoryRegistry& registry, const lookup::ViewLocation& at, const std::string& key, const char* text) {
    // A null text leaves the place empty, so the case tables can use nullptr to mean "not set".
    if (text != nullptr) registry.PutString(at.root, lookup::PhysicalPath(at), key, text);
}

// Each policy case fills the policy places for its section and the four store places. It then runs
// the operation with "default" and expects the case's result. Every store value must be unchanged
// afterwards, and the whole registry must equal the earlier snapshot, so a read copies nothing.
TEST(SettingsPolicies, EveryPolicyCaseReadsTheRightLayerAndWritesNothing) {
    for (const auto& c : lookup::kPolicyCases) {
        SCOPED_TRACE(c.name);
        MemoryRegistry registry;
        registry.SimulateWow64();
        for (const auto place : lookup::kPolicyPlaces)
            PutAt(registry, lookup::PolicyLocationOf(place, kScope, c.section), c.key, c.policies[place]);
        for (const auto place : lookup::kPlaces)
            PutAt(registry, lookup::StoreLocationOf(place, kScope), c.key, c.stores[place]);
        const auto before = registry.AllValues();

        EXPECT_EQ(lookup::Run(c.op, registry, kScope, c.key, "default"), c.result);

        for (const auto place : lookup::kPlaces) {
            const auto at = lookup::StoreLocationOf(place, kScope);
            const auto held = registry.FindString(at.root, lookup::PhysicalPath(at), c.key);
            EXPECT_EQ(held.has_value(), c.stores[place] != nullptr) << lookup::PlaceName(place);
            if (held && c.stores[place]) EXPECT_EQ(*held, c.stores[place]) << lookup::PlaceName(place);
        }
        EXPECT_EQ(registry.AllValues(), before);
        EXPECT_EQ(registry.OpenKeys(), std::vector<std::string>{});
    }
}

// With nothing set, a global read must open the machine policy key twice: first in the 64-bit
// view, then in the 32-bit view. Masking to the view bits keeps the read flags out of the
// comparison.
TEST(SettingsPolicies, MachinePoliciesAreReadInThe64BitViewFirst) {
    MemoryRegistry registry;
    registry.SimulateWow64();
    EXPECT_EQ(GetGlobalSetting(registry, kScope, "NoInternet", "N"), "N");
    std::vector<std::uint32_t> views;
    for (const auto& call : registry.Calls())
        if (call.call == RegCall::Open && call.keyPath == "HKLM\\SOFTWARE\\Policies\\Pelto\\GlobalSettings")
            views.push_back(call.access & (KeyWow64_64Key | KeyWow64_32Key));
    EXPECT_EQ(views, (std::vector<std::uint32_t>{KeyWow64_64Key, KeyWow64_32Key}));
}

// A non-REG_SZ policy, at either the machine or the user policy place, counts as not set. The read
// falls through to the per-user global "N" without throwing. It logs one line naming the value
// type, "not set" and the policy path.
TEST(SettingsPolicies, AWronglyTypedPolicyCountsAsNotSetAndIsLogged) {
    struct TypeCase {
        const char* name;
        std::uint32_t type;
        std::string bytes;
        const char* logged;
    };
    const TypeCase cases[] = {
        {"number", RegDword, std::string("\x01\0\0\0", 4), "REG_DWORD"},
        {"expandable text", RegExpandSz, std::string("Y\0", 2), "REG_EXPAND_SZ"},
        {"binary", RegBinary, std::string("Y", 1), "REG_BINARY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto place : {lookup::MachinePolicy, lookup::UserPolicy}) {
            SCOPED_TRACE(lookup::PolicyPlaceName(place));
            MemoryRegistry registry;
            registry.SimulateWow64();
            const auto at = lookup::PolicyLocationOf(place, kScope, "GlobalSettings");
            registry.PutValue(at.root, lookup::PhysicalPath(at), "NoInternet", c.type, c.bytes);
            PutAt(registry, lookup::StoreLocationOf(lookup::UserGlobal, kScope), "NoInternet", "N");
            CapturedLog log;

            std::optional<SettingRead> read;
            EXPECT_NO_THROW(read = ReadSetting(registry, kScope, Scope::Global, "NoInternet"));
            ASSERT_TRUE(read);
            EXPECT_EQ(read->value, "N");
            EXPECT_EQ(read->layer, Layer::UserGlobal);
            const auto lines = log.With("NoInternet");
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("not set"), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("Policies\\Pelto\\GlobalSettings"), std::string::npos) << lines[0];
        }
    }
}

// A wrongly typed machine policy is skipped rather than hiding the layer below it, so the user
// policy's "45" answers and is reported as that layer.
TEST(SettingsPolicies, AWronglyTypedMachinePolicyLetsTheUserPolicyAnswer) {
    MemoryRegistry registry;
    registry.SimulateWow64();
    const auto machine = lookup::PolicyLocationOf(lookup::MachinePolicy, kScope, "Quorvane");
    registry.PutValue(machine.root, lookup::PhysicalPath(machine), "NetTimeout", RegDword, std::string("\x5a\0\0\0", 4));
    PutAt(registry, lookup::PolicyLocationOf(lookup::UserPolicy, kScope, "Quorvane"), "NetTimeout", "45");
    const auto read = ReadSetting(registry, kScope, Scope::Program, "NetTimeout");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->value, "45");
    EXPECT_EQ(read->layer, Layer::UserPolicy);
}

// A machine policy key that cannot be opened does not stop the read. The per-user value is
// returned, something naming the key is logged, and no handle is left open.
TEST(SettingsPolicies, APolicyKeyThatCannotBeOpenedIsNotSetAndNeverThrows) {
    MemoryRegistry registry;
    registry.Inject({RegCall::Open, "HKLM\\SOFTWARE\\Policies\\Pelto\\Quorvane", std::nullopt, ErrorAccessDenied});
    PutAt(registry, lookup::StoreLocationOf(lookup::UserProgram, kScope), "RssHost", "user.example.com");
    CapturedLog log;
    std::string host;
    EXPECT_NO_THROW(host = GetProgramSetting(registry, kScope, "RssHost", "d"));
    EXPECT_EQ(host, "user.example.com");
    EXPECT_FALSE(log.With("RssHost").empty());
    EXPECT_EQ(registry.OpenKeys(), std::vector<std::string>{});
}

// CopyUpSettings copies a machine global value into the per-user global place, but never copies a
// policy value. A policy alone leaves the place empty. A policy over a machine value copies the
// machine "N". Afterwards the policy's "Y" still wins on reads.
TEST(SettingsPolicies, CopyUpNeverCopiesAPolicy) {
    struct CopyCase {
        const char* name;
        const char* policy;
        const char* machineGlobal;
        std::optional<std::string> userGlobalAfter;
    };
    const CopyCase cases[] = {
        {"policy only: nothing is copied", "Y", nullptr, std::nullopt},
        {"policy over a machine value: the machine value is copied", "Y", "N", "N"},
        {"no policy: the machine value is copied", nullptr, "N", "N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRegistry registry;
        registry.SimulateWow64();
        PutAt(registry, lookup::PolicyLocationOf(lookup::MachinePolicy, kScope, "GlobalSettings"), "NoInternet",
              c.policy);
        PutAt(registry, lookup::PolicyLocationOf(lookup::UserPolicy, kScope, "GlobalSettings"), "NoInternet",
              c.policy);
        PutAt(registry, lookup::StoreLocationOf(lookup::MachineGlobal, kScope), "NoInternet", c.machineGlobal);

        CopyUpSettings(registry, kScope);

        EXPECT_EQ(PhysicalValue(registry, lookup::UserGlobal, "NoInternet"), c.userGlobalAfter);
        EXPECT_FALSE(PhysicalValue(registry, lookup::UserProgram, "NoInternet"));
        if (c.policy) EXPECT_EQ(GetGlobalSetting(registry, kScope, "NoInternet", "N"), "Y");
    }
}

TEST(SettingsPolicies, CopyUpStepCoversEveryNamedSettingAndGoesOnAfterAFailure) {
    MemoryRegistry registry;
    for (const SettingDefinition& setting : kSettings) {
        // Every kSettings row gets a machine value at the machine place for its scope, with the
        // setting name inside the value so each copy can be told apart.
        const auto place = setting.scope == Scope::Global ? lookup::MachineGlobal : lookup::MachineProgram;
        PutPlace(registry, place, setting.name, std::string("machine ") + setting.name);
    }
    // The third field names the value, so only the write of RssHost to the per-user program key
    // fails.
    registry.Inject({RegCall::Set, "HKCU\\Software\\VB and VBA Program Settings\\Pelto\\Quorvane", "RssHost"});
    CapturedLog log;

    EXPECT_NO_THROW(CopyUpSettings(registry, kScope));

    // Copy-up must go on past the failed write: every other setting is copied, RssHost is missing,
    // and exactly one "not copied" line is logged.
    for (const SettingDefinition& setting : kSettings) {
        SCOPED_TRACE(setting.name);
        const auto own = setting.scope == Scope::Global ? lookup::UserGlobal : lookup::UserProgram;
        if (std::string(setting.name) == "RssHost")
            EXPECT_FALSE(PlaceValue(registry, own, setting.name));
        else
            EXPECT_EQ(PlaceValue(registry, own, setting.name), std::string("machine ") + setting.name);
    }
    EXPECT_EQ(log.With("not copied").size(), 1u);
}

// FindSetting must return the address of the row itself, for the name as written and in lower
// case, so letter case is ignored. Returning row i for name i also means no name appears twice.
// Unknown names, including a name with extra trailing letters, give null. The rows with a policy
// are listed in table order.
TEST(SettingsPolicies, EveryNameHasOneRowAndIsFoundInAnyLetterCase) {
    for (std::size_t i = 0; i < kSettings.size(); ++i) {
        EXPECT_EQ(FindSetting(kSettings[i].name), &kSettings[i]);
        EXPECT_EQ(FindSetting(LowerAscii(kSettings[i].name)), &kSettings[i]);
    }
    EXPECT_EQ(FindSetting("QUORVANE.EXE"), nullptr);
    EXPECT_EQ(FindSetting("NoInternetX"), nullptr);
    std::vector<std::string> policies;
    for (const SettingDefinition& setting : kSettings)
        if (setting.policy) policies.push_back(setting.name);
    EXPECT_EQ(policies, (std::vector<std::string>{"NoInternet", "NoUpCheck", "UseAppObj", "NoMultiWin", "NoQuikList",
                                                  "DataPath", "UpdateHost", "RssHost", "RssFeed", "NetTimeout"}));
}

}  // namespace
