/*
 * Builds version blocks in memory as little-endian UTF-16 bytes and checks what SearchVersionBlock
 * and CommentsFromVersionData make of them. Block appends to one byte string through chained
 * calls: Root lays down the root node and its fixed part, then Table and String add a string table
 * and its entries in the order they are called. SearchVersionBlock gives one entry per key it
 * knows, as "Key: value", or the bare key when the key is absent, with CompanyName at index 0 and
 * Comments at index 8. Search narrows each entry to plain text, so the results can be compared
 * with ordinary string literals.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "menu/version_block.h"

namespace {

// Version blocks laid out as a resource compiler writes them: each entry is
// length, value length, type, key, NUL, padding to 4 bytes, value, padding.
class Block {
public:
    // Each code unit goes in low byte first, so u"A" (0x0041) adds the bytes 0x41 and 0x00.
    Block& Units(std::u16string_view units) {
        for (const char16_t unit : units) {
            bytes_ += static_cast<char>(unit & 0xFF);
            bytes_ += static_cast<char>(unit >> 8);
        }
        return *this;
    }
    // Pads with NUL bytes up to the next multiple of four; a 30-byte block grows to 32.
    Block& Align() {
        while (bytes_.size() % 4) bytes_ += '\0';
        return *this;
    }
    // A node header with its key; the value follows.
    Block& Node(char16_t valueLength, char16_t type, std::u16string_view key) {
        // The length unit is always 0x40, not the entry's real size; only the value length, the
        // type and the key vary.
        const char16_t header[] = {0x40, valueLength, type};
        // {u"\0", 1} is a view of one NUL unit, because a view made from the literal alone would
        // stop at that NUL and be empty.
        Units({header, 3}).Units(key).Units({u"\0", 1});
        return Align();
    }
    // One string of a string table; terminated = the value has its NUL.
    Block& String(std::u16string_view key, std::u16string_view value, bool terminated = true) {
        // The declared value length counts the terminator when there is one, so "ACME" declares 5
        // and an unterminated "" declares 0.
        Node(static_cast<char16_t>(value.size() + (terminated ? 1 : 0)), 1, key).Units(value);
        if (terminated) Units({u"\0", 1});
        return Align();
    }
    // A table header has no value of its own; its key is the language and code page text, such as
    // "080904b0".
    Block& Table(std::u16string_view language) { return Node(0, 1, language); }
    // The root and the fixed part, so the strings sit where they would.
    static Block Root() {
        Block block;
        // The root declares 52 value bytes, and the next line supplies exactly 52 filler bytes, so
        // the string tables start where the search expects them.
        block.Node(52, 0, u"VS_VERSION_INFO");
        block.bytes_.append(52, '\x11');
        block.Align().Node(0, 1, u"StringFileInfo");
        return block;
    }
    // Bytes returns a copy, while Raw hands out the buffer itself for direct edits.
    std::string Bytes() const { return bytes_; }
    std::string& Raw() { return bytes_; }

private:
    std::string bytes_;
};

std::string Narrow(const std::u16string& text) {
    std::string out;
    // Units of 0x80 and above become '?', so a non-ASCII value still gives one character per unit.
    for (const char16_t unit : text) out += unit < 0x80 ? static_cast<char>(unit) : '?';
    return out;
}

std::vector<std::string> Search(const std::string& block) {
    std::vector<std::string> out;
    for (const auto& entry : SearchVersionBlock(block)) out.push_back(Narrow(entry));
    return out;
}

// PrivateBuild and SpecialBuild are never written, so they come back as bare keys; the Comments
// value keeps its inner and outer blanks here.
TEST(SearchVersionBlock, FindsEachKeyAndLeavesMissingOnesBare) {
    Block block = Block::Root();
    block.Table(u"080904b0")
        .String(u"CompanyName", u"ACME")
        .String(u"FileDescription", u"Stock tool")
        .String(u"FileVersion", u"1.2.3")
        .String(u"InternalName", u"Stock")
        .String(u"LegalCopyright", u"(c) ACME")
        .String(u"OriginalFilename", u"Stock.exe")
        .String(u"ProductName", u"Stock")
        .String(u"ProductVersion", u"1.2")
        .String(u"Comments", u"  Imports stock  ")
        .String(u"LegalTrademarks", u"TM");
    EXPECT_EQ(Search(block.Bytes()), (std::vector<std::string>{
                                         "CompanyName: ACME", "FileDescription: Stock tool", "FileVersion: 1.2.3",
                                         "InternalName: Stock", "LegalCopyright: (c) ACME",
                                         "OriginalFilename: Stock.exe", "ProductName: Stock", "ProductVersion: 1.2",
                                         "Comments:   Imports stock  ", "LegalTrademarks: TM", "PrivateBuild",
                                         "SpecialBuild"}));
}

// "Comments" has 8 units and "CompanyName" 11: header 3 + key 8 + NUL 1 = 24 bytes, already
// aligned, while 3 + 11 + 1 = 30 bytes needs 2 bytes of padding, so both paddings are exercised.
TEST(SearchVersionBlock, EmptyValuesStayEmptyWhateverTheKeyLength) {
    const struct {
        const char* name;
        Block block;
        const char* comments;
        const char* company;
    } cases[] = {
        {"even and odd keys, empty values with terminators",
         std::move(Block::Root().Table(u"080904b0").String(u"Comments", u"").String(u"CompanyName", u"").String(u"InternalName", u"Next")),
         "Comments: ", "CompanyName: "},
        {"no padding between an even key's empty value and the next entry",
         [] {
             Block b = Block::Root();
             // The Comments node declares one value unit, just its NUL, and has no Align after it,
             // so the next header starts 2 bytes past a 4-byte boundary.
             b.Table(u"080904b0").Node(1, 1, u"Comments").Units({u"\0", 1});
             b.Units(u"\x20\x05\x01PrivateBuild").Units({u"\0", 1});
             return b;
         }(),
         "Comments: ", "CompanyName"},
        {"a value declared empty with no terminator at all",
         std::move(Block::Root().Table(u"080904b0").String(u"Comments", u"", false).String(u"CompanyName", u"", false).String(u"ProductName", u"P")),
         "Comments: ", "CompanyName: "},
        {"values right after even and odd keys",
         std::move(Block::Root().Table(u"080904b0").String(u"Comments", u"C").String(u"CompanyName", u"A")),
         "Comments: C", "CompanyName: A"},
    };
    for (const auto& c : cases) {
        const auto entries = Search(c.block.Bytes());
        EXPECT_EQ(entries[8], c.comments) << c.name;
        EXPECT_EQ(entries[0], c.company) << c.name;
    }
}

// The lower-case "companyname" and "COMMENTS" do not match, and the second table's "Comments"
// comes after the first one's, so only the first exact match counts.
TEST(SearchVersionBlock, FirstOccurrenceWinsAndCaseCounts) {
    Block block = Block::Root();
    block.Table(u"080904b0")
        .String(u"companyname", u"lower")
        .String(u"Comments", u"first")
        .String(u"CompanyName", u"ACME");
    block.Table(u"040904b0").String(u"Comments", u"second").String(u"COMMENTS", u"upper");
    const auto entries = Search(block.Bytes());
    EXPECT_EQ(entries[0], "CompanyName: ACME");
    EXPECT_EQ(entries[8], "Comments: first");
}

// N - 1 drops only the literal's final NUL and keeps the embedded ones, which a string built from
// a bare pointer would stop at.
template <std::size_t N>
std::u16string Lit(const char16_t (&units)[N]) {
    return std::u16string(units, N - 1);
}

TEST(SearchVersionBlock, NeverReadsPastTheBlock) {
    // "\x10\x05\x01" stands for an entry's header, so the key sits where a
    // string table puts it.
    const struct {
        const char* name;
        std::u16string units;
        bool oddByte;
        const char* comments;
    } cases[] = {
        {"block ends inside the value", Lit(u"\x10\x05\x01" u"Comments\0abc"), false, "Comments: abc"},
        {"block ends on the key's terminator", Lit(u"\x10\x05\x01" u"Comments\0"), false, "Comments: "},
        {"block ends with the key", Lit(u"\x10\x05\x01" u"Comments"), false, "Comments: "},
        {"a key at the very start", Lit(u"Comments\0xyz"), false, "Comments: xyz"},
        {"block ends on the padding", Lit(u"Comments\0\0"), false, "Comments: "},
        {"an odd last byte is not half a code unit", Lit(u"x" u"Comments\0ab"), true, "Comments: ab"},
        {"empty block", u"", false, "Comments"},
    };
    for (const auto& c : cases) {
        Block block;
        block.Units(c.units);
        // A copy of exactly the block's size, so that ASan sees any read past it.
        std::string bytes = block.Bytes();
        // The extra byte makes the length odd, so a trailing half code unit sits after "ab".
        if (c.oddByte) bytes += 'Z';
        // Unlike the buffer of a std::string, a vector has no hidden NUL after its last byte for
        // an overread to land on.
        const std::vector<char> exact(bytes.begin(), bytes.end());
        const auto entries = SearchVersionBlock(std::string_view(exact.data(), exact.size()));
        EXPECT_EQ(Narrow(entries[8]), c.comments) << c.name;
    }
}

// Every entry is filled first, so only entry 8 decides the result; the cases show that only the
// text after the first ": " is kept, that blanks are trimmed but tabs are not, and that a missing
// entry or a bare key gives "".
TEST(CommentsFromVersionData, PicksTheTrimmedCommentsValue) {
    const auto with = [](const std::string& comments) {
        VersionEntries entries;
        for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = "Key" + std::to_string(i) + ": v";
        entries[8] = comments;
        return std::optional<VersionEntries>(entries);
    };
    const struct {
        std::optional<VersionEntries> entries;
        const char* expected;
    } cases[] = {
        {std::nullopt, ""},
        {with("Comments:   Hello world  "), "Hello world"},
        {with("Comments: Import: stock records"), "Import: stock records"},
        {with("Comments"), ""},
        {with("Comments: "), ""},
        {with("Comments: \tTabbed\t"), "\tTabbed\t"},
    };
    for (const auto& c : cases) EXPECT_EQ(CommentsFromVersionData(c.entries), c.expected) << c.expected;
}

}  // namespace
