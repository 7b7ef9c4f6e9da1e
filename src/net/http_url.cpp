/*
 * Parses and rebuilds the http and https addresses the program fetches, and the server names in
 * its settings. ParseHttpUrl matches the scheme in any case, cuts the authority at the first "/",
 * "?" or "#", and hands it to ParseAuthority for host and port. The fragment is dropped and the
 * path is made to start with "/". ToString and SecureUrl rebuild the text through AuthorityText,
 * which puts brackets back around IPv6 hosts.
 */
#include "net/http_url.h"

#include <algorithm>
#include <charconv>

namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool IsPrintableAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Space counts as unprintable here, as do control bytes, DEL and every byte above 0x7F.
        return u > 0x20 && u < 0x7F;
    });
}

bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

std::optional<std::uint16_t> ParsePort(std::string_view text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars must consume the whole text, so "80x" fails; 0 and values above 65535 are refused
    // as well.
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// host or [v6] with an optional :port.
std::optional<ServerName> ParseAuthority(std::string_view authority) {
    ServerName server;
    std::string_view portText;
    bool hasPort = false;
    // Bracketed IPv6: the host lies between the brackets and may hold only hex digits, colons and
    // dots, and anything after "]" must be ":port". So "[::1]:8080" gives host "::1" and port
    // 8080.
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        server.host = std::string(authority.substr(1, close - 1));
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            portText = rest.substr(1);
            hasPort = true;
        }
        if (server.host.empty() || server.host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos)
            return std::nullopt;
    } else {
        // Without brackets, the first colon splits host from port. "example.com:8443" gives port
        // 8443, while "fe80::1" fails because its port text ":1" is not a number.
        const auto colon = authority.find(':');
        server.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = authority.substr(colon + 1);
            hasPort = true;
        }
        if (server.host.empty() || !std::all_of(server.host.begin(), server.host.end(), IsHostChar) ||
            server.host.front() == '.' || server.host.front() == '-')
            return std::nullopt;
    }
    if (hasPort) {
        server.port = ParsePort(portText);
        if (!server.port) return std::nullopt;
    }
    return server;
}

std::string AuthorityText(const std::string& host, std::optional<std::uint16_t> port) {
    // A host containing a colon can only be IPv6, which needs brackets so its colons are not read
    // as the port separator.
    std::string text = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port) text += ":" + std::to_string(*port);
    return text;
}

}  // namespace

std::optional<HttpUrl> ParseHttpUrl(std::string_view url) {
    if (!IsPrintableAscii(url)) return std::nullopt;
    HttpUrl result;
    std::string lower(url.substr(0, std::min<std::size_t>(url.size(), 8)));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    std::string_view rest;
    if (lower.rfind("https://", 0) == 0) {
        result.secure = true;
        rest = url.substr(8);
    } else if (lower.rfind("http://", 0) == 0) {
        result.secure = false;
        rest = url.substr(7);
    } else {
        return std::nullopt;
    }
    const auto pathStart = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, pathStart);
    // An "@" would put a user name or password into the address, which these addresses are not
    // allowed to hold.
    if (authority.find('@') != std::string_view::npos) return std::nullopt;
    const auto server = ParseAuthority(authority);
    if (!server) return std::nullopt;
    result.host = server->host;
    result.port = server->port.value_or(result.secure ? 443 : 80);

    std::string_view path = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
    path = path.substr(0, path.find('#'));
    result.pathAndQuery = path.empty() || path.front() != '/' ? "/" + std::string(path) : std::string(path);
    return result;
}

std::string ToString(const HttpUrl& url) {
    const bool defaultPort = url.port == (url.secure ? 443 : 80);
    return std::string(url.secure ? "https://" : "http://") +
           AuthorityText(url.host, defaultPort ? std::nullopt : std::optional<std::uint16_t>(url.port)) +
           url.pathAndQuery;
}

bool IsLoopbackHost(std::string_view host) {
    if (host == "::1" || host == "0:0:0:0:0:0:0:1") return true;
    // Dotted IPv4 with four decimal parts, the first 127.
    int parts = 0;
    std::size_t i = 0;
    int first = -1;
    while (i <= host.size()) {
        const auto dot = std::min(host.find('.', i), host.size());
        const std::string_view part = host.substr(i, dot - i);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        const int value = std::stoi(std::string(part));
        if (value > 255) return false;
        if (parts == 0) first = value;
        ++parts;
        i = dot + 1;
        if (dot == host.size()) break;
    }
    return parts == 4 && first == 127;
}

std::optional<std::string> UrlRefusal(const HttpUrl& url, bool allowLoopbackHttp) {
    if (url.secure) return std::nullopt;
    if (allowLoopbackHttp && IsLoopbackHost(url.host)) return std::nullopt;
    return "only secure (https) addresses are used, and " + ToString(url) + " is not one";
}

std::optional<ServerName> ParseServerName(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (!IsPrintableAscii(text)) return std::nullopt;
    return ParseAuthority(text);
}

std::string SecureUrl(const ServerName& server, std::string_view pathAndQuery) {
    return "https://" + AuthorityText(server.host, server.port) + std::string(pathAndQuery);
}

std::string QueryEscape(std::string_view value) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (IsUnreserved(u)) {
            out += c;
        } else {
            out += '%';
            // Other bytes become "%" plus two uppercase hex digits: a space gives "%20" and byte
            // 0xE9 gives "%E9".
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

std::string UrlFileName(const HttpUrl& url) {
    const std::string path = url.pathAndQuery.substr(0, url.pathAndQuery.find('?'));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
