#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Writes `message` to stderr as one line with a timestamp, the program name and
// the process and thread ids: "2024-05-01 12:00:00.123 prog[pid:tid] message".
void systemLog(std::string_view message);

// Sends log lines (as written, without the newline) to `sink` instead of
// stderr; an empty function restores stderr. Returns the previous sink.
using LogSink = std::function<void(const std::string& line)>;
LogSink setSystemLogSink(LogSink sink);

} // namespace platform
