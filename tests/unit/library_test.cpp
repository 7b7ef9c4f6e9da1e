/*
 * Covers the shared string, path, URL and log helpers through tables of inputs and expected
 * outputs. It also covers the pure decisions behind file handling: whether an opened settings file
 * may be written, and which temporary files are the program's own and old enough to remove. Each
 * helper is tested on its own, with no file system or network, so the tables are the specification
 * of each rule.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/library.h"
#include "common/log.h"

namespace {

// n is the one-based number of the wanted field; delim may be longer than one character.
struct FieldCase {
    const char* text;
    int n;
    const char* delim;
    const char* expected;
};

TEST(GetField, SplitsAtEveryDelimiterWithoutTrimming) {
    // Fields count from 1, and empty fields between adjacent delimiters still count. Spaces inside
    // a field are kept. Asking for zero, a negative number or one past the last field gives an
    // empty string rather than an error. For example, "a,,c" has three fields, so field 2 is ""
    // and field 3 is "c".
    const FieldCase cases[] = {
        {"Tool,C:\\Pelto, a.bmp ,T.exe,-x,VAT,a16.bmp", 1, ",", "Tool"},
        {"Tool,C:\\Pelto, a.bmp ,T.exe,-x,VAT,a16.bmp", 3, ",", " a.bmp "},
        {"Tool,C:\\Pelto, a.bmp ,T.exe,-x,VAT,a16.bmp", 7, ",", "a16.bmp"},
        {"Tool,C:\\Pelto, a.bmp ,T.exe,-x,VAT,a16.bmp", 8, ",", ""},
        {"a,,c", 2, ",", ""},
        {"a,,c", 3, ",", "c"},
        {"trailing,", 2, ",", ""},
        {"", 1, ",", ""},
        {"", 2, ",", ""},
        {"no delimiter", 1, ",", "no delimiter"},
        {"no delimiter", 2, ",", ""},
        {"Comments: Note: two colons", 2, ":", " Note"},
        {"Sage.SDOEngine.27", 1, ".", "Sage"},
        {"x", 0, ",", ""},
        {"x", -3, ",", ""},
        {"a::b::c", 3, "::", "c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetField(c.text, c.n, c.delim), c.expected) << '"' << c.text << "\" field " << c.n;
}

TEST(AddBackslash, AppendsOnlyWhenMissing) {
    EXPECT_EQ(AddBackslash("C:\\Tools"), "C:\\Tools\\");
    EXPECT_EQ(AddBackslash("C:\\Tools\\"), "C:\\Tools\\");
    EXPECT_EQ(AddBackslash("C:\\"), "C:\\");
    // An empty path still gets a single backslash, so callers can append a file name directly.
    EXPECT_EQ(AddBackslash(""), "\\");
}

TEST(TrimSpaces, RemovesOnlySpaces) {
    EXPECT_EQ(TrimSpaces("  a b  "), "a b");
    // Only the space character is trimmed; tabs count as text.
    EXPECT_EQ(TrimSpaces("\ta\t"), "\ta\t");
    EXPECT_EQ(TrimSpaces("    "), "");
    EXPECT_EQ(TrimSpaces(""), "");
}

// An elevated run writes SAGE.INI only where the handle it opened is the
// file itself, under the very path it looked for.
TEST(JudgeOpenedFile, WritesOnlyAPlainFileUnderThePathLookedFor) {
    // The wanted path is plain, while the handle's final path carries the "\\?\" prefix; matching
    // must strip that prefix and ignore letter case. The order of checks shows in the cases. A
    // reparse point wins even when the link count and path are also wrong. Any link count other
    // than 1, zero included, means HardLinked. Only then is the path compared, and an exact match
    // is required, so a longer name or an unknown path counts as elsewhere.
    const std::string wanted = "C:\\ProgramData\\Sage\\Accounts\\SAGE.INI";
    const struct {
        const char* name;
        bool reparse;
        unsigned long links;
        std::string finalPath;
        LinkState expected;
    } cases[] = {
        {"the file itself", false, 1, "\\\\?\\C:\\ProgramData\\Sage\\Accounts\\SAGE.INI", LinkState::Plain},
        {"letter case differs only", false, 1, "\\\\?\\c:\\programdata\\SAGE\\accounts\\sage.ini", LinkState::Plain},
        {"a symbolic link or junction itself", true, 1, "\\\\?\\C:\\ProgramData\\Sage\\Accounts\\SAGE.INI",
         LinkState::ReparsePoint},
        {"a link wins over every other finding", true, 2, "\\\\?\\D:\\x", LinkState::ReparsePoint},
        {"a hard link to another file", false, 2, "\\\\?\\C:\\ProgramData\\Sage\\Accounts\\SAGE.INI",
         LinkState::HardLinked},
        {"no name left (deleted meanwhile)", false, 0, "\\\\?\\C:\\ProgramData\\Sage\\Accounts\\SAGE.INI",
         LinkState::HardLinked},
        {"a junction on the folder", false, 1, "\\\\?\\C:\\Windows\\System32\\SAGE.INI", LinkState::Elsewhere},
        {"a junction to a folder of the same name elsewhere", false, 1,
         "\\\\?\\D:\\ProgramData\\Sage\\Accounts\\SAGE.INI", LinkState::Elsewhere},
        {"a longer name with the same start", false, 1, "\\\\?\\C:\\ProgramData\\Sage\\Accounts\\SAGE.INI.x",
         LinkState::Elsewhere},
        {"the handle's path unknown", false, 1, "", LinkState::Elsewhere},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JudgeOpenedFile(c.reparse, c.links, c.finalPath, wanted), c.expected) << c.name;
    // A network path comes back as "\\?\UNC\server\share\...", which must be matched against
    // "\\server\share\...".
    EXPECT_EQ(JudgeOpenedFile(false, 1, "\\\\?\\UNC\\server\\share\\SAGE.INI", "\\\\server\\share\\SAGE.INI"),
              LinkState::Plain);
    // Each refused state must carry a reason to report, while the accepted state has none.
    for (const LinkState refused : {LinkState::ReparsePoint, LinkState::HardLinked, LinkState::Elsewhere})
        EXPECT_FALSE(LinkStateReason(refused).empty());
    EXPECT_TRUE(LinkStateReason(LinkState::Plain).empty());
}

TEST(OwnTemporaryFiles, OnlyTheProgramsOwnNamesOnlyAfterAnHour) {
    // A name qualifies only as "qvt" followed by one to eight hex digits and ".tmp", whole and in
    // any letter case. Nine digits, no digits, non-hex letters, any prefix or suffix, or a space
    // all disqualify it.
    for (const char* own : {"qvt1.tmp", "qvt1A2b.tmp", "QVT0123ABCD.TMP", "qvtdeadbeef.tmp"})
        EXPECT_TRUE(IsOwnTemporaryName(own)) << own;
    for (const char* other : {"qvt.tmp", "qvt123456789.tmp", "qvtxyz.tmp", "qvt12.tmp.bak", "aqvt12.tmp",
                              "qvt12.txt", "SAGE.INI", "qvt 12.tmp", "rf1234.tmp", ""})
        EXPECT_FALSE(IsOwnTemporaryName(other)) << other;

    // kSecond is 10,000,000 ticks, so all times here are in tenths of a microsecond, and "now" is
    // a million seconds in.
    constexpr unsigned long long kSecond = 10'000'000, now = 1'000'000 * kSecond;
    // The boundary is inclusive: exactly 3600 seconds old is stale, while 3599 seconds is not.
    EXPECT_TRUE(IsStaleTemporary(now - 3600 * kSecond, now));
    EXPECT_TRUE(IsStaleTemporary(now - 7 * 24 * 3600 * kSecond, now));
    EXPECT_FALSE(IsStaleTemporary(now - 3599 * kSecond, now)) << "may belong to a start still writing";
    EXPECT_FALSE(IsStaleTemporary(now, now));
    EXPECT_FALSE(IsStaleTemporary(now + 3600 * kSecond, now)) << "a time ahead of the clock is no age";
}

// ServerText trims the ends and replaces each run of control characters, together with the spaces
// around it, by one space. An all-control input becomes empty. CR and LF are among the characters
// replaced, so server text cannot begin a new line that looks like a log entry. DEL (0x7F) is
// replaced too, but bytes above it pass unchanged.
TEST(ServerText, NoControlCharacterSurvives) {
    const struct {
        std::string in;
        const char* expected;
    } cases[] = {
        {"  Faster start-up ", "Faster start-up"},
        {"line one\r\n2026-01-01 12:00:00 [1] forged log line", "line one 2026-01-01 12:00:00 [1] forged log line"},
        {"tab\there", "tab here"},
        {std::string("nul\0byte", 8), "nul byte"},
        {"bell\a escape\x1b[2J del\x7f end", "bell escape [2J del end"},
        {"\x01\x02\x1f", ""},
        {"caf\xE9 \xA3" "5", "caf\xE9 \xA3" "5"},
        {"a  \r\n  b", "a b"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ServerText(c.in), c.expected) << c.in;
}

TEST(CaseMapping, LeavesAnsiBytesAlone) {
    // "£" and "é" in Windows-1252 must survive a round trip unchanged.
    EXPECT_EQ(UpperAscii("a\xA3\xE9z"), "A\xA3\xE9Z");
    EXPECT_EQ(LowerAscii("A\xA3\xC9Z"), "a\xA3\xC9z");
}

TEST(WebPageUrl, KnowsTheThreePagesOverHttps) {
    // Keys are matched after trimming spaces and ignoring case, and every known page must use
    // https.
    for (const char* key : {"about", "abthelp", "privacy", " ABOUT "}) {
        const std::string url = WebPageUrl(key);
        EXPECT_EQ(url.rfind("https://", 0), 0u) << key;
    }
    EXPECT_NE(WebPageUrl("about"), WebPageUrl("privacy"));
    // An unknown or empty key yields an empty URL, which callers can test for.
    EXPECT_EQ(WebPageUrl("unknown"), "");
    EXPECT_EQ(WebPageUrl(""), "");
}

TEST(MailtoUrl, EscapesEverythingThatCouldAddHeaders) {
    EXPECT_EQ(MailtoUrl("support@pelto.co.uk"), "mailto:support@pelto.co.uk");
    // Space, "?", "=" and "&" are percent-encoded, so the address cannot open a query that adds cc
    // or body fields.
    EXPECT_EQ(MailtoUrl("a b?cc=x&body=y"), "mailto:a%20b%3Fcc%3Dx%26body%3Dy");
    // CR, LF and bytes above ASCII are escaped as two uppercase hex digits.
    EXPECT_EQ(MailtoUrl("x\r\ny\xA3"), "mailto:x%0D%0Ay%A3");
}

TEST(SdoInfoText, ShowsTheInfoOrSaysNotDetected) {
    // The version text is trimmed, and empty text becomes the fixed wording shown to the user.
    EXPECT_EQ(SdoInfoText(" 27.0 "), "27.0");
    EXPECT_EQ(SdoInfoText(""), "Not Detected");
}

}  // namespace

// SetLogSink returns the sink it replaced, which is restored at the end so later tests keep their
// logging. Installing an empty sink makes LogLine drop the line.
TEST(Log, LinesReachTheInstalledSinkAndNothingWithoutOne) {
    std::vector<std::string> lines;
    const LogSink previous = SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
    LogLine("SAGE.INI: C:\\ProgramData\\Sage\\Accounts\\SAGE.INI");
    SetLogSink({});
    LogLine("dropped");
    SetLogSink(previous);
    EXPECT_EQ(lines, std::vector<std::string>{"SAGE.INI: C:\\ProgramData\\Sage\\Accounts\\SAGE.INI"});
}

// The keep value is a byte count measured from the end of the log.
TEST(Log, TrimKeepsTheNewestWholeLines) {
    struct Case { std::string log; std::size_t keep; std::string kept; };
    const Case cases[] = {
        {"a\nb\n", 10, "a\nb\n"},               // short enough: untouched
        {"first\nsecond\nthird\n", 10, "third\n"},  // cut inside "second": starts at the next line
        {"0123456789abcdef", 4, "cdef"},        // one long line: its tail
        {"xx\n", 1, "\n"},                      // the newline alone is all that fits
    };
    for (const auto& c : cases) EXPECT_EQ(TrimLog(c.log, c.keep), c.kept) << c.log;
}
