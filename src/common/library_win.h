#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

// Routines of the maker's shared add-on library that need Windows. None shows
// a message or throws: callers handle no failure of theirs.

enum class ReadStatus { Ok, Missing, Failed, TooLarge };

// The file's bytes exactly. Missing: empty path or no such file. Failed: the
// file is there but could not be read (locked, no access, a folder).
// TooLarge: longer than maxBytes, so not read at all.
ReadStatus ReadTextFileEx(const std::string& path, std::string& text, std::uint64_t maxBytes = 0x7FFFFFFF);

// The file's whole text, or empty when it is missing or unreadable.
std::string ReadTextFile(const std::string& path);

// Replaces the file's content with exactly text, atomically: a temporary file
// in the same folder is written, flushed and put in the target's place with
// ReplaceFile, so the target keeps its permissions, owner, attributes and
// streams. When no temporary file can be made there, or the target may be
// written but not replaced (access denied), and the target is writable, it is
// written in place instead (one write, flushed, read back and compared; the
// old bytes are put back if they do not compare). On
// any failure the old file stays whole and no temporary file is left. Empty
// path: nothing is written. True on success.
bool WriteTextFile(const std::string& path, std::string_view text);

// As WriteTextFile, but only while the file still holds expected: a file that
// vanished or was changed by another program since it was read is left alone
// rather than overwritten with text built from its stale content.
bool WriteTextFileIfUnchanged(const std::string& path, std::string_view expected, std::string_view text);

// The in-place write alone, which WriteTextFileIfUnchanged falls back to when
// no temporary file can be made: only an existing, writable file that still
// holds expected is written.
bool WriteTextFileInPlaceIfUnchanged(const std::string& path, std::string_view expected, std::string_view text);

bool FileExists(const std::string& path);

// "error <code>: <Windows' own text for it>", for the diagnostic log.
std::string WindowsErrorText(DWORD code);

// "COMMON_APPDATA", "APPDATA", "LOCAL_APPDATA", "PROGRAM_FILES", "WINDOWS",
// "SYSTEM"; empty when unknown or not found.
std::string GetSpecialFolderPath(std::string_view folderName);
std::string GetWindowsFolder();

// The folder of this program's executable, without a trailing backslash.
std::string ProgramFolder();

void OpenWebPage(std::string_view pageKey, HWND owner, std::string_view extra);
void StartEmail(std::string_view address, HWND owner);
