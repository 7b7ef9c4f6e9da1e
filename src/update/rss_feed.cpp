/*
 * Turns a parsed RSS document into update information. ReadFeed collects each item's title,
 * description, link and non-empty categories. ItemVersion decides from the categories, or from the
 * title's first word, whether an item is for the program, then picks its version word. NewestOffer
 * keeps the highest such version, and JudgeOffer compares it with the running version and writes
 * the user-facing texts. PlainText flattens the item's HTML description, and word comparisons
 * ignore ASCII case and surrounding blanks.
 */
#include "update/rss_feed.h"

#include <algorithm>

#include "common/library.h"
#include "update/version_compare.h"

namespace {

// Only space, tab, CR and LF count as blank.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

bool SameWord(std::string_view a, std::string_view b) { return LowerAscii(Trimmed(a)) == LowerAscii(Trimmed(b)); }

// Runs of blanks separate words and produce no empty ones: "  App  1.2 " gives {"App", "1.2"}.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsBlank(text[i])) ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

// A quick filter before ParseVersion: "1.2" and "v1.2" pass, "v" and "version" do not.
bool StartsLikeVersion(const std::string& word) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return (!word.empty() && digit(word[0])) ||
           (word.size() > 1 && (word[0] == 'v' || word[0] == 'V') && digit(word[1]));
}

bool IsForProgram(const FeedItem& item, std::string_view program) {
    // When an item has categories, its title is never consulted for the program.
    if (!item.categories.empty())
        return std::any_of(item.categories.begin(), item.categories.end(),
                           [&](const std::string& category) { return SameWord(category, program); });
    const auto words = Words(item.title);
    return !words.empty() && SameWord(words.front(), program);
}

}  // namespace

FeedReading ReadFeed(const XmlElement& root) {
    FeedReading reading;
    // The element name is compared exactly, with letter case counting.
    if (root.name != "rss") {
        reading.error = "the answer is not an RSS feed (its document element is <" + root.name + ">)";
        return reading;
    }
    const XmlElement* channel = root.Child("channel");
    if (!channel) {
        reading.error = "the RSS feed has no channel";
        return reading;
    }
    for (const XmlElement& element : channel->children) {
        // Only direct children of channel named item are read; other channel elements are passed
        // over.
        if (element.name != "item") continue;
        FeedItem item;
        item.title = ServerText(element.ChildText("title"));
        item.description = ServerText(element.ChildText("description"));
        item.link = ServerText(element.ChildText("link"));
        for (const XmlElement& child : element.children)
            if (child.name == "category" && !ServerText(child.text).empty()) item.categories.push_back(ServerText(child.text));
        reading.items.push_back(std::move(item));
    }
    reading.ok = true;
    return reading;
}

std::optional<std::string> ItemVersion(const FeedItem& item, std::string_view program) {
    if (!IsForProgram(item, program)) return std::nullopt;
    const auto words = Words(item.title);
    // i + 1 bounds the following word, so a trailing "Version" is skipped; this first pass wins,
    // and "App 2 Version 1.3" gives "1.3", if it parses, not "2".
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (SameWord(words[i], "version") && ParseVersion(words[i + 1])) return words[i + 1];
    for (const std::string& word : words)
        if (StartsLikeVersion(word) && ParseVersion(word)) return word;
    return std::nullopt;
}

std::optional<FeedOffer> NewestOffer(const std::vector<FeedItem>& items, std::string_view program) {
    std::optional<FeedOffer> best;
    std::optional<ProgramVersion> bestVersion;
    for (const FeedItem& item : items) {
        const auto text = ItemVersion(item, program);
        if (!text) continue;
        // version always has a value here, because ItemVersion returns only text that ParseVersion
        // accepted.
        const auto version = ParseVersion(*text);
        // Only a strictly higher version replaces the best, so of equal versions the first item in
        // feed order stays.
        if (!bestVersion || CompareVersions(*version, *bestVersion) > 0) {
            bestVersion = version;
            best = FeedOffer{*text, item};
        }
    }
    return best;
}

RssVerdict JudgeOffer(const std::optional<FeedOffer>& offer, std::string_view ownVersion) {
    RssVerdict verdict;
    if (!offer) {
        verdict.status = "No newer Version found";
        return verdict;
    }
    // An equal or older offer gives the up-to-date status, naming the running version.
    if (!IsNewerVersion(offer->version, ownVersion)) {
        verdict.status = "Version " + std::string(ownVersion) + " is up to date";
        return verdict;
    }
    verdict.updateAvailable = true;
    verdict.version = offer->version;
    verdict.availableUpdate = "Version " + offer->version;
    verdict.availableUpdateInfo = "Version " + offer->version + " Changes";
    const std::string notes = PlainText(offer->item.description);
    // A blank line in CRLF form separates the heading from the notes.
    if (!notes.empty()) verdict.availableUpdateInfo += "\r\n\r\n" + notes;
    verdict.status = "Version " + offer->version + " is available";
    return verdict;
}

std::string PlainText(std::string_view html, std::size_t maxLength) {
    static const struct {
        const char* entity;
        char text;
    } kEntities[] = {{"&nbsp;", ' '}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''},
                     {"&apos;", '\''}};
    std::string out;
    bool blank = false;
    // A blank only sets a flag, and one space is written before the next non-blank character, so
    // runs fold to one space and neither leading nor trailing blanks appear.
    const auto put = [&](char c) {
        if (IsBlank(c)) {
            blank = !out.empty();
            return;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    };
    for (std::size_t i = 0; i < html.size(); ++i) {
        const char c = html[i];
        if (c == '<') {
            const auto close = html.find('>', i);
            // An unclosed '<' ends the text there, and the rest is dropped.
            if (close == std::string_view::npos) break;
            // Line breaks and paragraphs keep the words apart.
            put(' ');
            i = close;
            continue;
        }
        if (c == '&') {
            // Only the listed entities decode; any other '&' is kept as a literal character.
            bool decoded = false;
            for (const auto& e : kEntities) {
                const std::string_view entity = e.entity;
                if (html.substr(i, entity.size()) == entity) {
                    put(e.text);
                    // For "&amp;" i moves on by 4, so the loop's ++i lands just past the ';'.
                    i += entity.size() - 1;
                    decoded = true;
                    break;
                }
            }
            if (decoded) continue;
        }
        put(c);
    }
    // The cut keeps maxLength characters and then adds "...", so the result can be up to maxLength
    // + 3 long.
    if (out.size() > maxLength) out = out.substr(0, maxLength) + "...";
    return out;
}

std::string RssErrorText(std::string_view description) { return "RSS Error - " + std::string(description); }

std::optional<std::string> RssFeedPath(std::string_view feedName) {
    const std::string name = Trimmed(feedName);
    // After trimming, the name must be 1 to 64 characters.
    if (name.empty() || name.size() > 64) return std::nullopt;
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
    if (!plain) return std::nullopt;
    // For example, " news " gives "/rss/news.xml".
    return "/rss/" + name + ".xml";
}
