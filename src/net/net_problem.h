#pragma once
#include <cstdint>
#include <string>

// Why a request to the maker's server failed, in terms a user can act on.
enum class NetFailure {
    None,
    RefusedAddress,  // not https (detail: why)
    NameNotFound,    // the server's name does not resolve
    CannotConnect,   // no connection: offline, firewall, proxy
    Timeout,         // connected, but no answer in time
    Certificate,     // the server's certificate is not trusted
    SecureChannel,   // TLS could not be negotiated
    HttpStatus,      // an answer other than 200 (status)
    TooLarge,        // more than the limit (limit, in bytes)
    CutShort,        // the connection ended before the length the server gave
    Cancelled,
    Other,           // anything else (systemCode)
};

struct NetProblem {
    NetFailure kind = NetFailure::None;
    std::string host;
    std::string path;         // what was asked for
    int status = 0;           // HttpStatus
    std::uint64_t limit = 0;  // TooLarge
    std::uint32_t systemCode = 0;
    std::string detail;
};

// One or two sentences: what happened and what the user can do about it.
std::string DescribeProblem(const NetProblem& problem);
