/*
 * Checks RunWithLastResortGuard, which runs a function and returns its exit code. A normal return
 * passes its code through, and the message callback is never called. Anything thrown becomes
 * exactly one message, given both to the callback and to the log, and the run returns
 * kExitUnexpectedError. This holds even when the callback itself throws.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "../common/log_capture.h"
#include "app/last_resort.h"
#include "common/errors.h"

namespace {

TEST(LastResortGuard, AnExitCodeOfARunThatEndsNormallyPassesThrough) {
    std::vector<std::string> told;
    // The nonzero 2 shows that a failing code returned normally is passed through untouched, not
    // treated as an escape.
    for (const int code : {0, 2}) {
        EXPECT_EQ(RunWithLastResortGuard([&] { return code; }, [&](const std::string& t) { told.push_back(t); }), code);
    }
    EXPECT_TRUE(told.empty());
}

TEST(LastResortGuard, WhatEscapesIsNamedToTheUserAndTheLogWithAFailingExitCode) {
    struct Case {
        const char* name;
        std::function<int()> run;
        const char* named;
    };
    // Each case throws a different kind of value. The program's own error must be named with its
    // number counted from Base (2004) and its source. Standard exceptions are named by their text.
    // A value that is not an exception gets generic wording.
    const Case cases[] = {
        {"program error",
         [] () -> int { throw QvError(QvError::Base + 2004, "Quorvane", "Registry data not a string"); },
         "Registry data not a string (error 2004, Quorvane)"},
        {"standard error", [] () -> int { throw std::bad_alloc(); }, "bad_alloc"},
        {"runtime error", [] () -> int { throw std::runtime_error("list too long"); }, "list too long"},
        {"anything else", [] () -> int { throw 42; }, "an unknown error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        std::vector<std::string> told;
        EXPECT_EQ(RunWithLastResortGuard(c.run, [&](const std::string& t) { told.push_back(t); }), kExitUnexpectedError);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find(c.named), std::string::npos) << told[0];
        // The log must hold that same single line, so what the user saw and what was logged never
        // differ.
        EXPECT_EQ(log.Lines(), told);
    }
    EXPECT_NE(kExitUnexpectedError, 0);
}

TEST(LastResortGuard, AFailingMessageStillEndsWithTheFailingCode) {
    // The message callback throws here, and the guard must absorb that too rather than let it end
    // the process some other way.
    EXPECT_EQ(RunWithLastResortGuard([]() -> int { throw std::runtime_error("x"); },
                                     [](const std::string&) { throw std::bad_alloc(); }),
              kExitUnexpectedError);
}

}  // namespace
