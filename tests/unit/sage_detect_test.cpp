#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sage/sage_detect.h"
#include "settings/registry_memory.h"

namespace {

using namespace MRegistry;

const std::string k27 = "CLSID\\{660BC2F1-25C3-459B-829F-6809AB0BD79C}";
const std::string k24 = "CLSID\\{7ECBAB60-486B-4CE6-A727-05B0149B3DDC}";
const std::string k15I = "CLSID\\{EB2CC406-F966-450e-9E6C-D190F969EF63}";

void Register(MemoryRegistry& registry, const std::string& classKey, const std::string& server,
              const std::string& progId) {
    registry.PutString(HkeyClassesRoot, classKey + "\\InprocServer32", "", server);
    if (!progId.empty()) registry.PutString(HkeyClassesRoot, classKey + "\\ProgID", "", progId);
}

const auto kAllFilesExist = [](const std::string&) { return true; };

TEST(SageReleases, AreNewestFirstWithTheInstantClassesOfTheirOwn) {
    const auto& releases = SageReleasesNewestFirst();
    ASSERT_EQ(releases.size(), 18u);  // one per class of the engine table
    EXPECT_EQ(releases.front().version, "27");
    EXPECT_EQ(releases.back().version, "12");
    std::set<std::string> instant;
    for (const auto& r : releases)
        if (r.instant) instant.insert(r.version);
    EXPECT_EQ(instant, (std::set<std::string>{"14", "15"}));
}

TEST(SageProductName, FollowsTheRelease) {
    EXPECT_EQ(SageProductName({"27", false}), "Sage 50cloud Accounts");
    EXPECT_EQ(SageProductName({"24", false}), "Sage 50cloud Accounts");
    EXPECT_EQ(SageProductName({"23", false}), "Sage 50 Accounts");
    EXPECT_EQ(SageProductName({"15", true}), "Sage Instant Accounts");
    EXPECT_EQ(SageYearFolder("27"), "2021");
    EXPECT_EQ(SageYearFolder("12"), "2006");
    EXPECT_EQ(SageYearFolder(""), "");
    EXPECT_EQ(SageYearFolder("2x"), "");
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

TEST(FindSdoEngines, AnInstantEngineIsNamedSo) {
    MemoryRegistry registry;
    Register(registry, k15I, "C:\\Instant\\sdoeng15i.dll", "SDOEngine.15I");
    const SageAboutTexts texts = DescribeSdoEngines(FindSdoEngines(registry, kAllFilesExist));
    EXPECT_EQ(texts.sdoInfo, "v15 Instant sdoeng15i.dll");
    EXPECT_EQ(texts.regionDetail2, "Sage Instant Accounts");
}

TEST(SageDataFolderCandidates, YearFolderFirstThenTheAccountsFolder) {
    EXPECT_EQ(SageDataFolderCandidates("C:\\ProgramData", "27"),
              (std::vector<std::string>{"C:\\ProgramData\\Sage\\Accounts\\2021", "C:\\ProgramData\\Sage\\Accounts"}));
    EXPECT_EQ(SageDataFolderCandidates("C:\\ProgramData\\", ""),
              (std::vector<std::string>{"C:\\ProgramData\\Sage\\Accounts"}));
    EXPECT_TRUE(SageDataFolderCandidates("", "27").empty());
}

}  // namespace
