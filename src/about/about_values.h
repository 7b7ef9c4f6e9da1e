#pragma once
#include "common/shared_values.h"

// Gives the About dialog's values (support address, region, ...) their
// start-up state. Only texts that are still empty are filled, so a value
// that start-up already decided is kept.
void InitAboutValues(SharedValues& values);
