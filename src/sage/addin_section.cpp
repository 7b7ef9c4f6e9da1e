#include "sage/addin_section.h"

#include <utility>

#include "common/library.h"

namespace {

constexpr std::string_view kHeader = "[SFWADDINS]";
constexpr std::string_view kAddedHeader = "[SFWAddIns]";
constexpr std::string_view kOwnName = "Pelto Tools Menu";
constexpr std::string_view kCrLf = "\r\n";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Windows' INI reader, and so Sage, takes a "[" as a section header only
// where it opens a line, blanks allowed before it. A header or a next section
// anywhere else is text of the line it stands in: taking it for one would
// cut the file in the wrong place and lose the lines in between.
std::size_t LineContentStart(std::string_view text, std::size_t lineStart) {
    while (lineStart < text.size() && IsBlank(text[lineStart])) ++lineStart;
    return lineStart;
}

// Case-insensitive for ASCII letters only, so that a byte of another code
// page can never turn into part of the header.
bool IsHeaderAt(std::string_view text, std::size_t i) {
    return text.size() - i >= kHeader.size() && UpperAscii(text.substr(i, kHeader.size())) == kHeader;
}

std::size_t FindHeader(std::string_view text) {
    for (std::size_t lineStart = 0;;) {
        const std::size_t i = LineContentStart(text, lineStart);
        if (IsHeaderAt(text, i)) return i;
        const std::size_t lineBreak = text.find_first_of("\r\n", i);
        if (lineBreak == std::string_view::npos) return std::string_view::npos;
        lineStart = lineBreak + 1;
    }
}

// The start of the first line after a lineBreak that opens with "[".
std::size_t FindSectionAfter(std::string_view body, char lineBreak) {
    for (std::size_t i = body.find(lineBreak); i != std::string_view::npos; i = body.find(lineBreak, i + 1)) {
        const std::size_t content = LineContentStart(body, i + 1);
        if (content < body.size() && body[content] == '[') return i + 1;
    }
    return std::string_view::npos;
}

// Calls visit(line, lineBreak) for each line of body, where CR LF, LF and a
// lone CR each end a line; as many lines as separators plus one, the last
// with an empty break.
template <typename Visit>
std::size_t ForEachLineWithBreak(std::string_view body, Visit visit) {
    std::size_t count = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c != '\n' && c != '\r') continue;
        const std::size_t lineEnd = i;
        if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
        visit(body.substr(start, lineEnd - start), body.substr(lineEnd, i + 1 - lineEnd));
        ++count;
        start = i + 1;
    }
    visit(body.substr(start), std::string_view());
    return count + 1;
}

template <typename Visit>
std::size_t ForEachLine(std::string_view body, Visit visit) {
    return ForEachLineWithBreak(body, [&](std::string_view line, std::string_view) { visit(line); });
}

// The head's end and the tail's start of the section whose header is at
// header: the body lies between them.
std::pair<std::size_t, std::size_t> SectionBody(std::string_view text, std::size_t header) {
    const std::size_t bodyStart = header + kHeader.size();
    const std::string_view body = text.substr(bodyStart);
    // A file with CR-only breaks has no LF before its next section, hence
    // the second search.
    std::size_t next = FindSectionAfter(body, '\n');
    if (next == std::string_view::npos) next = FindSectionAfter(body, '\r');
    return {bodyStart, next == std::string_view::npos ? text.size() : bodyStart + next};
}

bool StartsWithAddin(std::string_view line) {
    return line.size() >= 5 && UpperAscii(line.substr(0, 5)) == "ADDIN";
}

// The part of a line that is an add-in's record: after the first "=" of a
// line whose key starts with "Addin", blanks at both ends removed as Windows'
// INI reader removes them (tabs too), so every line Sage reads as an add-in
// is one here.
std::optional<std::string_view> AddinRecordOf(std::string_view rawLine) {
    const std::size_t first = rawLine.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    const std::string_view line = rawLine.substr(first, rawLine.find_last_not_of(" \t") - first + 1);
    if (!StartsWithAddin(line)) return std::nullopt;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return line.substr(equals + 1);
}

}  // namespace

bool IsOwnAddinRecord(std::string_view text) {
    const AddinRecord record = AddinRecord::Parse(text);
    return record.IsMakersTool() && record.name == kOwnName;
}

