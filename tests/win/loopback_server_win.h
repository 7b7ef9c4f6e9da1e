#pragma once
#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "test_support_win.h"

// The maker's web server for the tests: tests/server/loopback_server.py,
// started by the test program on 127.0.0.1 (a port of its own) and stopped
// by it. It speaks HTTPS with a certificate of a throw-away authority that
// the Wine prefix trusts (current user's Root store) while the server runs.
// Only 127.0.0.1 is ever contacted.
class LoopbackServer {
public:
    struct Options {
        bool trusted = true;   // add the server's authority to the trusted roots
        bool plain = false;    // plain http instead of https
        std::string package;   // a program to publish as the good release ("" for none)
        std::string releaseVersion = "9.1.0";
        std::string releaseKey;  // a PEM key (Linux path) to sign with instead of a fresh one
    };

    explicit LoopbackServer(const Options& options);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // One trusted HTTPS server for the whole test program, publishing the
    // fixture program StockImporter.exe as release 9.1.0. Windows keeps the
    // trusted roots it has read, so the authority is added once, before the
    // first secure connection, and the server lives until the program ends.
    static LoopbackServer& Shared();

    bool Running() const { return port_ != 0; }
    const std::string& Error() const { return error_; }
    int Port() const { return port_; }
    std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string Origin() const;
    const std::string& Root() const { return root_.Path(); }

    // Files the server hands out, by the path after the host.
    void Put(const std::string& path, const std::string& bytes) const;
    void Remove(const std::string& path) const;
    // The update answer the next check gets: answers/<name>.xml, as the
    // server published it, copied to /updates/l50upd.asp.
    void UseAnswer(const std::string& name) const;

    // Request lines (path and query) since the last ClearRequests.
    std::vector<std::string> Requests() const;
    // Whether one of them holds part (a path, say, whatever its query).
    bool Asked(const std::string& part) const;
    void ClearRequests() const;

    // Lets requests held by /hang/ go.
    void ReleaseHeld() const;
    // The public half of the release key the server signs with.
    std::array<std::uint8_t, 65> ReleaseKey() const;

private:
    void Control(const std::string& path) const;

    Options options_;
    ScratchFolder root_;
    // Keeps touching root/alive: the server ends itself once that stops.
    std::thread heartbeat_;
    std::atomic<bool> stopping_{false};
    int port_ = 0;
    std::string error_;
    std::vector<unsigned char> authority_;  // DER of the trusted authority, while trusted
};

// A Windows path as the Linux side sees it (Wine's Z: drive and the prefix's
// drives), or empty when Wine cannot say.
std::string UnixPath(const std::string& windowsPath);
