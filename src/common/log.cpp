#include "common/log.h"

#include <mutex>
#include <utility>

namespace {
std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}
LogSink& Sink() {
    static LogSink sink;
    return sink;
}
}  // namespace

LogSink SetLogSink(LogSink sink) {
    std::lock_guard lock(SinkMutex());
    return std::exchange(Sink(), std::move(sink));
}

void LogLine(std::string_view line) {
    try {
        std::lock_guard lock(SinkMutex());
        if (Sink()) Sink()(line);
    } catch (...) {
        // A log that cannot be written must never take the program down.
    }
}

std::string TrimLog(std::string_view log, std::size_t keepBytes) {
    if (log.size() <= keepBytes) return std::string(log);
    std::string_view tail = log.substr(log.size() - keepBytes);
    // Start at the first whole line; a tail that is one long line is kept cut.
    const auto newline = tail.find('\n');
    if (newline != std::string_view::npos && newline + 1 < tail.size()) tail.remove_prefix(newline + 1);
    return std::string(tail);
}
