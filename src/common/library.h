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
