/*
 * Turns a NetProblem into a message for the user. The wording is chosen by its kind, and only the
 * fields that kind fills are used: host for most kinds, detail for a refused address, path and
 * status for HTTP errors, limit for an oversized answer and systemCode for the rest.
 */
#include "net/net_problem.h"

namespace {

// Rounds up to whole kilobytes: 1025 bytes gives (1025 + 1023) / 1024 = 2 KB, and any nonzero
// count shows as at least 1 KB.
std::string KiloBytes(std::uint64_t bytes) { return std::to_string((bytes + 1023) / 1024) + " KB"; }

}  // namespace

std::string DescribeProblem(const NetProblem& p) {
    const std::string server = "The server " + p.host;
    switch (p.kind) {
    case NetFailure::None:
        // No failure gives empty text rather than a message.
        return {};
    case NetFailure::RefusedAddress:
        return "The address was refused: " + p.detail + ".";
    case NetFailure::NameNotFound:
        return server + " could not be found. Check that this computer is connected to the internet.";
    case NetFailure::CannotConnect:
        return server + " could not be reached. Check the internet connection, and any firewall or proxy that may "
                        "block this program.";
    case NetFailure::Timeout:
        return server + " did not answer in time. Try again later.";
    case NetFailure::Certificate:
        return server + " could not prove its identity: its security certificate is not trusted. Check this "
                        "computer's date and time; if they are right, ask your IT support.";
    case NetFailure::SecureChannel:
        return "No secure connection to " + p.host +
               " could be made. Ask your IT support to check that this computer's security updates are installed.";
    case NetFailure::HttpStatus:
        // Only 404 names the path asked for; any other status gets the generic wording with its
        // number.
        if (p.status == 404)
            return server + " does not have " + p.path + " (error 404). Try again later, or contact Pelto support if "
                                                         "this goes on.";
        return server + " answered with error " + std::to_string(p.status) + ". Try again later.";
    case NetFailure::TooLarge:
        return "The answer from " + p.host + " was larger than expected (over " + KiloBytes(p.limit) +
               ") and was not used.";
    case NetFailure::CutShort:
        return "The connection to " + p.host + " was lost before the answer was complete. Try again later.";
    case NetFailure::Cancelled:
        return "The check was cancelled.";
    // Other leaves the switch for the system-code message below, as would any value outside the
    // listed kinds.
    case NetFailure::Other:
        break;
    }
    return "The connection to " + p.host + " failed (system error " + std::to_string(p.systemCode) +
           "). Try again later.";
}
