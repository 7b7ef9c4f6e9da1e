/*
 * Turns the update server's XML answer into an UpdateOffer. ReadUpdateAnswer checks its fields in
 * a fixed order and reports the first problem as Invalid; a missing or older version is NoUpdate.
 * Small codecs (hex both ways, Base64 decoding) serve the hash and the signature. The rest builds
 * the texts the check relies on: the request path, the exact statement the signature is verified
 * against, the local installer name, the shell verb, the log record and the progress line.
 */
#include "update/update_offer.h"

#include <algorithm>
#include <charconv>

#include "common/library.h"
#include "update/version_compare.h"

namespace {

// Strips spaces, tabs, CR and LF from both ends; inner whitespace is kept.
std::string Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// Accepts both cases, so "aF" and "Af" give the same byte; -1 marks a non-hex character.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Standard alphabet only: '-' and '_' give -1, as does '=', which Base64Bytes handles before
// calling this.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// A file name the download can be saved under as it is: no path, no device
// name tricks, and an installer's extension.
bool PlainInstallerName(const std::string& name) {
    // Five is the shortest possible name, "a.exe". A leading dot is refused, and so are names
    // longer than 100 characters.
    if (name.size() < 5 || name.size() > 100 || name.front() == '.') return false;
    // The character set admits no slash, backslash, colon or space, so the name cannot hold a path
    // or a drive.
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_';
    });
    // The extension check ignores case, so "Setup.EXE" passes.
    return plain && LowerAscii(name.substr(name.size() - 4)) == ".exe";
}

AnswerReading Invalid(std::string problem) {
    AnswerReading reading;
    reading.kind = AnswerKind::Invalid;
    reading.problem = std::move(problem);
    return reading;
}

}  // namespace

// Both values are query-escaped, so a space or '&' in the program name cannot split the query.
std::string UpdateCheckPath(std::string_view program, std::string_view ownVersion) {
    return "/updates/l50upd.asp?mode=check&name=" + QueryEscape(program) + "&ver=" + QueryEscape(ownVersion);
}

// Order matters: the program name is matched before the version is looked at, and the version
// before the URL. An answer for another program is Invalid even when it holds no update.
AnswerReading ReadUpdateAnswer(const XmlElement& root, std::string_view program, std::string_view ownVersion,
                               bool allowLoopbackHttp) {
    if (root.name != "update") return Invalid("the answer is not an update answer (<" + root.name + ">)");
    UpdateOffer offer;
    offer.name = ServerText(root.Attribute("name"));
    // Compared without regard to case, so "Prog" matches "PROG".
    if (LowerAscii(offer.name) != LowerAscii(program))
        return Invalid("the answer is for \"" + offer.name + "\", not for " + std::string(program));

    offer.version = ServerText(root.ChildText("version"));
    // An empty version means the server has nothing to offer; it is not treated as an error.
    if (offer.version.empty()) return AnswerReading{AnswerKind::NoUpdate, offer, {}};
    if (!ParseVersion(offer.version)) return Invalid("the version \"" + offer.version + "\" is not readable");
    // A readable version that is not newer than ours is also NoUpdate, so the download fields are
    // never checked.
    if (!IsNewerVersion(offer.version, ownVersion)) return AnswerReading{AnswerKind::NoUpdate, offer, {}};

    const std::string urlText = ServerText(root.ChildText("url"));
    const auto url = ParseHttpUrl(urlText);
    if (!url) return Invalid("the download address \"" + urlText + "\" is not readable");
    // UrlRefusal gets the loopback flag, so plain HTTP is allowed only under the same setting as
    // the answer.
    if (const auto refusal = UrlRefusal(*url, allowLoopbackHttp)) return Invalid("the download " + *refusal);
    offer.url = *url;
    offer.fileName = UrlFileName(*url);
    if (!PlainInstallerName(offer.fileName))
        return Invalid("the download \"" + offer.fileName + "\" is not a program installer (*.exe)");

    const std::string sizeText = ServerText(root.ChildText("size"));
    // from_chars must consume the whole text. "12ab" and " 12" both fail, and so does a size of
    // zero.
    const auto [end, error] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), offer.size);
    if (sizeText.empty() || error != std::errc() || end != sizeText.data() + sizeText.size() || offer.size == 0)
        return Invalid("the download size \"" + sizeText + "\" is not readable");
    if (offer.size > kMaxPackageBytes) return Invalid("the download is larger than any update of this program");

    // 64 hex digits make 32 bytes. Any other length, or a non-hex character, is Invalid.
    const auto hash = HexBytes(Trimmed(root.ChildText("sha256")));
    if (!hash || hash->size() != 32) return Invalid("the download's SHA-256 is not readable");
    std::copy(hash->begin(), hash->end(), offer.sha256.begin());

    // An absent or blank signature leaves offer.signature empty, which is still a valid answer;
    // Check refuses such an offer without downloading it.
    const std::string signatureText = Trimmed(root.ChildText("signature"));
    if (!signatureText.empty()) {
        const auto signature = Base64Bytes(signatureText);
        // A P-256 signature is 64 bytes, which is 88 Base64 characters ending in "==".
        if (!signature || signature->size() != 64) return Invalid("the download's signature is not readable");
        offer.signature.emplace();
        std::copy(signature->begin(), signature->end(), offer.signature->begin());
    }
    offer.notes = ServerText(root.ChildText("notes"));
    return AnswerReading{AnswerKind::Update, offer, {}};
}

