#include <gtest/gtest.h>

#include <map>
#include <string>

#include "sage/company_data.h"

namespace {

// The global settings as a map, as the maker's other tools see them.
struct Settings {
    std::map<std::string, std::string> values;
    SettingGetter Get() {
        return [this](const std::string& key, const std::string& fallback) {
            const auto it = values.find(key);
            return it == values.end() ? fallback : it->second;
        };
    }
    SettingSaver Save() {
        return [this](const std::string& key, const std::string& value) { values[key] = value; };
    }
};

TEST(QuickListRow, RoundTripsAndKeepsABarInTheCompanyName) {
    const QuickAccessEntry entry{"Smith | Sons Ltd", "27", "C:\\Data\\Company.001\\ACCDATA"};
    EXPECT_EQ(QuickListRow(entry), "C:\\Data\\Company.001\\ACCDATA|27|Smith | Sons Ltd");
    EXPECT_EQ(ParseQuickListRow(QuickListRow(entry)), entry);
    for (const char* bad : {"", "no bars", "C:\\x|27", "|27|Name", "  |27|Name"})
        EXPECT_FALSE(ParseQuickListRow(bad)) << bad;
}

TEST(QuickList, SavedListIsReadBackAndAShorterOneClearsTheOldRows) {
    Settings settings;
    std::vector<QuickAccessEntry> list{{"A Ltd", "27", "C:\\A\\ACCDATA"}, {"B Ltd", "26", "C:\\B\\ACCDATA"},
                                       {"C Ltd", "", "C:\\C\\ACCDATA"}};
    SaveQuickList(list, settings.Get(), settings.Save());
    EXPECT_EQ(settings.values["QuikListCount"], "3");
    EXPECT_EQ(settings.values["QuikList2"], "C:\\B\\ACCDATA|26|B Ltd");
    EXPECT_EQ(LoadQuickList(settings.Get()), list);

    list.pop_back();
    SaveQuickList(list, settings.Get(), settings.Save());
    EXPECT_EQ(settings.values["QuikListCount"], "2");
    EXPECT_EQ(settings.values["QuikList3"], "");
    EXPECT_EQ(LoadQuickList(settings.Get()), list);
}

TEST(QuickList, ADamagedStoreGivesWhatCanBeRead) {
    Settings settings;
    settings.values = {{"QuikListCount", "3"}, {"QuikList1", "garbage"}, {"QuikList2", "C:\\B|26|B Ltd"}};
    EXPECT_EQ(LoadQuickList(settings.Get()), (std::vector<QuickAccessEntry>{{"B Ltd", "26", "C:\\B"}}));
    settings.values = {{"QuikListCount", "lots"}, {"QuikList1", "C:\\B|26|B Ltd"}};
    EXPECT_TRUE(LoadQuickList(settings.Get()).empty());
    EXPECT_TRUE(LoadQuickList(Settings{}.Get()).empty());
}

TEST(QuickList, AddRefreshesAKnownPathAndRemoveFindsItInAnyCase) {
    std::vector<QuickAccessEntry> list;
    EXPECT_TRUE(AddToQuickList(list, {"A Ltd", "26", "C:\\A\\ACCDATA\\"}));
    EXPECT_EQ(list[0].path, "C:\\A\\ACCDATA");
    EXPECT_FALSE(AddToQuickList(list, {"A Limited", "27", "c:\\a\\accdata"}));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].company, "A Limited");
    EXPECT_FALSE(AddToQuickList(list, {"Blank", "", "   "}));
    EXPECT_FALSE(RemoveFromQuickList(list, "C:\\B\\ACCDATA"));
    EXPECT_TRUE(RemoveFromQuickList(list, "C:\\A\\AccData\\"));
    EXPECT_TRUE(list.empty());
}

TEST(DataPaths, CleaningAndFolders) {
    EXPECT_EQ(CleanDataPath("  C:\\Sage\\ACCDATA\\\\ "), "C:\\Sage\\ACCDATA");
    EXPECT_EQ(CleanDataPath("C:\\"), "C:\\");
    EXPECT_EQ(FolderOfFile("C:\\Sage\\Company.000\\ACCDATA\\SETUP.DTA"), "C:\\Sage\\Company.000\\ACCDATA");
    EXPECT_EQ(FolderOfFile("setup.dta"), "");
    EXPECT_EQ(FolderOfFile("C:\\setup.dta"), "C:\\");
    EXPECT_EQ(CompanyFolderOf("C:\\Sage\\Company.000\\ACCDATA\\"), "C:\\Sage\\Company.000");
    EXPECT_EQ(LastPathPart("C:\\Sage\\Company.000"), "Company.000");
}

TEST(CompanyNameFromText, TakesTheFirstLineThatIsAName) {
    EXPECT_EQ(CompanyNameFromText("\r\n  Wizard Training Ltd  \r\nmore"), "Wizard Training Ltd");
    EXPECT_FALSE(CompanyNameFromText(""));
    EXPECT_FALSE(CompanyNameFromText("C:\\ProgramData\\Sage\\Accounts\\2021\\Company.000"));
    EXPECT_FALSE(CompanyNameFromText("\\\\server\\sage\\Company.000"));
    EXPECT_FALSE(CompanyNameFromText(std::string("bin\x01ary")));
    EXPECT_FALSE(CompanyNameFromText(std::string(200, 'x')));
}

TEST(DataVersionFromPath, ComesFromSagesYearFolder) {
    struct Case {
        const char* path;
        const char* version;
    };
    const Case cases[] = {
        {"C:\\ProgramData\\Sage\\Accounts\\2021\\Company.000\\ACCDATA", "27"},
        {"C:\\ProgramData\\Sage\\Accounts\\2018\\Practice\\ACCDATA", "24"},
        {"c:\\programdata\\sage\\ACCOUNTS\\2006\\Demodata\\Accdata\\", "12"},
        {"C:\\ProgramData\\Sage\\Accounts\\Company.000\\ACCDATA", ""},
        {"C:\\Backups\\2021\\ACCDATA", ""},
        {"C:\\ProgramData\\Sage\\Accounts\\1999\\ACCDATA", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DataVersionFromPath(c.path), c.version) << c.path;
}

}  // namespace
