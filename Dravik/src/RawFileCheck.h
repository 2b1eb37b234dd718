#pragma once

#include <optional>
#include <string>

namespace dravik::detail {

// Why `rawPath` cannot be opened as a raw file, judged without opening it (a
// FIFO would block the open): one sentence naming the file, or nothing.
std::optional<std::string> rawFileProblem(const std::string& rawPath);

} // namespace dravik::detail
