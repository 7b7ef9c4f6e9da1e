/*
 * Checks the update-feed logic on XML trees built in memory, with no parser or network involved.
 * ReadFeed turns the tree into cleaned items. ItemVersion and NewestOffer pick the program's
 * highest offered version. JudgeOffer compares that version with the running one and builds the
 * user-facing texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/rss_feed.h"

namespace {

XmlElement Element(std::string name, std::string text = {}, std::vector<XmlElement> children = {}) {
    XmlElement e;
    e.name = std::move(name);
    e.text = std::move(text);
    e.children = std::move(children);
    return e;
}

// Pads the link with spaces and adds one category element per entry, so tests can see that both
// are trimmed.
XmlElement Item(const std::string& title, std::vector<std::string> categories = {}, const std::string& description = {}) {
    std::vector<XmlElement> children{Element("title", title), Element("description", description),
                                     Element("link", " https://www.pelto.co.uk/q ")};
    for (auto& c : categories) children.push_back(Element("category", c));
    return Element("item", {}, children);
}

// The channel's own title element comes before the items, and ReadFeed must not count it as an
// item.
XmlElement Feed(std::vector<XmlElement> items) {
    std::vector<XmlElement> channel{Element("title", "Pelto software updates")};
    for (auto& i : items) channel.push_back(std::move(i));
    return Element("rss", {}, {Element("channel", {}, channel)});
}

// Title, categories and link are trimmed, but the description keeps its markup; it becomes plain
// text only in JudgeOffer.
TEST(ReadFeed, TakesTheChannelsItems) {
    const auto reading = ReadFeed(Feed({Item(" Quorvane Version 1.2.0 ", {"Quorvane", " Sage "}, "<p>Faster</p>")}));
    ASSERT_TRUE(reading.ok) << reading.error;
    ASSERT_EQ(reading.items.size(), 1u);
    EXPECT_EQ(reading.items[0].title, "Quorvane Version 1.2.0");
    EXPECT_EQ(reading.items[0].categories, (std::vector<std::string>{"Quorvane", "Sage"}));
    EXPECT_EQ(reading.items[0].description, "<p>Faster</p>");
    EXPECT_EQ(reading.items[0].link, "https://www.pelto.co.uk/q");
}

// Each run of control characters, such as CR LF, tab, ESC, BEL or DEL, becomes one space, and the
// ends are trimmed: "Faster\r\nforged" reads "Faster forged". Whatever offer results, no verdict
// text may hold those bytes.
TEST(ReadFeed, ControlCharactersFromTheServerAreRemoved) {
    const auto reading = ReadFeed(
        Feed({Item("Quorvane\r\nVersion\t1.2.0\x1b", {"Quor\x07vane"}, "<p>Faster\r\nforged [1] line\x7f</p>")}));
    ASSERT_TRUE(reading.ok) << reading.error;
    ASSERT_EQ(reading.items.size(), 1u);
    EXPECT_EQ(reading.items[0].title, "Quorvane Version 1.2.0");
    EXPECT_EQ(reading.items[0].categories, std::vector<std::string>{"Quor vane"});
    EXPECT_EQ(reading.items[0].description, "<p>Faster forged [1] line </p>");
    const RssVerdict verdict = JudgeOffer(NewestOffer(reading.items, "Quorvane"), "1.0.0");
    for (const std::string* text : {&verdict.version, &verdict.availableUpdate, &verdict.availableUpdateInfo})
        EXPECT_EQ(text->find_first_of("\x07\x1b\x7f"), std::string::npos) << *text;
}

TEST(ReadFeed, AnEmptyChannelIsAFeedWithoutItems) {
    const auto reading = ReadFeed(Feed({}));
    EXPECT_TRUE(reading.ok);
    EXPECT_TRUE(reading.items.empty());
}

// A document element other than rss is rejected with its name in the error. An rss element without
// a channel is an error too, not an empty feed.
TEST(ReadFeed, OtherDocumentsAreErrors) {
    const auto html = ReadFeed(Element("html", {}, {Element("body", "Not Found")}));
    EXPECT_FALSE(html.ok);
    EXPECT_EQ(html.error, "the answer is not an RSS feed (its document element is <html>)");
    const auto bare = ReadFeed(Element("rss"));
    EXPECT_FALSE(bare.ok);
    EXPECT_EQ(bare.error, "the RSS feed has no channel");
}

struct ItemCase {
    const char* title;
    std::vector<std::string> categories;
    const char* version;  // nullptr: not an offer for Quorvane
};

class ItemVersions : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ItemVersions, ForThisProgramOnly) {
    const auto& c = GetParam();
    FeedItem item;
    item.title = c.title;
    item.categories = c.categories;
    const auto version = ItemVersion(item, "Quorvane");
    if (c.version == nullptr)
        EXPECT_FALSE(version.has_value()) << c.title << " gave " << version.value_or("");
    else
        EXPECT_EQ(version, std::optional<std::string>(c.version)) << c.title;
}

// When categories exist, one naming the program decides, in any letter case, trimmed and at any
// position. The version then comes from the title even if the title names something else. Without
// categories, the title must begin with the program name as a whole word. The first version-like
// word counts, keeping a leading "v" or a pre-release suffix.
INSTANTIATE_TEST_SUITE_P(
    Table, ItemVersions,
    ::testing::Values(ItemCase{"Quorvane Version 1.2.0", {"Quorvane"}, "1.2.0"},
                      ItemCase{"Tools menu Version 2.0 released", {"quorvane"}, "2.0"},  // the category decides
                      ItemCase{"Quorvane Version 9.0", {"Stock Importer"}, nullptr},   // another program's item
                      // Several categories: any one naming the program counts, wherever it stands.
                      ItemCase{"Tools Version 2.1", {"Sage 50", " Quorvane ", "Updates"}, "2.1"},
                      ItemCase{"Tools Version 2.2", {"Sage 50", "Updates", "quorvane"}, "2.2"},
                      ItemCase{"Quorvane Version 2.3", {"Sage 50", "Stock Importer"}, nullptr},
                      ItemCase{"Quorvane Version 1.3.0-beta.1", {}, "1.3.0-beta.1"},   // no category: the title
                      ItemCase{"quorvane v1.4", {}, "v1.4"},
                      ItemCase{"Quorvane 1.5 for Sage 50 v30", {}, "1.5"},             // first version word
                      ItemCase{"QuorvaneX Version 1.2", {}, nullptr},                   // a word, not a prefix
                      ItemCase{"New: Quorvane Version 1.2", {}, nullptr},
                      ItemCase{"Quorvane Version soon", {}, nullptr},                  // no readable version
                      ItemCase{"", {"Quorvane"}, nullptr}));

// Versions compare by number: 1.10 beats 1.9 and 1.2, and 1.10 beats 1.10-rc1. Item order and
// other programs' items do not matter.
TEST(NewestOffer, HighestVersionWhereverItStands) {
    const auto feed = ReadFeed(Feed({Item("Quorvane Version 1.9", {"Quorvane"}, "old"),
                                     Item("Stock Importer Version 7.0", {"Stock Importer"}),
                                     Item("Quorvane Version 1.10", {"Quorvane"}, "newest"),
                                     Item("Quorvane Version 1.10-rc1", {"Quorvane"}, "candidate"),
                                     Item("Quorvane Version 1.2", {"Quorvane"})}));
    const auto offer = NewestOffer(feed.items, "Quorvane");
    ASSERT_TRUE(offer.has_value());
    EXPECT_EQ(offer->version, "1.10");
    EXPECT_EQ(offer->item.description, "newest");
}

TEST(NewestOffer, NothingWhenNoItemIsForTheProgram) {
    const auto feed = ReadFeed(Feed({Item("Stock Importer Version 7.0", {"Stock Importer"})}));
    EXPECT_FALSE(NewestOffer(feed.items, "Quorvane").has_value());
}

// The info is a heading, a blank line with CR LF breaks, then the notes as plain text. In the
// notes, tags and line breaks fold to single spaces and "&amp;" becomes "&".
TEST(JudgeOffer, NewerVersionIsAnUpdate) {
    FeedOffer offer{"1.2.0", {}};
    offer.item.description = "<ul><li>Faster start-up</li>\n<li>Fixes &amp; more</li></ul>";
    const auto verdict = JudgeOffer(offer, "1.0.0");
    EXPECT_TRUE(verdict.updateAvailable);
    EXPECT_EQ(verdict.version, "1.2.0");
    EXPECT_EQ(verdict.availableUpdate, "Version 1.2.0");
    EXPECT_EQ(verdict.availableUpdateInfo, "Version 1.2.0 Changes\r\n\r\nFaster start-up Fixes & more");
    EXPECT_EQ(verdict.status, "Version 1.2.0 is available");
}

TEST(JudgeOffer, WithoutNotesTheInfoIsTheHeadingOnly) {
    const auto verdict = JudgeOffer(FeedOffer{"1.2.0", {}}, "1.0.0");
    EXPECT_EQ(verdict.availableUpdateInfo, "Version 1.2.0 Changes");
}

// Missing parts count as zero, so 1.0 equals 1.0.0, and a pre-release ranks below its release. The
// status names the running version.
TEST(JudgeOffer, SameOlderOrMissingIsNoUpdate) {
    struct {
        std::optional<FeedOffer> offer;
        const char* status;
    } cases[] = {
        {FeedOffer{"1.0", {}}, "Version 1.0.0 is up to date"},              // 1.0 == 1.0.0
        {FeedOffer{"0.9.9", {}}, "Version 1.0.0 is up to date"},
        {FeedOffer{"1.0.0-rc2", {}}, "Version 1.0.0 is up to date"},        // its own pre-release
        {std::nullopt, "No newer Version found"},
    };
    for (const auto& c : cases) {
        const auto verdict = JudgeOffer(c.offer, "1.0.0");
        EXPECT_FALSE(verdict.updateAvailable);
        EXPECT_EQ(verdict.availableUpdate, "");
        EXPECT_EQ(verdict.availableUpdateInfo, "");
        EXPECT_EQ(verdict.status, c.status);
    }
}

// Tags become spaces, blank runs fold to one and the ends are trimmed. Known entities are decoded
// and unknown ones stay. An unclosed tag at the end is dropped. With a limit of 10, fifty letters
// become ten followed by "...".
TEST(PlainText, DropsTagsFoldsBlanksAndCuts) {
    EXPECT_EQ(PlainText("  a<br/>b\r\n\r\n c&nbsp;&lt;d&gt; "), "a b c <d>");
    EXPECT_EQ(PlainText("<p>unfinished <b"), "unfinished");
    EXPECT_EQ(PlainText("&unknown; stays"), "&unknown; stays");
    EXPECT_EQ(PlainText(std::string(50, 'x'), 10), std::string(10, 'x') + "...");
}

// A feed path is the trimmed name between "/rss/" and ".xml". An empty name, or one holding a dot,
// slash, question mark or inner space, gives none.
TEST(RssText, ErrorPrefixAndFeedPath) {
    EXPECT_EQ(RssErrorText("The server x did not answer in time."), "RSS Error - The server x did not answer in time.");
    EXPECT_EQ(RssFeedPath("quorvane"), std::optional<std::string>("/rss/quorvane.xml"));
    EXPECT_EQ(RssFeedPath(" Pelto_Tools-2 "), std::optional<std::string>("/rss/Pelto_Tools-2.xml"));
    for (const char* bad : {"", "../etc", "a/b", "a.xml", "a?b", "a b"}) EXPECT_FALSE(RssFeedPath(bad)) << bad;
}

}  // namespace
