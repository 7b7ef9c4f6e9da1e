#include "sage/sage_detect.h"

#include "common/library.h"
#include "settings/registry_query.h"
#include "settings/sdo_engine.h"

using namespace MRegistry;

const std::vector<SageRelease>& SageReleasesNewestFirst() {
    static const std::vector<SageRelease> releases = [] {
        std::vector<SageRelease> list;
        for (int version = 27; version >= 12; --version) {
            list.push_back({std::to_string(version), false});
            if (version == 14 || version == 15) list.push_back({std::to_string(version), true});
        }
        return list;
    }();
    return releases;
}

std::string SageProductName(const SageRelease& release) {
    if (release.instant) return "Sage Instant Accounts";
    int number = 0;
    for (const char c : release.version) {
        if (c < '0' || c > '9') return "Sage 50 Accounts";
        number = number * 10 + (c - '0');
    }
    // Sage sold releases 24 to 27 under the 50cloud name.
    return number >= 24 && number <= 27 ? "Sage 50cloud Accounts" : "Sage 50 Accounts";
}

std::string SageYearFolder(const std::string& version) {
    int number = 0;
    if (version.empty() || version.size() > 3) return {};
    for (const char c : version) {
        if (c < '0' || c > '9') return {};
        number = number * 10 + (c - '0');
    }
    return std::to_string(1994 + number);
}

namespace {

std::string ReadDefaultString(IRegistry& registry, const std::string& subKey) {
    KeyCloser key(registry);
    if (registry.OpenKey(HkeyClassesRoot, subKey, 0, KeyRead | KeyWow64_32Key, key.Out()) != ErrorSuccess) return {};
    const StringValue value = QueryStringValue(registry, key.Get(), "");
    return value.status == StringValue::Status::Ok ? value.text : std::string();
}

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<SdoEngine> FindSdoEngines(IRegistry& registry, const std::function<bool(const std::string&)>& fileExists) {
    std::vector<SdoEngine> engines;
    for (const SageRelease& release : SageReleasesNewestFirst()) {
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
