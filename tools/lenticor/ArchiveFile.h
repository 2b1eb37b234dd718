#pragma once

#include <optional>
#include <string>

namespace lenticor::cli {

// Why `path` cannot be read as a lens archive ("no such file", "not a lens
// archive: ..."), or nothing when it can. The library reads whatever it is
// given (missing bytes as zeros), so the tool looks at the header first to
// tell a missing, foreign or cut-off file from an archive without a match.
std::optional<std::string> archiveProblem(const std::string& path);

} // namespace lenticor::cli
