#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/handles_win.h"
#include "common/library.h"

// Routines of the maker's shared add-on library that need Windows. None shows
// a message or throws: callers handle no failure of theirs.

enum class ReadStatus { Ok, Missing, Failed, TooLarge };

// The file's bytes exactly. Missing: empty path or no such file. Failed: the
// file is there but could not be read (locked, no access, a folder).
// TooLarge: longer than maxBytes, so not read at all.
ReadStatus ReadTextFileEx(const std::string& path, std::string& text, std::uint64_t maxBytes = 0x7FFFFFFF);

// The file's whole text, or empty when it is missing or unreadable.
std::string ReadTextFile(const std::string& path);

// Replaces the file's content with exactly text, atomically, through one
// checked handle (CheckedTextFile): a temporary file made new in the same
// folder with the target's access list (and owner where permitted) is
// written, flushed, given the target's attributes and renamed over it, so
// that the target holds the old bytes or the new ones at every moment. A link,
// hard link or a path that leads elsewhere is never written. A missing file
// is made the same way. When no temporary file can be made there, or the target may be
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

// A file opened once without following a link, read through that handle
// and rewritten only where the handle showed it is the file itself, under the
// path it was looked for. What SAGE.INI goes through: the installer's
// elevated runs write it in a folder where any user may create files.
class CheckedTextFile {
public:
    CheckedTextFile() = default;
    CheckedTextFile(const CheckedTextFile&) = delete;
    CheckedTextFile& operator=(const CheckedTextFile&) = delete;

    // Opens the existing file at path and reads all of it. A link is read
    // through (so its tools can be listed) but never written.
    ReadStatus Open(const std::string& path, std::uint64_t maxBytes = 0x7FFFFFFF);
    const std::string& Bytes() const { return bytes_; }
    // Plain when Replace may write the file (after Open returned Ok).
    LinkState Link() const { return link_; }
    // The folder the file was found in, as the handle showed it (ends in "\").
    const std::string& Folder() const { return folder_; }

    // Replaces the file's content with exactly text, while it is Plain and
    // still holds what Open read: a temporary file created new beside it
    // with the file's own access list (and owner where permitted) and
    // attributes is written, flushed and moved over it in one rename, so the
    // file holds the old bytes or the new ones at every moment. Where no
    // temporary file can be made, or the file may be written but not
    // replaced, it is written in place through a handle on the same file
    // (read back; the old bytes put back on a mismatch). On failure the old
    // file stays whole and no temporary file is left. Once only.
    bool Replace(std::string_view text);

private:
    bool StillHoldsWhatWasRead();
    bool NameLeadsToTheFile() const;
    bool ReplaceByRename(std::string_view text, bool& refused);
    bool RewriteInPlaceByIdentity(std::string_view text);

    std::string path_;
    std::string folder_;
    unique_hfile file_;
    std::string bytes_;
    LinkState link_ = LinkState::Plain;
    std::vector<char> security_;  // the file's owner and access list, self-relative
    DWORD attributes_ = 0;
    DWORD volume_ = 0;
    DWORD indexHigh_ = 0;
    DWORD indexLow_ = 0;
};

// Where the file behind an open handle (opened without following a link)
// stands: the file itself under path, or a link, hard link or other path.
LinkState CheckOpenedFile(HANDLE file, const std::string& path);

// The security descriptor a file created to take another's place is created
// with: the original's access list with its protection and inheritance
// flags, and its owner when withOwner (an owner may only be set where the
// caller is permitted to). Empty when the original cannot be read.
std::vector<char> CopiedSecurity(const void* original, bool withOwner);

// Removes the program's own temporary files (IsOwnTemporaryName) in folder
// that are files of their own, untouched for an hour: what a start killed
// mid-write left. Anything else, links included, stays. The number removed.
int RemoveStaleTemporaries(const std::string& folder);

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
