/*
 * Detects the installed Sage once: the registered SDO engines from the registry, the release and
 * product name from the newest engine, and Sage's data folder among the candidates below the
 * all-users application data folder. The result is logged and cached by InstalledSage, and
 * ApplySageToAboutValues copies the engine texts into the About dialog's shared values.
 */
#include "sage/sage_detect_win.h"

#include <windows.h>

#include "common/library.h"
#include "common/library_win.h"
#include "common/log.h"
#include "sage/company_data.h"
#include "settings/settings.h"

namespace {

bool FolderExists(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

SageOnThisPc DetectSage() {
    SageOnThisPc sage;
    try {
        // If FindSdoEngines throws, engines stays empty, the version stays empty and the plain
        // product name below is used.
        sage.engines = FindSdoEngines(MRegistry::Registry(), [](const std::string& path) { return FileExists(path); });
    } catch (...) {
        // An unreadable registry is a PC without a detected Sage.
    }
    if (!sage.engines.empty()) {
        sage.version = sage.engines.front().release.version;
        sage.productName = SageProductName(sage.engines.front().release);
    } else {
        sage.productName = "Sage 50 Accounts";
    }
    // The first candidate with Sage's own data in it wins; else the first that exists.
    const std::vector<std::string> candidates =
        SageDataFolderCandidates(GetSpecialFolderPath("COMMON_APPDATA"), sage.version);
    // The first pass needs Practice or Demodata data. So if the year folder exists but is empty
    // while "Sage\Accounts" holds Practice, the latter wins. The second pass falls back to the
    // first candidate that merely exists, and the folder may still end up empty.
    for (const std::string& folder : candidates)
        if (FileExists(folder + "\\Practice\\Accdata\\" + kSetupFile) ||
            FileExists(folder + "\\Demodata\\Accdata\\" + kSetupFile)) {
            sage.dataFolder = folder;
            break;
        }
    if (sage.dataFolder.empty())
        for (const std::string& folder : candidates)
            if (FolderExists(folder)) {
                sage.dataFolder = folder;
                break;
            }

    const SageAboutTexts texts = DescribeSdoEngines(sage.engines);
    LogLine("Sage: " + (sage.engines.empty() ? std::string("no SDO engine registered")
                                              : "SDO engine " + texts.sdoInfo + ", ProgID \"" + texts.sdoProgId + "\"") +
            ", data folder \"" + sage.dataFolder + "\"");
    return sage;
}

const SageOnThisPc& InstalledSage() {
    // A function-local static runs DetectSage on the first call only; C++ makes that first
    // initialisation run once even when threads race.
    static const SageOnThisPc sage = DetectSage();
    return sage;
}

void ApplySageToAboutValues(const SageOnThisPc& sage, SharedValues& values) {
    // With no engine the values keep what they hold. The two region fields are set only when
    // DescribeSdoEngines fills them.
    if (sage.engines.empty()) return;
    const SageAboutTexts texts = DescribeSdoEngines(sage.engines);
    values.SdoProgId = texts.sdoProgId;
    values.SdoInfo = texts.sdoInfo;
    if (texts.regionDetail1) values.RegionDetail1 = *texts.regionDetail1;
    if (texts.regionDetail2) values.RegionDetail2 = *texts.regionDetail2;
}
