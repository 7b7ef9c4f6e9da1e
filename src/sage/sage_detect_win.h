#pragma once
#include <string>
#include <vector>

#include "common/shared_values.h"
#include "sage/sage_detect.h"

// What the program found out about the Sage on this computer.
struct SageOnThisPc {
    std::vector<SdoEngine> engines;  // newest first; the first is the one in use
    std::string version;             // its release ("27"), empty when none is registered
    std::string productName;         // "Sage 50cloud Accounts", ...; the plain name when none
    std::string dataFolder;          // the folder holding Practice, Demodata and the companies; may be empty
};

// Reads the class registrations (the 32-bit view) and looks for Sage's data
// folder now. Takes a few milliseconds: a registry key per release.
SageOnThisPc DetectSage();

// The first call detects, later calls return what the first found: nothing
// about the installed Sage changes while the program runs.
const SageOnThisPc& InstalledSage();

// Gives the About dialog's values what was found. With no engine registered
// they keep the texts they have ("SDO: Not Detected").
void ApplySageToAboutValues(const SageOnThisPc& sage, SharedValues& values);
