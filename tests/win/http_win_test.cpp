/*
 * Tests for HttpGet against a loopback test server: bodies and status codes, failure kinds and
 * their messages, and the size limit for stated and chunked lengths. They also cover answers cut
 * short, a sink that takes the body and may stop it, and cancellation through HttpProgress. Other
 * tests check refusal of plain or odd addresses before anything is sent, certificate checks, and
 * when a retry without the revocation check is allowed. The shared server serves whatever paths
 * Put gives it, and OtherServer starts a second one with other settings. The last test runs
 * HttpGet on a background thread so its idle time can be watched.
 */
#include <windows.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "ui/background_win.h"
#include "net/http_win.h"
#include "loopback_server_win.h"
#include "test_support_win.h"

namespace {

class HttpWin : public ::testing::Test {
protected:
    // Every test needs the shared server, so a failed start stops the test with the server's own
    // error instead of a string of network failures.
    void SetUp() override { ASSERT_TRUE(server().Running()) << server().Error(); }
    static LoopbackServer& server() { return LoopbackServer::Shared(); }
    static std::string Url(const std::string& path) { return server().Origin() + path; }
    // A second server beside the shared one, for what the shared one is not.
    static std::unique_ptr<LoopbackServer> OtherServer(bool plain, bool trusted) {
        LoopbackServer::Options options;
        options.plain = plain;
        options.trusted = trusted;
        return std::make_unique<LoopbackServer>(options);
    }
    // A five-second timeout and a default limit of 1 MiB; the size tests pass a smaller limit.
    static HttpOptions Options(std::uint64_t maxBytes = 1024 * 1024) {
        HttpOptions options;
        options.timeoutMs = 5000;
        options.maxBytes = maxBytes;
        return options;
    }
};

TEST_F(HttpWin, SecureGetReturnsTheBody) {
    server().Put("/http/hello.txt", "hello, world");
    HttpProgress progress;
    const HttpResult result = HttpGet(Url("/http/hello.txt"), Options(), &progress);
    ASSERT_TRUE(result.Ok()) << DescribeProblem(result.problem);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "hello, world");
    // "hello, world" is 12 bytes, and progress must count both what arrived and what the answer
    // said it would send.
    EXPECT_EQ(progress.Received(), 12u);
    EXPECT_EQ(progress.Expected(), 12u);
}

TEST_F(HttpWin, MissingFileIsA404WithItsPath) {
    // The query string is left out of the path the message names, as the expected text shows.
    const HttpResult result = HttpGet(Url("/http/none.xml?x=1"), Options());
    EXPECT_EQ(result.problem.kind, NetFailure::HttpStatus);
    EXPECT_EQ(result.status, 404);
    EXPECT_EQ(result.body, "");
    EXPECT_EQ(DescribeProblem(result.problem),
              "The server 127.0.0.1 does not have /http/none.xml (error 404). Try again later, or contact Pelto "
              "support if this goes on.");
}

TEST_F(HttpWin, AnAnswerOverTheLimitIsRefused) {
    struct {
        const char* what;
        std::string path;
    } cases[] = {{"length said first", "/http/big.bin"}, {"length not said (chunked)", "/stream/300000"}};
    server().Put("/http/big.bin", std::string(300000, 'b'));
    for (const auto& c : cases) {
        int pieces = 0;
        const HttpResult result = HttpGet(Url(c.path), Options(200000), nullptr, [&](const char*, std::size_t) {
            ++pieces;
            return true;
        });
        EXPECT_EQ(result.problem.kind, NetFailure::TooLarge) << c.what;
        EXPECT_EQ(result.problem.limit, 200000u) << c.what;
        EXPECT_EQ(result.body, "") << c.what;
        // Nothing past the limit reaches the caller.
        EXPECT_LE(pieces * 65536, 200000 + 65536) << c.what;
    }
}

