/*
 * Exercises the registry layer against the real Windows registry: string values written and read
 * back, the lookup and copy cases shared with the in-memory tests, the policy layers, saves that
 * survive a refused machine store, the free functions' start-up registry, and the SDO engine
 * folder read from CLSID registrations. Every call goes through a PassThroughRegistry wrapped
 * around WindowsRegistry(), which records calls and open keys, so after each operation a test can
 * demand that no key is left open and, for reads, that nothing was set. The Raw helpers seed and
 * inspect keys directly with advapi32, each naming its registry view explicitly.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../common/settings_lookup_cases.h"
#include "common/handles_win.h"
#include "settings/registry_memory.h"
#include "settings/registry_win.h"
#include "sage/sdo_engine.h"
#include "settings/settings.h"

// MRegistry against Wine's real registry. Every test works below names of
// its own ("QuorvaneTest-<pid>") and removes them afterwards; the check-ups
// here go straight to advapi32 so they do not trust the code under test.
namespace {

using namespace MRegistry;

// A value exactly as stored: its registry type and its raw bytes, including any terminating zero
// the writer put there.
struct RawValue {
    DWORD type = 0;
    std::string bytes;
};

// count, when given, is the byte count passed instead of the bytes' size.
void RawPut(HKEY root, const std::string& path, const std::string& name, DWORD type, const std::string& bytes,
            REGSAM view, std::optional<DWORD> count = std::nullopt) {
    // RegCreateKeyExA creates every missing key along the path; the view flag chooses the 32-bit
    // or 64-bit registry.
    unique_hkey key;
    ASSERT_EQ(::RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, key.put(), nullptr),
              ERROR_SUCCESS)
        << path;
    // Without count the whole byte string is stored, so string callers must append the terminator
    // themselves, as RawPutString and Sz do.
    ASSERT_EQ(::RegSetValueExA(key.get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                               count.value_or(static_cast<DWORD>(bytes.size()))),
              ERROR_SUCCESS);
}

void RawPutString(HKEY root, const std::string& path, const std::string& name, const std::string& text, REGSAM view) {
    // The stored bytes are the text plus one zero, which is why the checks compare against text +
    // '\0'.
    RawPut(root, path, name, REG_SZ, text + '\0', view);
}

// Two queries: the first learns type and size, the second fetches the data; nullopt when the key
// or value is missing or either query fails.
std::optional<RawValue> RawGet(HKEY root, const std::string& path, const std::string& name, REGSAM view) {
    unique_hkey key;
    if (::RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | view, key.put()) != ERROR_SUCCESS) return std::nullopt;
    RawValue value;
    DWORD size = 0;
    if (::RegQueryValueExA(key.get(), name.c_str(), nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    value.bytes.resize(size);
    if (::RegQueryValueExA(key.get(), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(value.bytes.data()),
                           &size) != ERROR_SUCCESS)
        return std::nullopt;
    // Trims to the size the second query reports, so the bytes are exactly what was stored, e.g. 3
    // bytes for "NoZero".
    value.bytes.resize(size);
    return value;
}

bool RawKeyExists(HKEY root, const std::string& path, REGSAM view) {
    unique_hkey key;
    return ::RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | view, key.put()) == ERROR_SUCCESS;
}

// Deletes parent\leaf with everything below it.
void RawDeleteTree(HKEY root, const std::string& parent, const std::string& leaf, REGSAM view) {
    unique_hkey key;
    if (::RegOpenKeyExA(root, parent.c_str(), 0, KEY_ALL_ACCESS | view, key.put()) != ERROR_SUCCESS) return;
    ::RegDeleteTreeA(key.get(), leaf.c_str());
}

// On 64-bit Windows (and in a 64-bit Wine prefix) the 32-bit view is a
// registry of its own; on a 32-bit system both views are the same keys.
bool ViewsAreSeparate() {
    // A 64-bit process runs only on a 64-bit system, whose views always differ; a 32-bit process
    // has separate views only under WOW64.
    if (sizeof(void*) == 8) return true;
    BOOL wow64 = FALSE;
    return ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}

// Root under HKEY_CURRENT_USER of the per-user store; app_ and the section go below it.
const std::string kUserRoot = "Software\\VB and VBA Program Settings";
// OpenKeys() must equal this empty list after each operation, proving every key the code opened
// was closed again.
const std::vector<std::string> kNoneOpen;

class RegistryWin : public ::testing::Test {
protected:
    // Cleared first as well, so a test starts with no keys even when a run with the same process
    // id left some behind.
    void SetUp() override { RemoveTestKeys(); }
    void TearDown() override {
        RemoveTestKeys();
        EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + app_, KEY_WOW64_32KEY));
        EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, kUserRoot + "\\" + app_, 0));
    }
    // Both machine policy views are deleted because on a 64-bit system they are different keys;
    // the user hive has only the one view.
    void RemoveTestKeys() {
        RawDeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE", app_, KEY_WOW64_32KEY);
        RawDeleteTree(HKEY_CURRENT_USER, kUserRoot, app_, 0);
        RawDeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Policies", app_, KEY_WOW64_64KEY);
        RawDeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Policies", app_, KEY_WOW64_32KEY);
        RawDeleteTree(HKEY_CURRENT_USER, "SOFTWARE\\Policies", app_, 0);
    }
    // Writes a probe in the 64-bit view and looks for it in the 32-bit view. It ends by calling
    // RemoveTestKeys, so it must run before a case seeds its own keys.
    bool PolicyViewsAreSeparate() {
        const std::string probe = "SOFTWARE\\Policies\\" + app_ + "\\Probe";
        RawPutString(HKEY_LOCAL_MACHINE, probe, "Probe", "64", KEY_WOW64_64KEY);
        const bool separate = !RawGet(HKEY_LOCAL_MACHINE, probe, "Probe", KEY_WOW64_32KEY).has_value();
        RemoveTestKeys();
        return separate;
    }
    // The machine store's path, read and written in the 32-bit view.
    std::string MachinePath(const std::string& section = "Quorvane") const { return "SOFTWARE\\" + app_ + "\\" + section; }

    // The process id keeps concurrent test runs from sharing keys.
    const std::string app_ = "QuorvaneTest-" + std::to_string(::GetCurrentProcessId());
    const SettingsScope scope_{app_, "Quorvane"};
    // Records every call and open key and can be told to fail chosen calls through Inject.
    PassThroughRegistry registry_{WindowsRegistry()};
};

TEST_F(RegistryWin, WrittenValueIsARegSzWithItsZeroInThe32BitView) {
    // The spaces around app and section are dropped: the value lands under MachinePath(), which
    // has none.
    RegWriteString(registry_, "  " + app_, " Quorvane ", "PinMenu", "Y");
    const auto stored = RawGet(HKEY_LOCAL_MACHINE, MachinePath(), "PinMenu", KEY_WOW64_32KEY);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(stored->bytes, std::string("Y\0", 2));
    // Where the views are one registry, the 64-bit read would see the same value, so the check is
    // meaningful only when they are separate.
    if (ViewsAreSeparate()) {
        EXPECT_FALSE(RawGet(HKEY_LOCAL_MACHINE, MachinePath(), "PinMenu", KEY_WOW64_64KEY));
    }
    EXPECT_EQ(registry_.OpenKeys(), kNoneOpen);
}

TEST_F(RegistryWin, ValuesReadBackUnchanged) {
    // Empty text, kept surrounding spaces, a path, bytes above 0x7F and a 3000-character string
    // must all read back unchanged.
    const std::string values[] = {"", " Y ", "C:\\Program Files (x86)\\Pelto\\", "\xA3 and \xE9", std::string(3000, 'q')};
    for (const auto& value : values) {
        RegWriteString(registry_, app_, "Quorvane", "Value", value);
        EXPECT_EQ(RegReadString(registry_, app_, "Quorvane", "Value", "d"), value);
    }
    EXPECT_EQ(registry_.OpenKeys(), kNoneOpen);
}

TEST_F(RegistryWin, ReadStringEdgeCases) {
    const std::string path = MachinePath();
    // Zero bytes of data: the "size 0" case, which must read as the empty text rather than the
    // default.
    RawPut(HKEY_LOCAL_MACHINE, path, "Empty", REG_SZ, "", KEY_WOW64_32KEY);
    // Windows counts a zero that follows the data as the terminator a caller
    // forgot; a byte other than zero after it stores the text without one.
    RawPut(HKEY_LOCAL_MACHINE, path, "NoZero", REG_SZ, "Yes!", KEY_WOW64_32KEY, 3);
    // Confirms the stored value really lacks a terminator before the reader is tested on it.
    ASSERT_EQ(RawGet(HKEY_LOCAL_MACHINE, path, "NoZero", KEY_WOW64_32KEY)->bytes, "Yes");
    RawPut(HKEY_LOCAL_MACHINE, path, "Expand", REG_EXPAND_SZ, std::string("%TEMP%\0", 7), KEY_WOW64_32KEY);
    RawPut(HKEY_LOCAL_MACHINE, path, "Number", REG_DWORD, std::string("\1\0\0\0", 4), KEY_WOW64_32KEY);
    // An empty value name is the key's unnamed value, which the " (DEFAULT) " case reads.
    RawPutString(HKEY_LOCAL_MACHINE, path, "", "unnamed", KEY_WOW64_32KEY);

    struct Case {
        const char* name;
        std::string section;
        std::string key;
        // nullopt means RegReadString must throw a QvError carrying number, rather than return
        // text.
        std::optional<std::string> text;  // or an error:
        std::uint32_t number;
    };
    // Missing section or value yields the default "d"; the default name matches with spaces and in
    // any letter case; each non-string type throws with its own number.
    const Case cases[] = {
        {"no such section", "Elsewhere", "PinMenu", "d", 0},
        {"no such value", "Quorvane", "PinMenu", "d", 0},
        {"size 0", "Quorvane", "Empty", "", 0},
        {"stored without its zero", "Quorvane", "NoZero", "Yes", 0},
        {"(default) in any case", "Quorvane", " (DEFAULT) ", "unnamed", 0},
        {"REG_EXPAND_SZ", "Quorvane", "Expand", std::nullopt, 0x800407D2},
        {"REG_DWORD", "Quorvane", "Number", std::nullopt, 0x800407D4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // When an error is expected but none is thrown, this comparison of text with nullopt
            // fails the case.
            EXPECT_EQ(RegReadString(registry_, app_, c.section, c.key, "d"), c.text);
        } catch (const QvError& e) {
            EXPECT_FALSE(c.text.has_value());
            EXPECT_EQ(static_cast<std::uint32_t>(e.Number()), c.number);
            EXPECT_EQ(e.Description(), "Registry data not a string");
            EXPECT_EQ(e.Source(), "Quorvane");
        }
        EXPECT_EQ(registry_.OpenKeys(), kNoneOpen);
    }
}

// Unlike on read, writing " (default) " makes a value of that literal name, and the unnamed value
// stays absent.
TEST_F(RegistryWin, DefaultIsLiteralWhenWritten) {
    RegWriteString(registry_, app_, "Quorvane", " (default) ", "literal");
    EXPECT_EQ(RawGet(HKEY_LOCAL_MACHINE, MachinePath(), " (default) ", KEY_WOW64_32KEY)->bytes,
              std::string("literal\0", 8));
    EXPECT_FALSE(RawGet(HKEY_LOCAL_MACHINE, MachinePath(), "", KEY_WOW64_32KEY));
}

// Only HkeyLocalMachine maps to the machine hive; every other handle goes to the current user's.
HKEY RootOf(RegHandle root) { return root == HkeyLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }
// Machine stores live in the 32-bit view; the user hive gets no view flag.
REGSAM ViewOf(RegHandle root) { return root == HkeyLocalMachine ? KEY_WOW64_32KEY : 0; }

TEST_F(RegistryWin, EveryLookupAndCopyPlaceByPlace) {
    // Each case seeds the places named in before, runs the operation, then checks the result (for
    // reads) and every place against after, where nullptr means the value must be absent.
    for (const auto& c : lookup::kCases) {
        SCOPED_TRACE(c.name);
        // Per case, so copies made by the previous case do not leak into this one.
        RemoveTestKeys();
        for (const lookup::Place place : lookup::kPlaces) {
            if (c.before[place] == nullptr) continue;
            const auto at = lookup::LocationOf(place, scope_);
            RawPutString(RootOf(at.root), at.path, "PinMenu", c.before[place], ViewOf(at.root));
        }

        const std::string result = lookup::Run(c.op, registry_, scope_, "PinMenu", c.argument);

        if (lookup::IsGet(c.op)) {
            EXPECT_EQ(result, c.result);
        }
        for (const lookup::Place place : lookup::kPlaces) {
            const auto at = lookup::LocationOf(place, scope_);
            const auto held = RawGet(RootOf(at.root), at.path, "PinMenu", ViewOf(at.root));
            if (c.after[place] == nullptr)
                EXPECT_FALSE(held.has_value()) << lookup::PlaceName(place);
            else
                EXPECT_EQ(held ? held->bytes : "<none>", c.after[place] + std::string(1, '\0'))
                    << lookup::PlaceName(place);
        }
        EXPECT_EQ(registry_.OpenKeys(), kNoneOpen);
    }
}

// The reader's policy layers over the real registry: the machine's policies
// where the Group Policy client writes them (the 64-bit view), and in the
// 32-bit view where a 32-bit script would.
TEST_F(RegistryWin, EveryPolicyCaseReadsTheRightLayerAndWritesNothing) {
    for (const auto& c : lookup::kPolicyCases) {
        SCOPED_TRACE(c.name);
        // Where both machine policy places are one key (a 32-bit system;
        // Wine shares SOFTWARE\Policies between its views) this case has
        // nothing to tell.
        if (!PolicyViewsAreSeparate() && c.policies[lookup::MachinePolicy] && c.policies[lookup::MachinePolicy32])
            continue;
        RemoveTestKeys();
        for (const auto place : lookup::kPolicyPlaces) {
            const auto at = lookup::PolicyLocationOf(place, scope_, c.section);
            // Policy and store locations carry their own view, unlike the lookup cases, which take
            // it from ViewOf.
            if (c.policies[place]) RawPutString(RootOf(at.root), at.path, c.key, c.policies[place], at.view);
        }
        for (const auto place : lookup::kPlaces) {
            const auto at = lookup::StoreLocationOf(place, scope_);
            if (c.stores[place]) RawPutString(RootOf(at.root), at.path, c.key, c.stores[place], at.view);
        }

        EXPECT_EQ(lookup::Run(c.op, registry_, scope_, c.key, "default"), c.result);

        for (const auto place : lookup::kPlaces) {
            const auto at = lookup::StoreLocationOf(place, scope_);
            const auto held = RawGet(RootOf(at.root), at.path, c.key, at.view);
            if (c.stores[place] == nullptr)
                EXPECT_FALSE(held.has_value()) << lookup::PlaceName(place);
            else
                EXPECT_EQ(held ? held->bytes : "<none>", c.stores[place] + std::string(1, '\0'))
                    << lookup::PlaceName(place);
        }
        // A policy read must never write: any recorded Set fails the case, and the record is
        // cleared for the next one.
        for (const auto& call : registry_.Calls()) EXPECT_NE(call.call, RegCall::Set) << call.keyPath;
        registry_.ClearCalls();
        EXPECT_EQ(registry_.OpenKeys(), kNoneOpen);
    }
}

// A REG_DWORD in the machine policy counts as not set, so the string user policy "45" answers,
// reported as Layer::UserPolicy.
TEST_F(RegistryWin, ANumberPolicyCountsAsNotSetAndTheUserPolicyAnswers) {
    RawPut(HKEY_LOCAL_MACHINE, "SOFTWARE\\Policies\\" + app_ + "\\Quorvane", "NetTimeout", REG_DWORD,
           std::string("\x5a\0\0\0", 4), KEY_WOW64_64KEY);
    RawPutString(HKEY_CURRENT_USER, "SOFTWARE\\Policies\\" + app_ + "\\Quorvane", "NetTimeout", "45", 0);
    const auto read = ReadSetting(registry_, scope_, Scope::Program, "NetTimeout");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->value, "45");
    EXPECT_EQ(read->layer, Layer::UserPolicy);
}

TEST_F(RegistryWin, MachineStoreThatRefusesWritesStillLetsSavesSucceed) {
    // Both machine creates are made to fail; the saves must still not throw, the machine key must
    // stay absent, and each value must still read back.
    registry_.Inject({RegCall::Create, "HKLM\\" + MachinePath()});
    registry_.Inject({RegCall::Create, "HKLM\\" + MachinePath("GlobalSettings")});

    EXPECT_NO_THROW(SaveProgramSetting(registry_, scope_, "CsvFolder", "C:\\Out"));
    EXPECT_NO_THROW(SaveGlobalSetting(registry_, scope_, "NoUpCheck", "Y"));
    EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + app_, KEY_WOW64_32KEY));
    EXPECT_EQ(GetProgramSetting(registry_, scope_, "CsvFolder", ""), "C:\\Out");
    EXPECT_EQ(GetGlobalSetting(registry_, scope_, "NoUpCheck", "N"), "Y");
    EXPECT_EQ(registry_.OpenKeys(), kNoneOpen);
}

TEST_F(RegistryWin, StartUpRegistryServesTheFreeFunctions) {
    // UseWindowsRegistry then switches the free functions to WindowsRegistry(), as the Registry()
    // check shows; the raw reads prove they still write below app_.
    ScopedRegistry previous(registry_, scope_);
    UseWindowsRegistry();
    EXPECT_EQ(&Registry(), &WindowsRegistry());
    SaveUserSetting("PinMenu", "Y");
    SaveGlobalSetting("NoUpCheck", "N");
    EXPECT_EQ(GetProgramSetting("PinMenu", "N"), "Y");
    EXPECT_EQ(RawGet(HKEY_CURRENT_USER, kUserRoot + "\\" + app_ + "\\Quorvane", "PinMenu", 0)->bytes,
              std::string("Y\0", 2));
    EXPECT_EQ(RawGet(HKEY_LOCAL_MACHINE, MachinePath("GlobalSettings"), "NoUpCheck", KEY_WOW64_32KEY)->bytes,
              std::string("N\0", 2));
}

// SDO engine classes registered for real under HKEY_CLASSES_ROOT (32-bit
// view). A class that is already on this machine is left alone.
class SdoEngineWin : public ::testing::Test {
protected:
    // Only CLSIDs this test created are deleted, each in the view it was written to.
    void TearDown() override {
        for (const auto& clsid : created_) RawDeleteTree(HKEY_CLASSES_ROOT, "CLSID", clsid, KEY_WOW64_32KEY);
        for (const auto& clsid : created64_) RawDeleteTree(HKEY_CLASSES_ROOT, "CLSID", clsid, KEY_WOW64_64KEY);
        for (const auto& clsid : created_)
            EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + clsid, KEY_WOW64_32KEY)) << clsid;
        for (const auto& clsid : created64_)
            EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + clsid, KEY_WOW64_64KEY)) << clsid;
    }
    // A CLSID already present skips the test so a real registration is never overwritten or
    // deleted. It is recorded before writing, so TearDown removes even a half-made key.
    void Register(const std::string& clsid, DWORD type, const std::string& bytes) {
        if (RawKeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + clsid, KEY_WOW64_32KEY))
            GTEST_SKIP() << clsid << " is registered on this machine";
        created_.push_back(clsid);
        RawPut(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32", "", type, bytes, KEY_WOW64_32KEY);
    }
    std::vector<std::string> created_;    // in the 32-bit view
    std::vector<std::string> created64_;  // in the 64-bit view
    PassThroughRegistry registry_{WindowsRegistry()};
};

// Appends the terminator a REG_SZ value normally carries.
std::string Sz(const std::string& text) { return text + '\0'; }

TEST_F(SdoEngineWin, FolderOfTheRegisteredEngine) {
    Register("{A19DAA42-A446-4055-8976-7516EA0BAA2D}", REG_SZ, Sz("C:\\Sage12\\sdoeng.dll"));            // 12
    Register("{FFEC0788-E456-4051-AFDA-5BB3280BD681}", REG_SZ, Sz("C:\\Line50\\sdoeng.dll"));            // 14
    Register("{AF7D7637-FDFF-456d-AC87-11665A546F3E}", REG_SZ, Sz("C:\\Instant\\sdoeng.dll"));           // 14I
    Register("{54F6C8F4-FA10-4ad3-B682-0F7609A0BF1E}", REG_SZ, Sz("C:\\Sage\\Engine\\engine.dll"));      // 16
    Register("{7E5D70D5-3B9C-442b-ABB0-671E3F8CEAB0}", REG_EXPAND_SZ, Sz("%ProgramFiles%\\Sage\\e.dll")); // 17
    Register("{F60C0F39-A2B3-4076-8846-B513D0090899}", REG_SZ, "");                                      // 18
    Register("{11A022ED-3870-4039-8967-DD88A57AC117}", REG_SZ, Sz("engine.dll"));                        // 19
    Register("{3F903758-259F-4D0A-B759-7D57EDC04EA7}", REG_SZ, Sz("C:\\engine.dll"));                    // 20
    Register("{04F1CBB2-A09E-4A84-BAD7-38FBBC89CF6E}", REG_SZ, Sz(""));                                  // 21
    // GTEST_SKIP inside Register leaves only Register, so the test must stop here itself.
    if (IsSkipped()) return;

    struct Case {
        const char* version;
        const char* variant;
        const char* folder;
    };
    // The folder is the registered path up to its last backslash ("C:\\engine.dll" gives "C:"); no
    // backslash, empty data, an expanding type, an unregistered version or one with a stray space
    // gives "".
    const Case cases[] = {
        {"16", "", "C:\\Sage\\Engine"},
        {"16", "Instant", "C:\\Sage\\Engine"},
        {"14", "", "C:\\Line50"},
        {"14", "Instant", "C:\\Instant"},
        {"14I", "", "C:\\Instant"},
        {"14I", "Instant", ""},
        {"12", "", "C:\\Sage12"},
        {"12", "Instant", ""},
        {" 16", "", ""},
        {"28", "", ""},
        {"17", "", ""},  // REG_EXPAND_SZ
        {"18", "", ""},  // size 0
        {"21", "", ""},  // empty text
        {"19", "", ""},  // no backslash
        {"20", "", "C:"},
        {"22", "", ""},  // not registered
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("[") + c.version + "][" + c.variant + "]");
        EXPECT_EQ(GetSdoEngineFolder(registry_, c.version, c.variant), c.folder);
        EXPECT_EQ(registry_.OpenKeys(), kNoneOpen);
    }
}

TEST_F(SdoEngineWin, OnlyThe32BitRegistrationCounts) {
    if (!ViewsAreSeparate()) GTEST_SKIP() << "one registry view on this system";
    // Like the CLSIDs above, one that stands for a version in GetSdoEngineFolder.
    const std::string clsid = "{660BC2F1-25C3-459B-829F-6809AB0BD79C}";  // 27
    for (const REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
        if (RawKeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + clsid, view)) GTEST_SKIP() << clsid << " is registered";

    // Recorded before writing so TearDown removes it from the 64-bit view whatever happens next.
    created64_.push_back(clsid);
    RawPut(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32", "", REG_SZ, Sz("C:\\Sage64\\engine.dll"),
           KEY_WOW64_64KEY);
    // If the 32-bit view can see the 64-bit write, the two views share CLSID and the test has
    // nothing to show.
    if (RawKeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + clsid, KEY_WOW64_32KEY))
        GTEST_SKIP() << "this system shares CLSID between the views";
    // With only the 64-bit registration present the lookup must find nothing; the 32-bit
    // registration written next must answer.
    EXPECT_EQ(GetSdoEngineFolder(registry_, "27", ""), "") << "the 64-bit registration was read";

    created_.push_back(clsid);
    RawPut(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32", "", REG_SZ, Sz("C:\\Sage27\\engine.dll"),
           KEY_WOW64_32KEY);
    EXPECT_EQ(GetSdoEngineFolder(registry_, "27", ""), "C:\\Sage27");
}

}  // namespace
