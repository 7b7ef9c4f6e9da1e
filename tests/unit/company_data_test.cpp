/*
 * Exercises the company-data helpers that read and write settings only through getter and saver
 * callbacks. Settings keeps those settings in a map that the tests inspect directly. It covers
 * saving the chosen data path together with the quick-access list and rolling back when a write
 * fails. It also covers the "path|version|company" row format, reading damaged stores, adding and
 * removing entries by path in any case, and path cleaning. The last tests work out a company name
 * and a data version from the folder layout.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

#include "sage/company_data.h"

namespace {

// The global settings as a map, as the maker's other tools see them.
struct Settings {
    std::map<std::string, std::string> values;
    // Both lambdas capture this, so the Settings object must outlive the getter and saver it hands
    // out. An absent key yields the caller's fallback.
    SettingGetter Get() {
        return [this](const std::string& key, const std::string& fallback) {
            const auto it = values.find(key);
            return it == values.end() ? fallback : it->second;
        };
    }
    // Saving only inserts or overwrites and never erases a key, so a cleared row shows up as an
    // empty string, not as a missing key.
    SettingSaver Save() {
        return [this](const std::string& key, const std::string& value) { values[key] = value; };
    }
};

TEST(SaveDataPathChoice, StoresPathAndListTogether) {
    Settings settings;
    settings.values = {{"DataPath", "C:\\Old\\ACCDATA"}, {"QuikListCount", "1"}, {"QuikList1", "C:\\Old\\ACCDATA|27|Old"}};
    const std::vector<QuickAccessEntry> list{{"A Ltd", "28", "C:\\A\\ACCDATA"}, {"B Ltd", "28", "C:\\B\\ACCDATA"}};
    // The list is passed by pointer: non-null writes the list along with the path, and nullptr
    // writes the path alone.
    SaveDataPathChoice("C:\\A\\ACCDATA", &list, settings.Get(), settings.Save());
    EXPECT_EQ(settings.values["DataPath"], "C:\\A\\ACCDATA");
    EXPECT_EQ(LoadQuickList(settings.Get()), list);
    // Without a list only the path is written.
    SaveDataPathChoice("C:\\B\\ACCDATA", nullptr, settings.Get(), settings.Save());
    EXPECT_EQ(settings.values["DataPath"], "C:\\B\\ACCDATA");
    // The list is still the one saved by the first call, showing that the nullptr call left every
    // QuikList key alone.
    EXPECT_EQ(LoadQuickList(settings.Get()), list);
}

// Whichever write fails, the settings are left exactly as they were.
TEST(SaveDataPathChoice, AFailedWriteLeavesEverythingAsItWas) {
    // The starting store holds three rows, so saving a one-entry list must also blank QuikList2
    // and QuikList3. That gives the five writes counted below.
    const std::map<std::string, std::string> start = {{"DataPath", "C:\\Old\\ACCDATA"},
                                                      {"QuikListCount", "3"},
                                                      {"QuikList1", "C:\\X\\ACCDATA|27|X"},
                                                      {"QuikList2", "C:\\Y\\ACCDATA|27|Y"},
                                                      {"QuikList3", "C:\\Z\\ACCDATA|27|Z"}};
    const std::vector<QuickAccessEntry> list{{"A Ltd", "28", "C:\\A\\ACCDATA"}};
    // Writes: DataPath, QuikList1, QuikList2 and 3 emptied, QuikListCount.
    for (int failAt = 1; failAt <= 5; ++failAt) {
        Settings settings;
        settings.values = start;
        int writes = 0;
        bool failed = false;
        // The failing write leaves "half written" behind before throwing, so a save that skips
        // restoring the key whose own write threw is caught. Once failed is set, later writes
        // succeed, which lets the rollback put the old values back.
        const SettingSaver save = [&](const std::string& key, const std::string& value) {
            if (!failed && ++writes == failAt) {
                failed = true;
                settings.values[key] = "half written";
                throw std::runtime_error("registry refused");
            }
            settings.values[key] = value;
        };
        EXPECT_THROW(SaveDataPathChoice("C:\\A\\ACCDATA", &list, settings.Get(), save), std::runtime_error);
        // Comparing the whole map also catches any key added and not removed during the failed
        // save.
        EXPECT_EQ(settings.values, start) << "failing write " << failAt;
    }
}

TEST(PathWorthChecking, ANetworkPathNamesServerAndShareFirst) {
    // A network path needs a non-empty share after \\server\, for example "\\server\s". Any
    // non-blank local text counts, even a bare "C".
    const std::pair<const char*, bool> cases[] = {
        {"", false},           {"   ", false},          {"C", true},
        {"C:\\Data", true},    {"\\\\", false},         {"\\\\ser", false},
        {"\\\\server\\", false}, {"\\\\server\\s", true}, {"\\\\server\\share\\ACCDATA", true},
    };
    for (const auto& [path, worth] : cases) EXPECT_EQ(PathWorthChecking(path), worth) << path;
}

TEST(QuickListRow, RoundTripsAndKeepsABarInTheCompanyName) {
    const QuickAccessEntry entry{"Smith | Sons Ltd", "27", "C:\\Data\\Company.001\\ACCDATA"};
    // The company name comes last in the row, so the bar inside "Smith | Sons Ltd" survives the
    // round trip.
    EXPECT_EQ(QuickListRow(entry), "C:\\Data\\Company.001\\ACCDATA|27|Smith | Sons Ltd");
    EXPECT_EQ(ParseQuickListRow(QuickListRow(entry)), entry);
    // Rejected rows lack a field or have an empty or blank path.
    for (const char* bad : {"", "no bars", "C:\\x|27", "|27|Name", "  |27|Name"})
        EXPECT_FALSE(ParseQuickListRow(bad)) << bad;
}

TEST(QuickList, SavedListIsReadBackAndAShorterOneClearsTheOldRows) {
    Settings settings;
    // The third entry has an empty version and still round-trips.
    std::vector<QuickAccessEntry> list{{"A Ltd", "27", "C:\\A\\ACCDATA"}, {"B Ltd", "26", "C:\\B\\ACCDATA"},
                                       {"C Ltd", "", "C:\\C\\ACCDATA"}};
    SaveQuickList(list, settings.Get(), settings.Save());
    EXPECT_EQ(settings.values["QuikListCount"], "3");
    EXPECT_EQ(settings.values["QuikList2"], "C:\\B\\ACCDATA|26|B Ltd");
    EXPECT_EQ(LoadQuickList(settings.Get()), list);

    list.pop_back();
    // Saving the shorter list rewrites the count to 2 and blanks QuikList3, so the old third row
    // is never read back.
    SaveQuickList(list, settings.Get(), settings.Save());
    EXPECT_EQ(settings.values["QuikListCount"], "2");
    EXPECT_EQ(settings.values["QuikList3"], "");
    EXPECT_EQ(LoadQuickList(settings.Get()), list);
}

TEST(QuickList, ADamagedStoreGivesWhatCanBeRead) {
    Settings settings;
    // A garbage row is skipped rather than ending the read, and the missing QuikList3 is ignored,
    // leaving only the one valid row.
    settings.values = {{"QuikListCount", "3"}, {"QuikList1", "garbage"}, {"QuikList2", "C:\\B|26|B Ltd"}};
    EXPECT_EQ(LoadQuickList(settings.Get()), (std::vector<QuickAccessEntry>{{"B Ltd", "26", "C:\\B"}}));
    // A count that is not a number yields an empty list even though a readable QuikList1 exists.
    settings.values = {{"QuikListCount", "lots"}, {"QuikList1", "C:\\B|26|B Ltd"}};
    EXPECT_TRUE(LoadQuickList(settings.Get()).empty());
    EXPECT_TRUE(LoadQuickList(Settings{}.Get()).empty());
}

TEST(QuickList, AddRefreshesAKnownPathAndRemoveFindsItInAnyCase) {
    std::vector<QuickAccessEntry> list;
    // Adding cleans the path first, here dropping the trailing backslash, and returns true for a
    // new entry.
    EXPECT_TRUE(AddToQuickList(list, {"A Ltd", "26", "C:\\A\\ACCDATA\\"}));
    EXPECT_EQ(list[0].path, "C:\\A\\ACCDATA");
    // A path matching in any case refreshes the company and version in place and returns false
    // because nothing was appended.
    EXPECT_FALSE(AddToQuickList(list, {"A Limited", "27", "c:\\a\\accdata"}));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].company, "A Limited");
    // A blank path is neither added nor counted as a refresh.
    EXPECT_FALSE(AddToQuickList(list, {"Blank", "", "   "}));
    EXPECT_FALSE(RemoveFromQuickList(list, "C:\\B\\ACCDATA"));
    EXPECT_TRUE(RemoveFromQuickList(list, "C:\\A\\AccData\\"));
    EXPECT_TRUE(list.empty());
}

TEST(DataPaths, CleaningAndFolders) {
    // Spaces and trailing backslashes are trimmed, but a drive root keeps its own backslash.
    EXPECT_EQ(CleanDataPath("  C:\\Sage\\ACCDATA\\\\ "), "C:\\Sage\\ACCDATA");
    EXPECT_EQ(CleanDataPath("C:\\"), "C:\\");
    EXPECT_EQ(FolderOfFile("C:\\Sage\\Company.000\\ACCDATA\\SETUP.DTA"), "C:\\Sage\\Company.000\\ACCDATA");
    // A bare file name has no folder, so the result is an empty string. A file at a drive root
    // gives the root with its backslash.
    EXPECT_EQ(FolderOfFile("setup.dta"), "");
    EXPECT_EQ(FolderOfFile("C:\\setup.dta"), "C:\\");
    // The trailing backslash is dropped first, then the ACCDATA level, leaving the company folder.
    EXPECT_EQ(CompanyFolderOf("C:\\Sage\\Company.000\\ACCDATA\\"), "C:\\Sage\\Company.000");
    EXPECT_EQ(LastPathPart("C:\\Sage\\Company.000"), "Company.000");
}

TEST(CompanyNameFromPath, IsTheCompanysFolderNeverACCDATA) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\ProgramData\\Sage\\Accounts\\2021\\Company.000\\ACCDATA", "Company.000"},
        {"C:\\ProgramData\\Sage\\Accounts\\2021\\Practice\\Accdata\\", "Practice"},
        {"\\\\server\\sage\\ACCDATA", "sage"},
        {"D:\\Clients\\Smith Ltd", "Smith Ltd"},
        {"D:\\ACCDATA", "D:\\ACCDATA"},
        {"ACCDATA", "ACCDATA"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(CompanyNameFromPath(path), name) << path;
}

TEST(CompanyNameFromText, TakesTheFirstLineThatIsAName) {
    // The first non-blank line is taken, trimmed of its spaces.
    EXPECT_EQ(CompanyNameFromText("\r\n  Wizard Training Ltd  \r\nmore"), "Wizard Training Ltd");
    EXPECT_FALSE(CompanyNameFromText(""));
    // Path-like text, control characters and a 200-character line are all refused as names.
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
        {"C:\\ProgramData\\Sage\\Accounts\\2026\\Company.000\\ACCDATA", "32"},
        {"\\\\srv\\Sage\\Accounts\\2022\\Smith\\ACCDATA", "28"},
        // Only Sage's own layout: a folder of the user's named Accounts is not Sage's.
        {"\\\\srv\\Accounts\\2019\\Smith\\ACCDATA", ""},
        {"D:\\Clients\\Accounts\\2021\\ACCDATA", ""},
        // The year folder itself is no company's data.
        {"C:\\ProgramData\\Sage\\Accounts\\2021", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DataVersionFromPath(c.path), c.version) << c.path;
}

}  // namespace
