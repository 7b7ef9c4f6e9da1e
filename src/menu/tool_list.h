#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sage/addin_record.h"

// Everything of building the menu's tool list that needs no window: which
// tools SAGE.INI names, what each row says, and what goes back into the file.

// Where descriptions come from. Any call may throw (the settings store can
// fail); the list is then built without that step.
class DescriptionSource {
public:
    virtual ~DescriptionSource() = default;
    // The cached description for key (the program file name in upper case),
    // empty if none.
    virtual std::string CachedDescription(const std::string& key) = 0;
    virtual void StoreDescription(const std::string& key, const std::string& description) = 0;
    // The comments text of the program file at path, empty if none.
    virtual std::string ProgramComments(const std::string& path) = 0;
};

enum class SageIniState {
    NotFound,    // no SAGE.INI in either place
    Unreadable,  // the file is there but could not be read
    Read,        // fileBytes holds the whole file
};

// Turns UTF-16 code units into text in the system's ANSI code page.
using AnsiFromUtf16Fn = std::function<std::string(std::u16string_view)>;

struct ToolListInput {
    SageIniState state = SageIniState::NotFound;
    std::string_view fileBytes;
    std::string_view programFolder;  // the folder that holds the running program file
    bool refresh = false;            // read every description from the program files again
    // Used only to list the tools of a UTF-16 file; without it, characters
    // outside ASCII become "?".
    AnsiFromUtf16Fn ansiFromUtf16;
};

struct ToolListItem {
    std::string description;  // the row's text
    AddinRecord record;       // the tool record, its text unchanged: the row's tag
};

// Why nothing, or something, is to be written back.
enum class SectionWrite {
    Write,          // newText holds the file's new bytes
    NoFile,         // no SAGE.INI: the section exists only in memory
    Unreadable,     // never rewrite a file we could not read: its other sections would be lost
    NotSingleByte,  // UTF-16 or NUL bytes: a rewrite would mangle it
    EmptySection,   // the file ends right after the header
    Unchanged,      // the new bytes equal the old
};

// The diagnostic log's words for why the section was not written.
const char* SectionWriteReason(SectionWrite write);

struct ToolList {
    std::vector<ToolListItem> items;  // in the order of their lines in the file
    // False when the section had nothing to scan: the window keeps its size.
    bool scanned = false;
    SectionWrite write = SectionWrite::NoFile;
    std::string newText;  // with SectionWrite::Write only
    // The names of the add-ins that are not the maker's tools, in file order.
    std::vector<std::string> notListed;
};

ToolList BuildToolListData(const ToolListInput& input, DescriptionSource& source);

// A short text that changes whenever the names change (order included): the
// log names the add-ins left out only when they differ from the last start's.
std::string AddinNamesFingerprint(const std::vector<std::string>& names);

// Whether a tool's description may be cached under its program name: only
// names with a file extension, which no setting of the program has.
bool IsDescriptionCacheKey(std::string_view program);

// The row text for a tool whose description has been settled.
std::string ListedDescription(std::string_view description, std::string_view name);
