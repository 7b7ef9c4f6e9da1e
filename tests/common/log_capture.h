/*
 * Captures the diagnostic log. Construction installs a sink that appends each line to lines_, and
 * destruction puts the previous sink back, so captures can nest. With filters the collected lines
 * by substring.
 */
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "common/log.h"

// Collects the diagnostic log's lines for a test's lifetime.
class CapturedLog {
public:
    CapturedLog() : previous_(SetLogSink([this](std::string_view line) { lines_.emplace_back(line); })) {}
    ~CapturedLog() { SetLogSink(previous_); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    const std::vector<std::string>& Lines() const { return lines_; }
    // The lines that contain part.
    std::vector<std::string> With(std::string_view part) const {
        std::vector<std::string> found;
        for (const auto& line : lines_)
            if (line.find(part) != std::string::npos) found.push_back(line);
        return found;
    }

private:
    // Declared before previous_, so it is constructed before the sink that writes to it is
    // installed.
    std::vector<std::string> lines_;
    LogSink previous_;
};