std::string OwnAddinRecord(std::string_view programFolder) {
    std::string folder(programFolder);
    const bool driveRoot = folder.size() == 3 && folder[1] == ':' && folder[2] == '\\';
    while (!driveRoot && folder.size() > 1 && folder.back() == '\\') folder.pop_back();
    return std::string(kOwnName) + "," + folder + ",Quorvane.bmp,Quorvane.exe,-M,VAT,A16.bmp";
}

AddinSection ReadAddinSection(std::string_view input) {
    AddinSection section;
    std::string added;
    std::string_view text = input;
    std::size_t header = FindHeader(text);
    if (header == std::string_view::npos) {
        std::size_t end = text.size();
        while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
        added.reserve(end + 15);
        added.append(text.substr(0, end)).append(kCrLf).append(kAddedHeader).append(kCrLf);
        text = added;
        header = end + kCrLf.size();
        section.headerAdded = true;
    }
    const auto [bodyStart, tailStart] = SectionBody(text, header);
    section.head.assign(text.substr(0, bodyStart));
    section.tail.assign(text.substr(tailStart));
    const std::string_view body = text.substr(bodyStart, tailStart - bodyStart);
    if (body.empty()) {
        section.bodyEmpty = true;
        return section;
    }

    // The previous record is the last one kept: a duplicate is only dropped
    // when nothing else stays between the two. It starts empty, so an empty
    // record right at the start of the section goes too.
    std::string_view previous;
    section.lineCount = ForEachLine(body, [&](std::string_view rawLine) {
        const std::optional<std::string_view> found = AddinRecordOf(rawLine);
        if (!found) return;
        const std::string_view record = *found;
        if (record == previous) return;
        if (IsOwnAddinRecord(record)) return;
        section.records.push_back(AddinRecord::Parse(record));
        previous = record;
    });
    return section;
}

std::string WriteAddinSection(const AddinSection& section, std::string_view programFolder) {
    const std::string own = OwnAddinRecord(programFolder);
    std::size_t size = section.head.size() + section.tail.size() + own.size() + 12;
    for (const AddinRecord& record : section.records) size += record.text.size() + 18;
    std::string out;
    out.reserve(size);
    out.append(section.head).append(kCrLf).append("Addin1=").append(own).append(kCrLf);
    std::size_t number = 2;
    for (const AddinRecord& record : section.records)
        out.append("Addin").append(std::to_string(number++)).append("=").append(record.text).append(kCrLf);
    out.append(section.tail);
    return out;
}

std::optional<std::string> RemoveOwnAddinEntries(std::string_view text) {
    const std::size_t header = FindHeader(text);
    if (header == std::string_view::npos) return std::nullopt;
    const auto [bodyStart, tailStart] = SectionBody(text, header);
    std::string out;
    out.reserve(text.size());
    out.append(text.substr(0, bodyStart));
    std::size_t number = 1;
    ForEachLineWithBreak(text.substr(bodyStart, tailStart - bodyStart), [&](std::string_view line, std::string_view lineBreak) {
        const std::optional<std::string_view> record = AddinRecordOf(line);
        if (!record) {
            out.append(line).append(lineBreak);
        } else if (!IsOwnAddinRecord(*record)) {
            out.append("Addin").append(std::to_string(number++)).append("=").append(*record).append(lineBreak);
        }
    });
    out.append(text.substr(tailStart));
    return out;
}

std::optional<std::string> RewriteAddinSection(std::string_view text, std::string_view programFolder) {
    const AddinSection section = ReadAddinSection(text);
    if (section.bodyEmpty) return std::nullopt;
    return WriteAddinSection(section, programFolder);
}

TextKind ClassifyText(std::string_view bytes) {
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE) return TextKind::Utf16LittleEndian;
        if (b0 == 0xFE && b1 == 0xFF) return TextKind::Utf16BigEndian;
    }
    return bytes.find('\0') == std::string_view::npos ? TextKind::SingleByte : TextKind::HasNulBytes;
}

std::u16string Utf16Units(std::string_view bytes, bool bigEndian) {
    std::size_t start = 0;
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if ((b0 == 0xFF && b1 == 0xFE && !bigEndian) || (b0 == 0xFE && b1 == 0xFF && bigEndian)) start = 2;
    }
    std::u16string units;
    units.reserve((bytes.size() - start) / 2);
    for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
        const auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
        units.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    return units;
}
