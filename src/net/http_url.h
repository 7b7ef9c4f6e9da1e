#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Web addresses as the program uses them: only http and https, no user name
// or password in them, printable ASCII only.
struct HttpUrl {
    bool secure = true;
    std::string host;          // a name, an IPv4 address, or an IPv6 address without brackets
    std::uint16_t port = 443;
    std::string pathAndQuery;  // starts with "/"
};

std::optional<HttpUrl> ParseHttpUrl(std::string_view url);
std::string ToString(const HttpUrl& url);

// A literal loopback address (127.0.0.0/8 or ::1). Names such as
// "localhost" do not count: what they resolve to is up to the computer.
bool IsLoopbackHost(std::string_view host);

// Why the program will not fetch url, or nothing when it may. Every address
// must be https; plain http is allowed only to a loopback address and only
// when allowLoopbackHttp is set, which the tests do and the product never.
std::optional<std::string> UrlRefusal(const HttpUrl& url, bool allowLoopbackHttp);

// A server as the settings name it: "host" or "host:port", nothing else.
struct ServerName {
    std::string host;
    std::optional<std::uint16_t> port;
};
std::optional<ServerName> ParseServerName(std::string_view text);
// "https://" + the server + pathAndQuery.
std::string SecureUrl(const ServerName& server, std::string_view pathAndQuery);

// A query value with everything but unreserved characters percent-escaped.
std::string QueryEscape(std::string_view value);

// The last segment of the address's path, query left off, percent-escapes
// kept as they are; empty when the path ends in "/".
std::string UrlFileName(const HttpUrl& url);
