/*
 * Tests the in-memory registry and its forwarding wrapper. It covers opening, creating and closing
 * keys by handle, case-insensitive names, the way QueryValue reports size and fills buffers, and
 * the access rights each handle carries. It also covers faults injected for chosen calls, keys,
 * values and occurrences, the recorded call list, and the list of still-open keys used to catch
 * leaked handles.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/registry_memory.h"

// The in-memory registry stands in for the real one in every settings test,
// so it must answer the way Windows does where the settings code depends on it.
namespace {

using namespace MRegistry;

// Fills the buffer with 0x55 and sets type to a sentinel before the call, so the test can tell
// which bytes and fields QueryValue actually wrote. size goes in as the buffer length and comes
// back as the value's length.
std::string Query(IRegistry& registry, RegHandle key, const std::string& name, std::uint32_t bufferSize,
                  long& result, std::uint32_t& size, std::uint32_t& type) {
    std::string buffer(bufferSize, '\x55');
    size = bufferSize;
    type = 0xFFFF;
    result = registry.QueryValue(key, name, &type, reinterpret_cast<unsigned char*>(buffer.data()), &size);
    return buffer;
}

TEST(MemoryRegistry, KeysAndValuesBehaveLikeTheRegistry) {
    MemoryRegistry registry;
    RegHandle key = 0;
    // A failed open leaves the handle at 0.
    EXPECT_EQ(registry.OpenKey(HkeyLocalMachine, "SOFTWARE\\Pelto", 0, KeyRead, key), ErrorFileNotFound);
    EXPECT_EQ(key, 0u);

    // Creating a deep path also creates its missing parents, which is why the parent can be opened
    // below.
    ASSERT_EQ(registry.CreateKey(HkeyLocalMachine, "SOFTWARE\\Pelto\\Quorvane", 0, KeyAllAccess, key), ErrorSuccess);
    ASSERT_NE(key, 0u);
    const unsigned char yes[] = {'Y', 'e', 's', 0};
    EXPECT_EQ(registry.SetValue(key, "PinMenu", RegSz, yes, 4), ErrorSuccess);
    EXPECT_EQ(registry.CloseKey(key), ErrorSuccess);
    // A handle can be closed once; a second close reports an invalid handle.
    EXPECT_EQ(registry.CloseKey(key), ErrorInvalidHandle);

    // Parents exist, and names ignore letter case.
    RegHandle parent = 0;
    EXPECT_EQ(registry.OpenKey(HkeyLocalMachine, "software\\PELTO", 0, KeyRead, parent), ErrorSuccess);
    RegHandle child = 0;
    EXPECT_EQ(registry.OpenKey(parent, "quorvane", 0, KeyRead, child), ErrorSuccess);

    std::uint32_t type = 0, size = 0;
    // A null data pointer asks only for type and size. The size of 4 includes the string's
    // terminating zero.
    EXPECT_EQ(registry.QueryValue(child, "PINMENU", &type, nullptr, &size), ErrorSuccess);
    EXPECT_EQ(type, RegSz);
    EXPECT_EQ(size, 4u);

    long result = 0;
    // A 2-byte buffer is too small, so the call reports more data and still returns the 4 bytes
    // needed.
    std::string data = Query(registry, child, "PinMenu", 2, result, size, type);
    EXPECT_EQ(result, ErrorMoreData);
    EXPECT_EQ(size, 4u);
    data = Query(registry, child, "PinMenu", 10, result, size, type);
    EXPECT_EQ(result, ErrorSuccess);
    EXPECT_EQ(size, 4u);
    // Exactly 4 bytes are written; the fifth still holds the 0x55 filler.
    EXPECT_EQ(data.substr(0, 5), std::string("Yes\0\x55", 5));

    EXPECT_EQ(registry.QueryValue(child, "Missing", &type, nullptr, &size), ErrorFileNotFound);
    // A handle opened for reading cannot write.
    EXPECT_EQ(registry.SetValue(child, "PinMenu", RegSz, yes, 4), ErrorAccessDenied);

    // Open keys are listed with a short root prefix and the path as spelled when opened, one entry
    // per handle.
    EXPECT_EQ(registry.OpenKeys(),
              (std::vector<std::string>{"HKLM\\software\\PELTO", "HKLM\\software\\PELTO\\quorvane"}));
    registry.CloseKey(child);
    registry.CloseKey(parent);
    EXPECT_TRUE(registry.OpenKeys().empty());
}

TEST(MemoryRegistry, AHandleForWritingCannotRead) {
    MemoryRegistry registry;
    // PutString seeds data directly, without handles or call records.
    registry.PutString(HkeyCurrentUser, "Software\\X", "v", "t");
    RegHandle key = 0;
    ASSERT_EQ(registry.CreateKey(HkeyCurrentUser, "Software\\X", 0, KeyWrite, key), ErrorSuccess);
    std::uint32_t size = 0;
    EXPECT_EQ(registry.QueryValue(key, "v", nullptr, nullptr, &size), ErrorAccessDenied);
    registry.CloseKey(key);
}

TEST(MemoryRegistry, FaultsHitOnlyTheCallsTheyName) {
    MemoryRegistry registry;
    registry.PutString(HkeyLocalMachine, "SOFTWARE\\A", "x", "1");
    registry.PutString(HkeyLocalMachine, "SOFTWARE\\A", "y", "2");
    // The fault's path and value name match regardless of letter case. Its last field makes it hit
    // only the second query of value x under that key.
    registry.Inject({RegCall::Query, "hklm\\software\\a", "X", ErrorMoreData, 2});
    // Named only by call and key, this fault hits every create of that key, as both attempts below
    // fail.
    registry.Inject({RegCall::Create, "HKLM\\SOFTWARE\\B"});

    RegHandle key = 0;
    ASSERT_EQ(registry.OpenKey(HkeyLocalMachine, "SOFTWARE\\A", 0, KeyRead, key), ErrorSuccess);
    std::uint32_t size = 0;
    EXPECT_EQ(registry.QueryValue(key, "x", nullptr, nullptr, &size), ErrorSuccess);
    EXPECT_EQ(registry.QueryValue(key, "y", nullptr, nullptr, &size), ErrorSuccess);  // another value
    EXPECT_EQ(registry.QueryValue(key, "x", nullptr, nullptr, &size), ErrorMoreData);  // the second of x
    EXPECT_EQ(registry.QueryValue(key, "x", nullptr, nullptr, &size), ErrorSuccess);
    registry.CloseKey(key);

    RegHandle created = 0x99;
    EXPECT_EQ(registry.CreateKey(HkeyLocalMachine, "SOFTWARE\\B", 0, KeyAllAccess, created), ErrorAccessDenied);
    // A failed create sets the handle to 0 and leaves no key behind.
    EXPECT_EQ(created, 0u);
    EXPECT_FALSE(registry.HasKey(HkeyLocalMachine, "SOFTWARE\\B"));
    EXPECT_EQ(registry.CreateKey(HkeyLocalMachine, "SOFTWARE\\B", 0, KeyAllAccess, created), ErrorAccessDenied);
    EXPECT_TRUE(registry.OpenKeys().empty());

    const auto& calls = registry.Calls();
    // Eight calls were recorded: the open, four queries, the close and two creates. Index 3 is the
    // second query of x, with its injected result.
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[0].keyPath, "HKLM\\SOFTWARE\\A");
    EXPECT_EQ(calls[0].access, KeyRead);
    EXPECT_EQ(calls[3].valueName, "x");
    EXPECT_EQ(calls[3].result, ErrorMoreData);
}

TEST(PassThroughRegistry, ForwardsAndStillInjectsAndTracks) {
    MemoryRegistry inner;
    inner.PutString(HkeyClassesRoot, "CLSID\\{X}\\InprocServer32", "", "C:\\x.dll");
    PassThroughRegistry registry(inner);
    // This fault names only the call, so the SetValue made through the wrapper fails.
    registry.Inject({RegCall::Set, "", std::nullopt, ErrorAccessDenied});

    RegHandle key = 0;
    ASSERT_EQ(registry.OpenKey(HkeyClassesRoot, "CLSID\\{X}\\InprocServer32", 0, KeyRead, key), ErrorSuccess);
    std::uint32_t size = 0;
    EXPECT_EQ(registry.QueryValue(key, "", nullptr, nullptr, &size), ErrorSuccess);
    // The default value "C:\x.dll" is 8 characters, and the size of 9 adds its terminator.
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(registry.OpenKeys(), std::vector<std::string>{"HKCR\\CLSID\\{X}\\InprocServer32"});
    // Handles opened through the wrapper are open in the inner registry as well, and both lists
    // empty together on close.
    EXPECT_EQ(inner.OpenKeys(), registry.OpenKeys());
    EXPECT_EQ(registry.SetValue(key, "", RegSz, nullptr, 0), ErrorAccessDenied);
    EXPECT_EQ(registry.CloseKey(key), ErrorSuccess);
    EXPECT_TRUE(inner.OpenKeys().empty());
    EXPECT_TRUE(registry.OpenKeys().empty());
}

}  // namespace
