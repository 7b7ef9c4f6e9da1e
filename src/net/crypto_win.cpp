#include "net/crypto_win.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <vector>

namespace {

bool Succeeded(NTSTATUS status) { return status >= 0; }

}  // namespace

Sha256::Sha256() {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!Succeeded(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return;
    algorithm_ = algorithm;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // With no object buffer BCrypt keeps the hash state itself (Windows 7 and later).
    if (Succeeded(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) hash_ = hash;
}

Sha256::~Sha256() {
    if (hash_) ::BCryptDestroyHash(static_cast<BCRYPT_HASH_HANDLE>(hash_));
    if (algorithm_) ::BCryptCloseAlgorithmProvider(static_cast<BCRYPT_ALG_HANDLE>(algorithm_), 0);
}

void Sha256::Update(const void* data, std::size_t size) {
    auto* bytes = static_cast<UCHAR*>(const_cast<void*>(data));
    while (hash_ && !failed_ && size > 0) {
        const ULONG chunk = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
        if (!Succeeded(::BCryptHashData(static_cast<BCRYPT_HASH_HANDLE>(hash_), bytes, chunk, 0))) failed_ = true;
        bytes += chunk;
        size -= chunk;
    }
}

std::array<std::uint8_t, 32> Sha256::Finish() {
    std::array<std::uint8_t, 32> digest{};
    // A failed hash yields all zeros, which no published package has.
    if (hash_ && !failed_) ::BCryptFinishHash(static_cast<BCRYPT_HASH_HANDLE>(hash_), digest.data(), 32, 0);
    return digest;
}

std::array<std::uint8_t, 32> Sha256::Of(std::string_view data) {
    Sha256 hash;
    hash.Update(data.data(), data.size());
    return hash.Finish();
}

bool VerifyP256Signature(const std::array<std::uint8_t, 65>& publicKey, std::string_view message,
                         const std::array<std::uint8_t, 64>& signature) {
    if (publicKey[0] != 0x04) return false;
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!Succeeded(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) return false;

    std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 64);
    auto* header = reinterpret_cast<BCRYPT_ECCKEY_BLOB*>(blob.data());
    header->dwMagic = BCRYPT_ECDSA_PUBLIC_P256_MAGIC;
    header->cbKey = 32;
    std::copy(publicKey.begin() + 1, publicKey.end(), blob.begin() + sizeof(BCRYPT_ECCKEY_BLOB));

    bool valid = false;
    BCRYPT_KEY_HANDLE key = nullptr;
    if (Succeeded(::BCryptImportKeyPair(algorithm, nullptr, BCRYPT_ECCPUBLIC_BLOB, &key, blob.data(),
                                        static_cast<ULONG>(blob.size()), 0))) {
        auto digest = Sha256::Of(message);
        auto copy = signature;
        valid = ::BCryptVerifySignature(key, nullptr, digest.data(), static_cast<ULONG>(digest.size()), copy.data(),
                                        static_cast<ULONG>(copy.size()), 0) == 0;  // STATUS_SUCCESS only
        ::BCryptDestroyKey(key);
    }
    ::BCryptCloseAlgorithmProvider(algorithm, 0);
    return valid;
}
