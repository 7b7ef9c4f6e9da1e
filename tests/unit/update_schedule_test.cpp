/*
 * Unit tests for the start-up update decision, stamp and date texts, and network settings. kNow is
 * a fixed clock. DecideStartupUpdates takes the stored option texts, the last feed-check stamp,
 * the remembered version and the own version. It returns whether a feed check is due, the stamp to
 * store, and any remembered update to show. The network tests put a MemoryRegistry in place
 * through ScopedRegistry, then save values or inject failures before calling ReadNetworkSettings.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/network_settings.h"
#include "update/update_schedule.h"
#include "settings/registry_memory.h"
#include "settings/settings.h"

namespace {

// Fields are in year, month, day, hour, minute, second order, as the 14-digit stamp below shows.
const LocalTime kNow{2026, 3, 5, 9, 7, 2};

// Stamp14 is zero-padded year, month, day, hour, minute, second. ParseStamp14 refuses wrong
// lengths, non-digits, month 13, day 0, hour 24 and minute 60.
TEST(TimeTexts, FourteenDigitsAndDayMonthYear) {
    EXPECT_EQ(Stamp14(kNow), "20260305090702");
    EXPECT_EQ(DayMonthYearTime(kNow), "05/03/2026 09:07");
    const auto back = ParseStamp14("20261231235959");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->year, 2026);
    EXPECT_EQ(back->month, 12);
    EXPECT_EQ(back->second, 59);
    for (const char* bad : {"", "2026030509070", "202603050907021", "2026x305090702", "20261305090702",
                            "20260300090702", "20260305240000", "20260305096000"})
        EXPECT_FALSE(ParseStamp14(bad).has_value()) << bad;
}

struct StartCase {
    const char* name;
    const char* noInternet;
    const char* lastCheck;
    const char* remembered;
    bool pending;
    const char* availableUpdate;
};

// A check is due when the last stamp is on an earlier calendar day or cannot be read. A stamp from
// later today, as after the clock was set back, is not due. Only an exact "Y" turns the check off.
// A remembered version is shown only when it is newer than the own version and the option is not
// set, even while a check is due.
const StartCase kStarts[] = {
    {"never checked", "N", "", "", true, ""},
    {"checked yesterday", "N", "20260304235959", "", true, ""},
    {"checked earlier today", "", "20260305000001", "", false, ""},
    {"checked today, later than now (clock set back)", "N", "20260305230000", "", false, ""},
    {"checked on this day last year", "N", "20250305090000", "", true, ""},
    {"stored time unreadable", "N", "yesterday", "", true, ""},
    {"option set", "Y", "", "", false, ""},
    {"option only when exactly Y", "y", "", "", true, ""},
    {"newer version remembered", "N", "20260305080000", "1.2.0", false, "Version 1.2.0"},
    {"remembered and due: the check runs, the bulb waits for it", "N", "", "1.2.0", true, "Version 1.2.0"},
    {"remembered version installed meanwhile", "N", "20260305080000", "1.0.0", false, ""},
    {"remembered but the option is set", "Y", "20260305080000", "1.2.0", false, ""},
};

class StartupDecision : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartupDecision, PendingAndAvailableUpdate) {
    const auto& c = GetParam();
    StartupUpdateInput in;
    in.noInternet = c.noInternet;
    in.lastRssCheck = c.lastCheck;
    in.rememberedVersion = c.remembered;
    in.rememberedInfo = "Version 1.2.0 Changes";
    in.ownVersion = "1.0.0";
    in.now = kNow;
    const auto d = DecideStartupUpdates(in);
    EXPECT_EQ(d.rssCheckPending, c.pending) << c.name;
    // The stamp to store is the current time exactly when a check is due, and empty otherwise.
    EXPECT_EQ(d.recordLastRssCheck, c.pending ? "20260305090702" : "") << c.name;
    EXPECT_EQ(d.availableUpdate, c.availableUpdate) << c.name;
    // The remembered info is passed on only together with a shown update.
    EXPECT_EQ(d.availableUpdateInfo, std::string(c.availableUpdate).empty() ? "" : "Version 1.2.0 Changes") << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, StartupDecision, ::testing::ValuesIn(kStarts));

// Only an exact "Y" disables the check, whatever the feed option says.
TEST(StartupDecision, UpdateCheckDisabledOnlyByExactlyY) {
    StartupUpdateInput in;
    in.now = kNow;
    in.noUpCheck = "Y";
    EXPECT_TRUE(DecideStartupUpdates(in).updateCheckDisabled);
    in.noInternet = "Y";  // independent of the RSS option
    EXPECT_TRUE(DecideStartupUpdates(in).updateCheckDisabled);
    for (const char* value : {"", "N", "y", "Yes"}) {
        in.noUpCheck = value;
        EXPECT_FALSE(DecideStartupUpdates(in).updateCheckDisabled) << value;
    }
}

// The text is trimmed and the value clamped to 1 to 300 seconds; unreadable or overflowing text
// gives 30.
TEST(NetworkSettings, TimeoutTextClampedOrDefault) {
    EXPECT_EQ(TimeoutSecondsFrom("5"), 5);
    EXPECT_EQ(TimeoutSecondsFrom(" 12 "), 12);
    EXPECT_EQ(TimeoutSecondsFrom("0"), 1);
    EXPECT_EQ(TimeoutSecondsFrom("-4"), 1);
    EXPECT_EQ(TimeoutSecondsFrom("100000"), 300);
    for (const char* bad : {"", "ten", "5s", "99999999999999999999"}) EXPECT_EQ(TimeoutSecondsFrom(bad), 30) << bad;
}

// With an empty store the defaults apply. A saved value overrides its default whether it is saved
// for the program or globally, and a blank value leaves the default in place.
TEST(NetworkSettings, DefaultsThenStoredValues) {
    MRegistry::MemoryRegistry registry;
    MRegistry::ScopedRegistry scoped(registry, MRegistry::SettingsScope{"PeltoTest", "Quorvane"});
    auto s = ReadNetworkSettings();
    EXPECT_EQ(s.rssHost, "www.pelto.co.uk");
    EXPECT_EQ(s.rssFeed, "quorvane");
    EXPECT_EQ(s.updateHost, "www.pelto.co.uk");
    EXPECT_EQ(s.timeoutSeconds, 30);
    EXPECT_FALSE(s.plainHttpToLoopback);

    MRegistry::SaveProgramSetting("RssHost", "rss.example.test:8443");
    MRegistry::SaveGlobalSetting("UpdateHost", "updates.example.test");  // a global value counts too
    MRegistry::SaveProgramSetting("RssFeed", "  ");                      // blank: the default
    MRegistry::SaveProgramSetting("NetTimeout", "7");
    s = ReadNetworkSettings();
    EXPECT_EQ(s.rssHost, "rss.example.test:8443");
    EXPECT_EQ(s.updateHost, "updates.example.test");
    EXPECT_EQ(s.rssFeed, "quorvane");
    EXPECT_EQ(s.timeoutSeconds, 7);
    EXPECT_FALSE(s.plainHttpToLoopback);
}

// Open and Create both fail with access denied, so every value falls back to its default rather
// than failing.
TEST(NetworkSettings, AnUnreadableStoreGivesTheDefaults) {
    MRegistry::MemoryRegistry registry;
    registry.Inject({MRegistry::RegCall::Open, {}, std::nullopt, MRegistry::ErrorAccessDenied});
    registry.Inject({MRegistry::RegCall::Create, {}, std::nullopt, MRegistry::ErrorAccessDenied});
    MRegistry::ScopedRegistry scoped(registry, MRegistry::SettingsScope{"PeltoTest", "Quorvane"});
    const auto s = ReadNetworkSettings();
    EXPECT_EQ(s.rssHost, "www.pelto.co.uk");
    EXPECT_EQ(s.timeoutSeconds, 30);
}

}  // namespace
