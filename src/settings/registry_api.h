#pragma once
#include <cstdint>
#include <string>

// The five registry calls the settings code needs, with the Windows result
// codes they return, so that the logic can run against the real registry or
// an in-memory one without ever seeing <windows.h>.
namespace MRegistry {

// An open key or a predefined root, opaque to the logic. Zero is "no key".
using RegHandle = std::uintptr_t;

// The predefined roots carry the values Windows gives them (a sign-extended
// 32-bit number), so the real implementation can also hand them on as they are.
inline constexpr RegHandle PredefinedRoot(std::uint32_t value) {
    return static_cast<RegHandle>(static_cast<std::intptr_t>(static_cast<std::int32_t>(value)));
}
inline constexpr RegHandle HkeyClassesRoot = PredefinedRoot(0x80000000u);
inline constexpr RegHandle HkeyCurrentUser = PredefinedRoot(0x80000001u);
inline constexpr RegHandle HkeyLocalMachine = PredefinedRoot(0x80000002u);

// Result codes (a subset of the system's error codes).
inline constexpr long ErrorSuccess = 0;
inline constexpr long ErrorFileNotFound = 2;
inline constexpr long ErrorAccessDenied = 5;
inline constexpr long ErrorInvalidHandle = 6;
inline constexpr long ErrorInvalidParameter = 87;
inline constexpr long ErrorMoreData = 234;

// Value types.
inline constexpr std::uint32_t RegNone = 0;
inline constexpr std::uint32_t RegSz = 1;
inline constexpr std::uint32_t RegExpandSz = 2;
inline constexpr std::uint32_t RegBinary = 3;
inline constexpr std::uint32_t RegDword = 4;

// Access masks and options.
inline constexpr std::uint32_t KeyQueryValue = 0x0001;
inline constexpr std::uint32_t KeySetValue = 0x0002;
inline constexpr std::uint32_t KeyRead = 0x20019;
inline constexpr std::uint32_t KeyWrite = 0x20006;
inline constexpr std::uint32_t KeyAllAccess = 0xF003F;
inline constexpr std::uint32_t KeyWow64_64Key = 0x0100;
inline constexpr std::uint32_t KeyWow64_32Key = 0x0200;
inline constexpr std::uint32_t RegOptionNonVolatile = 0;

// Each call mirrors its advapi32 "A" function. Names and text are bytes in
// the system's ANSI code page; an empty value name is the key's unnamed value.
class IRegistry {
public:
    virtual ~IRegistry() = default;

    // RegCreateKeyExA: creates the missing keys of subKey below root and opens
    // the last one. On failure key is 0.
    virtual long CreateKey(RegHandle root, const std::string& subKey, std::uint32_t options, std::uint32_t access,
                           RegHandle& key) = 0;

    // RegOpenKeyExA: opens an existing key. On failure key is 0.
    virtual long OpenKey(RegHandle root, const std::string& subKey, std::uint32_t options, std::uint32_t access,
                         RegHandle& key) = 0;

    // RegQueryValueExA: type and size may be null. With data null only the
    // type and the size in bytes are returned; otherwise *size is the
    // buffer's size on entry and the byte count written on return, and a
    // buffer that is too small gives ErrorMoreData with *size the size needed.
    virtual long QueryValue(RegHandle key, const std::string& valueName, std::uint32_t* type, unsigned char* data,
                            std::uint32_t* size) = 0;

    // RegSetValueExA: stores size bytes of data as the value's content.
    virtual long SetValue(RegHandle key, const std::string& valueName, std::uint32_t type, const unsigned char* data,
                          std::uint32_t size) = 0;

    // RegCloseKey.
    virtual long CloseKey(RegHandle key) = 0;
};

// Closes the key it holds when it goes out of scope, on every path, errors
// included, so a thrown error never leaks a handle.
class KeyCloser {
public:
    explicit KeyCloser(IRegistry& registry) noexcept : registry_(registry) {}
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;
    ~KeyCloser() {
        if (key_ != 0) registry_.CloseKey(key_);
    }
    RegHandle& Out() noexcept { return key_; }
    RegHandle Get() const noexcept { return key_; }

private:
    IRegistry& registry_;
    RegHandle key_ = 0;
};

}  // namespace MRegistry
