#pragma once

#include <Platform/Error.h>
#include <Platform/URL.h>

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <vector>

namespace sharebridge::cli {

// What became of each received file when import was tapped. The extension
// ignores its copies' results, as it must; the report listens to the
// platform's copies for its whole life and tells, for each file, where it was
// copied or why not.
class ImportReport {
public:
    // `directory` is the hand-off directory, nothing without a shared container.
    explicit ImportReport(std::optional<std::filesystem::path> directory);
    ~ImportReport();
    ImportReport(const ImportReport&) = delete;
    ImportReport& operator=(const ImportReport&) = delete;

    // One line per received file, "copied: SOURCE -> COPY" or "not copied:
    // SOURCE (why)", control characters escaped. Returns how many were copied.
    std::size_t print(const std::vector<platform::URL>& received, std::ostream& out) const;

private:
    struct Copy {
        platform::URL source;
        platform::URL destination;
        std::optional<platform::Error> error;
    };

    std::optional<std::filesystem::path> directory_;
    mutable std::mutex mutex_;
    std::vector<Copy> copies_;
};

} // namespace sharebridge::cli
