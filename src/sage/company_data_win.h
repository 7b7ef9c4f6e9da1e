#pragma once
#include <functional>
#include <string>
#include <vector>

#include "sage/company_data.h"
#include "sage/sage_detect_win.h"

// A folder is Sage company data when it holds setup.dta.
bool IsSageDataFolder(const std::string& path);

// What the data folder tells of its company, without Sage's SDO engine (it
// needs a Sage user's logon to open a company): the name from the COMPANY
// file in the company's folder, else that folder's name; the data version
// from Sage's year folder in the path, else the release in use when the data
// lies in its data folder.
struct CompanyFacts {
    bool isData = false;
    std::string name;
    std::string version;
};
CompanyFacts ReadCompanyFacts(const std::string& dataPath, const SageOnThisPc& sage);

// Every company data folder ("<folder>\<company>\ACCDATA" holding setup.dta)
// one level below each of folders, in folder and name order. between, when
// given, is called before each folder is looked at (a long scan lets the
// please-wait notice run).
using StillWorking = std::function<void()>;
std::vector<QuickAccessEntry> FindAllCompanies(const std::vector<std::string>& folders, const SageOnThisPc& sage,
                                               const StillWorking& between = {});
