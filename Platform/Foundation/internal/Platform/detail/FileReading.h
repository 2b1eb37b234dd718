#pragma once

#include <Common/RegularFileInput.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::detail {

// A descriptor closed when it goes out of scope.
using FileDescriptor = common::FileDescriptor;

// A file opened for reading, or why it was not: `code` is an errno value and
// `reason` a few words for people ("No such file or directory", "a FIFO, not
// a regular file").
struct OpenedFile {
    FileDescriptor descriptor;
    int code = 0;
    std::string reason;
};

// Opens `path` for reading when it is a regular file, symbolic links
// followed. Anything else is refused before it is opened: a FIFO without a
// writer would block the caller, and opening a device may act on it. The open
// itself never waits, and the descriptor is checked again, in case the name
// was swapped between the look and the open.
OpenedFile openRegularFile(const std::filesystem::path& path);

// The bytes of a regular file (symbolic links followed); nothing for anything
// else (missing, a directory, a FIFO, unreadable, a path with a NUL), with
// the reason in `reason` when one is given.
std::optional<std::vector<std::uint8_t>> readRegularFile(const std::filesystem::path& path,
                                                         std::string* reason = nullptr);

} // namespace platform::detail
