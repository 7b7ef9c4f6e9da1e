#include "menu/version_block.h"

#include "common/library.h"

namespace {

std::u16string UnitsOf(std::string_view block) {
    std::u16string units(block.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto lo = static_cast<unsigned char>(block[2 * i]);
        const auto hi = static_cast<unsigned char>(block[2 * i + 1]);
        units[i] = static_cast<char16_t>(lo | (hi << 8));
    }
    return units;
}

std::u16string Widen(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Where the value of the key found at p starts. In a string table the key
// starts two code units after a 4-byte boundary and its value starts on the
// next one, so one NUL after the key's own terminator is padding only when
// the terminator leaves the position off that boundary. An even-length key
// needs no padding: a NUL there is the (empty) value itself.
std::size_t ValueStart(const std::u16string& text, std::size_t p, std::size_t keyLength) {
    std::size_t q = p + keyLength + 1;
    if (q >= text.size()) return text.size();
    if (q % 2 == 1 && text[q] == u'\0') return q + 1;
    return q;
}

// A text entry that declares no value at all (value length 0) may have no
// terminator either; what follows it is the next entry, not its value.
bool DeclaresNoValue(const std::u16string& text, std::size_t p, std::size_t q) {
    return q % 2 == 0 && q < text.size() && text[q] != u'\0' && p >= 2 && text[p - 2] == 0 && text[p - 1] <= 1;
}

}  // namespace

VersionEntries16 SearchVersionBlock(std::string_view block) {
    const std::u16string text = UnitsOf(block);
    VersionEntries16 entries;
    for (std::size_t i = 0; i < kVersionKeyCount; ++i) {
        const std::u16string key = Widen(GetField(kVersionKeyList, static_cast<int>(i) + 1, ";"));
        entries[i] = key;
        const std::size_t p = text.find(key);
        if (p == std::u16string::npos) continue;
        const std::size_t q = ValueStart(text, p, key.size());
        entries[i] += u": ";
        if (DeclaresNoValue(text, p, q)) continue;
        // A block with no NUL after the value cannot come from a resource
        // compiler; the value then runs to the end of the block.
        const std::size_t e = std::min(text.find(u'\0', q), text.size());
        entries[i].append(text, q, e - q);
    }
    return entries;
}

std::string CommentsFromVersionData(const std::optional<VersionEntries>& entries) {
    if (!entries) return {};
    for (const std::string& entry : *entries) {
        const std::string trimmed = TrimSpaces(entry);
        if (UpperAscii(TrimSpaces(GetField(trimmed, 1, ":"))) != "COMMENTS") continue;
        // Everything after the key's colon: a comment may hold colons itself.
        const std::size_t colon = trimmed.find(':');
        return colon == std::string::npos ? std::string() : TrimSpaces(std::string_view(trimmed).substr(colon + 1));
    }
    return {};
}
