/*
 * Splits one add-in line into its seven fields and derives the tool's start folder and program
 * path from them.
 */
#include "sage/addin_record.h"

#include "common/library.h"

AddinRecord AddinRecord::Parse(std::string_view text) {
    AddinRecord record;
    record.text.assign(text);
    std::string* const fields[] = {&record.name,      &record.folder, &record.bitmap,     &record.program,
                                   &record.arguments, &record.word,   &record.smallBitmap};
    int n = 1;
    // GetField is called with 1 for name up to 7 for smallBitmap, in the array's order.
    for (std::string* field : fields) *field = GetField(text, n++, ",");
    return record;
}

bool AddinRecord::IsMakersTool() const { return LowerAscii(smallBitmap) == "a16.bmp"; }

std::string AddinRecord::StartFolder() const {
    std::string start = TrimSpaces(folder);
    // An empty or all-blank folder stays empty, so ProgramPath is then the program alone.
    if (!start.empty() && start.back() != '\\') start += '\\';
    return start;
}

std::string AddinRecord::ProgramPath() const { return StartFolder() + program; }
