#pragma once
#include <optional>
#include <string>

#include "common/errors.h"
#include "resources/version.h"
#include "settings/registry_api.h"

// MRegistry: the program's settings. Text values in three scopes (user,
// program, global) over two registry stores: the current user's store under
// HKEY_CURRENT_USER and the machine store under HKEY_LOCAL_MACHINE.
namespace MRegistry {

// The machine store: HKEY_LOCAL_MACHINE\SOFTWARE\<AppName>\<Section>, in the
// 32-bit view, so a 64-bit build shares it with the 32-bit product.

// Sets Key (exactly as passed) to Value as REG_SZ, creating the key path
// from the trimmed AppName and Section. Never reports a failure: a blank
// name, a key that cannot be created or a value that cannot be set leave the
// store unchanged and the call returns normally.
void RegWriteString(IRegistry& registry, std::string AppName, std::string Section, std::string Key,
                    std::string Value);

// The failure that RegWriteString drops, or nothing when the value was set.
std::optional<QvError> TryRegWriteString(IRegistry& registry, const std::string& AppName,
                                         const std::string& Section, const std::string& Key,
                                         const std::string& Value);

// The stored text of Key; a Key that is "(default)" in any case and with
// surrounding spaces reads the key's unnamed value. Default when the key or
// the value does not exist or the value cannot be read. Throws QvError for a
// blank name, a key that exists but cannot be opened, and a value that is not
// REG_SZ.
std::string RegReadString(IRegistry& registry, std::string AppName, std::string Section, std::string Key,
                          std::string Default);

// The per-user store: HKEY_CURRENT_USER\<PerUserSettingsRoot>\<AppName>\<Section>,
// the application settings area that the maker's other tools use too; the
// "GlobalSettings" section below it is shared with them.
inline constexpr const char* PerUserSettingsRoot = "Software\\VB and VBA Program Settings";

// Per-user read: the stored text, or Default when the key or the value does
// not exist. Per-user write: creates the key path and sets the value. Both
// validate and trim names like the machine store and throw QvError on any
// other failure, with the machine store's numbers and descriptions.
std::string UserStoreRead(IRegistry& registry, const std::string& AppName, const std::string& Section,
                          const std::string& Key, const std::string& Default);
void UserStoreWrite(IRegistry& registry, const std::string& AppName, const std::string& Section,
                    const std::string& Key, const std::string& Value);

// Passed as the default to every look-up inside the scope operations; a
// result equal to it means "not found", so a stored value equal to it counts
// as absent. A caller may pass it as its own default to learn whether a
// value exists.
inline constexpr const char* SettingNotFound = "GETSETTINGNOTFOUND";
inline constexpr const char* GlobalSection = "GlobalSettings";

// Where the scopes live: AppName is the company name for every scope; the
// section is the program title for program and user settings. Tests choose
// their own names so that they never touch the product's settings.
struct SettingsScope {
    std::string CompanyName = QV_COMPANY_NAME;
    std::string ProgramTitle = QV_PROGRAM_TITLE;
};

std::string GetUserSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                           const std::string& defaultValue);
void SaveUserSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                     const std::string& value);
std::string GetProgramSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                              const std::string& defaultValue);
void SaveProgramSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                        const std::string& value);
std::string GetGlobalSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                             const std::string& defaultValue);
void SaveGlobalSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                       const std::string& value);

// The same six on the process's registry and scope, as the windows call them.
// Errors of the per-user store and of RegReadString reach the caller as
// QvError; a failed machine write never does.
std::string GetUserSetting(const std::string& key, const std::string& defaultValue);
void SaveUserSetting(const std::string& key, const std::string& value);
std::string GetProgramSetting(const std::string& key, const std::string& defaultValue);
void SaveProgramSetting(const std::string& key, const std::string& value);
std::string GetGlobalSetting(const std::string& key, const std::string& defaultValue);
void SaveGlobalSetting(const std::string& key, const std::string& value);

// For the reads and saves that must never stop the program (every start-up
// step, the pin, the cached descriptions): the same look-ups, but a store
// that fails gives the fallback (a save: false) and the failure goes to the
// diagnostic log instead of the caller.
enum class Scope { User, Program, Global };
std::string ReadSettingOr(Scope scope, const std::string& key, const std::string& fallback);
bool SaveSettingOrLog(Scope scope, const std::string& key, const std::string& value);

// The Windows start-up installs the real registry; tests install an in-memory
// one. nullptr uninstalls: until one is installed every registry call fails
// with ErrorInvalidHandle, so a setting read then throws rather than passing
// off its default as a stored value.
void SetRegistry(IRegistry* registry) noexcept;
IRegistry& Registry() noexcept;

void SetSettingsScope(SettingsScope scope);
const SettingsScope& CurrentSettingsScope() noexcept;

// Installs a registry (and optionally a scope) for its lifetime and puts the
// previous ones back afterwards.
class ScopedRegistry {
public:
    explicit ScopedRegistry(IRegistry& registry);
    ScopedRegistry(IRegistry& registry, SettingsScope scope);
    ScopedRegistry(const ScopedRegistry&) = delete;
    ScopedRegistry& operator=(const ScopedRegistry&) = delete;
    ~ScopedRegistry();

private:
    IRegistry* previousRegistry_;
    SettingsScope previousScope_;
};

}  // namespace MRegistry
