#pragma once
#include <string>

#include "menu/sage_registration.h"

// Registers with, or unregisters from, the SAGE.INI at sageIniPath (empty
// when none was found) for the program in programFolder, with the same
// safety as the menu's rewrite: read once, written atomically and only
// while the file still holds what was read.
RegistrationResult RunSageRegistration(SageRegistration what, const std::string& sageIniPath,
                                       const std::string& programFolder);
