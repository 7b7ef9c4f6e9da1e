/*
 * Parses version texts into ProgramVersion and orders them. ParseVersion takes the dotted numbers,
 * drops a leading "v" and any build details after "+", and keeps the rest as a pre-release suffix.
 * CompareVersions compares the numbers as digit strings and then the suffixes split by Pieces.
 * CompareVersionTexts and IsNewerVersion chain the two, and treat unparsable text as giving no
 * order.
 */
#include "update/version_compare.h"

#include <algorithm>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string WithoutLeadingZeros(std::string_view digits) {
    const auto first = digits.find_first_not_of('0');
    // All zeros give "0", so "007" and "7" become the same text for CompareNumbers.
    return first == std::string_view::npos ? std::string("0") : std::string(digits.substr(first));
}

// Digit strings without leading zeros: the longer is the larger, else the
// first difference decides. No number is too long for this.
int CompareNumbers(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool ValidSuffix(std::string_view text) {
    // An empty part is refused, so "1.2+" fails.
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return IsDigit(c) || IsLetter(c) || c == '.' || c == '-' || c == ' '; });
}

struct Piece {
    bool number;
    std::string text;
};

// "beta.10" -> beta, 10; "rc1" -> rc, 1: runs of digits and runs of letters.
std::vector<Piece> Pieces(std::string_view suffix) {
    std::vector<Piece> pieces;
    std::size_t i = 0;
    // Dots, dashes and blanks only separate runs and are dropped, so "rc-1" and "rc1" give the
    // same pieces.
    while (i < suffix.size()) {
        const char c = suffix[i];
        if (IsDigit(c) || IsLetter(c)) {
            const bool number = IsDigit(c);
            std::size_t end = i;
            while (end < suffix.size() && (number ? IsDigit(suffix[end]) : IsLetter(suffix[end]))) ++end;
            std::string text(suffix.substr(i, end - i));
            if (number) text = WithoutLeadingZeros(text);
            else std::transform(text.begin(), text.end(), text.begin(), Lower);
            pieces.push_back({number, std::move(text)});
            i = end;
        } else {
            ++i;
        }
    }
    return pieces;
}

int ComparePreReleases(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) {
        if (a.empty() && b.empty()) return 0;
        return a.empty() ? 1 : -1;  // the release follows its pre-releases
    }
    const auto left = Pieces(a), right = Pieces(b);
    for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
        const Piece& x = left[i];
        const Piece& y = right[i];
        // At the same position, a number sorts before a word, so "beta.2" is older than "beta.b".
        if (x.number != y.number) return x.number ? -1 : 1;
        const int order = x.number ? CompareNumbers(x.text, y.text) : x.text.compare(y.text);
        if (order != 0) return order < 0 ? -1 : 1;
    }
    // When one list starts with the other, the shorter is older: "beta" < "beta.1".
    if (left.size() == right.size()) return 0;
    return left.size() < right.size() ? -1 : 1;
}

}  // namespace

std::optional<ProgramVersion> ParseVersion(std::string_view text) {
    text = Trim(text);
    // "v" is dropped only before a digit; "vx" stays and then fails the digit test below.
    if (text.size() > 1 && (text[0] == 'v' || text[0] == 'V') && IsDigit(text[1])) text.remove_prefix(1);

    ProgramVersion version;
    std::size_t i = 0;
    for (;;) {
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        // Text without a leading digit, such as "beta" or "", is not a version.
        if (i == start) return std::nullopt;
        version.numbers.push_back(WithoutLeadingZeros(text.substr(start, i - start)));
        // A dot not followed by a digit ends the numbers but stays in rest, so "1.2." is refused
        // further down.
        if (i + 1 < text.size() && text[i] == '.' && IsDigit(text[i + 1])) {
            ++i;
            continue;
        }
        break;
    }

    std::string_view rest = text.substr(i);
    const auto plus = rest.find('+');
    if (plus != std::string_view::npos) {
        // The build part must be non-empty and without blanks. It is cut off before comparing, so
        // "1.2+abc" equals "1.2".
        const std::string_view build = rest.substr(plus + 1);
        if (build.empty() || build.find(' ') != std::string_view::npos || !ValidSuffix(build)) return std::nullopt;
        rest = rest.substr(0, plus);
    }
    if (rest.empty()) return version;

    // A "-" or blank introduces a suffix and is dropped with the blanks after it. A letter may
    // follow directly, as in "1.3b"; any other character refuses the text.
    if (rest[0] == '-' || rest[0] == ' ') rest = Trim(rest.substr(1));
    else if (!IsLetter(rest[0])) return std::nullopt;
    // Empty pieces means the suffix held only separators: "1.2-." is refused.
    if (!ValidSuffix(rest) || Pieces(rest).empty()) return std::nullopt;
    // The suffix is kept as written; comparison reduces it again through Pieces.
    version.preRelease = std::string(rest);
    return version;
}

int CompareVersions(const ProgramVersion& a, const ProgramVersion& b) {
    const std::size_t count = std::max(a.numbers.size(), b.numbers.size());
    static const std::string zero = "0";
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& x = i < a.numbers.size() ? a.numbers[i] : zero;
        const std::string& y = i < b.numbers.size() ? b.numbers[i] : zero;
        if (const int order = CompareNumbers(x, y); order != 0) return order;
    }
    return ComparePreReleases(a.preRelease, b.preRelease);
}

std::optional<int> CompareVersionTexts(std::string_view a, std::string_view b) {
    const auto left = ParseVersion(a);
    const auto right = ParseVersion(b);
    // Either text failing to parse gives nothing, which IsNewerVersion reads as not newer.
    if (!left || !right) return std::nullopt;
    return CompareVersions(*left, *right);
}

bool IsNewerVersion(std::string_view candidate, std::string_view current) {
    const auto order = CompareVersionTexts(candidate, current);
    return order && *order > 0;
}