// These exact bytes are what the release key signs. Any change to the labels, order, newlines or
// hex case would make every existing signature fail.
std::string SignedStatement(std::string_view name, std::string_view version, std::uint64_t size,
                            const std::array<std::uint8_t, 32>& sha256) {
    return "Pelto update\nname=" + std::string(name) + "\nversion=" + std::string(version) +
           "\nsize=" + std::to_string(size) + "\nsha256=" + HexText(sha256.data(), sha256.size()) + "\n";
}

// Lowercase, two digits per byte: {0x0a, 0xff} gives "0aff".
std::string HexText(const std::uint8_t* bytes, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// "0aFF" gives {0x0a, 0xff}. An odd length or any non-hex character gives nullopt, and an empty
// text gives an empty vector.
std::optional<std::vector<std::uint8_t>> HexBytes(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexValue(text[i]), low = HexValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::optional<std::vector<std::uint8_t>> Base64Bytes(std::string_view text) {
    std::string clean;
    for (const char c : text)
        if (c != ' ' && c != '\r' && c != '\n' && c != '\t') clean += c;
    // After whitespace is removed the text must come in whole groups of four characters.
    if (clean.empty() || clean.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < clean.size(); i += 4) {
        int values[4];
        int padding = 0;
        for (int j = 0; j < 4; ++j) {
            const char c = clean[i + j];
            if (c == '=') {
                // Padding only at the very end, and at most two.
                if (i + 4 != clean.size() || j < 2) return std::nullopt;
                values[j] = 0;
                ++padding;
            } else {
                if (padding > 0) return std::nullopt;
                values[j] = Base64Value(c);
                if (values[j] < 0) return std::nullopt;
            }
        }
        // Four six-bit values make 24 bits. For "QQ==", each Q is 16, so group is 0x410000, which
        // gives the one byte 0x41.
        const std::uint32_t group = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(group));
    }
    return bytes;
}

std::string UpdateCheckRecord(const std::string& dayMonthYearTime, std::string_view result) {
    return dayMonthYearTime + " " + std::string(result);
}

const char* InstallerVerb(bool programFolderWritable) { return programFolderWritable ? "open" : "runas"; }

// Returns empty when the version does not parse, which Check treats as having no place for the
// download.
std::string LocalInstallerName(std::string_view program, std::string_view version) {
    const auto parsed = ParseVersion(version);
    if (!parsed) return {};
    // Keeps ASCII letters and digits and replaces every other character with '-', so "My App"
    // becomes "My-App".
    const auto plain = [](std::string_view text) {
        std::string kept;
        for (const char c : text)
            kept += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '-';
        return kept;
    };
    std::string name = plain(program).substr(0, 40);
    if (name.empty()) name = "update";
    name += '-';
    // Version numbers are appended until the name reaches 80 characters, each cut to 10, so a very
    // long version cannot grow the name without limit.
    for (std::size_t i = 0; i < parsed->numbers.size() && name.size() < 80; ++i) {
        if (i > 0) name += '.';
        name.append(parsed->numbers[i], 0, 10);
    }
    // With numbers 2, 1 and 0 and pre-release "beta", "My App" gives
    // "My-App-2.1.0-beta-setup.exe".
    if (!parsed->preRelease.empty()) {
        name += '-';
        name.append(plain(parsed->preRelease), 0, 20);
    }
    name.append("-setup.exe");
    return name;
}

std::string DownloadingText(std::uint64_t received, std::uint64_t total) {
    std::string text = "Update Found - Downloading";
    // With 512 of 2048 bytes this shows 25%. The value is capped at 100, and with no known total
    // no percentage is shown.
    if (total > 0) text += " " + std::to_string(std::min<std::uint64_t>(100, received * 100 / total)) + "%";
    return text;
}
