#pragma once

#include <chrono>

namespace tests::helpers {

// How long a test waits for work on other threads to finish: long enough that
// no slow or busy machine reaches it. A real hang is left to CTest's timeout.
inline constexpr std::chrono::milliseconds kUntilDone = std::chrono::hours(1);

} // namespace tests::helpers
