#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/xml_tree.h"

// The maker's RSS 2.0 feed, read for new versions of this program.
//
// Which items are for this program: an item with <category> elements is for
// the program one of them names (letter case and blanks around it ignored);
// an item without any is for the program its title starts with, as a word.
// The version is read from the title: the word after "Version" when there is
// one ("Quorvane Version 1.2.0"), else the first word that is a version
// ("Quorvane 1.2.0", "Quorvane v1.2"). Items whose version cannot be read
// are passed over. The newest is the highest version, wherever it stands in
// the feed, so the feed's order and dates do not matter.

struct FeedItem {
    std::string title;
    std::vector<std::string> categories;
    std::string description;
    std::string link;
};

struct FeedReading {
    bool ok = false;
    std::vector<FeedItem> items;
    std::string error;
};

// The items of an RSS document (rss/channel/item). A document that is not
// RSS gives an error saying so.
FeedReading ReadFeed(const XmlElement& root);

// The version the item offers for program, or nothing when the item is not
// for the program or names no readable version.
std::optional<std::string> ItemVersion(const FeedItem& item, std::string_view program);

struct FeedOffer {
    std::string version;
    FeedItem item;
};
std::optional<FeedOffer> NewestOffer(const std::vector<FeedItem>& items, std::string_view program);

// What the check shows and shares once the feed has been read.
struct RssVerdict {
    bool updateAvailable = false;
    std::string version;              // the newer version, when there is one
    std::string availableUpdate;      // "Version 1.2.0": names the update in the bulb's tooltip
    std::string availableUpdateInfo;  // "Version 1.2.0 Changes" and the item's description
    std::string status;               // for the window's status box
};
RssVerdict JudgeOffer(const std::optional<FeedOffer>& offer, std::string_view ownVersion);

// The description as plain text: tags dropped, common entities decoded,
// blank runs folded, at most maxLength characters.
std::string PlainText(std::string_view html, std::size_t maxLength = 2000);

// "RSS Error - " and the description.
std::string RssErrorText(std::string_view description);

// The feed's path on the server: "/rss/" + feed name + ".xml". Nothing when
// the name has characters other than letters, digits, "-" and "_".
std::optional<std::string> RssFeedPath(std::string_view feedName);
