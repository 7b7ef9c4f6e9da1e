/*
 * Reads the update servers, feed name and timeout from program-scope settings, giving each blank
 * or missing value its default and bringing the timeout into range.
 */
#include "net/network_settings.h"

#include <algorithm>
#include <charconv>

#include "common/library.h"
#include "settings/settings.h"

namespace {

std::string ProgramSettingOr(const char* key, const std::string& fallback) {
    const std::string value = TrimSpaces(MRegistry::ReadSettingOr(MRegistry::Scope::Program, key, fallback));
    // Trimming first makes a value of only spaces count as blank.
    return value.empty() ? fallback : value;
}

}  // namespace

int TimeoutSecondsFrom(const std::string& text) {
    const std::string trimmed = TrimSpaces(text);
    int value = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    // Trailing text such as "30s", or a number too big for int, gives the default; "0" clamps to 1
    // and "500" to 300.
    if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size()) return kNetTimeoutDefault;
    return std::clamp(value, 1, 300);
}

NetworkSettings ReadNetworkSettings() {
    NetworkSettings settings;
    settings.rssHost = ProgramSettingOr(kRssHostKey, kRssHostDefault);
    settings.rssFeed = ProgramSettingOr(kRssFeedKey, kRssFeedDefault);
    settings.updateHost = ProgramSettingOr(kUpdateHostKey, kUpdateHostDefault);
    settings.timeoutSeconds = TimeoutSecondsFrom(ProgramSettingOr(kNetTimeoutKey, std::to_string(kNetTimeoutDefault)));
    return settings;
}
