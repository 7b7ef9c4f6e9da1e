#include "about/about_values.h"

namespace {
void Default(std::string& value, const char* text) {
    if (value.empty()) value = text;
}
}  // namespace

void InitAboutValues(SharedValues& values) {
    Default(values.SupportEmail, "support@pelto.co.uk");
    Default(values.RegionName, "United Kingdom");
    // Detail 1 stands alone when no SDO engine is known; detail 2 follows the
    // engine's "SDO: ..." text, so it names the product the engine belongs to.
    Default(values.RegionDetail1, "Sage 50 Accounts");
    Default(values.RegionDetail2, "Sage 50 Accounts");
    // SdoProgId, SdoInfo and EulaSuffix stay empty: no engine is assumed and
    // the plain Eula.rtf is the agreement.
}
