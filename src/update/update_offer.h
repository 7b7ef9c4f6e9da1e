#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_url.h"
#include "net/xml_tree.h"

// The update server's answer to the check, and what makes a download safe
// to run.
//
// The answer (written by tools/publish/publish.py):
//   <update name="Quorvane">
//     <version>1.2.0</version>
//     <url>https://www.pelto.co.uk/downloads/QuorvaneSetup-1.2.0.exe</url>
//     <size>1234567</size>
//     <sha256>64 hex digits</sha256>
//     <signature>base64 of the 64-byte ECDSA P-256 signature (r, s)</signature>
//     <notes>what changed</notes>
//   </update>
// "No update" is an <update> without a version, or one not newer than ours.
//
// The signature is over SignedStatement(): it binds the program, version,
// size and hash, so it cannot be moved to another file or an old release
// passed off as new.

// The path and query of the check: only what the server needs to answer it.
std::string UpdateCheckPath(std::string_view program, std::string_view ownVersion);

inline constexpr std::uint64_t kMaxPackageBytes = 256ull * 1024 * 1024;

struct UpdateOffer {
    std::string name;
    std::string version;
    HttpUrl url;
    std::string fileName;  // last path segment of the url: a plain "*.exe" name
    std::uint64_t size = 0;
    std::array<std::uint8_t, 32> sha256{};
    std::optional<std::array<std::uint8_t, 64>> signature;  // none: the answer is unsigned
    std::string notes;
};

enum class AnswerKind { NoUpdate, Update, Invalid };

struct AnswerReading {
    AnswerKind kind = AnswerKind::Invalid;
    UpdateOffer offer;
    std::string problem;  // Invalid: what is wrong with the answer
};

// allowLoopbackHttp as for UrlRefusal: only tests set it.
AnswerReading ReadUpdateAnswer(const XmlElement& root, std::string_view program, std::string_view ownVersion,
                               bool allowLoopbackHttp = false);

// "Pelto update\nname=...\nversion=...\nsize=...\nsha256=<lowercase hex>\n"
std::string SignedStatement(std::string_view name, std::string_view version, std::uint64_t size,
                            const std::array<std::uint8_t, 32>& sha256);

std::string HexText(const std::uint8_t* bytes, std::size_t count);
std::optional<std::vector<std::uint8_t>> HexBytes(std::string_view text);
// Standard base64 with padding; blanks and line breaks are skipped.
std::optional<std::vector<std::uint8_t>> Base64Bytes(std::string_view text);

// The record kept in "UpdateChk": "dd/mm/yyyy hh:nn " and the result.
std::string UpdateCheckRecord(const std::string& dayMonthYearTime, std::string_view result);

// The verb the installer is started with: "runas" (elevated) when this
// program's folder cannot be written by the user, else "open".
const char* InstallerVerb(bool programFolderWritable);

// The name the verified installer is saved under: made from the program's
// name and the offered version (as parsed), never from the server's file
// name, so no answer can choose a device name ("COM1.exe") or a path.
// "Quorvane-1.2.0-setup.exe"; empty when version is not a version.
std::string LocalInstallerName(std::string_view program, std::string_view version);

// "Update Found - Downloading", with how far it has got when the size is known.
std::string DownloadingText(std::uint64_t received, std::uint64_t total);
