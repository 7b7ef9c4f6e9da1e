/*
 * Exercises FindSageIni's choice of file and LoadToolList's reading, rebuilding and rewriting of
 * the add-in section of a SAGE.INI, checking results against what the Windows profile API reads
 * back. FixtureSource implements DescriptionSource with an in-memory cache and a hook that fires
 * on the first program lookup, which lets a test change or delete the file between LoadToolList's
 * read and its write. Each case writes raw bytes into a ScratchFolder, runs LoadToolList and
 * compares the returned ToolListRun (items, write decision, whether it wrote) plus the file's
 * bytes and sections afterwards. A final test checks that LogAddinsNotListed logs only when its
 * input set changes.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "common/library_win.h"
#include "sage/sage_ini_win.h"
#include "menu/tool_list_win.h"
#include "menu/version_info_win.h"
#include "../common/log_capture.h"
#include "dialog_support_win.h"
#include "test_support_win.h"

namespace {

TEST(FindSageIni, TriesTheSharedDataFolderThenTheWindowsFolder) {
    // Each folder differs from the others by one condition: it holds the file, holds no file, or
    // holds a directory named SAGE.INI.
    ScratchFolder root("find-sage-ini");
    const std::string data = root.File("ProgramData");
    const std::string dataNoIni = root.File("EmptyData");
    const std::string windows = root.File("Windows");
    const std::string windowsNoIni = root.File("EmptyWindows");
    const std::string folderNamedIni = root.File("FolderData");
    // Parents come before children in this list because CreateDirectoryA makes only one level at a
    // time.
    for (const std::string& folder : {data, data + "\\Sage", data + "\\Sage\\Accounts", dataNoIni, windows, windowsNoIni,
                                      folderNamedIni, folderNamedIni + "\\Sage", folderNamedIni + "\\Sage\\Accounts",
                                      folderNamedIni + "\\Sage\\Accounts\\SAGE.INI"})
        ::CreateDirectoryA(folder.c_str(), nullptr);
    WriteBytes(data + "\\Sage\\Accounts\\SAGE.INI", "[SFWADDINS]\r\n");
    WriteBytes(windows + "\\SAGE.INI", "[SFWADDINS]\r\n");

    const std::string inData = data + "\\Sage\\Accounts\\SAGE.INI";
    const std::string inWindows = windows + "\\SAGE.INI";
    const struct {
        const char* name;
        std::string commonAppData;
        std::string windowsFolder;
        std::string expected;
    } cases[] = {
        {"in both places: the shared data folder wins", data, windows, inData},
        {"a trailing backslash gets no second one", data + "\\", windows + "\\", inData},
        {"only in the Windows folder", dataNoIni, windows, inWindows},
        {"shared data folder unknown", "", windows, inWindows},
        {"Windows folder with spaces around it", "", "  " + windows + "\\  ", inWindows},
        {"a folder named SAGE.INI is no file", folderNamedIni, windows, inWindows},
        {"in neither place", dataNoIni, windowsNoIni, ""},
        {"no folders at all", "", "   ", ""},
    };
    // The cases share the same folders; an empty expected string means neither place yielded a
    // file.
    for (const auto& c : cases) EXPECT_EQ(FindSageIni(c.commonAppData, c.windowsFolder), c.expected) << c.name;
}

// Descriptions from the real fixture programs, cached in memory; a hook
// runs while the list is being built, between reading and writing the file.
class FixtureSource : public DescriptionSource {
public:
    // Keys seen in these tests are upper-case program file names such as LEDGERUNFOLDER.EXE.
    std::map<std::string, std::string> cache;
    std::function<void()> whileBuilding;

    // An empty string means there is no cached description.
    std::string CachedDescription(const std::string& key) override {
        const auto found = cache.find(key);
        return found == cache.end() ? std::string() : found->second;
    }
    void StoreDescription(const std::string& key, const std::string& description) override { cache[key] = description; }
    std::string ProgramComments(const std::string& path) override {
        // std::exchange clears the hook before calling it, so it fires on the first lookup only,
        // even if that lookup reenters.
        if (whileBuilding) std::exchange(whileBuilding, nullptr)();
        return GetFileComments(path);
    }
};

std::string FixturesFolder() {
    return TestBinFolder() + "\\fixtures";
}

// A SAGE.INI as Sage leaves it: the section between two others, an old own
// entry, another vendor's add-in, a duplicate and lines that do not belong.
std::string TypicalSageIni() {
    // Addin1 is the program's own entry with a stale folder, Addin3 and Addin4 repeat one line,
    // addin9 is indented and lower-case, and Addin12's folder does not exist.
    const std::string tools = FixturesFolder();
    return "[Install]\r\nProgram=C:\\Sage\\Accounts\r\n\r\n[SFWAddIns]\r\n"
           "Addin1=Pelto Tools Menu,C:\\Old\\Menu,Quorvane.bmp,Quorvane.exe,-M,VAT,A16.bmp\r\n"
           "Addin2=Ledger Unfolder POP," + tools + ",lu.bmp,LedgerUnfolder.exe,-pop,VAT,a16.bmp\r\n"
           "Addin3=Acme Labels,C:\\Acme,acme.bmp,Labels.exe,/s,CAT\r\n"
           "Addin4=Acme Labels,C:\\Acme,acme.bmp,Labels.exe,/s,CAT\r\n"
           "\r\n; Stock\r\n"
           "  addin9=Stock Importer," + tools + ",si.bmp,StockImporter.exe,,VAT,A16.BMP\r\n"
           "Addin12=Missing Tool,C:\\Nowhere,m.bmp,Missing.exe,,VAT,a16.bmp\r\n"
           "[Reports]\r\nLayout=Wide\r\n";
}

// The section as Windows' own INI reader (and so Sage) sees it.
std::vector<std::string> ProfileSection(const std::string& path, const char* section) {
    // A 64 KiB buffer is used; GetPrivateProfileSectionA fills it with NUL-terminated lines
    // followed by one more NUL and returns the length without that final NUL, so the loop steps
    // over one string plus its terminator each time.
    std::vector<char> buffer(1 << 16);
    const DWORD length = ::GetPrivateProfileSectionA(section, buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
    std::vector<std::string> lines;
    for (DWORD i = 0; i < length;) {
        const std::string line(buffer.data() + i);
        lines.push_back(line);
        i += static_cast<DWORD>(line.size()) + 1;
    }
    return lines;
}

// This is the own entry as the rewrite places it, first in the section and pointing at the given
// program folder.
std::string OwnEntry(const std::string& folder) {
    return "Addin1=Pelto Tools Menu," + folder + ",Quorvane.bmp,Quorvane.exe,-M,VAT,A16.bmp";
}

TEST(LoadToolList, RewrittenSectionReadsBackThroughWindowsWithoutGaps) {
    ScratchFolder folder("sage-ini-client");
    const std::string ini = folder.File("SAGE.INI");
    WriteBytes(ini, TypicalSageIni());
    const std::string programFolder = ProgramFolder();
    FixtureSource source;

    const ToolListRun run = LoadToolList(ini, programFolder, false, source);
    EXPECT_TRUE(run.written);
    // The two fixture programs and the entry whose program is absent are listed; the own entry and
    // the duplicated other-vendor line are not.
    ASSERT_EQ(run.list.items.size(), 3u);
    EXPECT_EQ(run.list.items[0].description, "Ledger Unfolder - POP");
    EXPECT_EQ(run.list.items[1].description, "Stock Importer - import stock records from CSV");
    // Its program does not exist, so the item shows the name written in its entry.
    EXPECT_EQ(run.list.items[2].description, "Missing Tool");
    EXPECT_EQ(source.cache["LEDGERUNFOLDER.EXE"], "Ledger Unfolder");

    const std::string tools = FixturesFolder();
    // After the rewrite: the own entry comes first with the current folder, the duplicate line is
    // dropped, the indented addin9 and Addin12 are renumbered 4 and 5 with no gaps, and the
    // neighbouring sections are unchanged.
    EXPECT_EQ(ProfileSection(ini, "SFWADDINS"),
              (std::vector<std::string>{
                  OwnEntry(programFolder),
                  "Addin2=Ledger Unfolder POP," + tools + ",lu.bmp,LedgerUnfolder.exe,-pop,VAT,a16.bmp",
                  "Addin3=Acme Labels,C:\\Acme,acme.bmp,Labels.exe,/s,CAT",
                  "Addin4=Stock Importer," + tools + ",si.bmp,StockImporter.exe,,VAT,A16.BMP",
                  "Addin5=Missing Tool,C:\\Nowhere,m.bmp,Missing.exe,,VAT,a16.bmp",
              }));
    EXPECT_EQ(ProfileSection(ini, "Install"), std::vector<std::string>{"Program=C:\\Sage\\Accounts"});
    EXPECT_EQ(ProfileSection(ini, "Reports"), std::vector<std::string>{"Layout=Wide"});

    // Nothing left to change: the file is not touched again.
    const std::string after = ReadBytes(ini);
    const ToolListRun again = LoadToolList(ini, programFolder, false, source);
    // Unchanged is the decision and written stays false; the byte comparison below shows that not
    // even identical content was written.
    EXPECT_EQ(again.list.write, SectionWrite::Unchanged);
    EXPECT_FALSE(again.written);
    EXPECT_EQ(ReadBytes(ini), after);
}

// The records (what follows "=") of the add-in lines Windows' reader finds.
std::vector<std::string> ProfileAddinRecords(const std::string& path) {
    // Keys are matched case-insensitively on the Addin prefix and only the record text is kept, so
    // renumbering does not affect the comparison.
    std::vector<std::string> records;
    for (const std::string& line : ProfileSection(path, "SFWADDINS"))
        if (_strnicmp(line.c_str(), "Addin", 5) == 0 && line.find('=') != std::string::npos)
            records.push_back(line.substr(line.find('=') + 1));
    return records;
}

// Another vendor's add-in indented with a tab (or a tool's line with tabs
// after it) is an add-in to Sage: the rewrite keeps every one of them.
TEST(LoadToolList, EveryAddinWindowsReadsBeforeTheRewriteItReadsAfter) {
    ScratchFolder folder("sage-ini-tabs");
    const std::string ini = folder.File("SAGE.INI");
    const std::string tools = FixturesFolder();
    WriteBytes(ini, "[Install]\r\nProgram=C:\\Sage\r\n[SFWADDINS]\r\n"
                    "\tAddin3=Report Pack,C:\\RP,rp.bmp,ReportPack.exe,,VAT,rp16.bmp\r\n"
                    " \tAddin4=Stock Importer," + tools + ",si.bmp,StockImporter.exe,,VAT,a16.bmp\t\r\n"
                    "Addin5=Acme Labels,C:\\Acme,acme.bmp,Labels.exe,/s,CAT\r\n[Reports]\r\nLayout=Wide\r\n");
    const std::vector<std::string> before = ProfileAddinRecords(ini);
    ASSERT_EQ(before.size(), 3u) << "Windows' reader takes the tab-indented lines for add-ins";

    FixtureSource source;
    // A program folder other than the test binary's own, so the own entry's text is known in
    // advance.
    const ToolListRun run = LoadToolList(ini, "C:\\Pelto\\Menu", false, source);
    ASSERT_TRUE(run.written);
    ASSERT_EQ(run.list.items.size(), 1u);
    EXPECT_EQ(run.list.items[0].description, "Stock Importer - import stock records from CSV");
    std::vector<std::string> after = ProfileAddinRecords(ini);
    ASSERT_FALSE(after.empty());
    // substr(7) drops "Addin1=" (seven characters), leaving only the record.
    EXPECT_EQ(after.front(), OwnEntry("C:\\Pelto\\Menu").substr(7));
    after.erase(after.begin());
    // The remaining records must match the earlier ones in the same order.
    EXPECT_EQ(after, before);
    EXPECT_EQ(ProfileSection(ini, "Reports"), std::vector<std::string>{"Layout=Wide"});
}

TEST(LoadToolList, LineBreaksOfEveryKindReadBackThroughWindows) {
    ScratchFolder folder("sage-ini-breaks");
    // Covers LF-only breaks, a file with no add-in section at all, and the section as the last one
    // with no final line break.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"LF", "[Install]\nProgram=C:\\Sage\n[sfwaddins]\nAddin1=Acme,C:\\A,a,A.exe,,CAT\nAddin7=B,C:\\B,b,B.exe,,VAT,a16.bmp\n[Reports]\nLayout=Wide\n"},
        {"no section", "[Install]\r\nProgram=C:\\Sage\r\n[Reports]\r\nLayout=Wide\r\n\r\n\r\n"},
        {"section last, no break at the end", "[Install]\r\nProgram=C:\\Sage\r\n[Reports]\r\nLayout=Wide\r\n[SFWADDINS]\r\nAddin1=Acme,C:\\A,a,A.exe,,CAT"},
    };
    for (const auto& c : cases) {
        const std::string ini = folder.File(std::string(c.name) + ".ini");
        WriteBytes(ini, c.text);
        FixtureSource source;
        EXPECT_TRUE(LoadToolList(ini, "C:\\Pelto\\Menu", false, source).written) << c.name;
        const auto addins = ProfileSection(ini, "SFWADDINS");
        ASSERT_FALSE(addins.empty()) << c.name;
        EXPECT_EQ(addins[0], OwnEntry("C:\\Pelto\\Menu")) << c.name;
        // Keys must run Addin1, Addin2 and so on in order; rfind at position 0 is a prefix test.
        for (std::size_t i = 0; i < addins.size(); ++i)
            EXPECT_EQ(addins[i].rfind("Addin" + std::to_string(i + 1) + "=", 0), 0u) << c.name << ": " << addins[i];
        EXPECT_EQ(ProfileSection(ini, "Install"), std::vector<std::string>{"Program=C:\\Sage"}) << c.name;
        EXPECT_EQ(ProfileSection(ini, "Reports"), std::vector<std::string>{"Layout=Wide"}) << c.name;
    }
}

TEST(LoadToolList, NeverWritesWhatCouldLoseData) {
    ScratchFolder folder("sage-ini-mends");
    const std::string typical = TypicalSageIni();
    // This is a UTF-16LE copy: the byte-order mark FF FE, then each ASCII byte followed by a zero
    // byte.
    std::string utf16 = "\xFF\xFE";
    for (const char c : typical) utf16 += std::string{c, '\0'};

    // Files holding zero bytes are still listed (three items) but never written; a section that
    // ends at its header yields no items and is not written either.
    const struct {
        const char* name;
        std::string bytes;
        SectionWrite write;
        std::size_t rows;
    } cases[] = {
        {"UTF-16 file: listed, left alone", utf16, SectionWrite::NotSingleByte, 3},
        {"NUL bytes: listed, left alone", typical + std::string(4, '\0'), SectionWrite::NotSingleByte, 3},
        {"ends right after the header", "[Install]\r\n[SFWADDINS]", SectionWrite::EmptySection, 0},
    };
    // The same path is overwritten for each case; the final ReadBytes shows the bytes stay exactly
    // as written.
    for (const auto& c : cases) {
        const std::string ini = folder.File("SAGE.INI");
        WriteBytes(ini, c.bytes);
        FixtureSource source;
        const ToolListRun run = LoadToolList(ini, "C:\\Pelto\\Menu", false, source);
        EXPECT_EQ(run.list.write, c.write) << c.name;
        EXPECT_EQ(run.list.items.size(), c.rows) << c.name;
        EXPECT_FALSE(run.written) << c.name;
        EXPECT_EQ(ReadBytes(ini), c.bytes) << c.name;
    }
}

TEST(LoadToolList, LeavesAFileItCannotReadAlone) {
    ScratchFolder folder("sage-ini-locked");
    const std::string ini = folder.File("SAGE.INI");
    WriteBytes(ini, TypicalSageIni());
    // Share mode 0 denies every other open while this handle is held, so LoadToolList's own read
    // fails until CloseHandle.
    HANDLE lock = ::CreateFileA(ini.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    FixtureSource source;
    const ToolListRun run = LoadToolList(ini, "C:\\Pelto\\Menu", false, source);
    ::CloseHandle(lock);
    // Unlike the single-byte cases, an unreadable file yields no items at all.
    EXPECT_EQ(run.list.write, SectionWrite::Unreadable);
    EXPECT_FALSE(run.written);
    EXPECT_TRUE(run.list.items.empty());
    EXPECT_EQ(ReadBytes(ini), TypicalSageIni());
}

TEST(LoadToolList, NeverOverwritesAFileThatChangedOrVanishedMeanwhile) {
    ScratchFolder folder("sage-ini-race");
    const std::string ini = folder.File("SAGE.INI");
    // Sage changes its file through Windows' INI writer, which shares it.
    std::string byOtherProgram;
    WriteBytes(ini, TypicalSageIni());
    FixtureSource changing;
    // The hook runs during the description lookups, after LoadToolList has read the file: the
    // decision is still Write, but nothing is written and the other program's bytes survive.
    changing.whileBuilding = [&] {
        ASSERT_TRUE(::WritePrivateProfileStringA("New", "k", "v", ini.c_str()));
        byOtherProgram = ReadBytes(ini);
    };
    const ToolListRun changed = LoadToolList(ini, "C:\\Pelto\\Menu", false, changing);
    EXPECT_EQ(changed.list.write, SectionWrite::Write);
    EXPECT_FALSE(changed.written);
    EXPECT_NE(byOtherProgram.find("[New]"), std::string::npos);
    EXPECT_EQ(ReadBytes(ini), byOtherProgram);

    WriteBytes(ini, TypicalSageIni());
    FixtureSource deleting;
    // After a delete mid-run, neither SAGE.INI nor any temporary file may remain in the folder.
    deleting.whileBuilding = [&] { ::DeleteFileA(ini.c_str()); };
    EXPECT_FALSE(LoadToolList(ini, "C:\\Pelto\\Menu", false, deleting).written);
    EXPECT_FALSE(FileExists(ini));
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{}) << "no temporary file left behind";
}

// SAGE.INI planted as a second name of another file: its tools are listed,
// the file is never written, and the log says why.
TEST(LoadToolList, AHardLinkedSageIniIsListedButNeverWritten) {
    ScratchFolder folder("sage-ini-hard-link");
    const std::string victim = folder.File("victim.dat");
    const std::string ini = folder.File("SAGE.INI");
    WriteBytes(victim, TypicalSageIni());
    // The hard link gives victim.dat's data a second name; volumes that refuse links skip the
    // test.
    if (!::CreateHardLinkA(ini.c_str(), victim.c_str(), nullptr)) GTEST_SKIP() << "no hard links here";
    CapturedLog log;
    FixtureSource source;
    const ToolListRun run = LoadToolList(ini, "C:\\Pelto\\Menu", false, source);
    EXPECT_EQ(run.list.items.size(), 3u);
    EXPECT_FALSE(run.written);
    // victim.dat is checked because a write through the link would change its bytes.
    EXPECT_EQ(ReadBytes(victim), TypicalSageIni());
    EXPECT_EQ(log.With("SAGE.INI is listed but never written: it has more than one name (a hard link)").size(), 1u);
    EXPECT_EQ(log.With("SAGE.INI rewritten").size(), 0u);
}

TEST(LoadToolList, NoSageIniBuildsTheSectionOnlyInMemory) {
    FixtureSource source;
    // An empty path is what FindSageIni returns when no file is found; the section is still
    // scanned, with nothing in it.
    const ToolListRun run = LoadToolList("", "C:\\Pelto\\Menu", false, source);
    EXPECT_EQ(run.list.write, SectionWrite::NoFile);
    EXPECT_TRUE(run.list.scanned);
    EXPECT_TRUE(run.list.items.empty());
    EXPECT_FALSE(run.written);
}

// A file far larger than any SAGE.INI (its end set, nothing written):
// not read, so nothing to run out of memory on and nothing rewritten.
TEST(LoadToolList, AFileTooLargeToBeSagesIsTreatedAsUnreadable) {
    ScratchFolder folder("sage-ini-huge");
    const std::string ini = folder.File("SAGE.INI");
    const std::string head = TypicalSageIni();
    WriteBytes(ini, head);
    {
        HANDLE file = ::CreateFileA(ini.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        LARGE_INTEGER end{};
        // The file is extended to one byte past kMaxSageIniBytes by moving the end, without
        // writing the extra bytes.
        end.QuadPart = static_cast<LONGLONG>(kMaxSageIniBytes) + 1;
        ASSERT_TRUE(::SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::SetEndOfFile(file));
        ::CloseHandle(file);
    }
    CapturedLog log;
    FixtureSource source;
    const ToolListRun run = LoadToolList(ini, "C:\\Pelto\\Menu", false, source);
    EXPECT_EQ(run.list.write, SectionWrite::Unreadable);
    EXPECT_FALSE(run.written);
    EXPECT_TRUE(run.list.items.empty());
    EXPECT_EQ(log.With("too large").size(), 1u);
    // Two log lines appear: one naming the size as the cause and one saying why no rewrite
    // happened.
    EXPECT_EQ(log.With("SAGE.INI not rewritten: the file could not be read").size(), 1u);

    // Exactly at the bound it is still read.
    std::string bytes;
    {
        HANDLE file = ::CreateFileA(ini.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(kMaxSageIniBytes);
        ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
        ::SetEndOfFile(file);
        ::CloseHandle(file);
    }
    // At exactly kMaxSageIniBytes the read succeeds, so the bound is inclusive, and the original
    // text is still at the start.
    EXPECT_EQ(ReadTextFileEx(ini, bytes, kMaxSageIniBytes), ReadStatus::Ok);
    EXPECT_EQ(bytes.size(), kMaxSageIniBytes);
    EXPECT_EQ(bytes.substr(0, head.size()), head);
}

TEST(LoadToolList, TheLogNamesTheFileAndWhetherItWasRewritten) {
    ScratchFolder folder("sage-ini-log");
    const std::string ini = folder.File("SAGE.INI");
    WriteBytes(ini, TypicalSageIni());
    CapturedLog log;
    FixtureSource source;
    ASSERT_TRUE(LoadToolList(ini, "C:\\Pelto\\Menu", false, source).written);
    // The first run logs the path it used and that it rewrote the file; the second run finds
    // nothing to change and logs that reason instead.
    EXPECT_EQ(log.With("SAGE.INI used: " + ini).size(), 1u);
    EXPECT_EQ(log.With("SAGE.INI rewritten").size(), 1u);

    CapturedLog again;
    EXPECT_FALSE(LoadToolList(ini, "C:\\Pelto\\Menu", false, source).written);
    EXPECT_EQ(again.With("SAGE.INI not rewritten: nothing in it would change").size(), 1u);
}

}  // namespace

namespace {

// Support hears of add-ins left out of the menu when they change, not at
// every start and refresh.
TEST(LogAddinsNotListed, LogsOnlyWhenTheAddinsLeftOutChange) {
    dialog_test::TestSettings settings("QvNotListed");
    // The count is the number of log lines one call produces.
    const auto logged = [](const std::vector<std::string>& names) {
        CapturedLog log;
        LogAddinsNotListed(names);
        return log.Lines().size();
    };
    // Two new names log two lines, the same set logs none, the shrunken set logs one, the empty
    // set logs none, and the name coming back after it logs again.
    EXPECT_EQ(logged({"Acme Labels", "Report Pack"}), 2u);
    EXPECT_EQ(logged({"Acme Labels", "Report Pack"}), 0u);
    EXPECT_EQ(logged({"Acme Labels"}), 1u);
    EXPECT_EQ(logged({}), 0u);
    EXPECT_EQ(logged({"Acme Labels"}), 1u);
}

}  // namespace
