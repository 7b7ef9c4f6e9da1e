/*
 * Text helpers with no Windows calls: fields split by a delimiter, folder and case handling, fixed
 * web and mail links, and checks on an opened file's link state and on the program's own temporary
 * file names. JudgeOpenedFile builds on PlainPathOf and UpperAscii, and LinkStateReason gives each
 * of its results a readable reason.
 */
#include "common/library.h"

#include <array>
#include <utility>

std::string GetField(std::string_view text, int n, std::string_view delim) {
    // With an empty delimiter the whole text is field 1 and there is no other field. Any n below 1
    // gives empty.
    if (n < 1 || delim.empty()) return n == 1 && delim.empty() ? std::string(text) : std::string();
    std::size_t start = 0;
    for (int field = 1;; ++field) {
        const std::size_t end = text.find(delim, start);
        // Fields count from 1, and an absent field is empty. GetField("a,b,c", 2, ",") is "b" and
        // field 4 is "". The last field runs to the end of the text.
        if (field == n) return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return {};
        start = end + delim.size();
    }
}

std::string AddBackslash(std::string_view folder) {
    std::string out(folder);
    if (out.empty() || out.back() != '\\') out += '\\';
    return out;
}

std::string TrimSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    // Only the space character is trimmed, not tabs or line breaks.
    return std::string(text.substr(first, last - first + 1));
}

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string SdoInfoText(std::string_view sdoInfo) {
    const std::string info = TrimSpaces(sdoInfo);
    return info.empty() ? std::string("Not Detected") : info;
}

namespace {
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kWebPages{{
    {"about", "https://www.pelto.co.uk/resellers"},
    {"abthelp", "https://www.pelto.co.uk/help/installation"},
    {"privacy", "https://www.pelto.co.uk/privacy"},
}};
}  // namespace

std::string WebPageUrl(std::string_view pageKey) {
    // Keys are matched after trimming and lowering, so " About " finds "about". An unknown key
    // gives an empty URL.
    const std::string key = LowerAscii(TrimSpaces(pageKey));
    for (const auto& [name, url] : kWebPages)
        if (name == key) return std::string(url);
    return {};
}

std::string MailtoUrl(std::string_view address) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "mailto:";
    for (const char ch : address) {
        const auto c = static_cast<unsigned char>(ch);
        // Unreserved characters and '@' pass through. Every other byte becomes %XY, so a space
        // gives %20 and '+' gives %2B.
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~' || c == '@';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string PlainPathOf(std::string_view finalPath) {
    constexpr std::string_view kUnc = "\\\\?\\UNC\\";
    constexpr std::string_view kLocal = "\\\\?\\";
    // The UNC form is tested first because it also starts with the local prefix. \\?\UNC\srv\s
    // becomes \\srv\s, and \\?\C:\a becomes C:\a.
    if (finalPath.substr(0, kUnc.size()) == kUnc) return "\\\\" + std::string(finalPath.substr(kUnc.size()));
    if (finalPath.substr(0, kLocal.size()) == kLocal) return std::string(finalPath.substr(kLocal.size()));
    return std::string(finalPath);
}

LinkState JudgeOpenedFile(bool reparsePoint, unsigned long links, std::string_view finalPath,
                          std::string_view wantedPath) {
    if (reparsePoint) return LinkState::ReparsePoint;
    // Any count other than exactly 1 is reported as hard-linked, 0 included.
    if (links != 1) return LinkState::HardLinked;
    // ASCII letters only are folded: a name that differs in any other way
    // is not the one looked for, and is rather left alone than written.
    if (finalPath.empty() || UpperAscii(PlainPathOf(finalPath)) != UpperAscii(PlainPathOf(wantedPath)))
        return LinkState::Elsewhere;
    return LinkState::Plain;
}

std::string_view LinkStateReason(LinkState state) {
    switch (state) {
    case LinkState::Plain: return {};
    case LinkState::ReparsePoint: return "it is a link (reparse point), not a file of its own";
    case LinkState::HardLinked: return "it has more than one name (a hard link)";
    case LinkState::Elsewhere: return "its folder leads elsewhere (a junction or link on the way)";
    }
    return {};
}

bool IsOwnTemporaryName(std::string_view fileName) {
    // Lengths 8 to 15 allow "qvt", then one to eight hex digits, then ".tmp". So qvt1A2B.tmp
    // passes, while qvt.tmp and qvtG1.tmp do not.
    if (fileName.size() < 3 + 1 + 4 || fileName.size() > 3 + 8 + 4) return false;
    if (LowerAscii(fileName.substr(0, 3)) != "qvt" || LowerAscii(fileName.substr(fileName.size() - 4)) != ".tmp")
        return false;
    const std::string_view digits = fileName.substr(3, fileName.size() - 7);
    return digits.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

bool IsStaleTemporary(unsigned long long lastWrite, unsigned long long now) {
    constexpr unsigned long long kHour = 60ull * 60 * 10'000'000;
    // Times are in 100-nanosecond units. A write time later than now is never stale, and one at
    // least an hour old always is.
    return lastWrite <= now && now - lastWrite >= kHour;
}

std::string ServerText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool blank = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Runs of control bytes, DEL and spaces become one space between words, and none is kept
        // at either end, so "a\t\n b " gives "a b".
        if (byte < 0x20 || byte == 0x7F || c == ' ') {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}
