#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sage/addin_record.h"

// Sage's add-in list: the [SFWADDINS] section of SAGE.INI, read and written
// as bytes. Everything outside the section comes back byte for byte. The
// section starts at the first line that opens with its header (in any letter
// case) and ends before the next line that opens with "[".

// The record of this program's own add-in entry for the given program folder.
// A trailing backslash is dropped unless the folder is a drive's root.
std::string OwnAddinRecord(std::string_view programFolder);

// True for a record that is this program's own entry (from any folder).
bool IsOwnAddinRecord(std::string_view record);

struct AddinSection {
    std::string head;                  // the text up to and including the header's "]"
    std::string tail;                  // from the next section's line on; empty at the end of the file
    std::vector<AddinRecord> records;  // of the add-in lines that stay, in file order, own entries left out
    bool headerAdded = false;          // the text had no header, so one was appended
    bool bodyEmpty = false;            // the text ends right after the header: nothing to scan or write
    std::size_t lineCount = 0;         // lines the section was split into, kept or not
};

AddinSection ReadAddinSection(std::string_view text);

// head + the own entry as Addin1 + the remaining lines renumbered from 2 + tail.
std::string WriteAddinSection(const AddinSection& section, std::string_view programFolder);

// Read and write in one go; nothing when the section's body is empty.
std::optional<std::string> RewriteAddinSection(std::string_view text, std::string_view programFolder);

// The text with every own entry taken out of the section and the other
// add-in lines renumbered from Addin1 in their order; every other line, and
// every line break, stays as it was. Undoes a rewrite of a section that
// already had that form. Nothing when the text has no section.
std::optional<std::string> RemoveOwnAddinEntries(std::string_view text);

// What kind of bytes a settings file holds. Only single-byte text may be
// rewritten: any other would come back mangled.
enum class TextKind { SingleByte, Utf16LittleEndian, Utf16BigEndian, HasNulBytes };
TextKind ClassifyText(std::string_view bytes);

// The code units of UTF-16 bytes, without the byte-order mark; an odd last
// byte is dropped.
std::u16string Utf16Units(std::string_view bytes, bool bigEndian);
