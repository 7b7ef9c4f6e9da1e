#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// SHA-256 and ECDSA P-256 verification through Windows' BCrypt.

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // False when BCrypt has no SHA-256 (then nothing can be verified).
    bool Ok() const noexcept { return hash_ != nullptr; }
    void Update(const void* data, std::size_t size);
    // The digest of everything passed to Update; call once.
    std::array<std::uint8_t, 32> Finish();

    static std::array<std::uint8_t, 32> Of(std::string_view data);

private:
    void* algorithm_ = nullptr;
    void* hash_ = nullptr;
    bool failed_ = false;
};

// True only when signature (r then s, 32 bytes each) is a valid ECDSA P-256
// signature over SHA-256(message) by publicKey, the uncompressed point
// 0x04 || X || Y.
bool VerifyP256Signature(const std::array<std::uint8_t, 65>& publicKey, std::string_view message,
                         const std::array<std::uint8_t, 64>& signature);
