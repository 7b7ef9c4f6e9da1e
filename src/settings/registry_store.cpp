/*
 * Reads and writes string settings in two registry stores, the machine's under SOFTWARE and the
 * user's under PerUserSettingsRoot, and reads administrator policies under PolicySettingsRoot.
 * Every public entry first checks the three names with CheckNames, then builds the section path
 * prefix\AppName\Section from trimmed names and opens or creates that key in the store's view.
 * Reads go through QueryStringValue, so only REG_SZ data counts as text. Failures become QvError
 * numbers built by Condition: the machine write swallows them, the store reads and the user write
 * throw them, and the policy read logs them and answers not set.
 */
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "common/library.h"
#include "common/log.h"
#include "settings/registry_query.h"
#include "settings/settings.h"

namespace MRegistry {

namespace {

// Maps an offset into the program's error range: offset 1000 gives 0x800403E8, and SystemCondition
// for system code 5 uses offset 2005, giving 0x800407D5.
QvError Condition(std::uint32_t offset, const char* description) {
    // Unsigned arithmetic: a large result code or type must wrap like the
    // 32-bit number it stands for, not overflow.
    return QvError(static_cast<std::int32_t>(0x80040000u + offset), QV_PROGRAM_TITLE, description);
}

QvError SystemCondition(std::uint32_t code, const char* description) {
    return Condition(2000u + code, description);
}

// Answers with the first empty name, checked in the order AppName, Section, Key. A name that is
// empty once TrimSpaces is applied counts as empty; nullopt means all three may be used.
std::optional<QvError> CheckNames(const std::string& appName, const std::string& section, const std::string& key) {
    if (TrimSpaces(appName).empty()) return Condition(1000, "AppName may not be empty");
    if (TrimSpaces(section).empty()) return Condition(1001, "Section may not be empty");
    if (TrimSpaces(key).empty()) return Condition(1002, "Key may not be empty");
    return std::nullopt;
}

// Where one store keeps its sections. The machine store is read in the
// 32-bit view so that a 64-bit build sees what the 32-bit product sees.
struct Store {
    RegHandle root;
    const char* prefix;
    // Added to the access mask of every open or create; 0 asks for no particular view.
    std::uint32_t view;
    // The access asked for when a write creates or opens the section.
    std::uint32_t writeAccess;
};
constexpr Store kMachineStore{HkeyLocalMachine, "SOFTWARE", KeyWow64_32Key, KeyAllAccess};
constexpr Store kUserStore{HkeyCurrentUser, PerUserSettingsRoot, 0, KeyWrite};

// Only the app name and section are trimmed; each caller passes the value name on as it chooses.
std::string SectionPath(const Store& store, const std::string& appName, const std::string& section) {
    return std::string(store.prefix) + "\\" + TrimSpaces(appName) + "\\" + TrimSpaces(section);
}

// A missing section gives the default, and any other open failure throws. Inside an open section,
// a missing or vanished value also gives the default, while a value of another type throws with
// that type as its code.
std::string ReadValue(IRegistry& registry, const Store& store, const std::string& path, const std::string& valueName,
                      const std::string& defaultValue) {
    KeyCloser key(registry);
    const long opened = registry.OpenKey(store.root, path, 0, KeyRead | store.view, key.Out());
    if (opened == ErrorFileNotFound) return defaultValue;
    if (opened != ErrorSuccess)
        throw SystemCondition(static_cast<std::uint32_t>(opened), "Could not open registry section");

    StringValue value = QueryStringValue(registry, key.Get(), valueName);
    switch (value.status) {
        case StringValue::Status::Ok:
            return std::move(value.text);
        case StringValue::Status::NotString:
            throw SystemCondition(value.type, "Registry data not a string");
        case StringValue::Status::Unreadable:
        case StringValue::Status::Failed:
            break;
    }
    return defaultValue;
}

// Creates the section if needed, then stores the text as REG_SZ. A failure comes back as a QvError
// rather than a throw, so TryRegWriteString can hand it on and RegWriteString can drop it.
std::optional<QvError> WriteValue(IRegistry& registry, const Store& store, const std::string& path,
                                  const std::string& valueName, const std::string& text) {
    KeyCloser key(registry);
    const long created =
        registry.CreateKey(store.root, path, RegOptionNonVolatile, store.writeAccess | store.view, key.Out());
    if (created != ErrorSuccess)
        return SystemCondition(static_cast<std::uint32_t>(created), "Could not open/create registry section");

    // The byte count includes the terminating zero that c_str() guarantees.
    const long set = registry.SetValue(key.Get(), valueName, RegSz,
                                       reinterpret_cast<const unsigned char*>(text.c_str()),
                                       static_cast<std::uint32_t>(text.size() + 1));
    if (set != ErrorSuccess) return SystemCondition(static_cast<std::uint32_t>(set), "Could not set key value");
    return std::nullopt;
}

const char* RootLabel(RegHandle root) {
    return root == HkeyLocalMachine ? "HKLM" : root == HkeyCurrentUser ? "HKCU" : "?";
}

const char* TypeName(std::uint32_t type) {
    switch (type) {
        case RegNone: return "REG_NONE";
        case RegExpandSz: return "REG_EXPAND_SZ";
        case RegBinary: return "REG_BINARY";
        case RegDword: return "REG_DWORD";
        case 7: return "REG_MULTI_SZ";
        case 11: return "REG_QWORD";
        default: return "a value of another type";
    }
}

}  // namespace

// Writes to the machine store only; an invalid name or a registry failure comes back as the
// result, and nullopt means the value was set.
std::optional<QvError> TryRegWriteString(IRegistry& registry, const std::string& AppName,
                                         const std::string& Section, const std::string& Key,
                                         const std::string& Value) {
    if (auto invalid = CheckNames(AppName, Section, Key)) return invalid;
    return WriteValue(registry, kMachineStore, SectionPath(kMachineStore, AppName, Section), Key, Value);
}

void RegWriteString(IRegistry& registry, std::string AppName, std::string Section, std::string Key,
                    std::string Value) {
    // The save operations call this without any handling: a user who may not
    // write to the machine store must still be able to save, so nothing may
    // escape, not even a failure of the registry object itself.
    try {
        (void)TryRegWriteString(registry, AppName, Section, Key, Value);
    } catch (...) {
    }
}

std::string RegReadString(IRegistry& registry, std::string AppName, std::string Section, std::string Key,
                          std::string Default) {
    if (auto invalid = CheckNames(AppName, Section, Key)) throw std::move(*invalid);
    // A key of "(default)", in any ASCII case and with surrounding spaces, reads the section's
    // unnamed value, which the empty name selects; any other key is passed on untrimmed.
    const std::string valueName = LowerAscii(TrimSpaces(Key)) == "(default)" ? std::string() : Key;
    return ReadValue(registry, kMachineStore, SectionPath(kMachineStore, AppName, Section), valueName, Default);
}

// Follows ReadValue's rules in the user store; unlike RegReadString, it does no "(default)"
// mapping.
std::string UserStoreRead(IRegistry& registry, const std::string& AppName, const std::string& Section,
                          const std::string& Key, const std::string& Default) {
    if (auto invalid = CheckNames(AppName, Section, Key)) throw std::move(*invalid);
    return ReadValue(registry, kUserStore, SectionPath(kUserStore, AppName, Section), Key, Default);
}

// Throws on an invalid name or any registry failure, so callers such as SaveUserSetting see it.
void UserStoreWrite(IRegistry& registry, const std::string& AppName, const std::string& Section,
                    const std::string& Key, const std::string& Value) {
    if (auto invalid = CheckNames(AppName, Section, Key)) throw std::move(*invalid);
    if (auto failed = WriteValue(registry, kUserStore, SectionPath(kUserStore, AppName, Section), Key, Value))
        throw std::move(*failed);
}

// Invalid names answer not set instead of throwing. For the machine root the 64-bit view is tried
// before the 32-bit one, and the first view with a usable REG_SZ value wins; any other root gets
// one try with no view flag. A missing key, an open error, a value equal to SettingNotFound, a
// non-string value or a failed read each move on to the next view, some with a log line.
std::optional<std::string> PolicyStoreRead(IRegistry& registry, RegHandle root, const std::string& AppName,
                                           const std::string& Section, const std::string& Key) {
    if (CheckNames(AppName, Section, Key)) return std::nullopt;
    const std::string path =
        std::string(PolicySettingsRoot) + "\\" + TrimSpaces(AppName) + "\\" + TrimSpaces(Section);
    // HKEY_CURRENT_USER\Software is one key in both views; only the machine's
    // policies may sit in either.
    const std::initializer_list<std::uint32_t> machineViews{KeyWow64_64Key, KeyWow64_32Key};
    const std::initializer_list<std::uint32_t> userViews{0};
    for (const std::uint32_t view : root == HkeyLocalMachine ? machineViews : userViews) {
        // Names the place in log lines, for example HKLM (32-bit view)\<path> "Key".
        const std::string where = std::string(RootLabel(root)) +
                                  (view == KeyWow64_32Key ? " (32-bit view)" : "") + "\\" + path + " \"" + Key +
                                  "\"";
        try {
            KeyCloser key(registry);
            const long opened = registry.OpenKey(root, path, 0, KeyRead | view, key.Out());
            if (opened == ErrorFileNotFound) continue;
            if (opened != ErrorSuccess) {
                LogLine("Policy not read: " + where + ": the key could not be opened (error " +
                        std::to_string(opened) + "); counted as not set");
                continue;
            }
            StringValue value = QueryStringValue(registry, key.Get(), Key);
            if (value.status == StringValue::Status::Ok) {
                // The sentinel stored as text counts as no policy, so the next view is tried.
                if (value.text == SettingNotFound) continue;
                return std::move(value.text);
            }
            if (value.status == StringValue::Status::NotString)
                LogLine("Policy not used: " + where + " is " + TypeName(value.type) +
                        ", not text (REG_SZ); counted as not set");
        } catch (const std::exception& error) {
            LogLine("Policy not read: " + where + ": " + error.what() + "; counted as not set");
        }
    }
    return std::nullopt;
}

}  // namespace MRegistry
