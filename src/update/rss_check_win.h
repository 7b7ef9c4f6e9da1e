#pragma once
#include <string>

#include "net/http_win.h"
#include "net/network_settings.h"
#include "update/rss_feed.h"

inline constexpr std::uint64_t kMaxFeedBytes = 1024 * 1024;

struct RssCheckRequest {
    NetworkSettings settings;
    std::string program;     // as the feed's items name it
    std::string ownVersion;
};

struct RssCheckOutcome {
    bool ok = false;
    RssVerdict verdict;  // when ok
    std::string error;   // the description after "RSS Error - " when not ok
};

// Reads the feed and judges it: blocking, for a background thread.
RssCheckOutcome RunRssCheck(const RssCheckRequest& request, HttpProgress& progress);

// The description when the waiting side gave up because the server went
// quiet for longer than the timeout.
std::string RssTimeoutError(const NetworkSettings& settings);
