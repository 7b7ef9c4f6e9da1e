#pragma once
#include <optional>
#include <string>
#include <string_view>

// A local date and time as the system clock gives it.
struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "yyyymmddhhnnss": 14 digits, as the time of the last RSS check is kept.
std::string Stamp14(const LocalTime& time);
std::optional<LocalTime> ParseStamp14(std::string_view text);

// "dd/mm/yyyy hh:nn", as the record of the last update check shows it.
std::string DayMonthYearTime(const LocalTime& time);

// What start-up reads to settle the update values before the menu opens.
struct StartupUpdateInput {
    std::string noInternet;         // global option "NoInternet"
    std::string noUpCheck;          // global option "NoUpCheck"
    std::string lastRssCheck;       // user setting "LastRssCheck" (Stamp14), empty when never
    std::string rememberedVersion;  // user setting "NewRssVer": newest version the last check found
    std::string rememberedInfo;     // user setting "NewUpdate": its description
    std::string ownVersion;
    LocalTime now;
};

struct StartupUpdateDecision {
    bool rssCheckPending = false;
    bool updateCheckDisabled = false;
    std::string availableUpdate;
    std::string availableUpdateInfo;
    std::string recordLastRssCheck;  // Stamp14 to save as "LastRssCheck", empty when nothing is to be saved
};

// The RSS check runs at most once a calendar day and never while the
// "NoInternet" option is "Y". A newer version found by an earlier check is
// shown at once (the yellow bulb) unless the option is set; once the
// program has been updated past it, it is forgotten.
StartupUpdateDecision DecideStartupUpdates(const StartupUpdateInput& input);
