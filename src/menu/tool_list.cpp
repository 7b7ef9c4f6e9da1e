/*
 * Builds the menu's tool list from SAGE.INI's bytes without any window. It classifies the text,
 * reads the add-in section, gives each of the maker's tools a row description and notes the other
 * add-ins by name. Descriptions come through a DescriptionSource: the cache first, then the
 * program file's comments when the cache is empty or a refresh is asked, then the record's name.
 * Each source call is wrapped so that a throw only loses that step. Single-byte files also get the
 * section rewritten, and the verdict on writing is reported as a SectionWrite.
 */
#include "menu/tool_list.h"

#include <cstdint>
#include <cstdio>
#include <exception>

#include "common/library.h"
#include "common/log.h"
#include "sage/addin_section.h"

namespace {

constexpr std::string_view kLedgerUnfolder = "Ledger Unfolder";

// The list is built whatever the settings store or a program file does: a
// step that fails is left out.
template <typename Call>
std::string OrEmpty(Call call) {
    try {
        return call();
    } catch (const std::exception& error) {
        LogLine(std::string("Error skipped while listing a tool: ") + error.what());
        return {};
    }
}

std::string AsciiFromUtf16(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    // Each UTF-16 unit becomes one char: ASCII passes through, anything else, surrogate halves
    // included, becomes '?'.
    for (const char16_t unit : units) out += unit < 0x80 ? static_cast<char>(unit) : '?';
    return out;
}

// The text of a file that is not single-byte, as far as it can be listed.
std::string ReadableText(std::string_view bytes, TextKind kind, const AnsiFromUtf16Fn& ansiFromUtf16) {
    // Text with NUL bytes keeps every other byte as it is; for example, "A\0B" lists as "AB".
    if (kind == TextKind::HasNulBytes) {
        std::string out;
        out.reserve(bytes.size());
        for (const char c : bytes)
            if (c != '\0') out += c;
        return out;
    }
    const std::u16string units = Utf16Units(bytes, kind == TextKind::Utf16BigEndian);
    return ansiFromUtf16 ? ansiFromUtf16(units) : AsciiFromUtf16(units);
}

std::string Describe(const AddinRecord& record, bool refresh, DescriptionSource& source) {
    const std::string& name = record.name;
    const std::string& program = record.program;
    const std::string key = UpperAscii(program);
    // The cache shares its section with the program's own settings: a
    // program field such as "UpdateHost" must never read or write one.
    const bool cacheable = IsDescriptionCacheKey(program);
    if (!cacheable) LogLine("Description not cached for \"" + name + "\": its program \"" + program +
                            "\" has no file extension");
    std::string description = cacheable ? OrEmpty([&] { return source.CachedDescription(key); }) : std::string();
    if (description.empty() || refresh) {
        // A program file that has gone or lost its comments keeps the
        // description cached for it.
        std::string comments = OrEmpty([&] { return source.ProgramComments(record.ProgramPath()); });
        if (!comments.empty()) {
            // The store goes through OrEmpty too, so a failing settings store still lets the fresh
            // comments show.
            if (cacheable) OrEmpty([&] {
                source.StoreDescription(key, comments);
                return std::string();
            });
            description = std::move(comments);
        }
    }
    // With no cache and no comments, the row falls back to the add-in's name.
    if (description.empty()) description = name;
    return ListedDescription(description, name);
}

}  // namespace

bool IsDescriptionCacheKey(std::string_view program) {
    const std::size_t dot = program.rfind('.');
    // A dot must exist, must not be first, and must be followed by some non-space character:
    // "TOOL.EXE" qualifies, while ".EXE", "TOOL." and "TOOL. " do not.
    return dot != std::string_view::npos && dot > 0 && dot + 1 < program.size() &&
           program.find_first_not_of(' ', dot + 1) != std::string_view::npos;
}

const char* SectionWriteReason(SectionWrite write) {
    switch (write) {
    case SectionWrite::Write:
        return "to be written";
    case SectionWrite::NoFile:
        return "there is no file";
    case SectionWrite::Unreadable:
        return "the file could not be read";
    case SectionWrite::NotSingleByte:
        return "the file is not single-byte text";
    case SectionWrite::EmptySection:
        return "the add-in section is empty";
    case SectionWrite::Unchanged:
        return "nothing in it would change";
    }
    return "unknown";
}

std::string ListedDescription(std::string_view description, std::string_view name) {
    std::string text(description);
    // Only a description exactly equal to the Ledger Unfolder text gains the name's last three
    // characters, or the whole name when it is shorter; for example, name "UnfolderA01" gives
    // "Ledger Unfolder - A01".
    if (description == kLedgerUnfolder) text.append(" - ").append(name.substr(name.size() < 3 ? 0 : name.size() - 3));
    return text;
}

ToolList BuildToolListData(const ToolListInput& input, DescriptionSource& source) {
    ToolList result;
    std::string decoded;
    std::string_view text;
    bool rewritable = false;
    switch (input.state) {
    case SageIniState::NotFound:
        result.write = SectionWrite::NoFile;
        break;
    case SageIniState::Unreadable:
        result.write = SectionWrite::Unreadable;
        break;
    case SageIniState::Read:
        if (const TextKind kind = ClassifyText(input.fileBytes); kind == TextKind::SingleByte) {
            text = input.fileBytes;
            rewritable = true;
        } else {
            decoded = ReadableText(input.fileBytes, kind, input.ansiFromUtf16);
            text = decoded;
            // Such text is still listed, from a decoded copy that text views, but it is never
            // rewritten.
            result.write = SectionWrite::NotSingleByte;
        }
        break;
    }

    const AddinSection section = ReadAddinSection(text);
    if (section.bodyEmpty) {
        // EmptySection is reported only for a rewritable file; otherwise the earlier verdict
        // stands and scanned stays false.
        if (rewritable) result.write = SectionWrite::EmptySection;
        return result;
    }
    result.scanned = true;
    for (const AddinRecord& record : section.records)
        if (record.IsMakersTool()) result.items.push_back({Describe(record, input.refresh, source), record});
        else result.notListed.push_back(record.name);

    if (rewritable) {
        result.newText = WriteAddinSection(section, input.programFolder);
        // A rewrite that reproduces the file byte for byte is dropped, so the file is not touched.
        if (result.newText == input.fileBytes) {
            result.newText.clear();
            result.write = SectionWrite::Unchanged;
        } else {
            result.write = SectionWrite::Write;
        }
    }
    return result;
}

std::string AddinNamesFingerprint(const std::vector<std::string>& names) {
    // FNV-1a over the names and their separators: no name can run into the next.
    std::uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (const std::string& name : names) {
        for (const char c : name) mix(static_cast<unsigned char>(c));
        mix(0);
    }
    char text[24];
    // Gives the name count, a colon and the hash as 16 hex digits, e.g. "3:" then the digits; the
    // buffer holds counts of up to six digits.
    std::snprintf(text, sizeof text, "%zu:%016llx", names.size(), static_cast<unsigned long long>(hash));
    return text;
}
