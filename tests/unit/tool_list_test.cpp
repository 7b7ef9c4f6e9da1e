/*
 * Unit tests for BuildToolListData, which reads the add-in section from a settings file's bytes.
 * It returns the listed tools with their descriptions, a rewritten section text, and a verdict on
 * whether that text may be written. FakeSource implements DescriptionSource in memory and records
 * every program path it is asked to open, so tests can count file reads and inspect cache keys.
 * Build fills a ToolListInput with the fixed program folder, and Descriptions keeps only the
 * description column. The tests cover file order and renumbering, cache-before-file lookup and
 * refresh, failing sources, encodings that block writing, cache-key rules and the add-in name
 * fingerprint.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "../common/log_capture.h"
#include "common/library.h"
#include "menu/tool_list.h"

namespace {

// Passed as programFolder on every Build, and the same folder appears in kOwn's second field.
const std::string kFolder = "C:\\Pelto\\Menu";
// The program's own record; every rewritten section in these tests starts with it as Addin1, and
// the other records are renumbered after it.
const std::string kOwn = "Addin1=Pelto Tools Menu,C:\\Pelto\\Menu,Quorvane.bmp,Quorvane.exe,-M,VAT,A16.bmp\r\n";

// The settings store and the program files, in memory, counting file reads.
class FakeSource : public DescriptionSource {
public:
    // Keyed by the upper-cased program file name, with no folder, as the expected cache contents
    // below show (for example BANKFEED.EXE).
    std::map<std::string, std::string> cache;
    // Keyed by the full path exactly as BuildToolListData joins folder and program, so a mismatch
    // in that joining shows up as a missing description.
    std::map<std::string, std::string> comments;  // by program path
    // Every path passed to ProgramComments, in call order, including calls that then throw.
    std::vector<std::string> opened;
    // When set, both cache calls throw, to check that a failing store does not stop the list being
    // built.
    bool storeFails = false;
    // When set, every program file read throws after the path is recorded.
    bool filesFail = false;

    // A key never stored gives the same empty result as a key stored with empty text.
    std::string CachedDescription(const std::string& key) override {
        if (storeFails) throw std::runtime_error("store unavailable");
        const auto found = cache.find(key);
        return found == cache.end() ? std::string() : found->second;
    }
    void StoreDescription(const std::string& key, const std::string& description) override {
        if (storeFails) throw std::runtime_error("store unavailable");
        cache[key] = description;
    }
    // The path is recorded before the failure check, so failed reads are counted too.
    std::string ProgramComments(const std::string& path) override {
        opened.push_back(path);
        if (filesFail) throw std::runtime_error("cannot open");
        const auto found = comments.find(path);
        return found == comments.end() ? std::string() : found->second;
    }
};

// The defaults are no refresh and a file that was found and read, which most tests use.
ToolList Build(std::string_view bytes, FakeSource& source, bool refresh = false,
               SageIniState state = SageIniState::Read) {
    ToolListInput input;
    input.state = state;
    input.fileBytes = bytes;
    input.programFolder = kFolder;
    input.refresh = refresh;
    return BuildToolListData(input, source);
}

std::vector<std::string> Descriptions(const ToolList& list) {
    std::vector<std::string> out;
    for (const auto& item : list.items) out.push_back(item.description);
    return out;
}

// Three records, and only the last two are listed as tools; the first differs in its sixth and
// seventh fields. The trailing [Next] header shows the section ends there and that what follows is
// kept unchanged in the rewrite.
const std::string kSection =
    "[SFWADDINS]\r\n"
    "Addin1=Acme Labels,C:\\Acme,a.bmp,Labels.exe,,CAT,o16.bmp\r\n"
    "Addin2=Bank Feed,C:\\Pelto\\Bank\\,b.bmp,BankFeed.exe,,VAT,a16.bmp\r\n"
    "Addin3=Stock Importer,C:\\Pelto\\Stock,s.bmp,Stock.exe, -x ,VAT,A16.BMP\r\n"
    "[Next]\r\n";

// Bank Feed gets its description from the file comments. Stock Importer has neither comments nor a
// cached value, so it falls back to its name, and that fallback is not cached.
TEST(BuildToolListData, ListsTheMakersToolsInFileOrderWithTheirRecords) {
    FakeSource source;
    source.comments["C:\\Pelto\\Bank\\BankFeed.exe"] = "Match bank lines";
    const ToolList list = Build(kSection, source);
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items[0].description, "Match bank lines");
    EXPECT_EQ(list.items[0].record.text, "Bank Feed,C:\\Pelto\\Bank\\,b.bmp,BankFeed.exe,,VAT,a16.bmp");
    EXPECT_EQ(list.items[1].description, "Stock Importer") << "no comments and nothing cached: the name";
    EXPECT_EQ(list.items[1].record.text, "Stock Importer,C:\\Pelto\\Stock,s.bmp,Stock.exe, -x ,VAT,A16.BMP");
    EXPECT_EQ(source.opened, (std::vector<std::string>{"C:\\Pelto\\Bank\\BankFeed.exe", "C:\\Pelto\\Stock\\Stock.exe"}));
    // Only a description read from a file is cached, under the upper-cased file name.
    EXPECT_EQ(source.cache, (std::map<std::string, std::string>{{"BANKFEED.EXE", "Match bank lines"}}));
    EXPECT_TRUE(list.scanned);
    EXPECT_EQ(list.write, SectionWrite::Write);
    // The unlisted Acme record is still kept. The records move to Addin2 to Addin4 in file order,
    // behind kOwn.
    EXPECT_EQ(list.newText, "[SFWADDINS]\r\n" + kOwn +
                                "Addin2=Acme Labels,C:\\Acme,a.bmp,Labels.exe,,CAT,o16.bmp\r\n"
                                "Addin3=Bank Feed,C:\\Pelto\\Bank\\,b.bmp,BankFeed.exe,,VAT,a16.bmp\r\n"
                                "Addin4=Stock Importer,C:\\Pelto\\Stock,s.bmp,Stock.exe, -x ,VAT,A16.BMP\r\n"
                                "[Next]\r\n");
}

// The description comes from the program file a click starts, so a folder
// written with spaces around it, or none at all, is read where it is run.
TEST(BuildToolListData, DescribesTheFileTheLaunchStarts) {
    // The four folder forms are surrounding spaces, a trailing separator, empty, and blanks only.
    // Each must open exactly record.ProgramPath(), the same path a launch would use.
    for (const char* folder : {" C:\\Pelto\\Bank ", "C:\\Pelto\\Bank\\", "", "  "}) {
        FakeSource source;
        const std::string record = std::string("Bank Feed,") + folder + ",b.bmp,BankFeed.exe,,VAT,a16.bmp";
        const ToolList list = Build("[SFWADDINS]\r\nAddin1=" + record + "\r\n", source);
        ASSERT_EQ(list.items.size(), 1u) << '[' << folder << ']';
        EXPECT_EQ(source.opened, (std::vector<std::string>{list.items[0].record.ProgramPath()})) << '[' << folder << ']';
    }
}

// In the first build both descriptions come from the cache, so no program file is opened.
TEST(BuildToolListData, CachedDescriptionsAvoidTheProgramFilesUnlessRefreshing) {
    FakeSource source;
    source.cache["BANKFEED.EXE"] = "Cached bank";
    source.cache["STOCK.EXE"] = "Cached stock";
    source.comments["C:\\Pelto\\Bank\\BankFeed.exe"] = "New bank";

    EXPECT_EQ(Descriptions(Build(kSection, source)), (std::vector<std::string>{"Cached bank", "Cached stock"}));
    EXPECT_TRUE(source.opened.empty());

    // A refresh reads every file; a file without comments keeps what was cached.
    EXPECT_EQ(Descriptions(Build(kSection, source, true)), (std::vector<std::string>{"New bank", "Cached stock"}));
    // Both files are read on a refresh, even though both were cached.
    EXPECT_EQ(source.opened.size(), 2u);
    EXPECT_EQ(source.cache["BANKFEED.EXE"], "New bank");
    // Stock.exe's file has no comments, so its cached text is neither cleared nor overwritten with
    // empty text.
    EXPECT_EQ(source.cache["STOCK.EXE"], "Cached stock");
}

// Both rows map to the key TOOL.EXE. The first row reads C:\A\Tool.exe and caches "From A", so the
// second row finds that entry and its own file is never opened.
TEST(BuildToolListData, SameProgramInTwoFoldersSharesOneDescription) {
    FakeSource source;
    source.comments["C:\\A\\Tool.exe"] = "From A";
    source.comments["C:\\B\\TOOL.EXE"] = "From B";
    const std::string text = "[SFWADDINS]\r\nAddin1=One,C:\\A,x,Tool.exe,,VAT,a16.bmp\r\nAddin2=Two,C:\\B,x,TOOL.EXE,,VAT,a16.bmp\r\n";
    EXPECT_EQ(Descriptions(Build(text, source)), (std::vector<std::string>{"From A", "From A"}));
    EXPECT_EQ(source.opened.size(), 1u);
}

// The suffix is added only when the description is exactly "Ledger Unfolder": lower case and a
// trailing space leave it untouched. Every row matches a suffix made from the last three
// characters of the name, or the whole name when it is shorter ("POP", "LU", "der").
TEST(BuildToolListData, LedgerUnfolderGetsTheEndOfItsNameButIsCachedPlain) {
    const struct {
        const char* name;
        const char* comments;
        const char* expected;
    } cases[] = {
        {"Ledger Unfolder POP", "Ledger Unfolder", "Ledger Unfolder - POP"},
        {"LU", "Ledger Unfolder", "Ledger Unfolder - LU"},
        {"Ledger Unfolder", "", "Ledger Unfolder - der"},
        {"Ledger Unfolder SOP", "ledger unfolder", "ledger unfolder"},
        {"Ledger Unfolder SOP", "Ledger Unfolder ", "Ledger Unfolder "},
    };
    for (const auto& c : cases) {
        FakeSource source;
        source.comments["C:\\L\\LU.exe"] = c.comments;
        const std::string text = std::string("[SFWADDINS]\r\nAddin1=") + c.name + ",C:\\L,l.bmp,LU.exe,,VAT,a16.bmp\r\n";
        EXPECT_EQ(Descriptions(Build(text, source)), std::vector<std::string>{c.expected}) << c.name;
        // The cache holds the comments as read, without the suffix; rows with empty comments cache
        // nothing.
        if (*c.comments) EXPECT_EQ(source.cache["LU.EXE"], c.comments) << c.name;
        // The next start takes the cached text and suffixes it the same way.
        EXPECT_EQ(Descriptions(Build(text, source)), std::vector<std::string>{c.expected}) << c.name;
    }
}

// With the store throwing, the descriptions still come from the file or the name, and nothing is
// cached. With file reads throwing on a refresh, Bank Feed falls back to its name and Stock keeps
// its cached text.
TEST(BuildToolListData, FailingStoreOrFilesStillGiveAList) {
    FakeSource source;
    source.storeFails = true;
    source.comments["C:\\Pelto\\Bank\\BankFeed.exe"] = "Match bank lines";
    EXPECT_EQ(Descriptions(Build(kSection, source)), (std::vector<std::string>{"Match bank lines", "Stock Importer"}));
    EXPECT_TRUE(source.cache.empty());

    FakeSource broken;
    broken.filesFail = true;
    broken.cache["STOCK.EXE"] = "Cached stock";
    CapturedLog log;
    const ToolList list = Build(kSection, broken, true);
    EXPECT_EQ(Descriptions(list), (std::vector<std::string>{"Bank Feed", "Cached stock"}));
    // A failed description read does not affect whether the section may be written.
    EXPECT_EQ(list.write, SectionWrite::Write);
    EXPECT_EQ(log.With("Error skipped while listing a tool: cannot open").size(), 2u) << "one per tool";
}

TEST(BuildToolListData, WritesOnlyWhatIsSafeToWrite) {
    // UTF-16 little-endian bytes: the FF FE mark, then each ASCII character followed by a zero
    // byte.
    const std::string utf16le = [] {
        const std::string ascii = "[SFWADDINS]\r\nAddin1=Bank Feed,C:\\P,b.bmp,B.exe,,VAT,a16.bmp\r\n";
        std::string bytes = "\xFF\xFE";
        for (const char c : ascii) bytes += std::string{c, '\0'};
        return bytes;
    }();
    // Big-endian is the reverse: the FE FF mark, then a zero byte before each character.
    const std::string utf16be = [] {
        const std::string ascii = "[SFWADDINS]\r\nAddin1=Bank Feed,C:\\P,b.bmp,B.exe,,VAT,a16.bmp\r\n";
        std::string bytes = "\xFE\xFF";
        for (const char c : ascii) bytes += std::string{'\0', c};
        return bytes;
    }();
    // Otherwise plain text with one trailing NUL byte, which is enough to block writing.
    const std::string withNul = "[SFWADDINS]\r\nAddin1=Bank Feed,C:\\P,b.bmp,B.exe,,VAT,a16.bmp\r\n" + std::string(1, '\0');
    // Exactly the text a Write would produce for this record, used for the Unchanged case.
    const std::string rewritten = "[SFWADDINS]\r\n" + kOwn + "Addin2=Bank Feed,C:\\P,b.bmp,B.exe,,VAT,a16.bmp\r\n";

    // Every row of the table gives a file state and bytes, plus the expected write verdict, number
    // of listed tools and scanned flag. UTF-16 and NUL input are still listed but never written
    // back. A file ending right after the header is the only case not marked as scanned.
    const struct {
        const char* name;
        SageIniState state;
        std::string bytes;
        SectionWrite write;
        std::size_t rows;
        bool scanned;
    } cases[] = {
        {"no SAGE.INI", SageIniState::NotFound, "", SectionWrite::NoFile, 0, true},
        {"unreadable SAGE.INI", SageIniState::Unreadable, "", SectionWrite::Unreadable, 0, true},
        {"UTF-16 little-endian", SageIniState::Read, utf16le, SectionWrite::NotSingleByte, 1, true},
        {"UTF-16 big-endian", SageIniState::Read, utf16be, SectionWrite::NotSingleByte, 1, true},
        {"NUL bytes", SageIniState::Read, withNul, SectionWrite::NotSingleByte, 1, true},
        {"file ends after the header", SageIniState::Read, "[A]\r\n[SFWADDINS]", SectionWrite::EmptySection, 0, false},
        {"already as it should be", SageIniState::Read, rewritten, SectionWrite::Unchanged, 1, true},
        {"empty file", SageIniState::Read, "", SectionWrite::Write, 0, true},
    };
    for (const auto& c : cases) {
        FakeSource source;
        const ToolList list = Build(c.bytes, source, false, c.state);
        EXPECT_EQ(list.write, c.write) << c.name;
        EXPECT_EQ(list.items.size(), c.rows) << c.name;
        EXPECT_EQ(list.scanned, c.scanned) << c.name;
        // Every verdict other than Write leaves newText empty, so a caller has nothing to save.
        if (c.write != SectionWrite::Write) EXPECT_TRUE(list.newText.empty()) << c.name;
        if (c.rows == 1) EXPECT_EQ(list.items[0].record.text, "Bank Feed,C:\\P,b.bmp,B.exe,,VAT,a16.bmp") << c.name;
    }
}

TEST(BuildToolListData, Utf16FileIsListedThroughTheConverter) {
    const std::u16string text = u"[SFWADDINS]\r\nAddin1=Caf\u00e9,C:\\\u00c9,b.bmp,B.exe,,VAT,a16.bmp\r\n";
    std::string bytes = "\xFF\xFE";
    // Each UTF-16 unit is written low byte first, matching the FF FE mark.
    for (const char16_t unit : text) bytes += std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};

    FakeSource source;
    ToolListInput input;
    input.state = SageIniState::Read;
    input.fileBytes = bytes;
    input.programFolder = kFolder;
    // With no converter supplied, the two non-ASCII characters come out as '?'.
    EXPECT_EQ(BuildToolListData(input, source).items.at(0).record.text, "Caf?,C:\\?,b.bmp,B.exe,,VAT,a16.bmp");

    // The converter keeps each unit's low byte, so é and É become single bytes.
    input.ansiFromUtf16 = [](std::u16string_view units) {
        std::string out;
        for (const char16_t unit : units) out += static_cast<char>(unit);  // Latin-1 stands in for the code page
        return out;
    };
    const ToolList list = BuildToolListData(input, source);
    EXPECT_EQ(list.items.at(0).record.text, "Caf\xE9,C:\\\xC9,b.bmp,B.exe,,VAT,a16.bmp");
    // The converted folder is also used for the program path that is read.
    EXPECT_EQ(source.opened.back(), "C:\\\xC9\\B.exe");
}

// With every tool cached, the first build opens nothing. The refresh must open each of the 200
// distinct paths exactly once.
TEST(BuildToolListData, ManyToolsOpenNoFileOnStartAndEachOnceOnRefresh) {
    std::string text = "[SFWADDINS]\r\n";
    FakeSource source;
    constexpr int kTools = 200;  // past what a 16-bit list height holds
    for (int i = 0; i < kTools; ++i) {
        const std::string program = "Tool" + std::to_string(i) + ".exe";
        text += "Addin" + std::to_string(i + 1) + "=Tool " + std::to_string(i) + ",C:\\T," + "t.bmp," + program +
                ",,VAT,a16.bmp\r\n";
        // The keys are pre-filled in the upper-cased form the list looks up.
        source.cache["TOOL" + std::to_string(i) + ".EXE"] = "Tool number " + std::to_string(i);
    }
    const ToolList list = Build(text, source);
    ASSERT_EQ(list.items.size(), static_cast<std::size_t>(kTools));
    EXPECT_EQ(list.items[kTools - 1].description, "Tool number 199");
    EXPECT_TRUE(source.opened.empty());

    Build(text, source, true);
    std::map<std::string, int> opens;
    // Counts opens per path; 200 distinct paths, each counted once, rules out both skipped and
    // repeated reads.
    for (const auto& path : source.opened) ++opens[path];
    EXPECT_EQ(opens.size(), static_cast<std::size_t>(kTools));
    for (const auto& [path, count] : opens) EXPECT_EQ(count, 1) << path;
}

// None of these program names has a usable extension, so none is a cache key. The entry seeded
// under each upper-cased name must be neither used as the description nor overwritten.
TEST(BuildToolListData, ARecordCanNeverReadOrWriteTheProgramsOwnSettings) {
    // Program fields named like settings: the description must come from the
    // file (or the name), and nothing may be stored under those names.
    const char* const programs[] = {"UpdateHost", "PinMenu", "NetTimeout", "EulaAccepted", "RssHost", "UPDATECHK",
                                    "Tool.", ".", "NoExtension. "};
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        FakeSource source;
        source.cache[UpperAscii(program)] = "setting value";
        source.comments[std::string("C:\\T\\") + program] = "From the file";
        const std::string record = std::string("Addin2=Tool,C:\\T,t.bmp,") + program + ",,VAT,a16.bmp\r\n";
        const ToolList list = Build("[SFWADDINS]\r\n" + record, source);
        EXPECT_EQ(Descriptions(list), std::vector<std::string>{"From the file"});
        // The cache ends exactly as seeded: nothing is read from it or added to it for these
        // names.
        EXPECT_EQ(source.cache, (std::map<std::string, std::string>{{UpperAscii(program), "setting value"}}));
    }
}

TEST(BuildToolListData, RealProgramNamesKeepTheirCacheUnderTheSameKey) {
    struct Case { const char* program; bool cached; };
    // A trailing space after a real extension is still a key; a bare extension, a trailing dot, no
    // dot or empty text is not.
    const Case cases[] = {{"Stock.exe", true}, {"a.b", true}, {"My Tool.EXE", true}, {"Tool.exe ", true},
                          {"UpdateHost", false}, {"Tool.", false}, {".exe", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(IsDescriptionCacheKey(c.program), c.cached) << '"' << c.program << '"';

    FakeSource source;
    // An ordinary program name keeps its upper-cased key, so the cached value is used and no file
    // is opened.
    source.cache["STOCK.EXE"] = "Cached before";
    const ToolList list =
        Build("[SFWADDINS]\r\nAddin2=Stock Importer,C:\\Pelto\\Stock,s.bmp,Stock.exe,,VAT,a16.bmp\r\n", source);
    EXPECT_EQ(Descriptions(list), std::vector<std::string>{"Cached before"});
    EXPECT_TRUE(source.opened.empty());
}

// Acme Labels (sixth field CAT) and Report Pack (empty last field) are left out and named in
// notListed. Odd Tool is listed, but with an uncacheable program, which produces the single log
// line.
TEST(BuildToolListData, NamesTheAddinsLeftOutAndLogsThoseNotCached) {
    CapturedLog log;
    FakeSource source;
    const ToolList list = Build("[SFWADDINS]\r\n"
                                "Addin1=Acme Labels,C:\\Acme,a.bmp,Labels.exe,,CAT,o16.bmp\r\n"
                                "Addin2=Odd Tool,C:\\T,t.bmp,UpdateHost,,VAT,a16.bmp\r\n"
                                "Addin3=Report Pack,C:\\R,r.bmp,Report.exe,,VAT,\r\n",
                                source);
    // Whether they are logged depends on the last start's: the caller's to say.
    EXPECT_EQ(list.notListed, (std::vector<std::string>{"Acme Labels", "Report Pack"}));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "Description not cached for \"Odd Tool\": its program \"UpdateHost\" has no file extension",
                           }));
}

// The fingerprint must be stable for equal input. It must differ for a changed order, a missing
// name, names joined together, an added empty name, a change of letter case, and an empty list.
TEST(AddinNamesFingerprint, ChangesWithAnyNameTheirOrderOrHowTheySplit) {
    using Names = std::vector<std::string>;
    const std::string base = AddinNamesFingerprint({"Acme Labels", "Report Pack"});
    EXPECT_EQ(base, AddinNamesFingerprint({"Acme Labels", "Report Pack"}));
    // The joined "Acme LabelsReport Pack" case shows that the boundaries between names count, not
    // just the characters.
    for (const Names& other : {Names{"Report Pack", "Acme Labels"}, Names{"Acme Labels"}, Names{"Acme LabelsReport Pack"},
                               Names{"Acme Labels", "Report Pack", ""}, Names{"acme labels", "Report Pack"}, Names{}})
        EXPECT_NE(AddinNamesFingerprint(other), base) << other.size();
}

}  // namespace
