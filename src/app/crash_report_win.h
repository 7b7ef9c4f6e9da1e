#pragma once
#include <string>

// Turns a fault that nothing handles (an access violation, a stack overflow,
// std::terminate) into a crash report instead of a silent end: a minidump
// under %LOCALAPPDATA%\Pelto\Quorvane\Crashes (the newest few are kept), a
// line in the diagnostic log, a message box saying where the report is, and
// exit code 9, as for any other unexpected error.
void InstallCrashReporter();

// For a run without a user watching (the installer's --register and
// --unregister): a crash shows no message, and when the run has more rights
// than the user (elevated) it writes no report into the user's profile.
void QuietCrashReports(bool writeNoReport);

// The folder the reports go to; empty when the profile has no local folder.
std::string CrashReportFolder();
