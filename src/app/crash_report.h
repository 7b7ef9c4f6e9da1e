#pragma once
#include <cstdint>
#include <string>
#include <vector>

// How many crash reports are kept; older ones are deleted when a new one is
// written, so a program that crashes at every start cannot fill the disk.
inline constexpr std::size_t kKeptCrashReports = 5;

// "Quorvane-<version>-<yyyymmdd>-<hhmmss>.dmp".
std::string CrashReportName(const std::string& version, int year, int month, int day, int hour, int minute,
                            int second);

struct CrashReportFile {
    std::string name;
    std::uint64_t written = 0;  // any clock that orders files by age
};

// The reports to delete so that the newest keep are left; files that are not
// the program's reports are never named.
std::vector<std::string> CrashReportsToDelete(std::vector<CrashReportFile> files, std::size_t keep);

// The text of the box that tells the user; reportPath empty when no report
// could be written.
std::string CrashMessage(const std::string& reportPath);
