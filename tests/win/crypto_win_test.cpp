/*
 * Checks the Windows-backed SHA-256 and P-256 signature helpers. Sha256::Of hashes in one call,
 * and a Sha256 object takes Update calls and then gives its digest once from Finish.
 * VerifyP256Signature must accept one fixed key, statement and signature, and refuse every altered
 * copy of any of the three. FromHex and Hex convert between hex text and byte arrays through
 * HexBytes and HexText.
 */
#include <gtest/gtest.h>

#include <optional>

#include <array>
#include <string>

#include "update/update_offer.h"
#include "net/crypto_win.h"

namespace {

// Text that does not decode to exactly N bytes fails the test and yields N zero bytes.
template <std::size_t N>
std::array<std::uint8_t, N> FromHex(const std::string& hex) {
    std::array<std::uint8_t, N> bytes{};
    const auto decoded = HexBytes(hex);
    EXPECT_TRUE(decoded && decoded->size() == N) << hex;
    if (decoded && decoded->size() == N) std::copy(decoded->begin(), decoded->end(), bytes.begin());
    return bytes;
}

// A missing digest prints as a marker rather than as empty text, so a failure shows which case
// gave nothing.
std::string Hex(const std::optional<std::array<std::uint8_t, 32>>& digest) {
    return digest ? HexText(digest->data(), digest->size()) : "<no digest>";
}

TEST(Sha256Win, KnownDigests) {
    EXPECT_EQ(Hex(Sha256::Of("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Hex(Sha256::Of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Hex(Sha256::Of(std::string(1000000, 'a'))),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256Win, PiecesGiveTheSameDigestAsTheWhole) {
    // 200003 bytes in 65536-byte pieces gives three full pieces and a last one of 3395 bytes, and
    // the total ends 3 bytes into a 64-byte block.
    const std::string text(200003, 'q');
    Sha256 hash;
    ASSERT_TRUE(hash.Ok());
    for (std::size_t at = 0; at < text.size(); at += 65536)
        hash.Update(text.data() + at, std::min<std::size_t>(65536, text.size() - at));
    EXPECT_EQ(hash.Finish(), Sha256::Of(text));
}

// A digest that was not computed must match nothing, not even all zeros.
TEST(Sha256Win, ASecondFinishGivesNoDigest) {
    Sha256 hash;
    hash.Update("abc", 3);
    ASSERT_TRUE(hash.Finish().has_value());
    // After the first Finish has used up the hash, the second call gives nullopt instead of a
    // digest.
    EXPECT_FALSE(hash.Finish().has_value());
}

// Made with tools/publish/publish.py: a key, a second key, and the first
// key's signature over an update statement.
const auto kKey = FromHex<65>(
    "04e90317c9b2bba206878f7b9aaae50abbfd980bea98e45dd180c48acb8c69c0ea5be86eb4336cecf90d72bff37732902d132694451fc79d"
    "77fad4900d925e4254");
// Each key is 65 bytes, a lead byte followed by two 32-byte coordinates; the signature is 64
// bytes, r followed by s.
const auto kOtherKey = FromHex<65>(
    "0405b7bcc220fad3e41b1ee9f9694fd59d786574b5abcd47a8424ccbca661527658d247d9933c21ac295b5f512419244bc49bad764ff58"
    "bb40ab902b1a6db9f342");
const auto kSignature = FromHex<64>(
    "8abdce055f9511b3bd5bd39460acf5afbf93159c87f526e7dcd4248d453e92db604afb589709e1ad1e6ffdcda3718cd1868ed9b341f502"
    "5609dafda1ef765153");
const std::string kStatement =
    "Pelto update\nname=Quorvane\nversion=1.2.0\nsize=5000\n"
    "sha256=7b38a30b5d74e1b6cb0820ca8a263cd4e3972a61fb28e4f96fb3c68593bdd416\n";

TEST(VerifyP256, TheMakersSignatureVerifies) { EXPECT_TRUE(VerifyP256Signature(kKey, kStatement, kSignature)); }

TEST(VerifyP256, AnyChangeIsRefused) {
    std::string otherVersion = kStatement;
    otherVersion.replace(otherVersion.find("1.2.0"), 5, "1.3.0");
    auto flipped = kSignature;
    // One bit of r changes.
    flipped[10] ^= 0x01;
    auto swapped = kSignature;  // s before r
    // Rotating by 32 swaps the two halves, putting s where r belongs.
    std::rotate(swapped.begin(), swapped.begin() + 32, swapped.end());
    auto badPoint = kKey;
    // The lead byte no longer marks the uncompressed point form.
    badPoint[0] = 0x05;
    auto offCurve = kKey;
    // The last byte of the second coordinate changes, so the point leaves the curve.
    offCurve[64] ^= 0x01;

    EXPECT_FALSE(VerifyP256Signature(kKey, otherVersion, kSignature));
    EXPECT_FALSE(VerifyP256Signature(kKey, kStatement + " ", kSignature));
    EXPECT_FALSE(VerifyP256Signature(kKey, kStatement, flipped));
    EXPECT_FALSE(VerifyP256Signature(kKey, kStatement, swapped));
    EXPECT_FALSE(VerifyP256Signature(kOtherKey, kStatement, kSignature));
    EXPECT_FALSE(VerifyP256Signature(badPoint, kStatement, kSignature));
    EXPECT_FALSE(VerifyP256Signature(offCurve, kStatement, kSignature));
    EXPECT_FALSE(VerifyP256Signature(kKey, kStatement, std::array<std::uint8_t, 64>{}));
}

}  // namespace
