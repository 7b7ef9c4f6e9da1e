/*
 * Wraps BCrypt for SHA-256 hashing and ECDSA P-256 signature checks. A Sha256 object opens its
 * provider and its hash when it is constructed, takes data through Update and yields the digest
 * once from Finish. A failure at any of these steps leaves Finish empty. VerifyP256Signature
 * hashes the message with Sha256::Of and checks the 64-byte r‖s signature against a key imported
 * from the raw X and Y coordinates.
 */
#include "net/crypto_win.h"

#include <algorithm>
#include <vector>

namespace {

// NTSTATUS values below zero are errors; zero and the positive informational values count as
// success.
bool Succeeded(NTSTATUS status) { return status >= 0; }

}  // namespace

Sha256::Sha256() {
    if (!Succeeded(::BCryptOpenAlgorithmProvider(algorithm_.put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
        algorithm_.release();  // a failed open may leave anything in the out-parameter
        return;
    }
    // With no object buffer BCrypt keeps the hash state itself (Windows 7 and later).
    if (!Succeeded(::BCryptCreateHash(algorithm_.get(), hash_.put(), nullptr, 0, nullptr, 0, 0))) hash_.release();
}

void Sha256::Update(const void* data, std::size_t size) {
    auto* bytes = static_cast<UCHAR*>(const_cast<void*>(data));
    while (hash_ && !failed_ && size > 0) {
        // BCryptHashData takes a ULONG length, so larger input goes in 1 GiB chunks. For example,
        // 3.5 GiB is hashed as three full chunks and then one of 0.5 GiB.
        const ULONG chunk = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
        if (!Succeeded(::BCryptHashData(hash_.get(), bytes, chunk, 0))) failed_ = true;
        bytes += chunk;
        size -= chunk;
    }
}

std::optional<std::array<std::uint8_t, 32>> Sha256::Finish() {
    std::array<std::uint8_t, 32> digest{};
    if (!hash_ || failed_ || !Succeeded(::BCryptFinishHash(hash_.get(), digest.data(), 32, 0))) return std::nullopt;
    failed_ = true;  // once only
    return digest;
}

std::optional<std::array<std::uint8_t, 32>> Sha256::Of(std::string_view data) {
    Sha256 hash;
    hash.Update(data.data(), data.size());
    return hash.Finish();
}

bool VerifyP256Signature(const std::array<std::uint8_t, 65>& publicKey, std::string_view message,
                         const std::array<std::uint8_t, 64>& signature) {
    if (publicKey[0] != 0x04) return false;
    const auto digest = Sha256::Of(message);
    if (!digest) return false;
    unique_bcrypt_algorithm algorithm;
    if (!Succeeded(::BCryptOpenAlgorithmProvider(algorithm.put(), BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) {
        algorithm.release();
        return false;
    }

    // The ECC public blob is the header followed by X and Y, 32 bytes each, copied from publicKey
    // after its leading 0x04.
    std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 64);
    auto* header = reinterpret_cast<BCRYPT_ECCKEY_BLOB*>(blob.data());
    header->dwMagic = BCRYPT_ECDSA_PUBLIC_P256_MAGIC;
    header->cbKey = 32;
    std::copy(publicKey.begin() + 1, publicKey.end(), blob.begin() + sizeof(BCRYPT_ECCKEY_BLOB));

    unique_bcrypt_key key;
    if (!Succeeded(::BCryptImportKeyPair(algorithm.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, key.put(), blob.data(),
                                         static_cast<ULONG>(blob.size()), 0))) {
        key.release();
        return false;
    }
    auto hashed = *digest;
    auto copy = signature;
    return ::BCryptVerifySignature(key.get(), nullptr, hashed.data(), static_cast<ULONG>(hashed.size()), copy.data(),
                                   static_cast<ULONG>(copy.size()), 0) == 0;  // STATUS_SUCCESS only
}
