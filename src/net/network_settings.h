#pragma once
#include <string>

#include "settings/setting_names.h"

// Where the program asks about new versions, as program settings (so an
// administrator can point every user at another server) with these defaults.
inline constexpr const char* kRssHostKey = MRegistry::SettingName::RssHost;
inline constexpr const char* kRssHostDefault = "www.pelto.co.uk";
inline constexpr const char* kRssFeedKey = MRegistry::SettingName::RssFeed;  // the feed is "/rss/" + name + ".xml"
inline constexpr const char* kRssFeedDefault = "quorvane";
inline constexpr const char* kUpdateHostKey = MRegistry::SettingName::UpdateHost;
inline constexpr const char* kUpdateHostDefault = "www.pelto.co.uk";
// Seconds without progress after which a request is given up, 1 to 300.
inline constexpr const char* kNetTimeoutKey = MRegistry::SettingName::NetTimeout;
inline constexpr int kNetTimeoutDefault = 30;

// User settings of the checks.
inline constexpr const char* kLastRssCheckKey = MRegistry::SettingName::LastRssCheck;  // Stamp14 of the last start-up check
inline constexpr const char* kNewRssVerKey = MRegistry::SettingName::NewRssVer; // newest version the RSS check found
inline constexpr const char* kNewUpdateKey = MRegistry::SettingName::NewUpdate; // its description

struct NetworkSettings {
    std::string rssHost = kRssHostDefault;
    std::string rssFeed = kRssFeedDefault;
    std::string updateHost = kUpdateHostDefault;
    int timeoutSeconds = kNetTimeoutDefault;
    // Plain http to a loopback address. Never read from the settings: only
    // the tests set it, to talk to a local server without a certificate.
    bool plainHttpToLoopback = false;
};

// The timeout text as stored: a whole number of seconds, clamped to 1..300;
// the default for anything else.
int TimeoutSecondsFrom(const std::string& text);

// The settings through MRegistry; a value that cannot be read counts as
// absent. Blank values fall back to the defaults.
NetworkSettings ReadNetworkSettings();
