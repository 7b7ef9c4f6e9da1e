/*
 * Checks the Y/N mapping of the global options, the shape of the kGlobalOptions table, how far the
 * dialog widens for long texts, and the text reported from the Sage Application Object.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dialogs/global_options.h"

namespace {

TEST(GlobalOptions, OnlyAnExactYIsTicked) {
    EXPECT_TRUE(OptionTicked("Y"));
    // Only the exact uppercase "Y" ticks a box. Lower case, padding, an empty value and a
    // not-found marker all leave it unticked.
    for (const char* other : {"y", "N", "Yes", " Y", "", "GETSETTINGNOTFOUND"}) EXPECT_FALSE(OptionTicked(other)) << other;
    EXPECT_STREQ(OptionValue(true), "Y");
    EXPECT_STREQ(OptionValue(false), "N");
}

TEST(GlobalOptions, FiveOptionsOnDistinctLinesAndKeys) {
    std::set<std::string> keys;
    std::set<int> tops, indexes;
    for (const GlobalOption& option : kGlobalOptions) {
        keys.insert(option.key);
        tops.insert(option.lineTop);
        indexes.insert(option.index);
    }
    EXPECT_EQ(keys, (std::set<std::string>{"NoInternet", "NoUpCheck", "UseAppObj", "NoMultiWin", "NoQuikList"}));
    EXPECT_EQ(tops.size(), 5u);
    // The indexes are distinct and are exactly these five values.
    EXPECT_EQ(indexes, (std::set<int>{1, 2, 3, 5, 6}));
}

TEST(GlobalOptionsShift, GrowsOnlyForTextsWiderThanTheDesignAllows) {
    // The shift is the larger of widest + 360 - 3360 and note + 240 - 4695, rounded up and never
    // below zero. For example, widest 3400 gives 3760 - 3360 = 400, and note 4700 gives 4940 -
    // 4695 = 245.
    const struct {
        float widest, note;
        int shift;
    } cases[] = {
        {2500, 4000, 0},
        {3000, 4455, 0},      // both exactly fit: 240 + 3000 + 120 = 3360, 120 + 4455 + 120 = 4695
        {3001, 0, 1},
        {3000.2f, 0, 1},      // rounded up: never cut a text
        {3400, 4455, 400},
        {2000, 4700, 245},    // the note alone
        {3100, 4700, 245},    // the larger need wins
    };
    for (const auto& c : cases) EXPECT_EQ(GlobalOptionsShift(c.widest, c.note), c.shift) << c.widest << " " << c.note;
}

TEST(ApplicationObjectReport, GivesWhatSageReturnedOrWhyThereIsNothing) {
    // The returned data path is shown verbatim, trailing backslash included.
    const TestReport found = ApplicationObjectReport(ApplicationObjectAnswer{"C:\\Sage\\ACCDATA\\", "MANAGER"});
    EXPECT_FALSE(found.missing);
    EXPECT_EQ(found.caption, "Sage Application Object");
    EXPECT_EQ(found.text, "Sage Application Object returned:\r\n\r\nData Path = C:\\Sage\\ACCDATA\\\r\nUser Name = MANAGER");

    const TestReport empty = ApplicationObjectReport(ApplicationObjectAnswer{"", ""});
    // Empty strings are real answers and are shown blank, without the unreadable note.
    EXPECT_EQ(empty.text, "Sage Application Object returned:\r\n\r\nData Path = \r\nUser Name = ");

    // Values the object would not give are said to be unreadable, not shown blank.
    const struct {
        // nullopt marks a value the object could not give. It is shown as "(could not be read)",
        // and a closing sentence is added while missing stays false.
        std::optional<std::string> path, user;
        const char* text;
    } unreadable[] = {
        {std::nullopt, std::nullopt, "Data Path = (could not be read)\r\nUser Name = (could not be read)"},
        {std::string("C:\\D"), std::nullopt, "Data Path = C:\\D\r\nUser Name = (could not be read)"},
        {std::nullopt, std::string("MANAGER"), "Data Path = (could not be read)\r\nUser Name = MANAGER"},
    };
    for (const auto& c : unreadable) {
        const TestReport report = ApplicationObjectReport(ApplicationObjectAnswer{c.path, c.user});
        EXPECT_FALSE(report.missing);
        EXPECT_EQ(report.text, std::string("Sage Application Object returned:\r\n\r\n") + c.text +
                                   "\r\n\r\nThe Sage Application Object answered, but not every value could be read.");
    }

    // No answer at all sets missing and gives a text of its own, with the same caption.
    const TestReport missing = ApplicationObjectReport(std::nullopt);
    EXPECT_TRUE(missing.missing);
    EXPECT_EQ(missing.caption, "Sage Application Object");
    EXPECT_EQ(missing.text,
              "The Sage Application Object is Missing\r\n\r\nSage have discontinued the Application Object in Sage 50 "
              "v29 and higher");
}

}  // namespace
