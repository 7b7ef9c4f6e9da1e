#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "net/net_problem.h"

// GET over WinHTTP, for the RSS feed, the update answer and the download.
// Blocking: run it off the user-interface thread.

struct HttpOptions {
    // Resolve, connect, send and receive timeouts, each.
    int timeoutMs = 30000;
    // Answers longer than this are refused, before reading when the server
    // says its length, else as soon as the limit is passed.
    std::uint64_t maxBytes = 1024 * 1024;
    // Plain http to a loopback address (tests only; see UrlRefusal).
    bool plainHttpToLoopback = false;
};

// Shared between the thread that fetches and the one that waits for it.
// The waiting side uses IdleMs for its own deadline, because a request
// blocked inside WinHTTP cannot be interrupted from outside.
class HttpProgress {
public:
    HttpProgress();
    void Cancel() noexcept { cancelled_ = true; }
    bool Cancelled() const noexcept { return cancelled_; }
    // Milliseconds since the request last made progress.
    unsigned long long IdleMs() const noexcept;
    std::uint64_t Received() const noexcept { return received_; }
    std::uint64_t Expected() const noexcept { return expected_; }  // 0: not known

    void Touch() noexcept;
    void SetReceived(std::uint64_t bytes) noexcept { received_ = bytes; }
    void SetExpected(std::uint64_t bytes) noexcept { expected_ = bytes; }

private:
    std::atomic<bool> cancelled_{false};
    std::atomic<unsigned long long> lastTouch_{0};
    std::atomic<std::uint64_t> received_{0};
    std::atomic<std::uint64_t> expected_{0};
};

struct HttpResult {
    NetProblem problem;  // kind None on success (status 200)
    int status = 0;
    std::string body;    // the answer, unless a sink took it
    bool Ok() const noexcept { return problem.kind == NetFailure::None; }
};

// Receives the answer piece by piece instead of HttpResult::body; returning
// false stops the transfer (the result then says Cancelled).
using HttpSink = std::function<bool(const char* data, std::size_t size)>;

// HTTPS checks the certificate's revocation. A check that could not be made
// (no list reachable) is no verdict: true when error (with the secure-failure
// flags the request reported) says only that, and the request is then
// repeated without the check, which still verifies the rest of the chain. A
// certificate reported revoked, or failing anything else, is never retried.
bool RetryWithoutRevocation(unsigned long error, unsigned long secureFlags);

HttpResult HttpGet(const std::string& url, const HttpOptions& options, HttpProgress* progress = nullptr,
                   const HttpSink& sink = {});
