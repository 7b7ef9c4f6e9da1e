/*
 * Checks the registry string store against MemoryRegistry, an in-memory registry that records
 * every call, lists the keys still open and can be made to fail chosen calls. Each test seeds
 * values and runs RegReadString, RegWriteString, TryRegWriteString or the per-user functions. It
 * then checks the returned text or raised QvError, the stored bytes and the recorded calls. Catch
 * and ExpectOutcome fold a return or a raise into one Outcome, so a table row can expect either
 * one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/registry_memory.h"
#include "settings/settings.h"

namespace {

using namespace MRegistry;

// Machine section for the AppName and Section the tests pass; reads and writes must land under
// SOFTWARE\AppName\Section.
const std::string kMachineKey = "SOFTWARE\\Pelto\\Quorvane";
// Per-user section for the same names, under the shared root the UserStore tests check.
const std::string kUserKey = "Software\\VB and VBA Program Settings\\Pelto\\Quorvane";
const std::vector<std::string> kNoneOpen;

// Returns leaves number at 0 and description empty, while Raises leaves text empty, so comparing
// whole Outcomes also catches a return where a raise was expected and the reverse.
struct Outcome {
    std::optional<std::string> text;  // the value returned, or
    std::uint32_t number = 0;         // the error raised
    std::string description;
};

Outcome Returns(std::string text) { return {std::move(text), 0, {}}; }
Outcome Raises(std::uint32_t number, std::string description) { return {std::nullopt, number, std::move(description)}; }

// Every QvError seen here must name the program as its source, and this is checked on the spot.
// Exceptions of other types are not caught and fail the test through gtest.
Outcome Catch(const std::function<std::string()>& call) {
    try {
        return Returns(call());
    } catch (const QvError& e) {
        EXPECT_EQ(e.Source(), "Quorvane");
        return Raises(static_cast<std::uint32_t>(e.Number()), e.Description());
    }
}

// The number is printed in hex on mismatch so it reads like the constants in the tables.
void ExpectOutcome(const Outcome& actual, const Outcome& expected) {
    EXPECT_EQ(actual.text, expected.text);
    EXPECT_EQ(actual.number, expected.number) << std::hex << actual.number;
    EXPECT_EQ(actual.description, expected.description);
}

struct NameCase {
    const char* appName;
    const char* section;
    const char* key;
    std::uint32_t number;
    const char* description;
};
// Spaces alone count as blank, and names are checked in the order AppName, Section, Key. The
// all-empty row reports AppName, and the row with Section and Key both empty reports Section.
const NameCase kBlankNames[] = {
    {"   ", "Quorvane", "PinMenu", 0x800403E8, "AppName may not be empty"},
    {"", "", "", 0x800403E8, "AppName may not be empty"},
    {"Pelto", " ", "PinMenu", 0x800403E9, "Section may not be empty"},
    {"Pelto", "", "", 0x800403E9, "Section may not be empty"},
    {"Pelto", "Quorvane", "", 0x800403EA, "Key may not be empty"},
    {"Pelto", "Quorvane", "    ", 0x800403EA, "Key may not be empty"},
};

// Names are validated before any registry call, so Calls() stays empty even though the read
// raises.
TEST(RegReadString, BlankNamesRaiseInOrderWithoutTouchingTheRegistry) {
    for (const auto& c : kBlankNames) {
        SCOPED_TRACE(std::string("[") + c.appName + "][" + c.section + "][" + c.key + "]");
        MemoryRegistry registry;
        ExpectOutcome(Catch([&] { return RegReadString(registry, c.appName, c.section, c.key, "d"); }),
                      Raises(c.number, c.description));
        EXPECT_TRUE(registry.Calls().empty());
    }
}

// Writing finds the same errors as reading but swallows them. TryRegWriteString exposes the error
// RegWriteString dropped, so both run on each row.
TEST(RegWriteString, BlankNamesWriteNothingAndReturnNormally) {
    for (const auto& c : kBlankNames) {
        SCOPED_TRACE(std::string("[") + c.appName + "][" + c.section + "][" + c.key + "]");
        MemoryRegistry registry;
        EXPECT_NO_THROW(RegWriteString(registry, c.appName, c.section, c.key, "v"));
        const auto dropped = TryRegWriteString(registry, c.appName, c.section, c.key, "v");
        ASSERT_TRUE(dropped.has_value());
        EXPECT_EQ(static_cast<std::uint32_t>(dropped->Number()), c.number);
        EXPECT_EQ(dropped->Description(), c.description);
        EXPECT_EQ(dropped->Source(), "Quorvane");
        EXPECT_TRUE(registry.Calls().empty());
    }
}

// The explicit length keeps embedded zero bytes; a plain const char* would stop at the first zero.
std::string Bytes(const char* data, std::size_t size) { return std::string(data, size); }

TEST(RegReadString, ReadsOrFallsBackOrRaisesAndAlwaysClosesTheKey) {
    struct ReadCase {
        const char* name;
        std::function<void(MemoryRegistry&)> setup;
        std::vector<Fault> faults;
        std::string key;
        Outcome expected;
    };
    // Returns a setup that stores raw bytes of any type under the machine section. The lambda
    // copies name, type and bytes because it runs later, inside the loop.
    const auto put = [](const char* name, std::uint32_t type, std::string bytes) {
        return [=](MemoryRegistry& r) { r.PutValue(HkeyLocalMachine, kMachineKey, name, type, bytes); };
    };
    // Appends one terminating zero, the form a normal write stores.
    const auto text = [&](const char* name, const char* value) { return put(name, RegSz, value + std::string(1, '\0')); };
    const auto nothing = [](MemoryRegistry&) {};
    const auto sectionOnly = [](MemoryRegistry& r) { r.PutKey(HkeyLocalMachine, kMachineKey); };
    // Key path in the form MemoryRegistry uses in call records and injected failures, with the
    // root written as HKLM.
    const std::string path = "HKLM\\" + kMachineKey;

    // Key is matched in any letter case but is not trimmed, so " PinMenu" misses. A missing
    // section or value gives the default, while a non-string type or a failed open raises. Only
    // one trailing zero is removed: "a\0b\0" reads as "a\0b", and "Yes" without a zero stays
    // "Yes". Failed queries fall back to the default, and so does one reporting more data. When a
    // row changes only the open's failure code, the expected number changes too.
    const ReadCase cases[] = {
        {"stored text", text("PinMenu", "Y"), {}, "PinMenu", Returns("Y")},
        {"value names ignore letter case", text("PinMenu", "Y"), {}, "PINMENU", Returns("Y")},
        {"no such section", nothing, {}, "PinMenu", Returns("d")},
        {"no such value", sectionOnly, {}, "PinMenu", Returns("d")},
        {"spaces in Key reach the value name", text("PinMenu", "Y"), {}, " PinMenu", Returns("d")},
        {"empty REG_SZ of size 0 is empty text, not the default", put("PinMenu", RegSz, ""), {}, "PinMenu",
         Returns("")},
        {"REG_SZ holding only its zero", put("PinMenu", RegSz, Bytes("\0", 1)), {}, "PinMenu", Returns("")},
        {"text stored without its terminating zero keeps its last letter", put("PinMenu", RegSz, "Yes"), {},
         "PinMenu", Returns("Yes")},
        {"only the final zero is dropped", put("PinMenu", RegSz, Bytes("a\0b\0", 4)), {}, "PinMenu",
         Returns(Bytes("a\0b", 3))},
        {"ANSI bytes round-trip", text("Region", "\xA3 UK \xE9"), {}, "Region", Returns("\xA3 UK \xE9")},
        {"REG_EXPAND_SZ is not a string", put("PinMenu", RegExpandSz, Bytes("%x%\0", 4)), {}, "PinMenu",
         Raises(0x800407D2, "Registry data not a string")},
        {"REG_BINARY", put("PinMenu", RegBinary, "Y"), {}, "PinMenu", Raises(0x800407D3, "Registry data not a string")},
        {"REG_DWORD", put("PinMenu", RegDword, Bytes("\1\0\0\0", 4)), {}, "PinMenu",
         Raises(0x800407D4, "Registry data not a string")},
        {"type is checked before size", put("PinMenu", RegDword, ""), {}, "PinMenu",
         Raises(0x800407D4, "Registry data not a string")},
        {"section exists but may not be opened", text("PinMenu", "Y"), {{RegCall::Open, path}}, "PinMenu",
         Raises(0x800407D5, "Could not open registry section")},
        {"open fails with another code", text("PinMenu", "Y"), {{RegCall::Open, path, std::nullopt, 1018}},
         "PinMenu", Raises(0x80040BCA, "Could not open registry section")},
        {"first query fails", text("PinMenu", "Y"), {{RegCall::Query, path, "PinMenu", ErrorAccessDenied, 1}},
         "PinMenu", Returns("d")},
        {"second query fails", text("PinMenu", "Y"), {{RegCall::Query, path, "PinMenu", ErrorAccessDenied, 2}},
         "PinMenu", Returns("d")},
        {"second query finds the value grown", text("PinMenu", "Y"),
         {{RegCall::Query, path, "PinMenu", ErrorMoreData, 2}}, "PinMenu", Returns("d")},
        {"a first size larger than the value's keeps the text exact",
         [](MemoryRegistry& r) {
             r.PutString(HkeyLocalMachine, kMachineKey, "PinMenu", "Y");
             // Sizes are reported larger than the stored data, and the read must still return
             // exactly "Y" with no extra bytes.
             r.OverReportSizes(2);
         },
         {}, "PinMenu", Returns("Y")},
        {"a failing close does not change the result", text("PinMenu", "Y"), {{RegCall::Close, path}}, "PinMenu",
         Returns("Y")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRegistry registry;
        c.setup(registry);
        // Failures are injected after setup and before the read, so they hit the read's own calls.
        for (const auto& fault : c.faults) registry.Inject(fault);

        // Filled only when RegReadString raises. The handler snapshots OpenKeys() at that moment
        // and rethrows, which proves the key was closed before the error left the function. On a
        // normal return it stays empty, and the later check passes trivially.
        std::vector<std::string> openWhenRaised;
        const Outcome actual = Catch([&] {
            try {
                return RegReadString(registry, "Pelto", "Quorvane", c.key, "d");
            } catch (const QvError&) {
                openWhenRaised = registry.OpenKeys();
                throw;
            }
        });
        ExpectOutcome(actual, c.expected);
        EXPECT_EQ(openWhenRaised, kNoneOpen) << "the key must be closed before the error leaves";
        // When the injected failure is on Close, the key may stay listed as open, so the final
        // check is skipped. Rows carry at most one failure, so checking faults[0] is enough.
        if (c.faults.empty() || c.faults[0].call != RegCall::Close) {
            EXPECT_EQ(registry.OpenKeys(), kNoneOpen);
        }
    }
}

// "(default)" names the unnamed value in any letter case and with outer spaces, never a value
// literally called "(default)". An inner space or missing parentheses make it an ordinary name,
// which does not exist here, so those reads give "d".
TEST(RegReadString, DefaultInAnyCaseAndWithSpacesReadsTheUnnamedValue) {
    MemoryRegistry registry;
    registry.PutString(HkeyLocalMachine, kMachineKey, "", "unnamed");
    registry.PutString(HkeyLocalMachine, kMachineKey, "(default)", "literal");
    for (const char* key : {"(default)", "(DEFAULT)", "  (Default)  "})
        EXPECT_EQ(RegReadString(registry, "Pelto", "Quorvane", key, "d"), "unnamed") << key;
    EXPECT_EQ(RegReadString(registry, "Pelto", "Quorvane", "( default)", "d"), "d");
    EXPECT_EQ(RegReadString(registry, "Pelto", "Quorvane", "default", "d"), "d");
}

// AppName and Section are trimmed before the path is built, and the first call opens it read-only
// in the 32-bit view.
TEST(RegReadString, OpensTheTrimmedSectionForReadingInThe32BitView) {
    MemoryRegistry registry;
    registry.PutString(HkeyLocalMachine, kMachineKey, "PinMenu", "Y");
    EXPECT_EQ(RegReadString(registry, "  Pelto", " Quorvane  ", "PinMenu", "d"), "Y");
    ASSERT_FALSE(registry.Calls().empty());
    const CallRecord& open = registry.Calls().front();
    EXPECT_EQ(open.call, RegCall::Open);
    EXPECT_EQ(open.keyPath, "HKLM\\SOFTWARE\\Pelto\\Quorvane");
    EXPECT_EQ(open.access, KeyRead | KeyWow64_32Key);
}

// A write creates the section with full access in the 32-bit view, stores REG_SZ with one trailing
// zero, adds no other value and closes the key.
TEST(RegWriteString, StoresTextWithItsZeroUnderTheTrimmedSection) {
    MemoryRegistry registry;
    RegWriteString(registry, "  Pelto ", " Quorvane", "PinMenu", "Y");
    const auto stored = registry.Find(HkeyLocalMachine, kMachineKey, "PinMenu");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->type, RegSz);
    EXPECT_EQ(stored->bytes, Bytes("Y\0", 2));
    EXPECT_EQ(registry.AllValues().size(), 1u);

    ASSERT_FALSE(registry.Calls().empty());
    const CallRecord& create = registry.Calls().front();
    EXPECT_EQ(create.call, RegCall::Create);
    EXPECT_EQ(create.keyPath, "HKLM\\SOFTWARE\\Pelto\\Quorvane");
    EXPECT_EQ(create.access, KeyAllAccess | KeyWow64_32Key);
    EXPECT_EQ(registry.OpenKeys(), kNoneOpen);
}

// Unlike a read, a write neither trims Key nor treats "(default)" specially. The value is stored
// under the exact name, spaces included.
TEST(RegWriteString, DefaultIsAnOrdinaryNameWhenWriting) {
    MemoryRegistry registry;
    RegWriteString(registry, "Pelto", "Quorvane", " (default) ", "literal");
    EXPECT_EQ(registry.FindString(HkeyLocalMachine, kMachineKey, " (default) "), "literal");
    EXPECT_FALSE(registry.Find(HkeyLocalMachine, kMachineKey, ""));
    EXPECT_FALSE(registry.Find(HkeyLocalMachine, kMachineKey, "(default)"));
}

// One registry is reused, so each write replaces the last. Empty, spaces-only, long and high-byte
// texts all read back as written rather than as "d".
TEST(RegWriteString, ReadsBackUnchanged) {
    const std::string values[] = {"", " ", "Y", "C:\\Program Files (x86)\\Pelto\\", "\xA3\xE9\x80 ANSI",
                                  std::string(5000, 'x'), "GETSETTINGNOTFOUND"};
    MemoryRegistry registry;
    for (const auto& value : values) {
        RegWriteString(registry, "Pelto", "Quorvane", "Value", value);
        EXPECT_EQ(RegReadString(registry, "Pelto", "Quorvane", "Value", "d"), value);
    }
    EXPECT_EQ(registry.OpenKeys(), kNoneOpen);
}

// A failed Create or Set leaves no key open and stores nothing. The injected failure also applies
// to the second call, so TryRegWriteString reports it. The write message says "open/create",
// unlike the read message.
TEST(RegWriteString, FailuresAreDroppedAndTheKeyIsClosed) {
    struct WriteCase {
        const char* name;
        Fault fault;
        std::uint32_t number;
        const char* description;
    };
    const std::string path = "HKLM\\" + kMachineKey;
    const WriteCase cases[] = {
        {"create denied", {RegCall::Create, path}, 0x800407D5, "Could not open/create registry section"},
        {"create fails with another code", {RegCall::Create, path, std::nullopt, 1021}, 0x80040BCD,
         "Could not open/create registry section"},
        {"set denied", {RegCall::Set, path, "PinMenu"}, 0x800407D5, "Could not set key value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRegistry registry;
        registry.Inject(c.fault);
        EXPECT_NO_THROW(RegWriteString(registry, "Pelto", "Quorvane", "PinMenu", "Y"));
        EXPECT_EQ(registry.OpenKeys(), kNoneOpen);
        EXPECT_FALSE(registry.Find(HkeyLocalMachine, kMachineKey, "PinMenu"));

        const auto dropped = TryRegWriteString(registry, "Pelto", "Quorvane", "PinMenu", "Y");
        ASSERT_TRUE(dropped.has_value());
        EXPECT_EQ(static_cast<std::uint32_t>(dropped->Number()), c.number);
        EXPECT_EQ(dropped->Description(), c.description);
        EXPECT_EQ(dropped->Source(), "Quorvane");
        EXPECT_EQ(registry.OpenKeys(), kNoneOpen);
    }
}

// The per-user store uses the current-user root under the shared settings path, with no 32-bit
// flag on any call. A missing value or section gives the default.
TEST(UserStore, LivesUnderTheSharedPerUserRootWithoutThe32BitFlag) {
    MemoryRegistry registry;
    UserStoreWrite(registry, "Pelto", "Quorvane", "PinMenu", "Y");
    EXPECT_EQ(registry.Find(HkeyCurrentUser, kUserKey, "PinMenu")->bytes, Bytes("Y\0", 2));
    EXPECT_EQ(UserStoreRead(registry, "Pelto", "Quorvane", "PinMenu", "d"), "Y");
    EXPECT_EQ(UserStoreRead(registry, "Pelto", "Quorvane", "Missing", "d"), "d");
    EXPECT_EQ(UserStoreRead(registry, "Pelto", "NoSuchSection", "PinMenu", "d"), "d");
    for (const auto& call : registry.Calls()) {
        EXPECT_EQ(call.keyPath.rfind("HKCU\\Software\\VB and VBA Program Settings\\Pelto\\", 0), 0u) << call.keyPath;
        EXPECT_EQ(call.access & KeyWow64_32Key, 0u);
    }
    EXPECT_EQ(registry.OpenKeys(), kNoneOpen);
}

// Here "(default)" is an ordinary name, so it misses the unnamed value. A REG_DWORD raises the
// same error as in the machine store.
TEST(UserStore, DefaultIsNotSpecialAndOtherTypesRaise) {
    MemoryRegistry registry;
    registry.PutString(HkeyCurrentUser, kUserKey, "", "unnamed");
    EXPECT_EQ(UserStoreRead(registry, "Pelto", "Quorvane", "(default)", "d"), "d");

    registry.PutValue(HkeyCurrentUser, kUserKey, "Count", RegDword, Bytes("\1\0\0\0", 4));
    ExpectOutcome(Catch([&] { return UserStoreRead(registry, "Pelto", "Quorvane", "Count", "d"); }),
                  Raises(0x800407D4, "Registry data not a string"));
    EXPECT_EQ(registry.OpenKeys(), kNoneOpen);
}

}  // namespace
