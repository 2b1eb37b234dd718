#pragma once
// Files written so that a reader never sees half of one: the bytes go to a
// hidden temporary file beside the target, which takes the target's name in
// one rename once complete. Until then the target stays as it was, and on any
// failure the temporary file is removed again.
//
// Only a regular file (or a free name) is ever replaced. What else may stand
// at the target is written through or refused, never renamed over:
// - a symbolic link to a regular file: that file is replaced, the link (and
//   every link of a chain) stays;
// - a symbolic link to nothing: refused, as the link may be stale and its
//   destination anywhere;
// - a character device or a FIFO (/dev/null, /dev/stdout, a pipe): written
//   in place, opened for writing without being created or truncated; a FIFO
//   no process reads from is refused at once instead of waiting;
// - a directory, a socket or a block device: refused.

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
    // dangling or not, a device) is never replaced nor written through:
    // commit() fails with EEXIST.
    bool replaceExisting = true;
    // Permission bits of the new file. Without, the bits of the regular file
    // being replaced are kept, and a new file gets 0666 less the umask.
    std::optional<mode_t> permissions = std::nullopt;
    // Whether a character device or a FIFO at the target is written through.
    // A writer that hands temporaryPath() to someone else needs a regular file
    // and refuses them instead.
    bool writeThroughDevices = true;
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

    // False once a step failed (the target was refused, the temporary file
    // could not be created, a write failed) or after complete() or commit();
    // error() then says why.
    bool valid() const { return descriptor_ >= 0 && errorNumber_ == 0; }

    const std::string& target() const { return target_; }
    // Where the new file goes: the target, or the regular file its chain of
    // symbolic links ends at.
    const std::string& destination() const { return destination_; }
    // True when the target is a device or FIFO written in place: there is no
    // temporary file and nothing to roll back.
    bool writesThrough() const { return writesThrough_; }
    // Empty when there is no temporary file (any more).
    const std::string& temporaryPath() const { return temporaryPath_; }
    // The file open for writing (the temporary file or the device), or -1.
    int descriptor() const { return descriptor_; }

    // Appends `bytes` at the descriptor's position. A failed write removes
    // the temporary file at once.
    bool write(std::span<const std::uint8_t> bytes);

    // Makes the new file whole without putting it in place: its permission
    // bits, the flush to disk if asked, closing it. Lets several files be
    // complete (a full disk found) before any of them is renamed; commit()
    // does it itself otherwise. False with error() set when anything fails;
    // the temporary file is then gone.
    bool complete();

    // Completes the file if not done yet and renames it over the target's
    // destination (or to the target's free name, see replaceExisting). False
    // with error() set when anything fails; the target is then as it was and
    // the temporary file is gone.
    bool commit();

    // One line naming what failed, the path and the reason.
    const std::string& error() const { return error_; }
    // The errno of the failed step, 0 while nothing failed.
    int errorNumber() const { return errorNumber_; }

private:
    bool fail(const std::string& what, int errorNumber);
    // As fail(), with a reason of our own instead of the system's text.
    bool failBecause(const std::string& what, int errorNumber, std::string_view why);
    // fail() with errno, for "<action><target><after>".
    bool failWithErrno(std::string_view action, std::string_view after = {});
    bool failIfNothingFailed();
    void openForReplacement(const std::string& besideOf);
    void openForWritingThrough(bool isFifo);
    bool applyPermissions();
    bool destinationStillReplaceable();
    bool moveIntoPlace();
    void discard();

    std::string target_;
    std::string destination_;
    AtomicFileOptions options_;
    std::string temporaryPath_;
    int descriptor_ = -1;
    bool writesThrough_ = false;
    bool completed_ = false;
    std::string error_;
    int errorNumber_ = 0;
};

// Replaces (or, see options, creates) `path` with `bytes` through an
// AtomicFile. On failure `error` tells why and `path` is as it was.
bool replaceFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error,
                           const AtomicFileOptions& options = {});

} // namespace common
