/*
 * Reads company data folders on disk. IsSageDataFolder tests for the setup file. ReadCompanyFacts
 * builds a company's name and data version from its COMPANY file and its path. FindAllCompanies
 * lists the subfolders of each given root, tests each one's ACCDATA folder and passes the hits
 * through ReadCompanyFacts into a quick access list. The detected Sage is passed in only for the
 * version fallback.
 */
#include "sage/company_data_win.h"

#include <windows.h>

#include <algorithm>

#include "common/library.h"
#include "common/library_win.h"

bool IsSageDataFolder(const std::string& path) {
    const std::string clean = CleanDataPath(path);
    // A path that is blank after cleaning is rejected before any file is looked for.
    return !clean.empty() && FileExists(AddBackslash(clean) + kSetupFile);
}

CompanyFacts ReadCompanyFacts(const std::string& dataPath, const SageOnThisPc& sage) {
    CompanyFacts facts;
    const std::string path = CleanDataPath(dataPath);
    facts.isData = IsSageDataFolder(path);
    if (!facts.isData) return facts;
    // Sage keeps a company's data in ACCDATA below the company's own folder.
    const std::string companyFolder = LowerAscii(LastPathPart(path)) == "accdata" ? CompanyFolderOf(path) : path;
    std::optional<std::string> name;
    // The company folder is empty when a path ending in ACCDATA has no backslash, and then the
    // name comes from the path alone.
    if (!companyFolder.empty()) name = CompanyNameFromText(ReadTextFile(companyFolder + "\\COMPANY"));
    facts.name = name ? *name : CompanyNameFromPath(path);
    facts.version = DataVersionFromPath(path);
    // The fallback version applies only when the path lies below Sage's data folder. The prefix is
    // compared without letter case and with a trailing backslash, so "...\Accounts2\X" does not
    // match "...\Accounts".
    if (facts.version.empty() && !sage.dataFolder.empty() &&
        LowerAscii(path).rfind(LowerAscii(AddBackslash(sage.dataFolder)), 0) == 0)
        facts.version = sage.version;
    return facts;
}

std::vector<QuickAccessEntry> FindAllCompanies(const std::vector<std::string>& folders, const SageOnThisPc& sage,
                                               const StillWorking& between) {
    std::vector<QuickAccessEntry> found;
    for (const std::string& root : folders) {
        // Blank roots are skipped; one that cannot be listed is skipped too.
        if (CleanDataPath(root).empty()) continue;
        const std::string base = AddBackslash(CleanDataPath(root));
        std::vector<std::string> names;
        WIN32_FIND_DATAA data{};
        HANDLE find = ::FindFirstFileA((base + "*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) continue;
        do {
            const std::string name = data.cFileName;
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..") names.push_back(name);
        } while (::FindNextFileA(find, &data));
        ::FindClose(find);
        // The names are sorted without letter case, so the result follows name order whatever
        // order the find calls give.
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return LowerAscii(a) < LowerAscii(b);
        });
        for (const std::string& name : names) {
            if (between) between();
            // Only the folder <root>\<name>\ACCDATA is tried: one level down, no deeper.
            const std::string path = base + name + "\\ACCDATA";
            if (!IsSageDataFolder(path)) continue;
            const CompanyFacts facts = ReadCompanyFacts(path, sage);
            // AddToQuickList merges rows by path, so a root listed twice does not double its
            // companies.
            AddToQuickList(found, {facts.name, facts.version, path});
        }
    }
    return found;
}
