#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/errors.h"
#include "resources/version.h"
#include "settings/registry_api.h"
#include "settings/setting_names.h"

// MRegistry: the program's settings. Text values in three scopes (user,
// program, global) over two registry stores, the current user's store under
// HKEY_CURRENT_USER and the machine store under HKEY_LOCAL_MACHINE, with the
// administrator's policies above both.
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

// The policy stores: <root>\SOFTWARE\Policies\<AppName>\<Section>, where
// the Group Policy client writes them. On 64-bit Windows that is the 64-bit
// view of HKEY_LOCAL_MACHINE, which a 32-bit program reaches only when it
// asks for it; a machine policy missing there is looked for in the 32-bit
// view (WOW6432Node), where a 32-bit script would have put it. The text, or
// nothing when no view has the value; a value that is not REG_SZ, or a key
// that cannot be opened, counts as not set and is logged. Never throws.
inline constexpr const char* PolicySettingsRoot = "SOFTWARE\\Policies";
std::optional<std::string> PolicyStoreRead(IRegistry& registry, RegHandle root, const std::string& AppName,
                                           const std::string& Section, const std::string& Key);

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

// The one settings reader. A read looks through an ordered list of layers and
// the first layer holding the value wins:
//   1. machine policy  HKLM\SOFTWARE\Policies\<AppName>\<section>
//   2. user policy     HKCU\SOFTWARE\Policies\<AppName>\<section>
//   3. the stores: per-user program, machine program, per-user global,
//      machine global (a global read only the two global places).
// Only the settings that kSettings marks as policy settings have the policy
// layers; their section is "GlobalSettings" for global settings and the
// program title for the others. Reading never writes anything.
enum class Layer { MachinePolicy, UserPolicy, UserProgram, MachineProgram, UserGlobal, MachineGlobal };
const char* LayerName(Layer layer) noexcept;
bool IsPolicyLayer(Layer layer) noexcept;

// The layers a read of key in scope looks in, in order.
std::vector<Layer> LayersFor(Scope scope, const std::string& key);

struct SettingRead {
    std::string value;
    Layer layer;
};

// The value and the layer it came from, or nothing when no layer holds it.
// A policy that cannot be read or is not text (REG_SZ) counts as not set,
// with a line in the diagnostic log; a store's failure throws QvError, as
// RegReadString and the per-user read do.
std::optional<SettingRead> ReadSetting(IRegistry& registry, const SettingsScope& scope, Scope readScope,
                                       const std::string& key);

// The value an administrator fixed for key by policy, or nothing.
std::optional<SettingRead> ReadPolicy(IRegistry& registry, const SettingsScope& scope, const std::string& key);

// The explicit copy-up of stored values: a value that a read of key in
// readScope finds in a store other than the user's own section of that scope
// (per-user global for global settings, per-user program otherwise) is
// written there, so that the user keeps it. Policies are never copied, nor
// consulted: the stores evolve as they would without them. True when it wrote.
bool CopyUp(IRegistry& registry, const SettingsScope& scope, Scope readScope, const std::string& key);

// CopyUp for every setting of kSettings; a failure is logged and the rest go on.
void CopyUpSettings(IRegistry& registry, const SettingsScope& scope);

// The reads of the three scopes: the value, else Default.
std::string GetUserSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                           const std::string& defaultValue);
std::string GetProgramSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                              const std::string& defaultValue);
std::string GetGlobalSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                             const std::string& defaultValue);
// The saves write the user's own place of their scope and (program and
// global) the machine store; a failed machine write is dropped.
void SaveUserSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                     const std::string& value);
void SaveProgramSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                        const std::string& value);
void SaveGlobalSetting(IRegistry& registry, const SettingsScope& scope, const std::string& key,
                       const std::string& value);

// The same on the process's registry and scope, as the windows call them.
// Errors of the stores reach the caller as QvError; a failed machine write
// never does.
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
std::string ReadSettingOr(Scope scope, const std::string& key, const std::string& fallback);
bool SaveSettingOrLog(Scope scope, const std::string& key, const std::string& value);

// The policy value of key on the process's registry, or nothing; never throws.
// The windows show such a setting and do not let the user change it.
std::optional<std::string> PolicySetting(const std::string& key);

// Start-up's copy-up step (CopyUpSettings) on the process's registry and scope.
void CopyUpSettings();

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
