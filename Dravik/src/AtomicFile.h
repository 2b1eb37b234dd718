#pragma once

#include <cstddef>
#include <string>

namespace dravik::detail {

// A new file beside `target` that replaces it only on commit(). Until then the
// target stays as it was; an uncommitted file is removed on destruction.
class AtomicReplacement {
public:
    explicit AtomicReplacement(std::string target);
    ~AtomicReplacement();
    AtomicReplacement(const AtomicReplacement&) = delete;
    AtomicReplacement& operator=(const AtomicReplacement&) = delete;

    // False when no temporary file could be created (e.g. a missing directory).
    bool valid() const { return !temporaryPath_.empty(); }
    const std::string& temporaryPath() const { return temporaryPath_; }

    bool write(const void* bytes, std::size_t length);
    // Renames the file over the target. With `flushToDisk` it first waits until
    // the content is on disk, so that the replacement also survives a power loss;
    // without, it survives the process being killed at any moment.
    bool commit(bool flushToDisk);

private:
    std::string target_;
    std::string temporaryPath_;
    int descriptor_ = -1;
};

// Replaces `path` with `length` bytes, atomically (see commit()).
bool writeFileAtomically(const std::string& path, const void* bytes, std::size_t length, bool flushToDisk);

// The path without the extension of its last component (/d/x.jpg -> /d/x), or
// the path itself when that component has no extension.
std::string removingPathExtension(const std::string& path);

} // namespace dravik::detail
