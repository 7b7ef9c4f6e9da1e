#pragma once
#include <optional>
#include <string>

#include "sage/sage_application.h"

// Asks the Sage running in this session, under the identifier given, for its
// data path and user name. Only a running Sage is asked: nothing is ever
// started for it. Nothing when none runs or its object cannot be reached.
// Reading the values may take a moment while Sage is busy.
std::optional<ApplicationObjectAnswer> AskRunningSage(const std::string& progId = kSageApplicationProgId);