TEST_F(HttpWin, ChunkedAnswerWithinTheLimitArrivesWhole) {
    const HttpResult result = HttpGet(Url("/stream/150000"), Options(200000));
    ASSERT_TRUE(result.Ok()) << DescribeProblem(result.problem);
    EXPECT_EQ(result.body, std::string(150000, 'x'));
}

TEST_F(HttpWin, AnAnswerCutShortIsNotTakenForTheWhole) {
    // The /short/ path sends less than it announces; the result must be CutShort with no partial
    // body.
    const HttpResult result = HttpGet(Url("/short/20000"), Options());
    EXPECT_EQ(result.problem.kind, NetFailure::CutShort) << DescribeProblem(result.problem);
    EXPECT_EQ(result.body, "");
}

TEST_F(HttpWin, SinkTakesTheBodyAndMayStopIt) {
    server().Put("/http/sink.bin", std::string(200000, 's'));
    std::string taken;
    HttpResult result = HttpGet(Url("/http/sink.bin"), Options(), nullptr, [&](const char* data, std::size_t size) {
        taken.append(data, size);
        return true;
    });
    ASSERT_TRUE(result.Ok());
    // When a sink is given, the body goes only to the sink and result.body stays empty.
    EXPECT_EQ(result.body, "");
    EXPECT_EQ(taken, std::string(200000, 's'));

    // A sink that returns false stops the read, and the result is Cancelled.
    result = HttpGet(Url("/http/sink.bin"), Options(), nullptr, [](const char*, std::size_t) { return false; });
    EXPECT_EQ(result.problem.kind, NetFailure::Cancelled);
}

TEST_F(HttpWin, CancelledBeforeReadingGivesNothing) {
    server().Put("/http/c.txt", "data");
    HttpProgress progress;
    // Cancel is set before the call, so the request yields Cancelled and no body.
    progress.Cancel();
    const HttpResult result = HttpGet(Url("/http/c.txt"), Options(), &progress);
    EXPECT_EQ(result.problem.kind, NetFailure::Cancelled);
    EXPECT_EQ(result.body, "");
}

TEST_F(HttpWin, PlainHttpIsRefusedWithoutTouchingTheNetwork) {
    server().ClearRequests();
    struct {
        const char* url;
        bool plainHttpToLoopback;
    } cases[] = {
        {"http://127.0.0.1:1/x", false},          // loopback, but the switch is off
        {"http://www.pelto.co.uk/rss/q.xml", true},  // the switch never opens other hosts
        {"http://localhost/x", true},             // a name is not a loopback address
        {"ftp://127.0.0.1/x", true},
        {"https://user@127.0.0.1/x", false},
    };
    // Each case must fail as RefusedAddress with status 0. Afterwards the shared server's empty
    // request log shows nothing was sent.
    for (const auto& c : cases) {
        HttpOptions options = Options();
        options.plainHttpToLoopback = c.plainHttpToLoopback;
        const HttpResult result = HttpGet(c.url, options);
        EXPECT_EQ(result.problem.kind, NetFailure::RefusedAddress) << c.url;
        EXPECT_EQ(result.status, 0) << c.url;
    }
    EXPECT_TRUE(server().Requests().empty());
}

TEST_F(HttpWin, PlainHttpToLoopbackWhenTheTestSwitchIsOn) {
    const auto plain = OtherServer(true, false);
    ASSERT_TRUE(plain->Running()) << plain->Error();
    plain->Put("/p.txt", "plain");
    HttpOptions options = Options();
    options.plainHttpToLoopback = true;
    const HttpResult result = HttpGet(plain->Origin() + "/p.txt", options);
    ASSERT_TRUE(result.Ok()) << DescribeProblem(result.problem);
    EXPECT_EQ(result.body, "plain");
}

