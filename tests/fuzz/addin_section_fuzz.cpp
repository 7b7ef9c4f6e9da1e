// Rewrites arbitrary text as SAGE.INI and checks what must always hold: the
// text around the section comes back unchanged, the own entry is Addin1, the
// keys run without gaps, and a second run changes nothing; taking the own
// entry out again undoes the rewrite of what it leaves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/library.h"
#include "sage/addin_section.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Bytes from 0xF0 up stand for the pieces a settings file is made of, so the
// fuzzer reaches deep paths without guessing "[SFWADDINS]" byte by byte.
constexpr std::string_view kTokens[16] = {
    "[SFWADDINS]", "[sfwAddIns]", "Addin", "addin", "=", ",", "a16.bmp", "A16.BMP",
    "Pelto Tools Menu", "\r\n", "\n", "\r", "\n[", "\r[", "    ", "Addin3=X,F,b,P.exe,,VAT,a16.bmp\r\n",
};
constexpr std::string_view kFolders[4] = {"C:\\Pelto\\Menu", "C:\\", "D:\\Tools\\", "\\\\srv\\share\\Q"};

std::string Expand(std::string_view raw) {
    std::string out;
    for (const char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0xF0) out += kTokens[b - 0xF0]; else out += c;
    }
    return out;
}

bool Blank(char c) {
    return c == ' ' || c == '\t';
}

// The first header that opens a line, blanks allowed before it.
std::size_t FindHeaderInsensitive(std::string_view text) {
    const std::string upper = UpperAscii(text);
    for (std::size_t i = upper.find("[SFWADDINS]"); i != std::string::npos; i = upper.find("[SFWADDINS]", i + 1)) {
        std::size_t start = i;
        while (start > 0 && Blank(text[start - 1])) --start;
        if (start == 0 || text[start - 1] == '\r' || text[start - 1] == '\n') return i;
    }
    return std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view folder = kFolders[data[0] & 3];
    const std::string_view raw(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string text = (data[0] & 4) ? std::string(raw) : Expand(raw);

    const AddinSection section = ReadAddinSection(text);
    const auto out = RewriteAddinSection(text, folder);
    if (!out) {
        Check(section.bodyEmpty && !section.headerAdded && section.tail.empty());
        Check(text.size() == section.head.size());
        return 0;
    }
    const std::string& rewritten = *out;

    // The head: the text up to its first header, or the whole text without
    // its trailing blanks and a header appended.
    if (section.headerAdded) {
        Check(FindHeaderInsensitive(text) == std::string::npos);
        std::size_t end = text.size();
        while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
        Check(section.head == text.substr(0, end) + "\r\n[SFWAddIns]");
    } else {
        const std::size_t header = FindHeaderInsensitive(text);
        Check(header != std::string::npos);
        Check(section.head == text.substr(0, header + 11));
        // The tail is the text's own end, from a "[" that opens a line.
        Check(text.size() >= section.head.size() + section.tail.size());
        Check(text.compare(text.size() - section.tail.size(), section.tail.size(), section.tail) == 0);
        if (!section.tail.empty()) {
            const char before = text[text.size() - section.tail.size() - 1];
            const std::size_t bracket = section.tail.find_first_not_of(" \t");
            Check(bracket != std::string::npos && section.tail[bracket] == '[' && (before == '\n' || before == '\r'));
        }
    }
    Check(rewritten.compare(0, section.head.size(), section.head) == 0);
    Check(rewritten.size() >= section.head.size() + section.tail.size());
    Check(rewritten.compare(rewritten.size() - section.tail.size(), section.tail.size(), section.tail) == 0);

    // The body: own entry first, then every kept record, numbered 2, 3, ...
    std::string_view body(rewritten);
    body = body.substr(section.head.size(), body.size() - section.head.size() - section.tail.size());
    Check(body.substr(0, 2) == "\r\n");
    body.remove_prefix(2);
    std::size_t number = 1;
    std::size_t kept = 0;
    while (!body.empty()) {
        const std::size_t end = body.find("\r\n");
        Check(end != std::string_view::npos);
        const std::string_view line = body.substr(0, end);
        const std::string key = "Addin" + std::to_string(number) + "=";
        Check(line.substr(0, key.size()) == key);
        const std::string_view record = line.substr(key.size());
        if (number == 1) {
            Check(record == OwnAddinRecord(folder));
        } else {
            Check(kept < section.records.size() && record == section.records[kept].text);
            Check(record.find_first_of("\r\n") == std::string_view::npos);
            ++kept;
        }
        ++number;
        body.remove_prefix(end + 2);
    }
    Check(kept == section.records.size());

    const auto again = RewriteAddinSection(rewritten, folder);
    Check(again && *again == rewritten);

    // Unregistering takes the own entry out and keeps everything else; a
    // register and an unregister of what it leaves give the same bytes.
    const auto removed = RemoveOwnAddinEntries(rewritten);
    Check(removed && removed->compare(0, section.head.size(), section.head) == 0);
    Check(removed->size() >= section.head.size() + section.tail.size());
    Check(removed->compare(removed->size() - section.tail.size(), section.tail.size(), section.tail) == 0);
    const AddinSection left = ReadAddinSection(*removed);
    Check(left.records.size() == section.records.size());
    for (std::size_t i = 0; i < left.records.size(); ++i) Check(left.records[i].text == section.records[i].text);
    const auto registered = RewriteAddinSection(*removed, folder);
    Check(registered && *registered == rewritten);
    Check(RemoveOwnAddinEntries(*registered) == removed);
    return 0;
}
