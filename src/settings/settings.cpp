/*
 * Resolves each named setting through an ordered list of layers and answers from the first layer
 * that holds a value. Machine and user policy come first for settings the table marks as policy,
 * followed by the user's and the machine's program and global sections. The process-wide registry
 * and SettingsScope live here; the overloads without a registry use them, and ScopedRegistry swaps
 * both for a block, then puts them back. Saves go to the user's section, and program and global
 * saves also try the machine section. ReadSettingOr, SaveSettingOrLog and PolicySetting turn
 * exceptions into log lines.
 */
#include "settings/settings.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "common/log.h"

namespace MRegistry {

namespace {

// Stands in until start-up installs a registry: every call fails, so a read
// throws instead of quietly answering with its default.
class NoRegistry final : public IRegistry {
public:
    long CreateKey(RegHandle, const std::string&, std::uint32_t, std::uint32_t, RegHandle& key) override {
        key = 0;
        return ErrorInvalidHandle;
    }
    long OpenKey(RegHandle, const std::string&, std::uint32_t, std::uint32_t, RegHandle& key) override {
        key = 0;
        return ErrorInvalidHandle;
    }
    long QueryValue(RegHandle, const std::string&, std::uint32_t*, unsigned char*, std::uint32_t*) override {
        return ErrorInvalidHandle;
    }
    long SetValue(RegHandle, const std::string&, std::uint32_t, const unsigned char*, std::uint32_t) override {
        return ErrorInvalidHandle;
    }
    long CloseKey(RegHandle) override { return ErrorInvalidHandle; }
};

NoRegistry gNoRegistry;
// Null until SetRegistry is called; Registry() falls back to gNoRegistry meanwhile.
IRegistry* gRegistry = nullptr;

// A function-local static, so it is built on first use whatever order globals are initialized in.
SettingsScope& ProcessScope() {
    static SettingsScope scope;
    return scope;
}

bool Found(const std::string& value) { return value != SettingNotFound; }

}  // namespace

void SetRegistry(IRegistry* registry) noexcept { gRegistry = registry; }

// Never answers null. With nothing installed, every call fails with ErrorInvalidHandle, so store
// reads throw from ReadValue rather than give defaults.
IRegistry& Registry() noexcept { return gRegistry != nullptr ? *gRegistry : gNoRegistry; }

void SetSettingsScope(SettingsScope scope) { ProcessScope() = std::move(scope); }

const SettingsScope& CurrentSettingsScope() noexcept { return ProcessScope(); }

// Saves the raw previous pointer, null included, and a copy of the scope, so the destructor
// restores exactly what was there; nested instances must end in reverse order.
ScopedRegistry::ScopedRegistry(IRegistry& registry)
    : previousRegistry_(gRegistry), previousScope_(CurrentSettingsScope()) {
    SetRegistry(&registry);
}

// Delegating first lets the other constructor save the old scope before the new one is set.
ScopedRegistry::ScopedRegistry(IRegistry& registry, SettingsScope scope) : ScopedRegistry(registry) {
    SetSettingsScope(std::move(scope));
}

ScopedRegistry::~ScopedRegistry() {
    SetRegistry(previousRegistry_);
    ProcessScope() = std::move(previousScope_);
}

const char* LayerName(Layer layer) noexcept {
    switch (layer) {
        case Layer::MachinePolicy: return "machine policy";
        case Layer::UserPolicy: return "user policy";
        case Layer::UserProgram: return "per-user program";
        case Layer::MachineProgram: return "machine program";
        case Layer::UserGlobal: return "per-user global";
        case Layer::MachineGlobal: return "machine global";
    }
    return "?";
}

bool IsPolicyLayer(Layer layer) noexcept { return layer == Layer::MachinePolicy || layer == Layer::UserPolicy; }

namespace {

bool HasPolicy(const std::string& key) {
    const SettingDefinition* definition = FindSetting(key);
    return definition != nullptr && definition->policy;
}

// The stores only, as they stood before policies: a user read and a program
// read look in the same places (the user's own place first).
std::vector<Layer> StoreLayers(Scope scope) {
    // A global read searches only the global sections. User and program reads share one order: the
    // program section before the global one, and within each the user's before the machine's.
    if (scope == Scope::Global) return {Layer::UserGlobal, Layer::MachineGlobal};
    return {Layer::UserProgram, Layer::MachineProgram, Layer::UserGlobal, Layer::MachineGlobal};
}

// A policy lives in the section of the setting's own scope.
std::string PolicySection(const SettingsScope& scope, const std::string& key) {
    // Settings the table puts in Global scope use GlobalSection; every other name, unknown ones
    // included, uses the program title.
    const SettingDefinition* definition = FindSetting(key);
    return definition != nullptr && definition->scope == Scope::Global ? std::string(GlobalSection)
                                                                       : scope.ProgramTitle;
}

// Store layers read with SettingNotFound as the default and map it to nullopt, so a stored value
// equal to that sentinel also counts as absent.
std::optional<std::string> ReadLayer(IRegistry& registry, const SettingsScope& scope, Layer layer,
                                     const std::string& key) {
    std::string value;
    switch (layer) {
        case Layer::MachinePolicy:
            return PolicyStoreRead(registry, HkeyLocalMachine, scope.CompanyName, PolicySection(scope, key), key);
        case Layer::UserPolicy:
            return PolicyStoreRead(registry, HkeyCurrentUser, scope.CompanyName, PolicySection(scope, key), key);
        case Layer::UserProgram:
            value = UserStoreRead(registry, scope.CompanyName, scope.ProgramTitle, key, SettingNotFound);
            break;
        case Layer::MachineProgram:
            value = RegReadString(registry, scope.CompanyName, scope.ProgramTitle, key, SettingNotFound);
            break;
        case Layer::UserGlobal:
            value = UserStoreRead(registry, scope.CompanyName, GlobalSection, key, SettingNotFound);
            break;
        case Layer::MachineGlobal:
            value = RegReadString(registry, scope.CompanyName, GlobalSection, key, SettingNotFound);
            break;
    }
    if (!Found(value)) return std::nullopt;
    return value;
}

// The first layer with a value wins, and the result records which layer it was; an exception from
// any layer ends the search without trying the rest.
std::optional<SettingRead> ReadLayers(IRegistry& registry, const SettingsScope& scope,
                                      const std::vector<Layer>& layers, const std::string& key) {
    for (const Layer layer : layers)
        if (auto value = ReadLayer(registry, scope, layer, key)) return SettingRead{std::move(*value), layer};
    return std::nullopt;
}

}  // namespace

// Policy layers come first only when the table marks the key as policy, whatever readScope is. For
// example, DataPath read as Global gives MachinePolicy, UserPolicy, UserGlobal, MachineGlobal,
// while PinMenu read as User gives UserProgram, MachineProgram, UserGlobal, MachineGlobal.
std::vector<Layer> LayersFor(Scope scope, const std::string& key) {
    std::vector<Layer> layers;
    if (HasPolicy(key)) layers = {Layer::MachinePolicy, Layer::UserPolicy};
    for (const Layer layer : StoreLayers(scope)) layers.push_back(layer);
    return layers;
}

std::optional<SettingRead> ReadSetting(IRegistry& registry, const SettingsScope& scope, Scope readScope,
                                       const std::string& key) {
    return ReadLayers(registry, scope, LayersFor(readScope, key), key);
}

std::optional<SettingRead> ReadPolicy(IRegistry& registry, const SettingsScope& scope, const std::string& key) {
    // Keys without a policy row answer nullopt before any registry access.
    if (!HasPolicy(key)) return std::nullopt;
    return ReadLayers(registry, scope, {Layer::MachinePolicy, Layer::UserPolicy}, key);
}

// Only store values are copied, never policies. The user's own layer is first in StoreLayers, so a
// value already there is found first and nothing is written. Otherwise the first value found
// elsewhere is written to the user's section and logged. Returns whether it wrote; a failed write
// throws.
bool CopyUp(IRegistry& registry, const SettingsScope& scope, Scope readScope, const std::string& key) {
    const std::optional<SettingRead> stored = ReadLayers(registry, scope, StoreLayers(readScope), key);
    const Layer own = readScope == Scope::Global ? Layer::UserGlobal : Layer::UserProgram;
    if (!stored || stored->layer == own) return false;
    UserStoreWrite(registry, scope.CompanyName, own == Layer::UserGlobal ? std::string(GlobalSection)
                                                                         : scope.ProgramTitle,
                   key, stored->value);
    LogLine(std::string("Setting copied to the user's own section: \"") + key + "\" from the " +
            LayerName(stored->layer) + " place");
    return true;
}

// Uses each row's own scope; a failure on one setting is logged, and the remaining settings are
// still copied.
void CopyUpSettings(IRegistry& registry, const SettingsScope& scope) {
    for (const SettingDefinition& setting : kSettings) {
        try {
            CopyUp(registry, scope, setting.scope, setting.name);
        } catch (const std::exception& error) {
            LogLine(std::string("Setting not copied to the user's own section: \"") + setting.name + "\": " +
                    error.what());
        }
    }
}

// Any read error propagates; the default is given only when no layer holds a value.
std::string GetGlobalSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                             const std::string& defaultValue) {
    auto found = ReadSetting(registry, scope, Scope::Global, key);
    return found ? std::move(found->value) : defaultValue;
}

