#pragma once
#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/handles_win.h"

// SHA-256 and ECDSA P-256 verification through Windows' BCrypt.

class Sha256 {
public:
    Sha256();

    // False when BCrypt has no SHA-256 (then nothing can be verified).
    bool Ok() const noexcept { return static_cast<bool>(hash_); }
    void Update(const void* data, std::size_t size);
    // The digest of everything passed to Update; call once. Empty when any
    // platform call failed: a digest that was not computed matches nothing.
    std::optional<std::array<std::uint8_t, 32>> Finish();

    static std::optional<std::array<std::uint8_t, 32>> Of(std::string_view data);

private:
    // Declared in this order so that the hash goes before its algorithm.
    unique_bcrypt_algorithm algorithm_;
    unique_bcrypt_hash hash_;
    bool failed_ = false;
};

// True only when signature (r then s, 32 bytes each) is a valid ECDSA P-256
// signature over SHA-256(message) by publicKey, the uncompressed point
// 0x04 || X || Y.
bool VerifyP256Signature(const std::array<std::uint8_t, 65>& publicKey, std::string_view message,
                         const std::array<std::uint8_t, 64>& signature);
