/*
 * Keeps any exception from leaving the program's run. RunWithLastResortGuard catches it, and
 * Describe turns it into one readable line. That line goes to the log and to the caller's tell,
 * and then the fixed failure code is returned.
 */
#include "app/last_resort.h"

#include <exception>

#include "common/errors.h"
#include "common/log.h"

namespace {

std::string Describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const QvError& error) {
        // The number is shown relative to QvError::Base, so an error raised as Base + 5 reads
        // "error 5".
        return error.Description() + " (error " + std::to_string(error.Number() - QvError::Base) + ", " +
               error.Source() + ")";
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an unknown error";
    }
}

}  // namespace

int RunWithLastResortGuard(const std::function<int()>& run, const std::function<void(const std::string&)>& tell) {
    try {
        return run();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        try {
            const std::string text = "The program stopped because of an unexpected error: " + Describe(failure);
            LogLine(text);
            if (tell) tell(text);
        } catch (...) {
            // Out of memory even for the message: the exit code still says it.
        }
        return kExitUnexpectedError;
    }
}
