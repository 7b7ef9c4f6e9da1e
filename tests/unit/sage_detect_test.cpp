/*
 * Checks how installed engines are found in the classes part of the registry and described.
 * FindSdoEngines looks up each release in SdoEngineClassReleases by its class key, and later
 * releases by an SDOEngine.<n> identifier. It returns them newest first. DescribeSdoEngines turns
 * that list into the About texts. Helpers map releases to data-folder names and back.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sage/sage_detect.h"
#include "settings/registry_memory.h"

namespace {

using namespace MRegistry;

// Class keys that the expected versions below tie to releases 27, 24 and 15 Instant.
const std::string k27 = "CLSID\\{660BC2F1-25C3-459B-829F-6809AB0BD79C}";
const std::string k24 = "CLSID\\{7ECBAB60-486B-4CE6-A727-05B0149B3DDC}";
const std::string k15I = "CLSID\\{EB2CC406-F966-450e-9E6C-D190F969EF63}";

// The unnamed InprocServer32 value holds the server path. ProgID is written only when it is given,
// so "" seeds a class without one.
void Register(MemoryRegistry& registry, const std::string& classKey, const std::string& server,
              const std::string& progId) {
    registry.PutString(HkeyClassesRoot, classKey + "\\InprocServer32", "", server);
    if (!progId.empty()) registry.PutString(HkeyClassesRoot, classKey + "\\ProgID", "", progId);
}

// A release after the class table registers its identifier and its class.
void RegisterByProgId(MemoryRegistry& registry, const std::string& release, const std::string& clsid,
                      const std::string& server) {
    registry.PutString(HkeyClassesRoot, "SDOEngine." + release + "\\CLSID", "", clsid);
    registry.PutString(HkeyClassesRoot, "CLSID\\" + clsid + "\\InprocServer32", "", server);
}
// Class ids for releases past the table. The lookup checks that they have the braced form.
const std::string kClsid28 = "{0B5C28A1-7D3E-4F60-9A12-3C4D5E6F7028}";
const std::string kClsid32 = "{0B5C32A1-7D3E-4F60-9A12-3C4D5E6F7032}";

// Reports every server file as present.
const auto kAllFilesExist = [](const std::string&) { return true; };

// The table runs from 27 down to 12, and each row must lead back to a class key through
// SdoVersionKey, with "I" marking Instant.
TEST(SageReleases, AreNewestFirstWithTheInstantClassesOfTheirOwn) {
    const auto& releases = MRegistry::SdoEngineClassReleases();
    ASSERT_EQ(releases.size(), 18u);  // one per class of the engine table
    EXPECT_EQ(releases.front().version, "27");
    EXPECT_EQ(releases.back().version, "12");
    std::set<std::string> instant;
    for (const auto& r : releases)
        if (r.instant) instant.insert(r.version);
    EXPECT_EQ(instant, (std::set<std::string>{"14", "15"}));
    // Within a release the plain class comes first: it is the one in use
    // when both are registered.
    for (std::size_t i = 1; i < releases.size(); ++i)
        if (releases[i].version == releases[i - 1].version) {
            EXPECT_FALSE(releases[i - 1].instant) << releases[i].version;
            EXPECT_TRUE(releases[i].instant) << releases[i].version;
        }
    // Each release leads back to its class in the same table.
    for (const auto& r : releases)
        EXPECT_NE(MRegistry::SdoEngineClassKey(MRegistry::SdoVersionKey(r.version, r.instant ? "I" : "")), "")
            << r.version << (r.instant ? "I" : "");
}

TEST(SageProductName, FollowsTheRelease) {
    EXPECT_EQ(SageProductName({"27", false}), "Sage 50cloud Accounts");
    EXPECT_EQ(SageProductName({"24", false}), "Sage 50cloud Accounts");
    EXPECT_EQ(SageProductName({"23", false}), "Sage 50 Accounts");
    EXPECT_EQ(SageProductName({"15", true}), "Sage Instant Accounts");
    // From 2022 Sage dropped "cloud" from the name again.
    EXPECT_EQ(SageProductName({"28", false}), "Sage 50 Accounts");
    EXPECT_EQ(SageProductName({"32", false}), "Sage 50 Accounts");
    // In each shown pair the folder is the release plus 1994, so 27 gives 2021. Empty input, "2x"
    // and "1000" give "".
    EXPECT_EQ(SageYearFolder("28"), "2022");
    EXPECT_EQ(SageYearFolder("32"), "2026");
    EXPECT_EQ(SageYearFolder("27"), "2021");
    EXPECT_EQ(SageYearFolder("12"), "2006");
    EXPECT_EQ(SageYearFolder(""), "");
    EXPECT_EQ(SageYearFolder("2x"), "");
    EXPECT_EQ(SageYearFolder("1000"), "");
}

// Only four digits from 2006 to 2099, without spaces, map back. 2099 gives 105, while 2005, 2100,
// three or five digits and " 2021" give "".
TEST(SageReleaseOfYearFolder, UndoesTheYearRuleForYearsSageUsed) {
    struct Case {
        const char* year;
        const char* release;
    };
    const Case cases[] = {
        {"2021", "27"}, {"2022", "28"}, {"2026", "32"}, {"2006", "12"}, {"2005", ""}, {"2099", "105"},
        {"2100", ""},   {"021", ""},    {"20211", ""},  {"20x1", ""},   {"", ""},     {" 2021", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SageReleaseOfYearFolder(c.year), c.release) << '[' << c.year << ']';
    for (const char* release : {"12", "27", "28", "32"})
        EXPECT_EQ(SageReleaseOfYearFolder(SageYearFolder(release)), release);
}

TEST(FindSdoEngines, NothingRegisteredFindsNothingAndSaysNotDetected) {
    MemoryRegistry registry;
    const auto engines = FindSdoEngines(registry, kAllFilesExist);
    EXPECT_TRUE(engines.empty());
    const SageAboutTexts texts = DescribeSdoEngines(engines);
    EXPECT_EQ(texts.sdoProgId, "");
    EXPECT_EQ(texts.sdoInfo, "");  // SdoInfoText shows "Not Detected" for it
    EXPECT_FALSE(texts.regionDetail1);
    EXPECT_FALSE(texts.regionDetail2);
}

// Order follows the release, not the order of registration: 24 is registered first, yet 27 is in
// use. The folder is the server path without its file name. A class without a ProgID still counts.
// The info names the file in use and lists the rest after "also".
TEST(FindSdoEngines, TheNewestRegisteredReleaseIsTheOneInUse) {
    MemoryRegistry registry;
    Register(registry, k24, "C:\\Sage SBD\\sg50SdoEngine240.dll", "SDOEngine.24");
    Register(registry, k27, "C:\\Sage SBD\\sg50SdoEngine270.dll", "SDOEngine.27");
    Register(registry, k15I, "C:\\Instant\\sdoeng15i.dll", "");
    const auto engines = FindSdoEngines(registry, kAllFilesExist);
    ASSERT_EQ(engines.size(), 3u);
    EXPECT_EQ(engines[0].release.version, "27");
    EXPECT_EQ(engines[0].folder, "C:\\Sage SBD");
    EXPECT_EQ(engines[0].serverPath, "C:\\Sage SBD\\sg50SdoEngine270.dll");
    EXPECT_EQ(engines[0].progId, "SDOEngine.27");
    EXPECT_FALSE(engines[0].fileMissing);
    EXPECT_EQ(engines[1].release.version, "24");
    EXPECT_TRUE(engines[2].release.instant);

    const SageAboutTexts texts = DescribeSdoEngines(engines);
    EXPECT_EQ(texts.sdoProgId, "SDOEngine.27");
    EXPECT_EQ(texts.sdoInfo, "v27 sg50SdoEngine270.dll, also v24, v15I");
    EXPECT_EQ(texts.regionDetail1, "Sage 50cloud Accounts");
    EXPECT_EQ(texts.regionDetail2, "Sage 50cloud Accounts");
    // Every key opened was closed again.
    EXPECT_TRUE(registry.OpenKeys().empty());
}

TEST(FindSdoEngines, ReadsThe32BitViewOfTheClasses) {
    MemoryRegistry registry;
    Register(registry, k27, "C:\\Sage SBD\\sg50SdoEngine270.dll", "SDOEngine.27");
    FindSdoEngines(registry, kAllFilesExist);
    for (const auto& call : registry.Calls())
        if (call.call == RegCall::Open) EXPECT_TRUE(call.access & KeyWow64_32Key) << call.keyPath;
}

// A missing server file does not drop the engine; it only marks it.
TEST(FindSdoEngines, AClassWhoseFileIsMissingIsStillReported) {
    MemoryRegistry registry;
    Register(registry, k27, "C:\\Gone\\sg50SdoEngine270.dll", "SDOEngine.27");
    const auto engines = FindSdoEngines(registry, [](const std::string&) { return false; });
    ASSERT_EQ(engines.size(), 1u);
    EXPECT_TRUE(engines[0].fileMissing);
    const SageAboutTexts texts = DescribeSdoEngines(engines);
    EXPECT_EQ(texts.sdoProgId, "SDOEngine.27");  // the About probe then fails and the line ends in ": "
    EXPECT_EQ(texts.sdoInfo, "v27 sg50SdoEngine270.dll (file missing)");
}

// The engine in use is written "v15 Instant", while the "also" list above writes the same release
// "v15I".
TEST(FindSdoEngines, AnInstantEngineIsNamedSo) {
    MemoryRegistry registry;
    Register(registry, k15I, "C:\\Instant\\sdoeng15i.dll", "SDOEngine.15I");
    const SageAboutTexts texts = DescribeSdoEngines(FindSdoEngines(registry, kAllFilesExist));
    EXPECT_EQ(texts.sdoInfo, "v15 Instant sdoeng15i.dll");
    EXPECT_EQ(texts.regionDetail2, "Sage Instant Accounts");
}

// Releases found by identifier merge with table releases in one newest-first list. Their ProgID is
// SDOEngine.<release>.
TEST(FindSdoEngines, ReleasesAfterTheTableAreFoundByTheirIdentifierNewestFirst) {
    MemoryRegistry registry;
    Register(registry, k27, "C:\\Sage SBD\\sg50SdoEngine270.dll", "SDOEngine.27");
    RegisterByProgId(registry, "28", kClsid28, "C:\\Program Files (x86)\\Sage\\sg50SdoEngine280.dll");
    RegisterByProgId(registry, "32", kClsid32, "C:\\Program Files (x86)\\Sage\\sg50SdoEngine320.dll");
    const auto engines = FindSdoEngines(registry, kAllFilesExist);
    ASSERT_EQ(engines.size(), 3u);
    EXPECT_EQ(engines[0].release.version, "32");
    EXPECT_EQ(engines[0].progId, "SDOEngine.32");
    EXPECT_EQ(engines[0].folder, "C:\\Program Files (x86)\\Sage");
    EXPECT_EQ(engines[0].serverPath, "C:\\Program Files (x86)\\Sage\\sg50SdoEngine320.dll");
    EXPECT_EQ(engines[1].release.version, "28");
    EXPECT_EQ(engines[2].release.version, "27");

    const SageAboutTexts texts = DescribeSdoEngines(engines);
    EXPECT_EQ(texts.sdoProgId, "SDOEngine.32");
    EXPECT_EQ(texts.sdoInfo, "v32 sg50SdoEngine320.dll, also v28, v27");
    EXPECT_EQ(texts.regionDetail1, "Sage 50 Accounts");
    EXPECT_TRUE(registry.OpenKeys().empty());
    for (const auto& call : registry.Calls())
        if (call.call == RegCall::Open) EXPECT_TRUE(call.access & KeyWow64_32Key) << call.keyPath;
}

// A CLSID value is followed only when it is a braced class id whose server entry exists and has a
// folder. Each row breaks one of these conditions.
TEST(FindSdoEngines, AnIdentifierThatLeadsToNoServerFindsNothing) {
    struct Case {
        const char* what;
        std::string clsid;
        std::string server;  // empty: no server registered
    };
    const Case cases[] = {
        {"class not registered", kClsid28, ""},
        {"CLSID value not a class id", "..\\..\\Software", "C:\\x\\engine.dll"},
        {"server without a folder", kClsid28, "engine.dll"},
        {"CLSID missing its braces", "0B5C28A1-7D3E-4F60-9A12-3C4D5E6F7028", "C:\\x\\engine.dll"},
    };
    for (const Case& c : cases) {
        MemoryRegistry registry;
        registry.PutString(HkeyClassesRoot, "SDOEngine.28\\CLSID", "", c.clsid);
        if (!c.server.empty())
            registry.PutString(HkeyClassesRoot, "CLSID\\" + c.clsid + "\\InprocServer32", "", c.server);
        EXPECT_TRUE(FindSdoEngines(registry, kAllFilesExist).empty()) << c.what;
    }
}

TEST(FindSdoEngines, TheTableStillWinsForItsOwnReleases) {
    // An identifier of a table release is not looked at: 27 is found by its class.
    MemoryRegistry registry;
    // Release 27 is searched only under k27, which is not registered here.
    RegisterByProgId(registry, "27", kClsid28, "C:\\x\\engine.dll");
    EXPECT_TRUE(FindSdoEngines(registry, kAllFilesExist).empty());
}

// The year folder under Sage\Accounts in the root comes first, then that folder itself. A trailing
// backslash is not doubled. Without a release only the second remains, and an empty root gives
// none.
TEST(SageDataFolderCandidates, YearFolderFirstThenTheAccountsFolder) {
    EXPECT_EQ(SageDataFolderCandidates("C:\\ProgramData", "27"),
              (std::vector<std::string>{"C:\\ProgramData\\Sage\\Accounts\\2021", "C:\\ProgramData\\Sage\\Accounts"}));
    EXPECT_EQ(SageDataFolderCandidates("C:\\ProgramData\\", ""),
              (std::vector<std::string>{"C:\\ProgramData\\Sage\\Accounts"}));
    EXPECT_TRUE(SageDataFolderCandidates("", "27").empty());
    EXPECT_EQ(SageDataFolderCandidates("C:\\ProgramData", "32").front(), "C:\\ProgramData\\Sage\\Accounts\\2026");
}

}  // namespace
