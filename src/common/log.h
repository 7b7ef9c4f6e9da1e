#pragma once
#include <functional>
#include <string>
#include <string_view>

// The diagnostic log: one line per decision that support will ask about
// (which SAGE.INI, why a tool is missing, what a network check found, which
// error was skipped). Paths are fine; personal data never goes in.
//
// Logic code writes through LogLine without knowing where lines go; start-up
// installs the file sink (log_win.h), tests install their own. With no sink
// installed a line is dropped.
using LogSink = std::function<void(std::string_view line)>;

// Installs sink (empty: none) and returns the one it replaces.
LogSink SetLogSink(LogSink sink);

// Safe from any thread; never throws.
void LogLine(std::string_view line);

// What is kept of a log that has grown past maxBytes: its newest part, at most
// keepBytes long, starting at a line boundary.
std::string TrimLog(std::string_view log, std::size_t keepBytes);
