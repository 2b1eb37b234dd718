#pragma once
// Files written so that a reader never sees half of one: the bytes go to a
// hidden temporary file beside the target, which takes the target's name in
// one rename once complete. Until then the target stays as it was, and on any
// failure the temporary file is removed again.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace common {

struct AtomicFileOptions {
    // Waits until the data and the rename are on disk, so that the new file
    // also survives a power loss; without, it survives the process being
    // killed at any moment, but a crash of the system may leave the old file.
    bool syncToDisk = true;
    // When false, an existing name (a file, a directory, a symbolic link,
    // dangling or not) is never replaced: commit() fails with EEXIST.
    bool replaceExisting = true;
    // Permission bits of the new file. Without, the bits of the regular file
    // being replaced are kept, and a new file gets 0666 less the umask.
    std::optional<mode_t> permissions = std::nullopt;
};

// A new file beside `target` that takes its place only on commit(). Until
// then it can be written through write(), through descriptor() or by anyone
// opening temporaryPath(); destroying an uncommitted file removes it.
class AtomicFile {
public:
    explicit AtomicFile(std::string target, AtomicFileOptions options = {});
    ~AtomicFile();
    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False once a step failed (the temporary file could not be created, a
    // write failed) or after commit(); error() then says why.
    bool valid() const { return descriptor_ >= 0 && errorNumber_ == 0; }

    const std::string& target() const { return target_; }
    // Empty when there is no temporary file (any more).
    const std::string& temporaryPath() const { return temporaryPath_; }
    // The temporary file open for writing, or -1.
    int descriptor() const { return descriptor_; }

    // Appends `bytes` at the descriptor's position.
    bool write(std::span<const std::uint8_t> bytes);

    // Gives the file its permission bits, flushes it if asked, and renames it
    // over the target (or to the target's free name, see replaceExisting).
    // False with error() set when anything fails; the target is then as it
    // was and the temporary file is gone.
    bool commit();

    // One line naming what failed, the path and the system's reason.
    const std::string& error() const { return error_; }
    // The errno of the failed step, 0 while nothing failed.
    int errorNumber() const { return errorNumber_; }

private:
    bool fail(const std::string& what, int errorNumber);
    // fail() with errno, for "<action><target><after>".
    bool failWithErrno(std::string_view action, std::string_view after = {});
    bool failIfNothingFailed();
    bool finishWriting();
    bool applyPermissions();
    bool moveIntoPlace();
    void discard();

    std::string target_;
    AtomicFileOptions options_;
    std::string temporaryPath_;
    int descriptor_ = -1;
    std::string error_;
    int errorNumber_ = 0;
};

// Replaces (or, see options, creates) `path` with `bytes` through an
// AtomicFile. On failure `error` tells why and `path` is as it was.
bool replaceFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error,
                           const AtomicFileOptions& options = {});

} // namespace common
