#include "ImportReport.h"

#include <Common/PrintableText.h>
#include <Platform/FileManager.h>

#include <string>

namespace sharebridge::cli {
namespace {

using common::printableText;

std::string shown(const platform::URL& url) {
    return printableText(url.isFileURL() ? url.path() : url.absoluteString());
}

// Why the extension made no copy of `url` at all: it copies only files, under
// a name that stays one entry inside the hand-off directory.
std::string whySkipped(const platform::URL& url) {
    if (!url.isFileURL()) return "not a file";
    return "the name \"" + printableText(url.lastPathComponent()) + "\" cannot name a file in the hand-off directory";
}

} // namespace

ImportReport::ImportReport(std::optional<std::filesystem::path> directory) : directory_(std::move(directory)) {
    platform::FileManager::defaultManager().setCopyObserver(
        [this](const platform::URL& source, const platform::URL& destination,
               const std::optional<platform::Error>& error) {
            std::lock_guard lock(mutex_);
            copies_.push_back({source, destination, error});
        });
}

ImportReport::~ImportReport() { platform::FileManager::defaultManager().setCopyObserver(nullptr); }

std::size_t ImportReport::print(const std::vector<platform::URL>& received, std::ostream& out) const {
    std::lock_guard lock(mutex_);
    std::size_t copied = 0;
    // The extension copies in the order it received the files and skips some:
    // each received file takes the next copy made of it, if any.
    std::size_t next = 0;
    for (const platform::URL& url : received) {
        if (!directory_) {
            out << "not copied: " << shown(url) << " (no shared container to copy into)\n";
            continue;
        }
        if (next == copies_.size() || !(copies_[next].source == url)) {
            out << "not copied: " << shown(url) << " (" << whySkipped(url) << ")\n";
            continue;
        }
        const Copy& copy = copies_[next++];
        if (copy.error) {
            out << "not copied: " << shown(url) << " (" << printableText(copy.error->description) << ")\n";
        } else {
            out << "copied: " << shown(url) << " -> " << shown(copy.destination) << '\n';
            ++copied;
        }
    }
    return copied;
}

} // namespace sharebridge::cli