std::string GetProgramSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                              const std::string& defaultValue) {
    auto found = ReadSetting(registry, scope, Scope::Program, key);
    return found ? std::move(found->value) : defaultValue;
}

std::string GetUserSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                           const std::string& defaultValue) {
    auto found = ReadSetting(registry, scope, Scope::User, key);
    return found ? std::move(found->value) : defaultValue;
}

// The user write comes first and throws on failure, which skips the machine write. The machine
// write never throws, so a user without rights to the machine store still saves.
void SaveGlobalSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                       const std::string& value) {
    UserStoreWrite(registry, scope.CompanyName, GlobalSection, key, value);
    RegWriteString(registry, scope.CompanyName, GlobalSection, key, value);
}

void SaveProgramSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                        const std::string& value) {
    UserStoreWrite(registry, scope.CompanyName, scope.ProgramTitle, key, value);
    RegWriteString(registry, scope.CompanyName, scope.ProgramTitle, key, value);
}

// User settings live only in the user's program section.
void SaveUserSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                     const std::string& value) {
    UserStoreWrite(registry, scope.CompanyName, scope.ProgramTitle, key, value);
}

std::string GetUserSetting(const std::string& key, const std::string& defaultValue) {
    return GetUserSetting(Registry(), CurrentSettingsScope(), key, defaultValue);
}
void SaveUserSetting(const std::string& key, const std::string& value) {
    SaveUserSetting(Registry(), CurrentSettingsScope(), key, value);
}
std::string GetProgramSetting(const std::string& key, const std::string& defaultValue) {
    return GetProgramSetting(Registry(), CurrentSettingsScope(), key, defaultValue);
}
void SaveProgramSetting(const std::string& key, const std::string& value) {
    SaveProgramSetting(Registry(), CurrentSettingsScope(), key, value);
}
std::string GetGlobalSetting(const std::string& key, const std::string& defaultValue) {
    return GetGlobalSetting(Registry(), CurrentSettingsScope(), key, defaultValue);
}
void SaveGlobalSetting(const std::string& key, const std::string& value) {
    SaveGlobalSetting(Registry(), CurrentSettingsScope(), key, value);
}

