/*
 * Builds the crash report's file name, chooses which older reports to prune and words the message
 * for the user, all without touching any file.
 */
#include "app/crash_report.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

// The length test refuses any name shorter than 13 characters before either comparison; the
// letters are lowered as ASCII, so "QUORVANE-x.DMP" passes.
bool IsCrashReportName(const std::string& name) {
    constexpr std::string_view prefix = "quorvane-", suffix = ".dmp";
    if (name.size() < prefix.size() + suffix.size()) return false;
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return lower.compare(0, prefix.size(), prefix) == 0 &&
           lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::string CrashReportName(const std::string& version, int year, int month, int day, int hour, int minute,
                            int second) {
    char stamp[32];
    // Each field is zero-padded, the year to four digits and the rest to two, so a month of 3
    // prints as "03" and the stamp has 15 characters.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", year, month, day, hour, minute, second);
    return "Quorvane-" + version + "-" + stamp + ".dmp";
}

std::vector<std::string> CrashReportsToDelete(std::vector<CrashReportFile> files, std::size_t keep) {
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const CrashReportFile& f) { return !IsCrashReportName(f.name); }),
                files.end());
    // Newest first; equal times by name, so the outcome never depends on the
    // order the folder listed them in.
    std::sort(files.begin(), files.end(), [](const CrashReportFile& a, const CrashReportFile& b) {
        return a.written != b.written ? a.written > b.written : a.name > b.name;
    });
    std::vector<std::string> doomed;
    // Everything from position keep on is returned: with keep 5 and seven reports, the two oldest;
    // with fewer reports than keep, nothing.
    for (std::size_t i = keep; i < files.size(); ++i) doomed.push_back(files[i].name);
    return doomed;
}

std::string CrashMessage(const std::string& reportPath) {
    std::string text = "The Pelto Tools Menu stopped unexpectedly.";
    // An empty path leaves out both the path and the request to send it.
    if (reportPath.empty()) return text + "\r\n\r\nNo crash report could be saved.";
    return text + "\r\n\r\nA crash report was saved for Pelto's support:\r\n" + reportPath +
           "\r\n\r\nPlease send this file with your support request.";
}
