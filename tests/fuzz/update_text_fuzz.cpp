// Texts that come from the network: versions, web addresses, base64 and
// feed descriptions. AddressSanitizer catches bad reads; the checks catch
// orderings that contradict themselves and addresses that do not survive
// being written out and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "update/update_offer.h"
#include "net/http_url.h"
#include "update/version_compare.h"
#include "update/rss_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::size_t half = size / 2;
    const auto a = ParseVersion(text.substr(0, half));
    const auto b = ParseVersion(text.substr(half));
    if (a && CompareVersions(*a, *a) != 0) std::abort();
    if (a && b && CompareVersions(*a, *b) != -CompareVersions(*b, *a)) std::abort();

    if (const auto url = ParseHttpUrl(text)) {
        const auto again = ParseHttpUrl(ToString(*url));
        if (!again || again->secure != url->secure || again->host != url->host || again->port != url->port ||
            again->pathAndQuery != url->pathAndQuery)
            std::abort();
        UrlRefusal(*url, true);
        UrlFileName(*url);
    }
    ParseServerName(text);
    IsLoopbackHost(text);

    if (const auto bytes = Base64Bytes(text)) {
        if (bytes->size() > size) std::abort();
    }
    if (const auto bytes = HexBytes(text)) {
        if (HexText(bytes->data(), bytes->size()).size() != size) std::abort();
    }
    if (PlainText(text, 64).size() > 67) std::abort();
    return 0;
}
