#pragma once

#include <Platform/URL.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

namespace sharebridge::cli {

// Notes which destination names exist before an import, so that afterwards
// it can tell which received files were copied and which were not.
class ImportReport {
public:
    ImportReport(std::optional<std::filesystem::path> directory, std::vector<platform::URL> received);
    void print(std::ostream& out) const;

private:
    std::optional<std::filesystem::path> directory_;
    std::vector<platform::URL> received_;
    std::vector<bool> existedBefore_;
};

} // namespace sharebridge::cli
