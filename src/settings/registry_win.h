#pragma once
#include "settings/registry_api.h"

namespace MRegistry {

// The registry of the machine, through advapi32's ANSI functions. One object
// for the process; it keeps no state, so it is safe to use from anywhere.
IRegistry& WindowsRegistry();

// Makes the real registry the process's registry (see SetRegistry); start-up
// calls it before any setting is read.
void UseWindowsRegistry();

}  // namespace MRegistry
