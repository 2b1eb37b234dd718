/*
 * Formats a point in time as UTC text with milliseconds.
 */
#include <Platform/Date.h>

#include <cstdio>
#include <ctime>

namespace platform {

std::string iso8601String(Date date) {
    using namespace std::chrono;
    // Rounds down, not toward zero, so the fraction stays within 0 to 999 before the epoch too: -1
    // ms splits into second -1 and 999 ms.
    const auto milliseconds = floor<std::chrono::milliseconds>(date.time_since_epoch());
    const auto seconds = floor<std::chrono::seconds>(milliseconds);
    const std::time_t time = system_clock::to_time_t(system_clock::time_point(seconds));
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>((milliseconds - seconds).count()));
    return text;
}

} // namespace platform
