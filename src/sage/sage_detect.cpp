#include "sage/sage_detect.h"

#include <optional>

#include "common/library.h"
#include "settings/registry_query.h"
#include "sage/sdo_engine.h"

using namespace MRegistry;

namespace {

// Release 12 was Sage's 2006 release, and each year has brought the next.
constexpr int kYearOfReleaseZero = 1994;

// The number a text of one to four digits stands for; -1 for anything else.
int SmallNumber(const std::string& text) {
    if (text.empty() || text.size() > 4) return -1;
    int number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

}  // namespace

std::string SageProductName(const SageRelease& release) {
    if (release.instant) return "Sage Instant Accounts";
    const int number = SmallNumber(release.version);
    // Sage sold releases 24 to 27 under the 50cloud name.
    return number >= 24 && number <= 27 ? "Sage 50cloud Accounts" : "Sage 50 Accounts";
}

std::string SageYearFolder(const std::string& version) {
    const int release = version.size() <= 3 ? SmallNumber(version) : -1;
    return release < 0 ? std::string() : std::to_string(kYearOfReleaseZero + release);
}

std::string SageReleaseOfYearFolder(const std::string& year) {
    const int number = year.size() == 4 ? SmallNumber(year) : -1;
    return number >= kYearOfReleaseZero + 12 && number <= 2099 ? std::to_string(number - kYearOfReleaseZero) : std::string();
}

namespace {

std::string ReadDefaultString(IRegistry& registry, const std::string& subKey) {
    KeyCloser key(registry);
    if (registry.OpenKey(HkeyClassesRoot, subKey, 0, KeyRead | KeyWow64_32Key, key.Out()) != ErrorSuccess) return {};
    const StringValue value = QueryStringValue(registry, key.Get(), "");
    return value.status == StringValue::Status::Ok ? value.text : std::string();
}

// A class identifier as the registry writes it: "{" 8-4-4-4-12 hex digits "}".
// Anything else in a ProgID's CLSID value must not be used to build a key path.
bool IsClassIdText(const std::string& text) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    for (std::size_t i = 1; i < 37; ++i) {
        const char c = text[i];
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// An engine of a release after the class table: its identifier leads to its
// class, and the class to its server, as for the table's releases.
std::optional<SdoEngine> FindEngineByProgId(IRegistry& registry, int release) {
    SdoEngine engine;
    engine.release = {std::to_string(release), false};
    const std::string progId = SdoEngineProgId(engine.release.version);
    const std::string classId = TrimSpaces(ReadDefaultString(registry, progId + "\\CLSID"));
    if (!IsClassIdText(classId)) return std::nullopt;
    engine.serverPath = ReadDefaultString(registry, "CLSID\\" + classId + "\\InprocServer32");
    engine.folder = FolderOf(engine.serverPath);
    if (engine.folder.empty()) return std::nullopt;
    engine.progId = progId;
    return engine;
}

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string SdoEngineProgId(const std::string& version) { return "SDOEngine." + version; }

std::vector<SdoEngine> FindSdoEngines(IRegistry& registry, const std::function<bool(const std::string&)>& fileExists) {
    std::vector<SdoEngine> engines;
    for (int release = kLastReleaseByProgId; release >= kFirstReleaseByProgId; --release) {
        std::optional<SdoEngine> engine;
        try {
            engine = FindEngineByProgId(registry, release);
        } catch (...) {
            // An unreadable registration is a release not found; the others still count.
        }
        if (!engine) continue;
        engine->fileMissing = !fileExists || !fileExists(engine->serverPath);
        engines.push_back(std::move(*engine));
    }
    for (const SageRelease& release : SdoEngineClassReleases()) {
        SdoEngine engine;
        engine.release = release;
        engine.folder = GetSdoEngineFolder(registry, release.version, release.instant ? "I" : "");
        if (engine.folder.empty()) continue;
        try {
            const std::string serverKey(SdoEngineClassKey(SdoVersionKey(release.version, release.instant ? "I" : "")));
            const std::string classKey = serverKey.substr(0, serverKey.rfind('\\'));
            engine.serverPath = ReadDefaultString(registry, serverKey);
            engine.progId = TrimSpaces(ReadDefaultString(registry, classKey + "\\ProgID"));
        } catch (...) {
            // What could be read stays; the folder alone still names the release.
        }
        engine.fileMissing = engine.serverPath.empty() || !fileExists || !fileExists(engine.serverPath);
        engines.push_back(std::move(engine));
    }
    return engines;
}

SageAboutTexts DescribeSdoEngines(const std::vector<SdoEngine>& engines) {
    SageAboutTexts texts;
    if (engines.empty()) return texts;
    const SdoEngine& used = engines.front();
    texts.sdoProgId = used.progId;
    // Support reads the release and the engine file here; a file that is not
    // where its registration says explains an SDO that cannot start.
    texts.sdoInfo = "v" + used.release.version + (used.release.instant ? " Instant " : " ") +
                    FileNameOf(used.serverPath) + (used.fileMissing ? " (file missing)" : "");
    for (std::size_t i = 1; i < engines.size(); ++i)
        texts.sdoInfo += (i == 1 ? ", also v" : ", v") + engines[i].release.version + (engines[i].release.instant ? "I" : "");
    // The release is already in the SDO text; the region line names the product.
    const std::string product = SageProductName(used.release);
    texts.regionDetail1 = product;
    texts.regionDetail2 = product;
    return texts;
}

std::vector<std::string> SageDataFolderCandidates(const std::string& commonAppData, const std::string& version) {
    std::vector<std::string> folders;
    if (TrimSpaces(commonAppData).empty()) return folders;
    const std::string accounts = AddBackslash(commonAppData) + "Sage\\Accounts";
    const std::string year = SageYearFolder(version);
    if (!year.empty()) folders.push_back(accounts + "\\" + year);
    folders.push_back(accounts);
    return folders;
}
