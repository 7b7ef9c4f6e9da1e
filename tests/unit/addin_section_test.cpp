/*
 * Pins down how the add-in section of a settings text is read and rewritten. The own record goes
 * first as Addin1, the other kept records follow renumbered from 2 with CR LF breaks, and
 * everything outside the section comes back byte for byte. ReadAddinSection splits the text into
 * head, records and tail, and a second RewriteAddinSection run on its own output must change
 * nothing. AddinRecord names the comma fields of one record, and the classifiers tell single-byte
 * text from UTF-16 and from text holding NUL bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "sage/addin_section.h"

namespace {

const std::string kFolder = "C:\\Pelto\\Menu";
// The own entry as written for kFolder: key Addin1, the folder without a trailing backslash, field
// 7 in upper case, and a CR LF break.
const std::string kOwn = "Addin1=Pelto Tools Menu,C:\\Pelto\\Menu,Quorvane.bmp,Quorvane.exe,-M,VAT,A16.bmp\r\n";
// Field 7 is a16.bmp, so IsMakersTool holds, but the name differs from the own entry, so this
// record is kept as another add-in.
const std::string kTool = "Stock Importer,C:\\Pelto\\Stock,si.bmp,StockImporter.exe,-s,VAT,a16.bmp";
const std::string kOther = "Other Vendor,C:\\Other,o.bmp,Other.exe,,VAT,o16.bmp";

struct RewriteCase {
    const char* name;
    std::string input;
    // std::nullopt means nothing is to be written back, as when the text ends right after the
    // header.
    std::optional<std::string> expected;
};

// A missing header is appended after the text once its trailing bytes of value 32 or less are
// removed, which takes even the control byte at the end of the first case. A line counts as a
// record only when its key starts with Addin in any case and it holds an =; the record is what
// follows the first =, with the line's outer blanks trimmed.
TEST(RewriteAddinSection, RewritesTheSectionAndKeepsEverythingElse) {
    // Old own entries, known by the menu's name plus field 7 a16.bmp in any case, all go whatever
    // their folder. A record equal, with case, to the last kept one is dropped; the last kept
    // starts empty, so a leading empty record goes too. A line whose first non-blank character is
    // [ ends the section, indented or not, while a [ later in a line does not.
    const RewriteCase cases[] = {
        {"no section: trailing blanks go, header and own entry are appended",
         "[General]\r\nUser=Ann\r\n\r\n \t\x1a", "[General]\r\nUser=Ann\r\n[SFWAddIns]\r\n" + kOwn},
        {"empty file", "", "\r\n[SFWAddIns]\r\n" + kOwn},
        {"a byte above 127 is no blank", "[A]\r\nk=\xA0\r\n", "[A]\r\nk=\xA0\r\n[SFWAddIns]\r\n" + kOwn},
        {"header in lower case is found and kept as written",
         "[sfwaddins]\r\nAddin1=" + kTool + "\r\n", "[sfwaddins]\r\n" + kOwn + "Addin2=" + kTool + "\r\n"},
        {"file ends right after the header: nothing is written", "[A]\r\nx=1\r\n[SFWADDINS]", std::nullopt},
        {"header followed at once by the next section",
         "[SFWADDINS]\n[Next]\nk=v", "[SFWADDINS]\r\n" + kOwn + "[Next]\nk=v"},
        {"only the first header counts",
         "[SFWADDINS]\r\nAddin1=" + kTool + "\r\n[SFWADDINS]\r\nAddin1=" + kOther + "\r\n",
         "[SFWADDINS]\r\n" + kOwn + "Addin2=" + kTool + "\r\n[SFWADDINS]\r\nAddin1=" + kOther + "\r\n"},
        {"old own entries are replaced by one with the current folder",
         "[SFWADDINS]\r\nAddin1=Pelto Tools Menu,D:\\Old,Quorvane.bmp,Quorvane.exe,-M,VAT,A16.bmp\r\nAddin2=" + kTool +
             "\r\nAddin3=Pelto Tools Menu,E:\\Older,Q.bmp,Q.exe,-M,VAT,a16.bmp\r\n",
         "[SFWADDINS]\r\n" + kOwn + "Addin2=" + kTool + "\r\n"},
        {"an entry named like the menu but not marked a16.bmp is another add-in",
         "[SFWADDINS]\r\nAddin1=Pelto Tools Menu,D:\\x,Q.bmp,Q.exe,-M,VAT,o16.bmp\r\n",
         "[SFWADDINS]\r\n" + kOwn + "Addin2=Pelto Tools Menu,D:\\x,Q.bmp,Q.exe,-M,VAT,o16.bmp\r\n"},
        {"consecutive duplicates: the second goes",
         "[SFWADDINS]\r\nAddin3=X\r\nAddin5=X\r\n", "[SFWADDINS]\r\n" + kOwn + "Addin2=X\r\n"},
        {"X, Y, X all stay, renumbered",
         "[SFWADDINS]\r\nAddin3=X\r\nAddin4=Y\r\nAddin9=X\r\n",
         "[SFWADDINS]\r\n" + kOwn + "Addin2=X\r\nAddin3=Y\r\nAddin4=X\r\n"},
        {"a dropped own entry or blank line does not part two duplicates",
         "[SFWADDINS]\r\nAddin1=X\r\nAddin2=Pelto Tools Menu,D:\\,a,b,c,d,a16.bmp\r\n\r\n;note\r\nAddin3=X\r\n",
         "[SFWADDINS]\r\n" + kOwn + "Addin2=X\r\n"},
        {"duplicates compare letter case",
         "[SFWADDINS]\r\nAddin1=X\r\nAddin2=x\r\n", "[SFWADDINS]\r\n" + kOwn + "Addin2=X\r\nAddin3=x\r\n"},
        {"an empty record first is a duplicate of nothing; after another it stays",
         "[SFWADDINS]\r\nAddin1=\r\nAddin2=X\r\nAddin3=\r\n", "[SFWADDINS]\r\n" + kOwn + "Addin2=X\r\nAddin3=\r\n"},
        {"other add-ins and short records stay in order",
         "[SFWADDINS]\r\nAddin1=" + kOther + "\r\nAddin2=" + kTool + "\r\nAddin3=Short,C:\\S\r\n",
         "[SFWADDINS]\r\n" + kOwn + "Addin2=" + kOther + "\r\nAddin3=" + kTool + "\r\nAddin4=Short,C:\\S\r\n"},
        {"lower-case key and leading spaces are read and written as Addin",
         "[SFWADDINS]\r\naddin7=X\r\n   ADDIN2=Y   \r\n",
         "[SFWADDINS]\r\n" + kOwn + "Addin2=X\r\nAddin3=Y\r\n"},
        {"blank lines, comments, other keys and lines without = disappear",
         "[SFWADDINS]\r\n\r\n; comment\r\nFoo=1\r\nAddin5\r\nAddi=2\r\n\t\r\nAddin6=Z\r\n",
         "[SFWADDINS]\r\n" + kOwn + "Addin2=Z\r\n"},
        {"tabs around a line are blanks, as Windows' INI reader takes them: the add-in stays",
         "[SFWADDINS]\r\n\tAddin3=Report Pack,C:\\RP,r.bmp,rp.exe,,VAT,r16.bmp\r\n \t Addin4=" + kTool + "\t \r\n",
         "[SFWADDINS]\r\n" + kOwn + "Addin2=Report Pack,C:\\RP,r.bmp,rp.exe,,VAT,r16.bmp\r\nAddin3=" + kTool + "\r\n"},
        {"the record is everything after the first =, spaces kept inside",
         "[SFWADDINS]\r\nAddin2 = A=B , C \r\nAddinX=Y\r\n",
         "[SFWADDINS]\r\n" + kOwn + "Addin2= A=B , C\r\nAddin3=Y\r\n"},
        {"LF-only file: section comes back with CR LF, the rest keeps LF",
         "[A]\nk=v\n[SFWADDINS]\nAddin1=X\nAddin2=Y\n[B]\nk=w\n",
         "[A]\nk=v\n[SFWADDINS]\r\n" + kOwn + "Addin2=X\r\nAddin3=Y\r\n[B]\nk=w\n"},
        {"CR-only file: the next section starts after a CR",
         "[A]\rk=v\r[SFWADDINS]\rAddin1=X\rAddin2=Y\r[B]\rk=w\r",
         "[A]\rk=v\r[SFWADDINS]\r\n" + kOwn + "Addin2=X\r\nAddin3=Y\r\n[B]\rk=w\r"},
        {"an LF before [ wins over an earlier CR before [",
         "[SFWADDINS]\r\nAddin1=X\r[Odd\r\nAddin2=Y\r\n[Next]\r\n",
         "[SFWADDINS]\r\n" + kOwn + "Addin2=X\r\nAddin3=Y\r\n[Next]\r\n"},
        {"a [ that does not open a line stays in the section",
         "[SFWADDINS]\r\nAddin1=A [x]\r\n", "[SFWADDINS]\r\n" + kOwn + "Addin2=A [x]\r\n"},
        {"mixed breaks, no break at the end",
         "[SFWADDINS]\r\nAddin1=X\n\rAddin2=Y\r\r\nAddin3=Z", "[SFWADDINS]\r\n" + kOwn + "Addin2=X\r\nAddin3=Y\r\nAddin4=Z\r\n"},
        {"a header that does not open a line is text, not the section",
         "; see [SFWADDINS]\r\n[Install]\r\nk=v\r\n[SFWADDINS]\r\nAddin1=X\r\n",
         "; see [SFWADDINS]\r\n[Install]\r\nk=v\r\n[SFWADDINS]\r\n" + kOwn + "Addin2=X\r\n"},
        {"a header only mentioned inside a line: a section is appended",
         "[Install]\r\nNote=[SFWADDINS]\r\n", "[Install]\r\nNote=[SFWADDINS]\r\n[SFWAddIns]\r\n" + kOwn},
        {"blanks before the header are kept",
         "[A]\r\n \t[sfwaddins]\r\nAddin1=X\r\n", "[A]\r\n \t[sfwaddins]\r\n" + kOwn + "Addin2=X\r\n"},
        {"an indented next section is not swallowed",
         "[SFWADDINS]\r\nAddin1=X\r\n  [Next]\r\nk=v\r\n\t[Last]\r\n",
         "[SFWADDINS]\r\n" + kOwn + "Addin2=X\r\n  [Next]\r\nk=v\r\n\t[Last]\r\n"},
        {"bytes of another code page come back unchanged",
         "[Caf\xE9]\r\n[SFWADDINS]\r\nAddin1=T\xF6ol,C:\\\xC4,b,t.exe,,VAT,a16.bmp\r\n[\xDF]\r\n",
         "[Caf\xE9]\r\n[SFWADDINS]\r\n" + kOwn + "Addin2=T\xF6ol,C:\\\xC4,b,t.exe,,VAT,a16.bmp\r\n[\xDF]\r\n"},
    };
    // Comparing optionals also covers the no-write cases: a returned text where none is expected
    // fails.
    for (const auto& c : cases) EXPECT_EQ(RewriteAddinSection(c.input, kFolder), c.expected) << c.name;
}

// A run on its own output must give the same bytes, also for CR-only and LF-only input, duplicates
// and a stale own entry with field 7 in upper case.
TEST(RewriteAddinSection, SecondRunGivesTheSameBytes) {
    const std::string inputs[] = {
        "",
        "[A]\rk=v\r[SFWADDINS]\rAddin1=X\rAddin2=Y\r[B]\rk=w\r",
        "[sfwaddins]\nAddin4=X\nAddin5=X\nAddin6=" + kTool + "\n\n[B]\n",
        "[SFWADDINS]\r\nAddin1=\r\nAddin2=X\r\nAddin3=\r\nAddin4=Pelto Tools Menu,D:\\x,q,q,q,q,A16.BMP\r\n",
    };
    for (const auto& input : inputs) {
        const auto once = RewriteAddinSection(input, kFolder);
        // ASSERT stops the case when the first run gives nothing, since the second run would
        // dereference it.
        ASSERT_TRUE(once) << input;
        EXPECT_EQ(RewriteAddinSection(*once, kFolder), once) << input;
    }
}

TEST(OwnAddinRecord, NamesTheProgramFolderWithoutTrailingBackslash) {
    const struct {
        const char* folder;
        const char* expected;
    } cases[] = {
        {"C:\\Pelto\\Menu", "Pelto Tools Menu,C:\\Pelto\\Menu,Quorvane.bmp,Quorvane.exe,-M,VAT,A16.bmp"},
        {"C:\\Pelto\\Menu\\", "Pelto Tools Menu,C:\\Pelto\\Menu,Quorvane.bmp,Quorvane.exe,-M,VAT,A16.bmp"},
        {"C:\\", "Pelto Tools Menu,C:\\,Quorvane.bmp,Quorvane.exe,-M,VAT,A16.bmp"},
        {"\\\\server\\share", "Pelto Tools Menu,\\\\server\\share,Quorvane.bmp,Quorvane.exe,-M,VAT,A16.bmp"},
    };
    for (const auto& c : cases) EXPECT_EQ(OwnAddinRecord(c.folder), c.expected) << c.folder;
}

// Parse splits on commas without trimming, keeps the whole text, ignores an eighth field and
// leaves missing fields empty, so a two-field record is no maker's tool.
TEST(AddinRecord, NamesEveryFieldAndMissingOnesAreEmpty) {
    const AddinRecord full = AddinRecord::Parse("Bank Feed, C:\\Pelto ,b.bmp,Bank.exe, -x ,VAT,a16.bmp,extra");
    EXPECT_EQ(full.text, "Bank Feed, C:\\Pelto ,b.bmp,Bank.exe, -x ,VAT,a16.bmp,extra");
    EXPECT_EQ(full.name, "Bank Feed");
    EXPECT_EQ(full.folder, " C:\\Pelto ") << "as written";
    EXPECT_EQ(full.bitmap, "b.bmp");
    EXPECT_EQ(full.program, "Bank.exe");
    EXPECT_EQ(full.arguments, " -x ") << "arguments are passed as written";
    EXPECT_EQ(full.word, "VAT");
    EXPECT_EQ(full.smallBitmap, "a16.bmp");

    const AddinRecord short_ = AddinRecord::Parse("Only,C:\\T");
    EXPECT_EQ(short_.folder, "C:\\T");
    EXPECT_EQ(short_.program, "");
    EXPECT_EQ(short_.smallBitmap, "");
    EXPECT_FALSE(short_.IsMakersTool());
}

// The launch and the list's description both use these: the file described
// is the file started.
TEST(AddinRecord, StartFolderAndProgramPathFollowTheLaunchRule) {
    struct Case {
        const char* folder;
        const char* start;
        const char* program;
    };
    // StartFolder trims the folder and adds one backslash unless it already ends in one. A blank
    // folder gives an empty start, and ProgramPath then falls back to the bare program name.
    const Case cases[] = {
        {"C:\\Tools", "C:\\Tools\\", "C:\\Tools\\T.exe"},
        {"C:\\Tools\\", "C:\\Tools\\", "C:\\Tools\\T.exe"},
        {"  C:\\Tools  ", "C:\\Tools\\", "C:\\Tools\\T.exe"},
        {"", "", "T.exe"},
        {"   ", "", "T.exe"},
        {"\\\\srv\\tools", "\\\\srv\\tools\\", "\\\\srv\\tools\\T.exe"},
    };
    for (const auto& c : cases) {
        // The folder is the only field that varies, placed as field 2 of an otherwise fixed
        // record.
        const AddinRecord record = AddinRecord::Parse(std::string("Tool,") + c.folder + ",t.bmp,T.exe,-a,VAT,a16.bmp");
        EXPECT_EQ(record.StartFolder(), c.start) << '[' << c.folder << ']';
        EXPECT_EQ(record.ProgramPath(), c.program) << '[' << c.folder << ']';
    }
}

// Field 7 is matched in any letter case but untrimmed, so A16.BMP counts and " a16.bmp" does not.
// The head ends right after the header and the tail starts at the next section line.
TEST(ReadAddinSection, MarksTheMakersToolsAndKeepsHeadAndTail) {
    const std::string text = "; top\r\n[SFWAddIns]\r\nAddin1=" + kOther + "\r\nAddin2=" + kTool +
                             "\r\nAddin3=Upper,C:\\U,u.bmp,U.exe,,VAT,A16.BMP\r\nAddin4=Spaced,C:\\S,s,S.exe,,VAT, a16.bmp\r\n"
                             "\r\n[Next]\r\n";
    const AddinSection section = ReadAddinSection(text);
    EXPECT_EQ(section.head, "; top\r\n[SFWAddIns]");
    EXPECT_EQ(section.tail, "[Next]\r\n");
    EXPECT_FALSE(section.headerAdded);
    EXPECT_EQ(section.lineCount, 7u);
    ASSERT_EQ(section.records.size(), 4u);
    EXPECT_FALSE(section.records[0].IsMakersTool());
    EXPECT_TRUE(section.records[1].IsMakersTool());
    EXPECT_EQ(section.records[1].text, kTool);
    EXPECT_TRUE(section.records[2].IsMakersTool()) << "field 7 in any letter case";
    EXPECT_FALSE(section.records[3].IsMakersTool()) << "fields are not trimmed";
}

// 40000 records push the keys past 32767, the largest signed 16-bit value, up to Addin40001, with
// every record one place later than it was.
TEST(RewriteAddinSection, NumbersPastSixteenBitsWithoutGaps) {
    std::string text = "[SFWADDINS]\r\n";
    constexpr int kLines = 40000;
    for (int i = 0; i < kLines; ++i) text += "Addin" + std::to_string(i + 1) + "=R" + std::to_string(i) + "\r\n";
    const auto out = RewriteAddinSection(text, kFolder);
    ASSERT_TRUE(out);
    std::string expected = "[SFWADDINS]\r\n" + kOwn;
    for (int i = 0; i < kLines; ++i) expected += "Addin" + std::to_string(i + 2) + "=R" + std::to_string(i) + "\r\n";
    EXPECT_EQ(*out, expected);
}

// Whole files as Sage leaves them, with the bytes we must write back.
TEST(RewriteAddinSection, FixtureFiles) {
    // Not from __FILE__: a compiler cache may make that path relative to the build tree.
    const std::filesystem::path folder = std::filesystem::path(QV_TEST_FIXTURES) / "ini";
    // Read in binary mode so CR LF pairs reach RewriteAddinSection unchanged.
    const auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    int pairs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Every X.ini that is not itself an expected file must have an X.expected.ini beside it;
        // the pair count keeps an empty or wrong folder from passing unnoticed.
        if (entry.path().extension() != ".ini" || name.find(".expected.") != std::string::npos) continue;
        const std::filesystem::path expected = folder / (entry.path().stem().string() + ".expected.ini");
        ASSERT_TRUE(std::filesystem::exists(expected)) << name;
        EXPECT_EQ(RewriteAddinSection(read(entry.path()), "C:\\Program Files\\Pelto\\Tools Menu"), read(expected)) << name;
        ++pairs;
    }
    EXPECT_GT(pairs, 0) << "no fixtures found in " << folder;
}

// FF FE and FE FF mark UTF-16 in the two byte orders. A lone FF byte and a UTF-8 mark are
// single-byte text, and any NUL without a mark gives HasNulBytes.
TEST(ClassifyText, TellsSingleByteTextFromTheRest) {
    const struct {
        std::string bytes;
        TextKind kind;
    } cases[] = {
        {"", TextKind::SingleByte},
        {"[SFWADDINS]\r\n", TextKind::SingleByte},
        {"\xEF\xBB\xBF[SFWADDINS]", TextKind::SingleByte},
        {"\xFF", TextKind::SingleByte},
        {std::string("\xFF\xFE[\0", 4), TextKind::Utf16LittleEndian},
        {std::string("\xFE\xFF\0[", 4), TextKind::Utf16BigEndian},
        {std::string("[\0S\0", 4), TextKind::HasNulBytes},
        {std::string("abc\0", 4), TextKind::HasNulBytes},
    };
    for (const auto& c : cases) EXPECT_EQ(ClassifyText(c.bytes), c.kind) << testing::PrintToString(c.bytes);
}

// The bool selects big-endian order; the mark is skipped and an odd last byte is dropped, so three
// bytes decode to one unit.
TEST(Utf16Units, DecodesBothByteOrdersAndSkipsTheMark) {
    EXPECT_EQ(Utf16Units(std::string("\xFF\xFE" "A\0\xE9\0", 6), false), u"A\u00e9");
    EXPECT_EQ(Utf16Units(std::string("\xFE\xFF\0A\x20\xAC", 6), true), u"A\u20ac");
    EXPECT_EQ(Utf16Units(std::string("A\0B", 3), false), u"A") << "an odd last byte is dropped";
}

}  // namespace
