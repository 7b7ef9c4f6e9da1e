/*
 * Checks the crash-dump file name format, the choice of old dumps to delete, and the message shown
 * after a crash.
 */
#include "app/crash_report.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(CrashReportName, CarriesVersionDateAndTimeZeroPadded) {
    // The date and time are zero-padded into YYYYMMDD-HHMMSS, so 9:05:01 becomes 090501.
    EXPECT_EQ(CrashReportName("1.0.0", 2026, 3, 7, 9, 5, 1), "Quorvane-1.0.0-20260307-090501.dmp");
}

TEST(CrashReportsToDelete, KeepsTheNewestByTimeNotByName) {
    // A newer version's name sorts before an older one's: age decides.
    const std::vector<CrashReportFile> files = {
        {"Quorvane-1.10.0-20260101-000000.dmp", 50}, {"Quorvane-1.9.0-20260301-000000.dmp", 10},
        {"Quorvane-1.9.0-20260201-000000.dmp", 30},  {"notes.txt", 1},
        {"quorvane-1.0.0-20250101-000000.DMP", 5},   {"Other-1.0.0.dmp", 0},
    };
    std::vector<std::string> doomed = CrashReportsToDelete(files, 2);
    // The order of the returned names is not part of the contract, so it is sorted before
    // comparing.
    std::sort(doomed.begin(), doomed.end());
    EXPECT_EQ(doomed, (std::vector<std::string>{"Quorvane-1.9.0-20260301-000000.dmp",
                                                "quorvane-1.0.0-20250101-000000.DMP"}));
}

TEST(CrashReportsToDelete, NothingWhileNoMoreThanKept) {
    // Exactly as many dumps as are kept, or none at all, means nothing is deleted.
    EXPECT_TRUE(CrashReportsToDelete({{"Quorvane-1-a.dmp", 1}, {"Quorvane-1-b.dmp", 2}}, 2).empty());
    EXPECT_TRUE(CrashReportsToDelete({}, kKeptCrashReports).empty());
}

TEST(CrashMessage, NamesTheReportOrSaysThereIsNone) {
    EXPECT_NE(CrashMessage("C:\\x\\Quorvane-1.dmp").find("C:\\x\\Quorvane-1.dmp"), std::string::npos);
    EXPECT_NE(CrashMessage("").find("No crash report"), std::string::npos);
    EXPECT_NE(CrashMessage("").find("stopped unexpectedly"), std::string::npos);
}
