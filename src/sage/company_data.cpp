/*
 * Keeps the quick access list of company data folders in the global settings as numbered rows plus
 * a count, and works out folder names, company names and Sage releases from path text. Loading
 * reads the count and then each row. Saving writes the rows, empties rows left over from a longer
 * list, and writes the count last. SaveDataPathChoice wraps that save with a record of every
 * earlier value, so a failed write can be put back. The path helpers pass their input through
 * CleanDataPath first, so blanks around a path, trailing backslashes and letter case do not change
 * a comparison or a derived name.
 */
#include "sage/company_data.h"

#include <algorithm>
#include <utility>

#include "common/library.h"
#include "sage/sage_detect.h"

namespace {

// Rows are numbered from 1, so Key(3) is the prefix followed by "3".
std::string Key(std::size_t n) { return kQuickListKeyPrefix + std::to_string(n); }

// A count that is empty after trimming, or holds any character that is not a digit (a sign or an
// inner blank), gives 0, so the list loads empty rather than guessed; "12" gives 12.
std::size_t StoredCount(const SettingGetter& get) {
    const std::string text = TrimSpaces(get(kQuickListCountKey, "0"));
    std::size_t count = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        count = count * 10 + static_cast<std::size_t>(c - '0');
        if (count > 1000) return 1000;  // a damaged count must not send us reading forever
    }
    return count;
}

// Splits on every backslash and keeps empty pieces, so "\\srv\a" gives "", "", "srv", "a" and "a\"
// gives "a", "". The <= lets an empty path give one empty part.
std::vector<std::string> Parts(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = path.find('\\', start);
        parts.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

}  // namespace

// The fields are joined without escaping. The company goes last because the parser gives it
// everything after the second bar, so a bar in the company name survives the round trip.
std::string QuickListRow(const QuickAccessEntry& entry) {
    return entry.path + "|" + entry.version + "|" + entry.company;
}

// Only the first two bars split the row: "C:\D|27|A|B" gives path "C:\D", version "27" and company
// "A|B". A row with fewer than two bars gives nothing, and that includes the "" that SaveQuickList
// writes into emptied rows. The path is kept untrimmed, but it must not be only blanks.
std::optional<QuickAccessEntry> ParseQuickListRow(const std::string& row) {
    const std::size_t first = row.find('|');
    if (first == std::string::npos) return std::nullopt;
    const std::size_t second = row.find('|', first + 1);
    if (second == std::string::npos) return std::nullopt;
    QuickAccessEntry entry;
    entry.path = row.substr(0, first);
    entry.version = row.substr(first + 1, second - first - 1);
    entry.company = row.substr(second + 1);
    if (TrimSpaces(entry.path).empty()) return std::nullopt;
    return entry;
}

std::vector<QuickAccessEntry> LoadQuickList(const SettingGetter& get) {
    std::vector<QuickAccessEntry> list;
    const std::size_t count = StoredCount(get);
    // A row that does not parse is skipped without renumbering, so the list can be shorter than
    // the stored count.
    for (std::size_t n = 1; n <= count; ++n)
        if (auto entry = ParseQuickListRow(get(Key(n), ""))) list.push_back(std::move(*entry));
    return list;
}

void SaveQuickList(const std::vector<QuickAccessEntry>& entries, const SettingGetter& get, const SettingSaver& save) {
    // The old count is read before any write so that leftover rows can be emptied. With 5 stored
    // and 3 entries, rows 1 to 3 are written, rows 4 and 5 are set to "", and the count becomes
    // "3".
    const std::size_t before = StoredCount(get);
    for (std::size_t n = 1; n <= entries.size(); ++n) save(Key(n), QuickListRow(entries[n - 1]));
    for (std::size_t n = entries.size() + 1; n <= before; ++n) save(Key(n), "");
    save(kQuickListCountKey, std::to_string(entries.size()));
}

void SaveDataPathChoice(const std::string& path, const std::vector<QuickAccessEntry>* list, const SettingGetter& get,
                        const SettingSaver& save) {
    // Every key the choice may write, with what it held before.
    std::vector<std::pair<std::string, std::string>> before;
    // The keys are recorded in the order they will be written: the data path, then rows 1 to rows,
    // then the count. So before[i] is the key of the i-th write.
    before.emplace_back(kDataPathKey, get(kDataPathKey, ""));
    if (list) {
        // The larger of the two sizes covers every row SaveQuickList may write or empty. With 5
        // stored and 3 new, rows 1 to 5 are recorded. With 2 stored and 4 new, rows 1 to 4 are
        // recorded.
        const std::size_t rows = std::max(StoredCount(get), list->size());
        for (std::size_t n = 1; n <= rows; ++n) before.emplace_back(Key(n), get(Key(n), ""));
        before.emplace_back(kQuickListCountKey, get(kQuickListCountKey, ""));
    }
    std::size_t written = 0;
    // written grows only after save returns, so it counts the writes that completed. The write
    // that threw is index written in before.
    const SettingSaver counted = [&](const std::string& key, const std::string& value) {
        save(key, value);
        ++written;
    };
    try {
        counted(kDataPathKey, path);
        if (list) SaveQuickList(*list, get, counted);
    } catch (...) {
        // Put back what was written (the failed write may have half happened
        // too), newest first; a failure here leaves the rest as it was.
        for (std::size_t i = std::min(written + 1, before.size()); i-- > 0;) {
            // Counting down from min(written + 1, before.size()) restores newest first. For
            // example, a throw on the third write (written is 2) restores before[2], before[1] and
            // before[0]. Each restore swallows its own failure so that the others are still tried.
            try {
                save(before[i].first, before[i].second);
            } catch (...) {
            }
        }
        // The original failure is thrown on, never one from a restore.
        throw;
    }
}

