/*
 * Maps a Sage release and variant to the COM class key its SDO engine registers, and reads that
 * class's server folder from the registry. SdoVersionKey turns version and variant into a key such
 * as "15" or "15I". SdoEngineClassKey returns the first table row that answers that key, and
 * GetSdoEngineFolder opens the row's class key and cuts the file name off its unnamed value.
 * SdoEngineClassReleases builds its list of the table's releases once, on first call.
 */
#include "sage/sdo_engine.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/library.h"
#include "settings/registry_query.h"
#include "settings/settings.h"

namespace MRegistry {

namespace {

// Which version keys a class answers: releases 14 and 15 registered a
// separate class for Sage Instant; from 16 on Instant shares the class of its
// release. 12 and 13 have no Instant key.
enum class Keys { Plain, Instant, PlainAndInstant };

struct SdoEngineRow {
    std::string_view release;
    Keys keys;
    std::string_view classKey;
};

// Oldest first. The one list of releases the program knows by their class;
// later ones are found by the identifier their engine registers.
constexpr std::array<SdoEngineRow, 18> kSdoEngineClasses{{
    {"12", Keys::Plain, "CLSID\\{A19DAA42-A446-4055-8976-7516EA0BAA2D}\\InprocServer32"},
    {"13", Keys::Plain, "CLSID\\{6726E8CA-D670-4bda-AA0E-1506A9B74A50}\\InprocServer32"},
    {"14", Keys::Plain, "CLSID\\{FFEC0788-E456-4051-AFDA-5BB3280BD681}\\InprocServer32"},
    {"14", Keys::Instant, "CLSID\\{AF7D7637-FDFF-456d-AC87-11665A546F3E}\\InprocServer32"},
    {"15", Keys::Plain, "CLSID\\{7E378A1F-490D-4b67-8371-54BAD4B572C0}\\InprocServer32"},
    {"15", Keys::Instant, "CLSID\\{EB2CC406-F966-450e-9E6C-D190F969EF63}\\InprocServer32"},
    {"16", Keys::PlainAndInstant, "CLSID\\{54F6C8F4-FA10-4ad3-B682-0F7609A0BF1E}\\InprocServer32"},
    {"17", Keys::PlainAndInstant, "CLSID\\{7E5D70D5-3B9C-442b-ABB0-671E3F8CEAB0}\\InprocServer32"},
    {"18", Keys::PlainAndInstant, "CLSID\\{F60C0F39-A2B3-4076-8846-B513D0090899}\\InprocServer32"},
    {"19", Keys::PlainAndInstant, "CLSID\\{11A022ED-3870-4039-8967-DD88A57AC117}\\InprocServer32"},
    {"20", Keys::PlainAndInstant, "CLSID\\{3F903758-259F-4D0A-B759-7D57EDC04EA7}\\InprocServer32"},
    {"21", Keys::PlainAndInstant, "CLSID\\{04F1CBB2-A09E-4A84-BAD7-38FBBC89CF6E}\\InprocServer32"},
    {"22", Keys::PlainAndInstant, "CLSID\\{12CE83F7-1A7F-4728-91CA-99E7DF84B2DC}\\InprocServer32"},
    {"23", Keys::PlainAndInstant, "CLSID\\{299DBA1C-5CDF-4CC8-A3FD-5817D57A2BEE}\\InprocServer32"},
    {"24", Keys::PlainAndInstant, "CLSID\\{7ECBAB60-486B-4CE6-A727-05B0149B3DDC}\\InprocServer32"},
    {"25", Keys::PlainAndInstant, "CLSID\\{DAF725D1-AA29-4801-9FD8-A3C6E51B3B5A}\\InprocServer32"},
    {"26", Keys::PlainAndInstant, "CLSID\\{71814524-309C-4BF9-8214-B8228509FD00}\\InprocServer32"},
    {"27", Keys::PlainAndInstant, "CLSID\\{660BC2F1-25C3-459B-829F-6809AB0BD79C}\\InprocServer32"},
}};

// The key must begin with the row's release and then either end there, for a Plain or
// PlainAndInstant row, or add one trailing 'I', for an Instant or PlainAndInstant row. For "14I"
// the Plain row of 14 fails and its Instant row answers, and the shared row of 16 answers "16I".
// "120" begins with "12", but its extra character is not 'I', so no row answers it.
bool Answers(const SdoEngineRow& row, std::string_view versionKey) {
    const bool instantKey = versionKey.size() == row.release.size() + 1 && versionKey.back() == 'I';
    if (versionKey.substr(0, row.release.size()) != row.release) return false;
    if (versionKey.size() == row.release.size()) return row.keys != Keys::Instant;
    return instantKey && row.keys != Keys::Plain;
}

}  // namespace

// Only the variant's first character counts: "Instant" and "i" give "15I" for version "15", while
// an empty variant gives "15".
std::string SdoVersionKey(const std::string& version, const std::string& variant) {
    const bool instant = !variant.empty() && UpperAscii(variant.substr(0, 1)) == "I";
    return instant ? version + "I" : version;
}

// Scans the table oldest first and returns the first row that answers. The view points into string
// literals, so it stays valid for the program's life.
std::string_view SdoEngineClassKey(std::string_view versionKey) {
    if (versionKey.empty()) return {};
    for (const auto& row : kSdoEngineClasses)
        if (Answers(row, versionKey)) return row.classKey;
    return {};
}

const std::vector<SageRelease>& SdoEngineClassReleases() {
    static const std::vector<SageRelease> releases = [] {
        std::vector<SageRelease> list;
        // A row counts as Instant only when Instant has a class of its own, so the shared rows
        // from 16 on come out as plain releases.
        for (const auto& row : kSdoEngineClasses) list.push_back({std::string(row.release), row.keys == Keys::Instant});
        // Newest release first; within a release the plain class before Instant's.
        std::stable_sort(list.begin(), list.end(), [](const SageRelease& a, const SageRelease& b) {
            // Compares numbers rather than text. stable_sort keeps table order for equal numbers,
            // which puts 15 before 15 Instant.
            return std::stoi(a.version) > std::stoi(b.version);
        });
        return list;
    }();
    return releases;
}

std::string GetSdoEngineFolder(IRegistry& registry, const std::string& version, const std::string& variant) {
    std::string folder;
    // Callers (the Sage checks of the shared library) handle no failure, so
    // whatever goes wrong leaves the result as far as it got.
    try {
        const std::string_view classKey = SdoEngineClassKey(SdoVersionKey(version, variant));
        if (classKey.empty()) return folder;

        KeyCloser key(registry);
        // Reads the 32-bit view of HKEY_CLASSES_ROOT; KeyCloser closes the handle on every return
        // and on a thrown error.
        if (registry.OpenKey(HkeyClassesRoot, std::string(classKey), 0, KeyRead | KeyWow64_32Key, key.Out()) !=
            ErrorSuccess)
            return folder;
        const StringValue server = QueryStringValue(registry, key.Get(), "");
        if (server.status != StringValue::Status::Ok) return folder;
        const std::size_t slash = server.text.rfind('\\');
        // Cuts off the file name after the last backslash: "C:\A\B\engine.dll" gives "C:\A\B", and
        // a path with no backslash leaves the folder empty.
        if (slash != std::string::npos) folder = server.text.substr(0, slash);
    } catch (...) {
    }
    return folder;
}

std::string GetSdoEngineFolder(const std::string& version, const std::string& variant) {
    return GetSdoEngineFolder(Registry(), version, variant);
}

}  // namespace MRegistry
