#pragma once

#include <chrono>
#include <string>

namespace platform {

// A point in time.
using Date = std::chrono::system_clock::time_point;

// The date in UTC with milliseconds, e.g. "2026-12-16T09:30:05.123Z".
std::string iso8601String(Date date);

} // namespace platform
