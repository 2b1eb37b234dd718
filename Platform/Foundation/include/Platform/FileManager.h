#pragma once

#include <Platform/Error.h>
#include <Platform/URL.h>

#include <filesystem>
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
    // the copy appears under that name only once complete.
    bool copyItemAtURL(const URL& source, const URL& destination, Error* error) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::filesystem::path, std::less<>> containers_;
};

} // namespace platform
