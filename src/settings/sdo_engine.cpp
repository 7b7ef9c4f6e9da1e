/*
 * Finds the folder of an installed engine's in-process server from a version and an edition
 * variant. SdoVersionKey turns the pair into a table key, and SdoEngineClassKey looks that key up
 * in a fixed table of class paths. GetSdoEngineFolder then reads the unnamed value of that class
 * key under HKEY_CLASSES_ROOT in the 32-bit view and keeps the text before the last backslash. Any
 * failure leaves the folder empty rather than raising an error.
 */
#include "settings/sdo_engine.h"

#include <array>

#include "common/library.h"
#include "settings/registry_query.h"
#include "settings/settings.h"

namespace MRegistry {

namespace {

struct SdoEngineRow {
    std::array<std::string_view, 2> versionKeys;  // the second is empty where a row has one key
    std::string_view classKey;
};

// Releases 14 and 15 registered a separate class for Sage Instant; from 16
// on Instant shares the class of its release. 12 and 13 have no Instant key.
constexpr std::array<SdoEngineRow, 18> kSdoEngineClasses{{
    {{"12", ""}, "CLSID\\{A19DAA42-A446-4055-8976-7516EA0BAA2D}\\InprocServer32"},
    {{"13", ""}, "CLSID\\{6726E8CA-D670-4bda-AA0E-1506A9B74A50}\\InprocServer32"},
    {{"14", ""}, "CLSID\\{FFEC0788-E456-4051-AFDA-5BB3280BD681}\\InprocServer32"},
    {{"14I", ""}, "CLSID\\{AF7D7637-FDFF-456d-AC87-11665A546F3E}\\InprocServer32"},
    {{"15", ""}, "CLSID\\{7E378A1F-490D-4b67-8371-54BAD4B572C0}\\InprocServer32"},
    {{"15I", ""}, "CLSID\\{EB2CC406-F966-450e-9E6C-D190F969EF63}\\InprocServer32"},
    {{"16", "16I"}, "CLSID\\{54F6C8F4-FA10-4ad3-B682-0F7609A0BF1E}\\InprocServer32"},
    {{"17", "17I"}, "CLSID\\{7E5D70D5-3B9C-442b-ABB0-671E3F8CEAB0}\\InprocServer32"},
    {{"18", "18I"}, "CLSID\\{F60C0F39-A2B3-4076-8846-B513D0090899}\\InprocServer32"},
    {{"19", "19I"}, "CLSID\\{11A022ED-3870-4039-8967-DD88A57AC117}\\InprocServer32"},
    {{"20", "20I"}, "CLSID\\{3F903758-259F-4D0A-B759-7D57EDC04EA7}\\InprocServer32"},
    {{"21", "21I"}, "CLSID\\{04F1CBB2-A09E-4A84-BAD7-38FBBC89CF6E}\\InprocServer32"},
    {{"22", "22I"}, "CLSID\\{12CE83F7-1A7F-4728-91CA-99E7DF84B2DC}\\InprocServer32"},
    {{"23", "23I"}, "CLSID\\{299DBA1C-5CDF-4CC8-A3FD-5817D57A2BEE}\\InprocServer32"},
    {{"24", "24I"}, "CLSID\\{7ECBAB60-486B-4CE6-A727-05B0149B3DDC}\\InprocServer32"},
    {{"25", "25I"}, "CLSID\\{DAF725D1-AA29-4801-9FD8-A3C6E51B3B5A}\\InprocServer32"},
    {{"26", "26I"}, "CLSID\\{71814524-309C-4BF9-8214-B8228509FD00}\\InprocServer32"},
    {{"27", "27I"}, "CLSID\\{660BC2F1-25C3-459B-829F-6809AB0BD79C}\\InprocServer32"},
}};

}  // namespace

// Only the variant's first character matters: with version "16", a variant of "Instant" or "i"
// gives "16I", and any other or empty variant gives "16" as it is.
std::string SdoVersionKey(const std::string& version, const std::string& variant) {
    const bool instant = !variant.empty() && UpperAscii(variant.substr(0, 1)) == "I";
    return instant ? version + "I" : version;
}

// The empty check is needed because one-key rows hold an empty second key, which an empty search
// key would otherwise match. An unknown key such as "12I" gives an empty view; a found one views
// the constant table, so it stays valid.
std::string_view SdoEngineClassKey(std::string_view versionKey) {
    if (versionKey.empty()) return {};
    for (const auto& row : kSdoEngineClasses)
        for (const std::string_view key : row.versionKeys)
            if (key == versionKey) return row.classKey;
    return {};
}

std::string GetSdoEngineFolder(IRegistry& registry, const std::string& version, const std::string& variant) {
    std::string folder;
    // Callers (the Sage checks of the shared library) handle no failure, so
    // whatever goes wrong leaves the result as far as it got.
    try {
        const std::string_view classKey = SdoEngineClassKey(SdoVersionKey(version, variant));
        // An unknown version or variant ends here with an empty folder, without touching the
        // registry.
        if (classKey.empty()) return folder;

        KeyCloser key(registry);
        if (registry.OpenKey(HkeyClassesRoot, std::string(classKey), 0, KeyRead | KeyWow64_32Key, key.Out()) !=
            ErrorSuccess)
            return folder;
        const StringValue server = QueryStringValue(registry, key.Get(), "");
        if (server.status != StringValue::Status::Ok) return folder;
        // For a server path such as C:\Engine\x.dll the folder is C:\Engine; text with no
        // backslash leaves the folder empty.
        const std::size_t slash = server.text.rfind('\\');
        if (slash != std::string::npos) folder = server.text.substr(0, slash);
    } catch (...) {
    }
    return folder;
}

// Uses the registry the process has installed; before one is installed the fallback NoRegistry
// makes the open fail, so the answer is empty.
std::string GetSdoEngineFolder(const std::string& version, const std::string& variant) {
    return GetSdoEngineFolder(Registry(), version, variant);
}

}  // namespace MRegistry
