#pragma once
#include <optional>
#include <string>

#include "sage/sage_application.h"

// The Sage running in this session, asked through its application object.
// Only a running Sage is asked: nothing is ever started for it. Reading a
// value may take a moment while Sage is busy, so each asks only for what it
// needs.

// Its data path and user name, under the identifier given. Nothing when none
// runs or its object cannot be reached.
std::optional<ApplicationObjectAnswer> AskRunningSage(const std::string& progId = kSageApplicationProgId);

// The data path of the company it has open; empty when none runs or it would
// not say.
std::string RunningSageDataPath();
