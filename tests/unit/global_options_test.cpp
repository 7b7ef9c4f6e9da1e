#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dialogs/global_options.h"

namespace {

TEST(GlobalOptions, OnlyAnExactYIsTicked) {
    EXPECT_TRUE(OptionTicked("Y"));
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
    EXPECT_EQ(indexes, (std::set<int>{1, 2, 3, 5, 6}));
}

TEST(ApplicationObjectReport, GivesWhatSageReturnedOrWhyThereIsNothing) {
    const TestReport found = ApplicationObjectReport(ApplicationObjectAnswer{"C:\\Sage\\ACCDATA\\", "MANAGER"});
    EXPECT_FALSE(found.missing);
    EXPECT_EQ(found.caption, "Sage Application Object");
    EXPECT_EQ(found.text, "Sage Application Object returned:\r\n\r\nData Path = C:\\Sage\\ACCDATA\\\r\nUser Name = MANAGER");

    const TestReport empty = ApplicationObjectReport(ApplicationObjectAnswer{"", ""});
    EXPECT_EQ(empty.text, "Sage Application Object returned:\r\n\r\nData Path = \r\nUser Name = ");

    const TestReport missing = ApplicationObjectReport(std::nullopt);
    EXPECT_TRUE(missing.missing);
    EXPECT_EQ(missing.caption, "Sage Application Object");
    EXPECT_EQ(missing.text,
              "The Sage Application Object is Missing\r\n\r\nSage have discontinued the Application Object in Sage 50 "
              "v29 and higher");
}

}  // namespace
