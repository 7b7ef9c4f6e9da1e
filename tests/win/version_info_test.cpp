/*
 * Checks the version-resource readers against fixture programs in bin\fixtures, using Windows'
 * VerQueryValueA through QueryValue as the reference. Entry i from GetFileVersionData belongs to
 * the (i+1)-th key of the semicolon-separated kVersionKeyList and reads "Key: value", or the bare
 * key when it is not found. Fixtures cover keys in the wrong case, two string tables, empty values
 * and files with no resource. GetFileComments gives the trimmed Comments value, and AnsiText
 * converts UTF-16 to the ANSI code page.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/library.h"
#include "menu/version_info_win.h"
#include "test_support_win.h"

namespace {

std::string Fixture(const std::string& name) {
    // Fixtures are .exe files named without their extension.
    return TestBinFolder() + "\\fixtures\\" + name + ".exe";
}

std::string Key(std::size_t index) {
    // GetField counts fields from 1, so index 0 gives the list's first key.
    return GetField(kVersionKeyList, static_cast<int>(index) + 1, ";");
}

// What Windows' own reader says for one string of one table, or nothing.
std::optional<std::string> QueryValue(const std::string& file, const std::string& table, const std::string& key) {
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(file.c_str(), &handle);
    // A size of 0 means the file has no version resource or cannot be read.
    if (size == 0) return std::nullopt;
    std::vector<char> block(size);
    if (!::GetFileVersionInfoA(file.c_str(), handle, size, block.data())) return std::nullopt;
    char* value = nullptr;
    UINT length = 0;
    // VerQueryValueA path for one string: the table name (language and code page in hex), then the
    // key.
    const std::string path = "\\StringFileInfo\\" + table + "\\" + key;
    if (!::VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value)
        return std::nullopt;
    return std::string(value);
}

TEST(GetFileVersionData, AgreesWithVerQueryValueOnWellFormedFiles) {
    for (const char* name : {"BankFeedMatcher", "LedgerUnfolder", "CommentsWithColon", "EmptyEvenKeyValues"}) {
        const std::string file = Fixture(name);
        const auto entries = GetFileVersionData(file);
        ASSERT_TRUE(entries) << name;
        for (std::size_t i = 0; i < entries->size(); ++i) {
            // Every fixture here keeps its strings in the 080904b0 table.
            const auto value = QueryValue(file, "080904b0", Key(i));
            EXPECT_EQ((*entries)[i], value ? Key(i) + ": " + *value : Key(i)) << name;
        }
    }
}

TEST(GetFileVersionData, ReadsKeysAsWrittenAndTheFirstTable) {
    const auto bank = GetFileVersionData(Fixture("BankFeedMatcher"));
    ASSERT_TRUE(bank);
    EXPECT_EQ((*bank)[0], "CompanyName: Pelto");
    // Spaces inside the value are kept as written; only GetFileComments trims them.
    EXPECT_EQ((*bank)[8], "Comments:   Bank Feed Matcher - reconcile bank lines  ");
    EXPECT_EQ((*bank)[11], "SpecialBuild");

    // Windows matches keys in any letter case; the search here does not.
    const auto wrongCase = GetFileVersionData(Fixture("KeysInWrongCase"));
    ASSERT_TRUE(wrongCase);
    EXPECT_EQ((*wrongCase)[0], "CompanyName");
    EXPECT_EQ((*wrongCase)[8], "Comments");
    EXPECT_EQ((*wrongCase)[2], "FileVersion: 1.0.0.1");
    // VerQueryValueA finds the key written in the other case, while GetFileVersionData above
    // reports the bare key.
    EXPECT_EQ(QueryValue(Fixture("KeysInWrongCase"), "080904b0", "Comments"), "Upper-case key");

    // With two tables the first occurrence in the block wins, whatever the
    // language; a key only the second table holds is found there.
    const auto twoTables = GetFileVersionData(Fixture("TwoStringTables"));
    ASSERT_TRUE(twoTables);
    EXPECT_EQ((*twoTables)[0], "CompanyName: First table");
    EXPECT_EQ((*twoTables)[8], "Comments: From the first table");
    // A key missing from the first table is still taken from the second.
    EXPECT_EQ((*twoTables)[11], "SpecialBuild: Only in the second");
}

TEST(GetFileVersionData, EmptyValuesNeverBorrowTheNextEntry) {
    const auto empty = GetFileVersionData(Fixture("EmptyEvenKeyValues"));
    ASSERT_TRUE(empty);
    // An empty value gives "Key: " and never the following entry's text.
    EXPECT_EQ((*empty)[3], "InternalName: ");
    EXPECT_EQ((*empty)[8], "Comments: ");
    EXPECT_EQ((*empty)[9], "LegalTrademarks: Next entry");
    EXPECT_EQ((*empty)[10], "PrivateBuild: ");
    EXPECT_EQ((*empty)[11], "SpecialBuild: Last");

    const auto noValue = GetFileVersionData(Fixture("CommentsWithoutValue"));
    ASSERT_TRUE(noValue);
    EXPECT_EQ((*noValue)[0], "CompanyName: ACME");
    EXPECT_EQ((*noValue)[8], "Comments: ");
    EXPECT_EQ((*noValue)[10], "PrivateBuild: ");
    EXPECT_EQ((*noValue)[11], "SpecialBuild: SB");
}

TEST(GetFileVersionData, NothingWithoutAVersionResource) {
    ScratchFolder folder("version-info");
    WriteBytes(folder.File("notes.txt"), "Comments: not a program\r\n");
    for (const std::string& file :
         {Fixture("NoResource"), folder.File("notes.txt"), folder.File("missing.exe"), std::string()}) {
        EXPECT_FALSE(GetFileVersionData(file)) << file;
        EXPECT_EQ(GetFileComments(file), "") << file;
    }
}

TEST(GetFileComments, GivesTheTrimmedCommentsWhole) {
    const struct {
        const char* fixture;
        const char* comments;
    } cases[] = {
        {"BankFeedMatcher", "Bank Feed Matcher - reconcile bank lines"},
        {"LedgerUnfolder", "Ledger Unfolder"},
        {"CommentsWithColon", "Import: stock records: from CSV"},
        {"KeysInWrongCase", ""},
        {"TwoStringTables", "From the first table"},
        {"EmptyEvenKeyValues", ""},
        {"CommentsWithoutValue", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GetFileComments(Fixture(c.fixture)), c.comments) << c.fixture;
}

TEST(AnsiText, ConvertsToTheAnsiCodePage) {
    EXPECT_EQ(AnsiText(u""), "");
    EXPECT_EQ(AnsiText(u"Stock Importer"), "Stock Importer");
    const std::u16string accented = u"Caf\u00e9";
    // Converted with the machine's ANSI code page, so the expectation holds on any code page; -1
    // includes the terminator, and the zero-filled 8 bytes hold it.
    char expected[8] = {};
    ::WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(accented.c_str()), -1, expected, sizeof expected,
                          nullptr, nullptr);
    EXPECT_EQ(AnsiText(accented), expected);
}

}  // namespace