TEST_F(HttpWin, AnUntrustedCertificateIsRefused) {
    const auto untrusted = OtherServer(false, false);
    ASSERT_TRUE(untrusted->Running()) << untrusted->Error();
    untrusted->Put("/u.txt", "secret");
    const HttpResult result = HttpGet(untrusted->Origin() + "/u.txt", Options());
    EXPECT_FALSE(result.Ok());
    // Either failure kind is accepted, but the description must still name the host.
    EXPECT_TRUE(result.problem.kind == NetFailure::Certificate || result.problem.kind == NetFailure::SecureChannel)
        << DescribeProblem(result.problem);
    EXPECT_EQ(result.body, "");
    EXPECT_NE(DescribeProblem(result.problem).find("127.0.0.1"), std::string::npos);
}

// Soft-fail means "could not be checked" only: a revoked or otherwise bad
// certificate is never asked for again without the check.
TEST(HttpRevocation, OnlyAnUncheckableRevocationIsRetriedWithoutTheCheck) {
    // Each case pairs a WinHTTP error and status flags with whether a retry without the revocation
    // check is allowed. Only a revocation that could not be checked, with no other flag set,
    // allows it.
    const struct {
        unsigned long error, flags;
        bool retry;
    } cases[] = {
        {ERROR_WINHTTP_SECURE_CERT_REV_FAILED, 0, true},
        {ERROR_WINHTTP_SECURE_FAILURE, WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED, true},
        {ERROR_WINHTTP_SECURE_CHANNEL_ERROR, 0, true},  // how Wine reports it
        {ERROR_WINHTTP_SECURE_FAILURE, WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED, false},
        {ERROR_WINHTTP_SECURE_FAILURE,
         WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED | WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA, false},
        {ERROR_WINHTTP_SECURE_CHANNEL_ERROR, WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED, false},
        {ERROR_WINHTTP_SECURE_INVALID_CA, 0, false},
        {ERROR_WINHTTP_SECURE_CERT_REVOKED, 0, false},
        {ERROR_WINHTTP_CANNOT_CONNECT, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RetryWithoutRevocation(c.error, c.flags), c.retry) << c.error << " flags " << c.flags;
}

TEST_F(HttpWin, NobodyListeningIsReportedAsUnreachable) {
    const HttpResult result = HttpGet("https://127.0.0.1:1/x", Options());
    // Nothing listens on loopback port 1. The system code is printed if the kind differs.
    EXPECT_EQ(result.problem.kind, NetFailure::CannotConnect) << result.problem.systemCode;
    EXPECT_EQ(DescribeProblem(result.problem),
              "The server 127.0.0.1 could not be reached. Check the internet connection, and any firewall or proxy "
              "that may block this program.");
}

// A server that accepts and says nothing: the request makes no progress,
// which is what the windows' own deadline watches; once the server lets go
// the thread ends with an error, not with an answer.
TEST_F(HttpWin, SilentServerShowsAsNoProgressUntilItLetsGo) {
    struct Shared {
        HttpProgress progress;
        HttpResult result;
        std::atomic<bool> done{false};
    };
    // The state is held by shared_ptr, so the worker can outlive this test body if
    // WaitForBackgroundWork gives up.
    auto shared = std::make_shared<Shared>();
    const std::string url = Url("/hang/silent.xml");
    HttpOptions options = Options();
    StartBackgroundWork(
        [shared, url, options] {
            shared->result = HttpGet(url, options, &shared->progress);
            shared->done = true;
        },
        nullptr, 0);
    // The /hang/ path holds the connection silent, so the idle time passes 1.5 seconds while done
    // stays false.
    EXPECT_TRUE(PumpUntil([&] { return shared->progress.IdleMs() > 1500; }));
    EXPECT_FALSE(shared->done);
    // Releasing the held connection lets the request end, and it must end with an error and an
    // empty body.
    server().ReleaseHeld();
    EXPECT_TRUE(WaitForBackgroundWork(kWorkBoundMs));
    ASSERT_TRUE(shared->done);
    EXPECT_FALSE(shared->result.Ok());
    EXPECT_EQ(shared->result.body, "");
}

}  // namespace
