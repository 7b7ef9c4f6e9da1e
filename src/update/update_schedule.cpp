/*
 * Formats and parses the fixed-width time texts that the update settings keep, and decides at
 * start-up what update state to show. DecideStartupUpdates reads the stored options and the last
 * check's Stamp14 text. It uses ParseStamp14 and Stamp14 to tell whether today's RSS check is
 * still due, and IsNewerVersion to tell whether a remembered version is still ahead of this
 * program.
 */
#include "update/update_schedule.h"

#include <cstdio>

#include "update/version_compare.h"

namespace {

std::string TwoDigits(int value) {
    char text[8];
    // The modulo keeps the text at two digits, so 7 gives "07" and the buffer always holds the
    // result.
    std::snprintf(text, sizeof(text), "%02d", value % 100);
    return text;
}

std::string FourDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof(text), "%04d", value % 10000);
    return text;
}

int Digits(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    // Callers must already have checked that the range holds only digits; ParseStamp14 does this
    // before any call.
    for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

bool SameDay(const LocalTime& a, const LocalTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace

std::string Stamp14(const LocalTime& t) {
    return FourDigits(t.year) + TwoDigits(t.month) + TwoDigits(t.day) + TwoDigits(t.hour) + TwoDigits(t.minute) +
           TwoDigits(t.second);
}

std::optional<LocalTime> ParseStamp14(std::string_view text) {
    if (text.size() != 14 || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    LocalTime t{Digits(text, 0, 4), Digits(text, 4, 2), Digits(text, 6, 2),
                Digits(text, 8, 2), Digits(text, 10, 2), Digits(text, 12, 2)};
    // The day is only checked against 31, not against the month's length.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}

std::string DayMonthYearTime(const LocalTime& t) {
    return TwoDigits(t.day) + "/" + TwoDigits(t.month) + "/" + FourDigits(t.year) + " " + TwoDigits(t.hour) + ":" +
           TwoDigits(t.minute);
}

StartupUpdateDecision DecideStartupUpdates(const StartupUpdateInput& in) {
    StartupUpdateDecision decision;
    decision.updateCheckDisabled = in.noUpCheck == "Y";
    // With "NoInternet" set, no check is due, no stamp is recorded and no remembered update is
    // shown. The disabled flag is still reported.
    if (in.noInternet == "Y") return decision;

    const auto last = ParseStamp14(in.lastRssCheck);
    // A missing or malformed stamp, or one from an earlier day, makes the check due and records
    // now. This holds even just after midnight following a late check.
    if (!last || !SameDay(*last, in.now)) {
        decision.rssCheckPending = true;
        decision.recordLastRssCheck = Stamp14(in.now);
    }
    // IsNewerVersion is false for an empty or unparsable text, and once ownVersion reaches the
    // remembered one, so nothing is shown then.
    if (IsNewerVersion(in.rememberedVersion, in.ownVersion)) {
        decision.availableUpdate = "Version " + in.rememberedVersion;
        decision.availableUpdateInfo = in.rememberedInfo;
    }
    return decision;
}
