#include "settings/settings.h"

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
IRegistry* gRegistry = nullptr;

SettingsScope& ProcessScope() {
    static SettingsScope scope;
    return scope;
}

bool Found(const std::string& value) { return value != SettingNotFound; }

}  // namespace

void SetRegistry(IRegistry* registry) noexcept { gRegistry = registry; }

IRegistry& Registry() noexcept { return gRegistry != nullptr ? *gRegistry : gNoRegistry; }

void SetSettingsScope(SettingsScope scope) { ProcessScope() = std::move(scope); }

const SettingsScope& CurrentSettingsScope() noexcept { return ProcessScope(); }

ScopedRegistry::ScopedRegistry(IRegistry& registry)
    : previousRegistry_(gRegistry), previousScope_(CurrentSettingsScope()) {
    SetRegistry(&registry);
}

ScopedRegistry::ScopedRegistry(IRegistry& registry, SettingsScope scope) : ScopedRegistry(registry) {
    SetSettingsScope(std::move(scope));
}

ScopedRegistry::~ScopedRegistry() {
    SetRegistry(previousRegistry_);
    ProcessScope() = std::move(previousScope_);
}

// The look-ups below copy a value found in a later place into the earlier
// ones, so that the next read stops sooner. No value is cached: every call
// goes to the registry.

std::string GetGlobalSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                             const std::string& defaultValue) {
    std::string value = UserStoreRead(registry, scope.CompanyName, GlobalSection, key, SettingNotFound);
    if (!Found(value)) {
        value = RegReadString(registry, scope.CompanyName, GlobalSection, key, SettingNotFound);
        if (Found(value)) UserStoreWrite(registry, scope.CompanyName, GlobalSection, key, value);
    }
    return Found(value) ? value : defaultValue;
}

void SaveGlobalSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                       const std::string& value) {
    UserStoreWrite(registry, scope.CompanyName, GlobalSection, key, value);
    RegWriteString(registry, scope.CompanyName, GlobalSection, key, value);
}

std::string GetProgramSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                              const std::string& defaultValue) {
    std::string value = UserStoreRead(registry, scope.CompanyName, scope.ProgramTitle, key, SettingNotFound);
    if (!Found(value)) {
        value = RegReadString(registry, scope.CompanyName, scope.ProgramTitle, key, SettingNotFound);
        if (Found(value)) UserStoreWrite(registry, scope.CompanyName, scope.ProgramTitle, key, value);
    }
    if (!Found(value)) {
        value = GetGlobalSetting(registry, scope, key, SettingNotFound);
        // A caller that passes the sentinel only asks whether the value
        // exists (GetUserSetting does): the global value then stays global.
        if (defaultValue != SettingNotFound && Found(value)) SaveProgramSetting(registry, scope, key, value);
    }
    return Found(value) ? value : defaultValue;
}

void SaveProgramSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                        const std::string& value) {
    UserStoreWrite(registry, scope.CompanyName, scope.ProgramTitle, key, value);
    RegWriteString(registry, scope.CompanyName, scope.ProgramTitle, key, value);
}

std::string GetUserSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                           const std::string& defaultValue) {
    std::string value = UserStoreRead(registry, scope.CompanyName, scope.ProgramTitle, key, SettingNotFound);
    if (!Found(value)) {
        value = GetProgramSetting(registry, scope, key, SettingNotFound);
        if (Found(value)) SaveUserSetting(registry, scope, key, value);
    }
    return Found(value) ? value : defaultValue;
}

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

std::string FailureText(const std::exception& error) {
    if (const auto* qv = dynamic_cast<const QvError*>(&error))
        return qv->Description() + " (error " + std::to_string(qv->Number() - QvError::Base) + ")";
    return error.what();
}

}  // namespace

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

}  // namespace MRegistry
