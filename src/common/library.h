#pragma once
#include <string>
#include <string_view>

// Routines of the maker's shared add-on library that need no Windows.
// None of them throws for ordinary input: callers handle no failure.

// The n-th field (from 1) of text split at every delim; empty past the last
// field or for n < 1. Fields are returned untrimmed.
std::string GetField(std::string_view text, int n, std::string_view delim);

// folder + "\" unless it already ends in one. An empty folder stays empty
// apart from the backslash, as callers build paths from it.
std::string AddBackslash(std::string_view folder);

// Leading and trailing U+0020 removed; tabs and line breaks are kept.
std::string TrimSpaces(std::string_view text);

// ASCII-only case mapping: bytes >= 0x80 are left alone, so text in the
// system's ANSI code page round-trips untouched.
std::string UpperAscii(std::string_view text);
std::string LowerAscii(std::string_view text);

// What the About dialog shows after "SDO: ".
std::string SdoInfoText(std::string_view sdoInfo);

// The maker's web address for a page key ("about", "abthelp", "privacy"),
// or empty for an unknown key.
std::string WebPageUrl(std::string_view pageKey);

// A mailto: link to address, with every byte outside the unreserved set
// percent-escaped so the address cannot add headers or a body.
std::string MailtoUrl(std::string_view address);

// Whether a file opened without following links may be written through the
// path it was looked for under. An elevated run writes SAGE.INI in a folder
// where any user may create files: a link planted there would turn that
// write on a file of the user's choosing.
enum class LinkState {
    Plain,         // the file itself, under the path looked for
    ReparsePoint,  // a symbolic link, junction or other reparse point
    HardLinked,    // one of several names of the same file
    Elsewhere,     // the file's own path is not the one looked for (a junction on a folder)
};
LinkState JudgeOpenedFile(bool reparsePoint, unsigned long links, std::string_view finalPath,
                          std::string_view wantedPath);
// Why a file in that state is left alone, for the log; empty for Plain.
std::string_view LinkStateReason(LinkState state);

// The file-name part of a path as Windows reports a handle's own path
// ("\\?\C:\..." or "\\?\UNC\server\share\..."), in the form a program names it.
std::string PlainPathOf(std::string_view finalPath);

// The program's temporary files beside a file it rewrites: "qvt", one to
// eight hexadecimal digits, ".tmp" (any letter case). Nothing else is ever
// cleared away as one of them.
bool IsOwnTemporaryName(std::string_view fileName);
// A temporary file untouched for an hour belongs to a start that ended
// mid-write; a younger one may still be written. Times in 100 ns units.
bool IsStaleTemporary(unsigned long long lastWrite, unsigned long long now);

// A text from a server with every control character (C0 and DEL; line
// breaks and tabs included) turned into a space, runs of them into one, and
// blanks at both ends removed: nothing a server sends can break a line of
// the log or the update record, or hide text in a message box.
std::string ServerText(std::string_view text);