// For a network path, both the server and the share must have at least one character. "\\ser" and
// "\\srv\" give false, "\\srv\s" gives true, and "\\\x" gives false because the server is empty.
// Any other path is worth checking when something is left after cleaning.
bool PathWorthChecking(const std::string& path) {
    const std::string clean = TrimSpaces(path);
    if (clean.rfind("\\\\", 0) != 0) return !CleanDataPath(clean).empty();
    // "\\server\share" at least, both named.
    const std::size_t serverEnd = clean.find('\\', 2);
    if (serverEnd == std::string::npos || serverEnd == 2) return false;
    const std::size_t shareEnd = clean.find('\\', serverEnd + 1);
    return (shareEnd == std::string::npos ? clean.size() : shareEnd) > serverEnd + 1;
}

std::string CleanDataPath(const std::string& typed) {
    // Trailing backslashes are removed one at a time, but a three-character drive root stays:
    // "C:\Data\\" becomes "C:\Data", "C:\\" becomes "C:\", and a lone "\" is kept.
    std::string path = TrimSpaces(typed);
    while (path.size() > 1 && path.back() == '\\' && !(path.size() == 3 && path[1] == ':')) path.pop_back();
    return path;
}

bool SamePath(const std::string& a, const std::string& b) {
    return LowerAscii(CleanDataPath(a)) == LowerAscii(CleanDataPath(b));
}

// Linear search; the first row whose path matches after cleaning and lowering wins.
std::optional<std::size_t> FindInQuickList(const std::vector<QuickAccessEntry>& list, const std::string& path) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (SamePath(list[i].path, path)) return i;
    return std::nullopt;
}

bool AddToQuickList(std::vector<QuickAccessEntry>& list, const QuickAccessEntry& entry) {
    QuickAccessEntry clean = entry;
    clean.path = CleanDataPath(entry.path);
    if (clean.path.empty()) return false;
    // A matching row is replaced whole in its place, with the path cleaned. A blank path also
    // gives false, so false means either nothing was added or the row was refreshed.
    if (const auto at = FindInQuickList(list, clean.path)) {
        list[*at] = clean;
        return false;
    }
    list.push_back(clean);
    return true;
}

bool RemoveFromQuickList(std::vector<QuickAccessEntry>& list, const std::string& path) {
    const auto at = FindInQuickList(list, path);
    if (!at) return false;
    // Only the first match is removed; the rows after it keep their order.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*at));
    return true;
}

std::string FolderOfFile(const std::string& file) {
    const std::size_t slash = file.rfind('\\');
    // The backslash is kept in the cut so that a file at a drive root gives "C:\" and not "C:".
    // "C:\D\a.sdo" gives "C:\D".
    return slash == std::string::npos ? std::string() : CleanDataPath(file.substr(0, slash + 1));
}

// Cleaning first stops a trailing backslash from leaving an empty last part: "C:\Co.000\ACCDATA\"
// gives "C:\Co.000", and "C:\Data" gives "C:".
std::string CompanyFolderOf(const std::string& dataPath) {
    const std::string path = CleanDataPath(dataPath);
    const std::size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string LastPathPart(const std::string& path) {
    const std::string clean = CleanDataPath(path);
    const std::size_t slash = clean.rfind('\\');
    // With no backslash the whole cleaned path is the last part. "C:\" gives "".
    return slash == std::string::npos ? clean : clean.substr(slash + 1);
}

std::string CompanyNameFromPath(const std::string& dataPath) {
    const std::string path = CleanDataPath(dataPath);
    const std::string last = LastPathPart(path);
    std::string name = last;
    // Examples: "C:\Co.000\ACCDATA" gives "Co.000". "D:\ACCDATA" looks up "D:", which ends in a
    // colon, so the whole path "D:\ACCDATA" is returned. A bare "ACCDATA" finds no folder above it
    // and is returned as it is.
    if (LowerAscii(last) == "accdata") name = LastPathPart(CompanyFolderOf(path));
    const bool bare = name.empty() || name.back() == ':' || LowerAscii(name) == "accdata";
    return bare ? path : name;
}

std::optional<std::string> CompanyNameFromText(const std::string& text) {
    std::size_t start = 0;
    // CR and LF each end a line, so a CRLF leaves an empty line that is skipped. Only the first
    // non-blank line decides: if it looks like a path, holds a control character or is over 120
    // characters, nothing is returned and later lines are not tried.
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = TrimSpaces(text.substr(start, end - start));
        start = end + 1;
        if (line.empty()) continue;
        const bool looksLikePath = line.find(":\\") != std::string::npos || line.rfind("\\\\", 0) == 0;
        bool printable = true;
        for (const char c : line)
            if (static_cast<unsigned char>(c) < 0x20) printable = false;
        if (looksLikePath || !printable || line.size() > 120) return std::nullopt;
        return line;
    }
    return std::nullopt;
}

std::string DataVersionFromPath(const std::string& path) {
    const std::vector<std::string> parts = Parts(CleanDataPath(path));
    // Only Sage's own layout counts: "...\Sage\Accounts\<year>\<company>\...".
    // A year in a folder of the user's own ("\\srv\Accounts\2019\Smith")
    // says nothing about the release that wrote the data.
    for (std::size_t i = 2; i + 1 < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (LowerAscii(parts[i - 1]) != "accounts" || LowerAscii(parts[i - 2]) != "sage") continue;
        if (std::string release = SageReleaseOfYearFolder(part); !release.empty()) return release;
    }
    return {};
}