namespace {

const char* ScopeName(Scope scope) {
    switch (scope) {
    case Scope::User:
        return "user";
    case Scope::Program:
        return "program";
    case Scope::Global:
        return "global";
    }
    return "?";
}

// A QvError shows its description and its number relative to QvError::Base; any other exception
// shows what().
std::string FailureText(const std::exception& error) {
    if (const auto* qv = dynamic_cast<const QvError*>(&error))
        return qv->Description() + " (error " + std::to_string(qv->Number() - QvError::Base) + ")";
    return error.what();
}

}  // namespace

// A std::exception from the read is logged and the fallback returned; the fallback is also the
// answer for a scope value outside the enum.
std::string ReadSettingOr(Scope scope, const std::string& key, const std::string& fallback) {
    try {
        switch (scope) {
        case Scope::User:
            return GetUserSetting(key, fallback);
        case Scope::Program:
            return GetProgramSetting(key, fallback);
        case Scope::Global:
            return GetGlobalSetting(key, fallback);
        }
    } catch (const std::exception& error) {
        LogLine(std::string("Setting not read: ") + ScopeName(scope) + " \"" + key + "\": " + FailureText(error) +
                "; using \"" + fallback + "\"");
    }
    return fallback;
}

// Returns true only when the save finished without throwing; the machine half of a program or
// global save may still have failed silently.
bool SaveSettingOrLog(Scope scope, const std::string& key, const std::string& value) {
    try {
        switch (scope) {
        case Scope::User:
            SaveUserSetting(key, value);
            return true;
        case Scope::Program:
            SaveProgramSetting(key, value);
            return true;
        case Scope::Global:
            SaveGlobalSetting(key, value);
            return true;
        }
    } catch (const std::exception& error) {
        LogLine(std::string("Setting not saved: ") + ScopeName(scope) + " \"" + key + "\": " + FailureText(error));
    }
    return false;
}

std::optional<std::string> PolicySetting(const std::string& key) {
    try {
        // A nullopt result means either no policy or a failure, which is logged.
        if (auto policy = ReadPolicy(Registry(), CurrentSettingsScope(), key)) return std::move(policy->value);
    } catch (const std::exception& error) {
        LogLine("Policy not read: \"" + key + "\": " + FailureText(error));
    }
    return std::nullopt;
}

void CopyUpSettings() { CopyUpSettings(Registry(), CurrentSettingsScope()); }

// Lengths must match before letters are compared, and only A to Z are folded, so "datapath" finds
// the DataPath row while all other bytes must match exactly.
const SettingDefinition* FindSetting(std::string_view name) noexcept {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const SettingDefinition& setting : kSettings) {
        const std::string_view candidate(setting.name);
        if (candidate.size() == name.size() &&
            std::equal(candidate.begin(), candidate.end(), name.begin(),
                       [&](char a, char b) { return lower(a) == lower(b); }))
            return &setting;
    }
    return nullptr;
}

}  // namespace MRegistry
