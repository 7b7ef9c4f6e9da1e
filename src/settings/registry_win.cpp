/*
 * Implements IRegistry on the Windows registry through the ANSI advapi32 calls, with one object
 * handed out by WindowsRegistry. Each method converts the portable handle with ToHkey, calls the
 * matching Reg*A function and returns its status unchanged. Callers therefore compare results
 * against the portable Error* constants, which the static_asserts tie to the SDK values.
 */
#include "settings/registry_win.h"

#include <windows.h>

#include "settings/settings.h"

namespace MRegistry {

// If any portable constant differed from the SDK's, access masks, types and status codes would be
// passed through or compared wrongly; these checks stop the build instead.
static_assert(KeyRead == KEY_READ && KeyWrite == KEY_WRITE && KeyAllAccess == KEY_ALL_ACCESS &&
              KeyWow64_32Key == KEY_WOW64_32KEY && KeyQueryValue == KEY_QUERY_VALUE &&
              KeySetValue == KEY_SET_VALUE && RegOptionNonVolatile == REG_OPTION_NON_VOLATILE);
static_assert(RegSz == REG_SZ && RegExpandSz == REG_EXPAND_SZ && RegBinary == REG_BINARY && RegDword == REG_DWORD);
static_assert(ErrorSuccess == ERROR_SUCCESS && ErrorFileNotFound == ERROR_FILE_NOT_FOUND &&
              ErrorAccessDenied == ERROR_ACCESS_DENIED && ErrorInvalidHandle == ERROR_INVALID_HANDLE &&
              ErrorMoreData == ERROR_MORE_DATA && ErrorInvalidParameter == ERROR_INVALID_PARAMETER);

namespace {

// Any other handle is taken as one that CreateKey or OpenKey returned, cast back from RegHandle.
HKEY ToHkey(RegHandle key) {
    // The predefined roots are named explicitly rather than trusting that
    // the numbers match on every compiler and pointer size.
    if (key == HkeyClassesRoot) return HKEY_CLASSES_ROOT;
    if (key == HkeyCurrentUser) return HKEY_CURRENT_USER;
    if (key == HkeyLocalMachine) return HKEY_LOCAL_MACHINE;
    return reinterpret_cast<HKEY>(key);
}

class AdvapiRegistry final : public IRegistry {
public:
    long CreateKey(RegHandle root, const std::string& subKey, std::uint32_t options, std::uint32_t access,
                   RegHandle& key) override {
        HKEY opened = nullptr;
        const LSTATUS result = ::RegCreateKeyExA(ToHkey(root), subKey.c_str(), 0, nullptr, options, access, nullptr,
                                                 &opened, nullptr);
        // On failure the out handle is set to 0, so the caller never holds an uninitialized
        // handle.
        key = result == ERROR_SUCCESS ? reinterpret_cast<RegHandle>(opened) : 0;
        return result;
    }

    long OpenKey(RegHandle root, const std::string& subKey, std::uint32_t options, std::uint32_t access,
                 RegHandle& key) override {
        HKEY opened = nullptr;
        const LSTATUS result = ::RegOpenKeyExA(ToHkey(root), subKey.c_str(), options, access, &opened);
        key = result == ERROR_SUCCESS ? reinterpret_cast<RegHandle>(opened) : 0;
        return result;
    }

    long QueryValue(RegHandle key, const std::string& valueName, std::uint32_t* type, unsigned char* data,
                    std::uint32_t* size) override {
        // DWORD is not std::uint32_t's type on every compiler: copy in and out.
        DWORD valueType = 0;
        // Going in, the caller's size is the buffer capacity; with a null data pointer Windows
        // reports the needed size instead, which is how QueryStringValue's first query works.
        DWORD byteCount = size != nullptr ? *size : 0;
        const LSTATUS result = ::RegQueryValueExA(ToHkey(key), valueName.c_str(), nullptr,
                                                  type != nullptr ? &valueType : nullptr, data,
                                                  size != nullptr ? &byteCount : nullptr);
        // ERROR_MORE_DATA still reports the type and the needed size, so both are passed back; on
        // other errors the caller's values stay untouched.
        if (type != nullptr && (result == ERROR_SUCCESS || result == ERROR_MORE_DATA)) *type = valueType;
        if (size != nullptr && (result == ERROR_SUCCESS || result == ERROR_MORE_DATA)) *size = byteCount;
        return result;
    }

    long SetValue(RegHandle key, const std::string& valueName, std::uint32_t type, const unsigned char* data,
                  std::uint32_t size) override {
        return ::RegSetValueExA(ToHkey(key), valueName.c_str(), 0, type, data, size);
    }

    long CloseKey(RegHandle key) override { return ::RegCloseKey(ToHkey(key)); }
};

}  // namespace

IRegistry& WindowsRegistry() {
    // Built on first use and shared by the whole process.
    static AdvapiRegistry registry;
    return registry;
}

void UseWindowsRegistry() { SetRegistry(&WindowsRegistry()); }

}  // namespace MRegistry
