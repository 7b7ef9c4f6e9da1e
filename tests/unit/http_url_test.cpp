/*
 * Checks address handling for the network code. It covers splitting http and https URLs into
 * parts, writing them back, recognising literal loopback hosts and refusing plain http except to
 * loopback when allowed. It also covers reading a bare server name, escaping query values, taking
 * a download's file name and wording each kind of NetProblem for the user.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/http_url.h"
#include "net/net_problem.h"

namespace {

struct UrlCase {
    const char* text;
    bool secure;
    const char* host;
    int port;
    const char* path;
};

// The table shows the parsing rules: the scheme matches in any case, the host keeps its case and
// the default port follows the scheme. An empty path becomes "/", the query is kept, the fragment
// is dropped and IPv6 brackets are removed.
const UrlCase kUrls[] = {
    {"https://www.pelto.co.uk/rss/quorvane.xml", true, "www.pelto.co.uk", 443, "/rss/quorvane.xml"},
    {"HTTPS://Pelto.co.uk", true, "Pelto.co.uk", 443, "/"},
    {"https://127.0.0.1:8443/updates/l50upd.asp?mode=check&ver=1.0", true, "127.0.0.1", 8443,
     "/updates/l50upd.asp?mode=check&ver=1.0"},
    {"http://127.0.0.1:8080/x", false, "127.0.0.1", 8080, "/x"},
    {"https://[::1]:444/a#frag", true, "::1", 444, "/a"},
    {"https://host?q=1", true, "host", 443, "/?q=1"},
};

class UrlParsing : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlParsing, SplitsTheAddress) {
    const auto& c = GetParam();
    const auto url = ParseHttpUrl(c.text);
    ASSERT_TRUE(url.has_value()) << c.text;
    EXPECT_EQ(url->secure, c.secure);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->pathAndQuery, c.path);
}

INSTANTIATE_TEST_SUITE_P(Table, UrlParsing, ::testing::ValuesIn(kUrls));

class BadUrl : public ::testing::TestWithParam<const char*> {};

TEST_P(BadUrl, IsNotAnAddress) { EXPECT_FALSE(ParseHttpUrl(GetParam()).has_value()) << GetParam(); }

// Refused inputs include other schemes, an empty host, any user part before "@", port 0, ports
// above 65535 or with letters, and spaces or non-ASCII bytes. An unclosed or invalid bracket, a
// label starting with a hyphen and CR/LF are refused too.
INSTANTIATE_TEST_SUITE_P(Table, BadUrl,
                         ::testing::Values("", "ftp://pelto.co.uk/x", "file:///C:/x.exe", "https://", "https://:443/",
                                           "https://user:pw@pelto.co.uk/x",  // credentials, or a disguised host
                                           "https://pelto.co.uk@evil.example/x", "https://pelto.co.uk:0/",
                                           "https://pelto.co.uk:65536/", "https://pelto.co.uk:80a/",
                                           "https://pel to.co.uk/", "https://pelto.co.uk/a b",
                                           "https://p\xE9lto.co.uk/", "https://[::1/x", "https://[zz]/x",
                                           "https://-pelto.co.uk/", "https://pelto.co.uk\r\n/x"));

TEST(UrlText, DefaultPortsAreLeftOut) {
    // A port is written only when it differs from the scheme's default, and an IPv6 host gets its
    // brackets back.
    EXPECT_EQ(ToString(*ParseHttpUrl("https://a.b:443/x")), "https://a.b/x");
    EXPECT_EQ(ToString(*ParseHttpUrl("https://a.b:8443/x")), "https://a.b:8443/x");
    EXPECT_EQ(ToString(*ParseHttpUrl("http://[::1]:81/")), "http://[::1]:81/");
}

struct LoopbackCase {
    const char* host;
    bool loopback;
};

class Loopback : public ::testing::TestWithParam<LoopbackCase> {};

TEST_P(Loopback, OnlyLiteralLoopbackAddresses) { EXPECT_EQ(IsLoopbackHost(GetParam().host), GetParam().loopback); }

// Only literal addresses count: dotted quads starting with 127 and ::1. Host names such as
// localhost are not looked up, and malformed quads are rejected.
INSTANTIATE_TEST_SUITE_P(Table, Loopback,
                         ::testing::Values(LoopbackCase{"127.0.0.1", true}, LoopbackCase{"127.1.2.3", true},
                                           LoopbackCase{"::1", true}, LoopbackCase{"localhost", false},
                                           LoopbackCase{"128.0.0.1", false}, LoopbackCase{"127.0.0.1.evil", false},
                                           LoopbackCase{"127.0.0", false}, LoopbackCase{"127.0.0.256", false},
                                           LoopbackCase{"10.0.0.1", false}, LoopbackCase{"", false},
                                           LoopbackCase{"127..0.1", false}));

TEST(UrlRefusal, HttpsIsAlwaysAllowed) {
    // UrlRefusal returns a message when the URL is refused and nothing when it is allowed. An
    // https URL is allowed even with the flag false.
    EXPECT_FALSE(UrlRefusal(*ParseHttpUrl("https://www.pelto.co.uk/x"), false).has_value());
}

TEST(UrlRefusal, PlainHttpOnlyToLoopbackAndOnlyWhenAllowed) {
    const auto local = *ParseHttpUrl("http://127.0.0.1:8080/x");
    const auto remote = *ParseHttpUrl("http://www.pelto.co.uk/x");
    // Plain http passes only when the host is a literal loopback address and the flag is true. The
    // refusal message quotes the URL.
    EXPECT_TRUE(UrlRefusal(local, false).has_value());
    EXPECT_FALSE(UrlRefusal(local, true).has_value());
    EXPECT_TRUE(UrlRefusal(remote, true).has_value());
    EXPECT_TRUE(UrlRefusal(*ParseHttpUrl("http://localhost/x"), true).has_value());
    EXPECT_NE(UrlRefusal(remote, false)->find("http://www.pelto.co.uk/x"), std::string::npos);
}

TEST(ServerName, HostAndOptionalPort) {
    // Surrounding spaces are trimmed and the port is optional. SecureUrl always builds an https
    // address from the name and the path given.
    const auto plain = ParseServerName(" www.pelto.co.uk ");
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->host, "www.pelto.co.uk");
    EXPECT_FALSE(plain->port.has_value());
    EXPECT_EQ(SecureUrl(*plain, "/rss/q.xml"), "https://www.pelto.co.uk/rss/q.xml");

    const auto withPort = ParseServerName("127.0.0.1:8443");
    ASSERT_TRUE(withPort.has_value());
    EXPECT_EQ(withPort->port, std::optional<std::uint16_t>(8443));
    EXPECT_EQ(SecureUrl(*withPort, "/a"), "https://127.0.0.1:8443/a");
    EXPECT_EQ(SecureUrl(*ParseServerName("[::1]:9"), "/a"), "https://[::1]:9/a");
}

TEST(ServerName, AnythingMoreIsRefused) {
    // A server name is refused if it has a scheme, a path, a user part or a fragment. An empty or
    // out-of-range port, or a space, is refused too.
    for (const char* text : {"", "https://www.pelto.co.uk", "www.pelto.co.uk/rss", "a@b", "host:", "host:99999",
                             "ho st", "evil.example#pelto.co.uk"})
        EXPECT_FALSE(ParseServerName(text).has_value()) << text;
}

TEST(QueryEscape, KeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(QueryEscape("Quorvane"), "Quorvane");
    EXPECT_EQ(QueryEscape("1.0.0-rc_1~"), "1.0.0-rc_1~");
    // Letters, digits and "-._~" pass unchanged. Every other byte, including those above 0x7F,
    // becomes % and two uppercase hex digits.
    EXPECT_EQ(QueryEscape("a b&c=d/e?\xA3"), "a%20b%26c%3Dd%2Fe%3F%A3");
}

TEST(UrlFileName, LastPathSegmentWithoutQuery) {
    // The query is cut off before the last segment is taken, and a path ending in "/" or empty
    // gives no name.
    EXPECT_EQ(UrlFileName(*ParseHttpUrl("https://a/d/QuorvaneSetup-1.2.exe?x=1")), "QuorvaneSetup-1.2.exe");
    EXPECT_EQ(UrlFileName(*ParseHttpUrl("https://a/d/")), "");
    EXPECT_EQ(UrlFileName(*ParseHttpUrl("https://a")), "");
}

TEST(DescribeProblem, SaysWhatHappenedAndWhatToDo) {
    NetProblem p;
    p.host = "www.pelto.co.uk";
    p.path = "/rss/quorvane.xml";
    struct {
        NetFailure kind;
        const char* expected;
    } cases[] = {
        {NetFailure::NameNotFound, "could not be found. Check that this computer is connected to the internet."},
        {NetFailure::CannotConnect, "could not be reached. Check the internet connection"},
        {NetFailure::Timeout, "did not answer in time. Try again later."},
        {NetFailure::Certificate, "Check this computer's date and time"},
        {NetFailure::SecureChannel, "No secure connection to www.pelto.co.uk"},
        {NetFailure::Cancelled, "The check was cancelled."},
        {NetFailure::CutShort, "was lost before the answer was complete. Try again later."},
    };
    for (const auto& c : cases) {
        p.kind = c.kind;
        // Only a key phrase is checked, so the wording around it may change.
        EXPECT_NE(DescribeProblem(p).find(c.expected), std::string::npos) << DescribeProblem(p);
    }
    p.kind = NetFailure::HttpStatus;
    p.status = 404;
    // For 404 the message names the missing path, while 503 is reported by its number alone.
    EXPECT_EQ(DescribeProblem(p), "The server www.pelto.co.uk does not have /rss/quorvane.xml (error 404). Try again "
                                  "later, or contact Pelto support if this goes on.");
    p.status = 503;
    EXPECT_EQ(DescribeProblem(p), "The server www.pelto.co.uk answered with error 503. Try again later.");
    p.kind = NetFailure::TooLarge;
    // The limit is given in bytes and shown divided by 1024, so 1048576 appears as 1024 KB.
    p.limit = 1024 * 1024;
    EXPECT_EQ(DescribeProblem(p), "The answer from www.pelto.co.uk was larger than expected (over 1024 KB) and was "
                                  "not used.");
    p.kind = NetFailure::Other;
    p.systemCode = 12345;
    EXPECT_NE(DescribeProblem(p).find("system error 12345"), std::string::npos);
    p.kind = NetFailure::None;
    // With no failure, the description is an empty string.
    EXPECT_EQ(DescribeProblem(p), "");
}

}  // namespace
