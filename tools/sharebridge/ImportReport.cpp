#include "ImportReport.h"

#include <set>
#include <string>

namespace sharebridge::cli {
namespace {

bool present(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found;
}

std::filesystem::path destinationOf(const std::filesystem::path& directory, const platform::URL& url) {
    return directory / url.lastPathComponent();
}

} // namespace

ImportReport::ImportReport(std::optional<std::filesystem::path> directory, std::vector<platform::URL> received)
    : directory_(std::move(directory)), received_(std::move(received)) {
    for (const auto& url : received_)
        existedBefore_.push_back(directory_ && present(destinationOf(*directory_, url)));
}

void ImportReport::print(std::ostream& out) const {
    if (!directory_) {
        out << "no shared container: nothing copied\n";
        return;
    }
    std::set<std::string> taken;
    for (std::size_t i = 0; i < received_.size(); ++i) {
        const auto& url = received_[i];
        const std::string name = url.lastPathComponent();
        const std::string source = url.isFileURL() ? url.path() : url.absoluteString();
        const auto destination = destinationOf(*directory_, url);
        const bool usable = url.isFileURL() && !name.empty() && name != "." && name != ".." && name != "/";
        const bool copied = usable && !existedBefore_[i] && present(destination) && taken.insert(name).second;
        if (copied)
            out << "copied: " << source << " -> " << destination.string() << '\n';
        else
            out << "not copied: " << source << '\n';
    }
}

} // namespace sharebridge::cli
