#pragma once

#include <Platform/Error.h>
#include <Platform/URL.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Files and the application-group containers.
//
// A group's container is `$XDG_DATA_HOME/app-groups/<group>` (or
// `~/.local/share/app-groups/<group>`) unless one was registered for the group.
class FileManager {
public:
    static FileManager& defaultManager();

    // Nothing for a group identifier that is not a plain file name, or when no
    // data directory is known. The directory is not created.
    std::optional<URL> containerURLForSecurityApplicationGroupIdentifier(std::string_view group) const;
    void setContainerDirectory(std::string_view group, std::filesystem::path directory);

    // Follows symbolic links, as a path lookup does.
    bool fileExistsAtPath(const std::string& path) const;
    bool createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories, Error* error) const;
    // Copies a regular file. Fails, changing nothing, when anything (a symbolic
    // link included, even a dangling one) already has the destination's name;
    // the copy appears under that name only once complete. A source that is
    // not a regular file (a FIFO, a device, a directory) is refused without
    // being opened, so the copy never waits for a writer.
    bool copyItemAtURL(const URL& source, const URL& destination, Error* error) const;

    // Told the outcome of every copy (no error when it was made), on the
    // copying thread, after the copy: lets whoever runs an extension report
    // what it did with its files, whether or not the extension looks at the
    // results. An empty observer ends the reports.
    using CopyObserver =
        std::function<void(const URL& source, const URL& destination, const std::optional<Error>& error)>;
    void setCopyObserver(CopyObserver observer);

private:
    bool copyRegularFile(const URL& source, const URL& destination, Error* error) const;

    mutable std::mutex mutex_;
    std::map<std::string, std::filesystem::path, std::less<>> containers_;
    CopyObserver copyObserver_;
};

} // namespace platform
