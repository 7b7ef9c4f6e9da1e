#pragma once
#include <string>
#include <string_view>

// %LOCALAPPDATA%\Pelto\Quorvane\Quorvane.log, or empty when that folder is unknown.
std::string DefaultLogPath();

// Sends LogLine to the file at path: each line stamped with the local date and
// time and the process id, appended; past maxBytes the oldest part is dropped
// so the file keeps about half of it. The file is opened without following a
// link and trimmed through that handle; a link, hard link or a path that
// leads elsewhere gets no line.
void StartFileLog(const std::string& path, std::size_t maxBytes = 256 * 1024);

// Appends to the file log without the lock that LogLine takes: for the crash
// handler, whose faulting thread may hold it.
void LogLineWithoutLock(std::string_view line);

// True when this process runs with an administrator's full rights (the
// installer's and uninstaller's --register and --unregister): such a run
// writes no log file into the user's profile.
bool RunningElevated();
