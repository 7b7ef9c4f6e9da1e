/*
 * Tests how a release number and a variant become a registry class path, and how the folder of the
 * in-process server registered at that path is read. SdoVersionKey builds the key text.
 * SdoEngineClassKey maps that key to a path under HKCR. GetSdoEngineFolder opens the path through
 * an IRegistry, reads the default value and keeps the text before its last backslash. The tests
 * use an in-memory registry that records every call and every open handle, so they also check that
 * each opened key is closed again and that nothing is written. A registry that throws checks that
 * failures come back as empty text.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "settings/registry_memory.h"
#include "sage/sdo_engine.h"

namespace {

using namespace MRegistry;

// For example, "{X}" gives "CLSID\{X}\InprocServer32", the form SdoEngineClassKey must return.
std::string ClassKey(const char* clsid) { return std::string("CLSID\\") + clsid + "\\InprocServer32"; }

TEST(SdoVersionKey, AppendsIOnlyForAnInstantVariant) {
    struct Case {
        const char* version;
        const char* variant;
        const char* key;
    };
    const Case cases[] = {
        {"16", "", "16"},          {"16", "Instant", "16I"},   {"14", "instant", "14I"},
        {"14", "i", "14I"},        {"14", "Accounts", "14"},   {"14I", "", "14I"},
        {"14I", "Instant", "14II"}, {" 16", "", " 16"},        {"16", " Instant", "16"},
        {"", "I", "I"},
    };
    // The brackets make leading spaces visible in a failure message.
    for (const auto& c : cases)
        EXPECT_EQ(SdoVersionKey(c.version, c.variant), c.key) << '[' << c.version << "][" << c.variant << ']';
}

TEST(SdoEngineClassKey, KnowsEveryReleaseWithItsOwnClass) {
    struct Row {
        std::vector<const char*> keys;
        const char* clsid;
    };
    const Row rows[] = {
        {{"12"}, "{A19DAA42-A446-4055-8976-7516EA0BAA2D}"},
        {{"13"}, "{6726E8CA-D670-4bda-AA0E-1506A9B74A50}"},
        {{"14"}, "{FFEC0788-E456-4051-AFDA-5BB3280BD681}"},
        {{"14I"}, "{AF7D7637-FDFF-456d-AC87-11665A546F3E}"},
        {{"15"}, "{7E378A1F-490D-4b67-8371-54BAD4B572C0}"},
        {{"15I"}, "{EB2CC406-F966-450e-9E6C-D190F969EF63}"},
        {{"16", "16I"}, "{54F6C8F4-FA10-4ad3-B682-0F7609A0BF1E}"},
        {{"17", "17I"}, "{7E5D70D5-3B9C-442b-ABB0-671E3F8CEAB0}"},
        {{"18", "18I"}, "{F60C0F39-A2B3-4076-8846-B513D0090899}"},
        {{"19", "19I"}, "{11A022ED-3870-4039-8967-DD88A57AC117}"},
        {{"20", "20I"}, "{3F903758-259F-4D0A-B759-7D57EDC04EA7}"},
        {{"21", "21I"}, "{04F1CBB2-A09E-4A84-BAD7-38FBBC89CF6E}"},
        {{"22", "22I"}, "{12CE83F7-1A7F-4728-91CA-99E7DF84B2DC}"},
        {{"23", "23I"}, "{299DBA1C-5CDF-4CC8-A3FD-5817D57A2BEE}"},
        {{"24", "24I"}, "{7ECBAB60-486B-4CE6-A727-05B0149B3DDC}"},
        {{"25", "25I"}, "{DAF725D1-AA29-4801-9FD8-A3C6E51B3B5A}"},
        {{"26", "26I"}, "{71814524-309C-4BF9-8214-B8228509FD00}"},
        {{"27", "27I"}, "{660BC2F1-25C3-459B-829F-6809AB0BD79C}"},
    };
    // Each key listed in a row must map to that row's class path.
    for (const auto& row : rows)
        for (const char* key : row.keys) EXPECT_EQ(SdoEngineClassKey(key), ClassKey(row.clsid)) << key;

    for (const char* unknown : {"12I", "13I", "14II", "16i", " 16", "16 ", "28", "28I", "11", "1", "I", ""})
        EXPECT_EQ(SdoEngineClassKey(unknown), "") << '[' << unknown << ']';
}

// Class paths of the entries that RegisteredEngines and the later tests write.
const std::string k12 = ClassKey("{A19DAA42-A446-4055-8976-7516EA0BAA2D}");
const std::string k14 = ClassKey("{FFEC0788-E456-4051-AFDA-5BB3280BD681}");
const std::string k14I = ClassKey("{AF7D7637-FDFF-456d-AC87-11665A546F3E}");
const std::string k16 = ClassKey("{54F6C8F4-FA10-4ad3-B682-0F7609A0BF1E}");
const std::string k17 = ClassKey("{7E5D70D5-3B9C-442b-ABB0-671E3F8CEAB0}");

// A machine with several releases registered, some of them oddly.
MemoryRegistry RegisteredEngines() {
    // Releases 13 and 15 are left out, and 27 is never registered. 16 also gets a named value
    // beside its default value.
    MemoryRegistry registry;
    registry.PutString(HkeyClassesRoot, k12, "", "C:\\Sage12\\Engine\\sdoeng12.dll");
    registry.PutString(HkeyClassesRoot, k14, "", "C:\\Line50\\sdoeng14.dll");
    registry.PutString(HkeyClassesRoot, k14I, "", "C:\\Instant\\sdoeng14i.dll");
    registry.PutString(HkeyClassesRoot, k16, "", "C:\\Sage\\Engine\\engine.dll");
    registry.PutString(HkeyClassesRoot, k16, "ThreadingModel", "Apartment");
    return registry;
}

// readsRegistry separates two kinds of input. Keys the mapping rejects must not touch the registry
// at all. Known keys always perform a lookup, even when it finds nothing. "14I" with "Instant"
// becomes "14II", which is unknown, so no call is made. "27" is known but not registered, so calls
// happen and the result is still empty.
TEST(GetSdoEngineFolder, FindsTheFolderOfTheRegisteredServer) {
    struct Case {
        const char* version;
        const char* variant;
        const char* folder;
        bool readsRegistry;
    };
    const Case cases[] = {
        {"16", "", "C:\\Sage\\Engine", true},
        {"16", "Instant", "C:\\Sage\\Engine", true},
        {"14", "", "C:\\Line50", true},
        {"14", "instant", "C:\\Instant", true},
        {"14I", "", "C:\\Instant", true},
        {"14I", "Instant", "", false},
        {"12", "", "C:\\Sage12\\Engine", true},
        {"12", "Instant", "", false},
        {" 16", "", "", false},
        {"28", "", "", false},
        {"27", "", "", true},  // known release, class not registered
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("[") + c.version + "][" + c.variant + "]");
        MemoryRegistry registry = RegisteredEngines();
        EXPECT_EQ(GetSdoEngineFolder(registry, c.version, c.variant), c.folder);
        // An empty call list proves that an unknown key is rejected before any open.
        EXPECT_EQ(!registry.Calls().empty(), c.readsRegistry);
        // Every handle opened must be closed again, including on the paths that find nothing.
        EXPECT_EQ(registry.OpenKeys(), std::vector<std::string>{});
    }
}

// The folder is everything before the last backslash. So "C:\engine.dll" gives "C:", and a UNC
// path keeps its leading backslashes. Text with no backslash gives empty text. Only REG_SZ is
// accepted. A value stored without its terminating zero is still read: "C:\Sage\Engine\" ends in
// its last backslash, so the folder is the text before it.
TEST(GetSdoEngineFolder, TakesTheFolderPartOfWhatIsRegistered) {
    struct Case {
        const char* name;
        std::uint32_t type;
        std::string bytes;
        const char* folder;
    };
    // The length argument keeps the trailing zero byte, which the plain const char* constructor
    // would stop at.
    const Case cases[] = {
        {"a path", RegSz, std::string("C:\\Sage\\Engine\\engine.dll\0", 26), "C:\\Sage\\Engine"},
        {"a file at the root of a drive", RegSz, std::string("C:\\engine.dll\0", 14), "C:"},
        {"no backslash", RegSz, std::string("engine.dll\0", 11), ""},
        {"empty text", RegSz, std::string("\0", 1), ""},
        {"size 0", RegSz, "", ""},
        {"REG_EXPAND_SZ", RegExpandSz, std::string("%ProgramFiles%\\Sage\\engine.dll\0", 31), ""},
        {"REG_DWORD", RegDword, std::string("\1\0\0\0", 4), ""},
        {"a UNC path", RegSz, std::string("\\\\server\\sage\\engine.dll\0", 25), "\\\\server\\sage"},
        {"stored without its zero", RegSz, "C:\\Sage\\Engine\\", "C:\\Sage\\Engine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRegistry registry;
        registry.PutValue(HkeyClassesRoot, k17, "", c.type, c.bytes);
        EXPECT_EQ(GetSdoEngineFolder(registry, "17", ""), c.folder);
        EXPECT_EQ(registry.OpenKeys(), std::vector<std::string>{});
    }
}

// The first call must open the HKCR class path with read access in the 32-bit view. After that, no
// call may create or set anything, and every query must name the default value.
TEST(GetSdoEngineFolder, ReadsTheDefaultValueOfThe32BitClassEntry) {
    MemoryRegistry registry = RegisteredEngines();
    GetSdoEngineFolder(registry, "16", "");
    ASSERT_FALSE(registry.Calls().empty());
    const CallRecord& open = registry.Calls().front();
    EXPECT_EQ(open.call, RegCall::Open);
    EXPECT_EQ(open.keyPath, "HKCR\\" + k16);
    EXPECT_EQ(open.access, KeyRead | KeyWow64_32Key);
    for (const auto& call : registry.Calls()) {
        EXPECT_NE(call.call, RegCall::Create);
        EXPECT_NE(call.call, RegCall::Set);
        if (call.call == RegCall::Query) {
            EXPECT_EQ(call.valueName, "");
        }
    }
}

// The fault lands on the open, on the first query or on the second query. The "more data" case
// models a value that grew between the two queries. Every case must give empty text and leave no
// key open.
TEST(GetSdoEngineFolder, EveryFailureGivesEmptyTextAndClosesTheKey) {
    const std::string path = "HKCR\\" + k16;
    struct Case {
        const char* name;
        Fault fault;
    };
    const Case cases[] = {
        {"open denied", {RegCall::Open, path}},
        {"first query fails", {RegCall::Query, path, "", ErrorAccessDenied, 1}},
        {"second query fails", {RegCall::Query, path, "", ErrorAccessDenied, 2}},
        {"second query finds the value grown", {RegCall::Query, path, "", ErrorMoreData, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRegistry registry = RegisteredEngines();
        registry.Inject(c.fault);
        EXPECT_EQ(GetSdoEngineFolder(registry, "16", ""), "");
        EXPECT_EQ(registry.OpenKeys(), std::vector<std::string>{});
    }
}

// A registry that fails in a way no result code describes.
class ThrowingRegistry final : public IRegistry {
public:
    // OpenKey succeeds and hands back a nonzero handle, so the lookup reaches QueryValue. That
    // call throws, and the handle must still be closed.
    long CreateKey(RegHandle, const std::string&, std::uint32_t, std::uint32_t, RegHandle&) override { throw std::bad_alloc(); }
    long OpenKey(RegHandle, const std::string&, std::uint32_t, std::uint32_t, RegHandle& key) override {
        key = 0x10;
        return ErrorSuccess;
    }
    long QueryValue(RegHandle, const std::string&, std::uint32_t*, unsigned char*, std::uint32_t*) override {
        throw std::bad_alloc();
    }
    long SetValue(RegHandle, const std::string&, std::uint32_t, const unsigned char*, std::uint32_t) override {
        throw std::bad_alloc();
    }
    long CloseKey(RegHandle) override {
        ++closed;
        return ErrorSuccess;
    }
    // Counts CloseKey calls; NeverThrows expects exactly one.
    int closed = 0;
};

// "27" with "Instant" maps to a known class. So the open succeeds, the query throws bad_alloc, and
// the function must catch it, return empty text and close the handle once.
TEST(GetSdoEngineFolder, NeverThrows) {
    ThrowingRegistry registry;
    std::string folder = "not set";
    EXPECT_NO_THROW(folder = GetSdoEngineFolder(registry, "27", "Instant"));
    EXPECT_EQ(folder, "");
    EXPECT_EQ(registry.closed, 1);
}

}  // namespace
