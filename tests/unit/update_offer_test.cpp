/*
 * Unit tests for ReadUpdateAnswer, which turns an update server's XML answer into an UpdateOffer,
 * or into a NoUpdate or Invalid verdict with a problem text. They also cover the helpers around
 * the download: signed statement text, check path, Base64 and hex, the log record, installer verb,
 * progress text and local file name. AnswerFields holds a valid answer. Answer builds an
 * XmlElement with the program name as an attribute and one child element per non-empty field. Each
 * broken case changes one field and expects a phrase in the problem text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/update_offer.h"

namespace {

// 64 hex digits, so it parses to a 32-byte SHA-256 value.
const std::string kSha = "7b38a30b5d74e1b6cb0820ca8a263cd4e3972a61fb28e4f96fb3c68593bdd416";
// Base64 text that the first test expects to decode to 64 bytes.
const std::string kSignature =
    "K3XLUUV77rU2KGZV2R4gBfdn5g3IbiQy35vBd2yrHxdwhliN66Cx1W5y5epgNe/QZji14CR1xmF+o0w1qjO5Xg==";

XmlElement Child(const std::string& name, const std::string& text) {
    XmlElement e;
    e.name = name;
    e.text = text;
    return e;
}

// An answer as publish.py writes it; each test breaks one part.
struct AnswerFields {
    std::string root = "update";
    std::string name = "Quorvane";
    std::string version = "1.2.0";
    std::string url = "https://www.pelto.co.uk/downloads/QuorvaneSetup-1.2.0.exe";
    std::string size = "5000";
    std::string sha = kSha;
    std::string signature = kSignature;
    // The surrounding spaces are there to show that notes are trimmed when read.
    std::string notes = " Faster ";
};

// An empty field leaves its element out, so clearing a field tests a missing element, not an empty
// one.
XmlElement Answer(const AnswerFields& f) {
    XmlElement root;
    root.name = f.root;
    root.attributes.emplace_back("name", f.name);
    // Holds pointers to the fields, so the child elements follow whatever a test has changed.
    const std::pair<const char*, const std::string*> fields[] = {{"version", &f.version}, {"url", &f.url},
                                                                 {"size", &f.size},       {"sha256", &f.sha},
                                                                 {"signature", &f.signature}, {"notes", &f.notes}};
    for (const auto& [tag, value] : fields)
        if (!value->empty()) root.children.push_back(Child(tag, *value));
    return root;
}

// The answer names the expected program and offers 1.2.0 against an own version of 1.0.0, so it is
// read as an update.
TEST(UpdateAnswer, ReadsASignedOffer) {
    const auto reading = ReadUpdateAnswer(Answer({}), "Quorvane", "1.0.0");
    ASSERT_EQ(reading.kind, AnswerKind::Update) << reading.problem;
    const UpdateOffer& o = reading.offer;
    EXPECT_EQ(o.name, "Quorvane");
    EXPECT_EQ(o.version, "1.2.0");
    EXPECT_EQ(ToString(o.url), "https://www.pelto.co.uk/downloads/QuorvaneSetup-1.2.0.exe");
    // The file name is the last segment of the download address.
    EXPECT_EQ(o.fileName, "QuorvaneSetup-1.2.0.exe");
    EXPECT_EQ(o.size, 5000u);
    // The digest parsed from hex, written back as lowercase hex, must give the original text.
    EXPECT_EQ(HexText(o.sha256.data(), o.sha256.size()), kSha);
    ASSERT_TRUE(o.signature.has_value());
    EXPECT_EQ((*o.signature)[0], 0x2B);  // 'K3' -> 0x2B 0x75
    EXPECT_EQ((*o.signature)[63], 0x5E);
    EXPECT_EQ(o.notes, "Faster");
}

TEST(UpdateAnswer, AnUnsignedOfferIsReadAsUnsigned) {
    AnswerFields f;
    f.signature.clear();
    const auto reading = ReadUpdateAnswer(Answer(f), "Quorvane", "1.0.0");
    ASSERT_EQ(reading.kind, AnswerKind::Update);
    EXPECT_FALSE(reading.offer.signature.has_value());
}

// Empty, equal, equal written shorter, older, and a prerelease of the own version all count as not
// newer.
TEST(UpdateAnswer, NoVersionOrNotNewerIsNoUpdate) {
    for (const char* version : {"", "1.0.0", "1.0", "0.9", "1.0.0-rc1"}) {
        AnswerFields f;
        f.version = version;
        f.url = "garbage";  // not looked at when there is nothing to fetch
        EXPECT_EQ(ReadUpdateAnswer(Answer(f), "Quorvane", "1.0.0").kind, AnswerKind::NoUpdate) << version;
    }
}

// problem is a phrase that must appear somewhere in the reading's problem text, not the whole
// text.
struct BrokenCase {
    const char* what;
    void (*breakIt)(AnswerFields&);
    const char* problem;
};

const BrokenCase kBroken[] = {
    {"root", [](AnswerFields& f) { f.root = "html"; }, "not an update answer (<html>)"},
    {"program", [](AnswerFields& f) { f.name = "Stock Importer"; }, "is for \"Stock Importer\", not for Quorvane"},
    {"version", [](AnswerFields& f) { f.version = "one point two"; }, "version \"one point two\" is not readable"},
    {"http url", [](AnswerFields& f) { f.url = "http://www.pelto.co.uk/QuorvaneSetup.exe"; },
     "only secure (https) addresses are used"},
    {"loopback http without the test switch", [](AnswerFields& f) { f.url = "http://127.0.0.1:9/QuorvaneSetup.exe"; },
     "only secure (https) addresses are used"},
    {"url", [](AnswerFields& f) { f.url = "https://user@evil/QuorvaneSetup.exe"; }, "address"},
    {"msi", [](AnswerFields& f) { f.url = "https://www.pelto.co.uk/QuorvaneSetup.msi"; }, "is not a program installer"},
    {"no file name", [](AnswerFields& f) { f.url = "https://www.pelto.co.uk/downloads/"; }, "is not a program installer"},
    {"escaped name", [](AnswerFields& f) { f.url = "https://www.pelto.co.uk/..%5CQuorvane.exe"; },
     "is not a program installer"},
    {"size", [](AnswerFields& f) { f.size = "5 KB"; }, "size \"5 KB\" is not readable"},
    {"negative size", [](AnswerFields& f) { f.size = "-5"; }, "size \"-5\" is not readable"},
    {"zero size", [](AnswerFields& f) { f.size = "0"; }, "size \"0\" is not readable"},
    {"huge size", [](AnswerFields& f) { f.size = "999999999999"; }, "larger than any update"},
    {"short hash", [](AnswerFields& f) { f.sha = f.sha.substr(2); }, "SHA-256 is not readable"},
    {"hash digits", [](AnswerFields& f) { f.sha[5] = 'g'; }, "SHA-256 is not readable"},
    {"missing hash", [](AnswerFields& f) { f.sha.clear(); }, "SHA-256 is not readable"},
    {"signature text", [](AnswerFields& f) { f.signature = "not base64!"; }, "signature is not readable"},
    {"signature length", [](AnswerFields& f) { f.signature = "AAAA"; }, "signature is not readable"},
};

class BrokenAnswer : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenAnswer, IsInvalidWithAReason) {
    AnswerFields f;
    GetParam().breakIt(f);
    const auto reading = ReadUpdateAnswer(Answer(f), "Quorvane", "1.0.0");
    EXPECT_EQ(reading.kind, AnswerKind::Invalid) << GetParam().what;
    EXPECT_NE(reading.problem.find(GetParam().problem), std::string::npos) << reading.problem;
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenAnswer, ::testing::ValuesIn(kBroken));

// The fourth argument turns on the switch that allows plain http to 127.0.0.1.
TEST(UpdateAnswer, LoopbackHttpOnlyWithTheTestSwitch) {
    AnswerFields f;
    f.url = "http://127.0.0.1:9/pkg/good.exe";
    EXPECT_EQ(ReadUpdateAnswer(Answer(f), "Quorvane", "1.0.0", true).kind, AnswerKind::Update);
}

// Whatever the server sends reaches message boxes, UpdateLog and the log
// only without control characters.
TEST(UpdateAnswer, ControlCharactersFromTheServerAreRemoved) {
    // Every expected text fits one rule: each run of control characters becomes one space, and the
    // result is trimmed. So CR LF becomes a space, ESC becomes a space, and the trailing BEL
    // disappears.
    AnswerFields f;
    f.version = "1.2.0\r\n";
    f.notes = "Faster\r\nUpdate Check Failed\x1b[0m\x07";
    const auto reading = ReadUpdateAnswer(Answer(f), "Quorvane", "1.0.0");
    ASSERT_EQ(reading.kind, AnswerKind::Update) << reading.problem;
    EXPECT_EQ(reading.offer.version, "1.2.0");
    EXPECT_EQ(reading.offer.notes, "Faster Update Check Failed [0m");

    // Refused answers must show the same cleaning in their problem texts.
    const std::pair<void (*)(AnswerFields&), const char*> refused[] = {
        {[](AnswerFields& a) { a.name = "Evil\r\nforged"; }, "is for \"Evil forged\""},
        {[](AnswerFields& a) { a.version = "one\x1btwo"; }, "version \"one two\""},
        {[](AnswerFields& a) { a.url = "https://www.pelto.co.uk/a.msi\r\nforged"; }, "a.msi forged\" is not readable"},
        {[](AnswerFields& a) { a.size = "5\x07KB"; }, "size \"5 KB\""},
    };
    for (const auto& [breakIt, problem] : refused) {
        AnswerFields broken;
        breakIt(broken);
        const auto invalid = ReadUpdateAnswer(Answer(broken), "Quorvane", "1.0.0");
        EXPECT_EQ(invalid.kind, AnswerKind::Invalid);
        EXPECT_NE(invalid.problem.find(problem), std::string::npos) << invalid.problem;
        // No character of the problem text may be a control character.
        for (const char c : invalid.problem) EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << invalid.problem;
    }
}

// The .exe check ignores letter case, but fileName keeps the case the server sent.
TEST(UpdateAnswer, AnInstallerNameEndsInExeInAnyLetterCase) {
    for (const char* name : {"QuorvaneSetup-1.2.0.exe", "QuorvaneSetup-1.2.0.EXE", "QuorvaneSetup-1.2.0.Exe"}) {
        AnswerFields f;
        f.url = std::string("https://www.pelto.co.uk/downloads/") + name;
        const auto reading = ReadUpdateAnswer(Answer(f), "Quorvane", "1.0.0");
        EXPECT_EQ(reading.kind, AnswerKind::Update) << name << ": " << reading.problem;
        EXPECT_EQ(reading.offer.fileName, name);
    }
}

// A fixed first line, then name, version, decimal size and lowercase hex digest, each as key=value
// ending in a line feed.
TEST(SignedStatement, MatchesWhatThePublishingToolSigns) {
    std::array<std::uint8_t, 32> sha{};
    // kSha is valid hex, so the optional is dereferenced without a check.
    const auto bytes = HexBytes(kSha);
    std::copy(bytes->begin(), bytes->end(), sha.begin());
    EXPECT_EQ(SignedStatement("Quorvane", "1.2.0", 5000, sha),
              "Pelto update\nname=Quorvane\nversion=1.2.0\nsize=5000\nsha256=" + kSha + "\n");
}

// Only the name and version go in the query, percent-encoded: & becomes %26 and a space becomes
// %20.
TEST(CheckPath, OnlyNameAndVersion) {
    EXPECT_EQ(UpdateCheckPath("Quorvane", "1.0.0"), "/updates/l50upd.asp?mode=check&name=Quorvane&ver=1.0.0");
    EXPECT_EQ(UpdateCheckPath("A&B", "1 2"), "/updates/l50upd.asp?mode=check&name=A%26B&ver=1%202");
}

// Whitespace anywhere is skipped. Input must be padded to whole groups of four, with = only at the
// very end. Empty input and characters outside the alphabet, such as '-', are refused.
TEST(Base64, DecodesPaddedTextAndRefusesTheRest) {
    const auto text = [](const std::optional<std::vector<std::uint8_t>>& b) {
        return b ? std::string(b->begin(), b->end()) : std::string("<none>");
    };
    EXPECT_EQ(text(Base64Bytes("TWFu")), "Man");
    EXPECT_EQ(text(Base64Bytes("TWE=")), "Ma");
    EXPECT_EQ(text(Base64Bytes("TQ==")), "M");
    EXPECT_EQ(text(Base64Bytes(" TW\r\nFu ")), "Man");
    for (const char* bad : {"", "TWF", "TQ=A", "T===", "=QQQ", "TQ==TWFu", "TW-u"})
        EXPECT_EQ(text(Base64Bytes(bad)), "<none>") << bad;
}

// Output is lowercase whatever case was read; an odd number of digits or a non-hex digit gives no
// value.
TEST(Hex, RoundTripsAndRefusesOddOrForeignDigits) {
    const auto bytes = HexBytes("00ff7A");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(HexText(bytes->data(), bytes->size()), "00ff7a");
    EXPECT_FALSE(HexBytes("abc").has_value());
    EXPECT_FALSE(HexBytes("zz").has_value());
}

TEST(UpdateCheckRecord, DateTimeThenResult) {
    EXPECT_EQ(UpdateCheckRecord("05/03/2026 09:07", "No New Updates Found"), "05/03/2026 09:07 No New Updates Found");
}

// These are shell verbs: "runas" asks for elevation and "open" does not.
TEST(UpdateTexts, VerbFollowsTheProgramFolder) {
    EXPECT_STREQ(InstallerVerb(true), "open");
    EXPECT_STREQ(InstallerVerb(false), "runas");
}

// A total of zero means the size is unknown, so no percentage is shown. Otherwise the percentage
// is rounded down (99 of 200 gives 49) and capped at 100.
TEST(UpdateTexts, DownloadingShowsHowFarWhenTheSizeIsKnown) {
    EXPECT_EQ(DownloadingText(0, 0), "Update Found - Downloading");
    EXPECT_EQ(DownloadingText(5, 0), "Update Found - Downloading");
    EXPECT_EQ(DownloadingText(0, 200), "Update Found - Downloading 0%");
    EXPECT_EQ(DownloadingText(99, 200), "Update Found - Downloading 49%");
    EXPECT_EQ(DownloadingText(200, 200), "Update Found - Downloading 100%");
    EXPECT_EQ(DownloadingText(300, 200), "Update Found - Downloading 100%");
    // Large packages do not overflow the arithmetic.
    EXPECT_EQ(DownloadingText(kMaxPackageBytes / 2, kMaxPackageBytes), "Update Found - Downloading 50%");
}

}  // namespace

// The saved name never comes from the server: only the program and the
// version as parsed, so no device name, path or odd character gets through.
TEST(LocalInstallerName, IsMadeFromTheVerifiedVersionOnly) {
    // The version is re-formatted from its parsed form. A leading v and leading zeros are dropped
    // (v01.002 gives 1.2), and prerelease dots become hyphens. Characters in the program name that
    // are not letters or digits become hyphens, an empty program becomes "update", and an
    // unreadable version gives no name at all.
    const struct {
        const char* program;
        const char* version;
        const char* name;
    } cases[] = {
        {"Quorvane", "9.1.0", "Quorvane-9.1.0-setup.exe"},
        {"Quorvane", "v01.002", "Quorvane-1.2-setup.exe"},
        {"Quorvane", "1.3.0-beta.2", "Quorvane-1.3.0-beta-2-setup.exe"},
        {"Stock Importer", "2.0", "Stock-Importer-2.0-setup.exe"},
        {"..\\COM1", "1.0", "---COM1-1.0-setup.exe"},
        {"", "1.0", "update-1.0-setup.exe"},
        {"Quorvane", "COM1", ""},
        {"Quorvane", "1.0\\..\\x", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LocalInstallerName(c.program, c.version), c.name) << c.version;
}
