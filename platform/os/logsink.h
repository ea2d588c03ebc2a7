// Where the platform layer and our stand-ins of the outside libraries write
// their log lines. Each program points the sink at its own log (the manager
// at its day log, the status monitor and the scheduler at their single-file
// logs); until then lines go to stderr.
#pragma once

#include <string>

namespace os {

enum class LogLevel { kTrace, kError };
using LogSinkFn = void (*)(LogLevel level, const std::string& message);

// nullptr restores the stderr sink.
void SetLogSink(LogSinkFn sink);
// The stderr sink: "ERROR: " or "Trace: ", the message, a line feed.
void LogToStderr(LogLevel level, const std::string& message);
void LogTrace(const std::string& message);
void LogError(const std::string& message);

}  // namespace os
