#pragma once
#include <windows.h>

#include <string>
#include <string_view>

// Routines of the maker's shared add-on library that need Windows. None shows
// a message or throws: callers handle no failure of theirs.

enum class ReadStatus { Ok, Missing, Failed };

// The file's bytes exactly. Missing: empty path or no such file. Failed: the
// file is there but could not be read (locked, no access, a folder).
ReadStatus ReadTextFileEx(const std::string& path, std::string& text);

// The file's whole text, or empty when it is missing or unreadable.
std::string ReadTextFile(const std::string& path);

// Replaces the file's content with exactly text, atomically: a temporary file
// in the same folder is written, flushed and moved over the target, keeping
// the target's attributes. On any failure the old file stays whole and no
// temporary file is left. Empty path: nothing is written. True on success.
bool WriteTextFile(const std::string& path, std::string_view text);

// As WriteTextFile, but only while the file still holds expected: a file that
// vanished or was changed by another program since it was read is left alone
// rather than overwritten with text built from its stale content.
bool WriteTextFileIfUnchanged(const std::string& path, std::string_view expected, std::string_view text);

bool FileExists(const std::string& path);

// "COMMON_APPDATA", "APPDATA", "LOCAL_APPDATA", "PROGRAM_FILES", "WINDOWS",
// "SYSTEM"; empty when unknown or not found.
std::string GetSpecialFolderPath(std::string_view folderName);
std::string GetWindowsFolder();

// The folder of this program's executable, without a trailing backslash.
std::string ProgramFolder();

void OpenWebPage(std::string_view pageKey, HWND owner, std::string_view extra);
void StartEmail(std::string_view address, HWND owner);
