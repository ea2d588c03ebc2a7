/*
 * Sends log lines through one atomic function pointer, which threads may swap or call at the same
 * time; it starts at the stderr sink and never holds null.
 */
#include "os/logsink.h"

#include <atomic>
#include <cstdio>

namespace os {

namespace {

std::atomic<LogSinkFn> g_sink{&LogToStderr};

}  // namespace

void LogToStderr(LogLevel level, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", level == LogLevel::kError ? "ERROR" : "Trace",
                 message.c_str());
}

void SetLogSink(LogSinkFn sink) {
    g_sink.store(sink ? sink : &LogToStderr);
}

void LogTrace(const std::string& message) {
    g_sink.load()(LogLevel::kTrace, message);
}

void LogError(const std::string& message) {
    g_sink.load()(LogLevel::kError, message);
}

}  // namespace os
