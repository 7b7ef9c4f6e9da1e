#pragma once
#include <functional>
#include <string>

// What still escapes every start-up step and window must not reach
// std::terminate: the user is told what went wrong and the process ends with
// a code that says it failed, apart from every code a command-line action
// gives on purpose.
inline constexpr int kExitUnexpectedError = 9;

// Runs run and returns its exit code; anything it throws goes to tell (and
// the log) as a text naming the error, and the result is kExitUnexpectedError.
int RunWithLastResortGuard(const std::function<int()>& run, const std::function<void(const std::string&)>& tell);
