#pragma once
#include <string>
#include <string_view>

// The value of one add-in line of SAGE.INI's add-in section (after "AddinN="):
// seven comma-separated fields. A record with fewer fields reads the missing
// ones as empty text; one with more keeps its extra fields in text only.
struct AddinRecord {
    std::string text;         // the record as it stands in the file
    std::string name;         // 1: what Sage's menu shows
    std::string folder;       // 2: the tool's folder, as written
    std::string bitmap;       // 3: Sage's toolbar picture
    std::string program;      // 4: the program file, relative to the folder
    std::string arguments;    // 5: its command line
    std::string word;         // 6: a word Sage reads
    std::string smallBitmap;  // 7: "a16.bmp" (in any case) marks the maker's tools

    static AddinRecord Parse(std::string_view text);

    bool IsMakersTool() const;

    // The folder the tool starts in, as a shell command's working folder:
    // spaces at both ends removed, "\" appended unless it is empty.
    std::string StartFolder() const;
    // The program file the tool is: StartFolder() followed by the program.
    // The list describes the same file the launch starts.
    std::string ProgramPath() const;
};
