#pragma once
#include <string>

// The full path of Sage's settings file SAGE.INI: under the all-users
// application-data folder first, then in the Windows folder; empty when
// neither holds one.
std::string FindSageIni();

// The same search in the two folders given (either may be empty).
std::string FindSageIni(const std::string& commonAppData, const std::string& windowsFolder);
