#pragma once
// Files written so that a reader never sees half of one: the bytes go to a
// new file beside the target, which takes the target's name only once it is
// complete. Until then the target stays as it was, and on any failure the new
// file is removed again.
//
// The new file has no name while it is written (Linux's O_TMPFILE), so that
// nothing of it is left when the process dies, by any signal: it is named
// only at commit, by a hidden name that is at once renamed over the target,
// with SIGINT, SIGTERM and SIGHUP held off between the two calls (in the
// committing thread; a signal that kills the process from elsewhere in that
// moment, SIGKILL included, can leave the whole new file under that hidden
// name). Where the file system cannot make unnamed files, the new file is a
// hidden named one, `.NAME-RANDOM.tmp` beside the target, removed on failure
// but left behind by a process that dies while writing it.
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
// in this process opening temporaryPath(); destroying an uncommitted file
// removes it.
class AtomicFile {
public:
    explicit AtomicFile(std::string target, AtomicFileOptions options = {});
    ~AtomicFile();
    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False once a step failed (the target was refused, the new file
    // could not be created, a write failed) or after complete() or commit();
    // error() then says why.
    bool valid() const { return descriptor_ >= 0 && errorNumber_ == 0 && !completed_; }

    const std::string& target() const { return target_; }
    // Where the new file goes: the target, or the regular file its chain of
    // symbolic links ends at.
    const std::string& destination() const { return destination_; }
    // True when the target is a device or FIFO written in place: there is no
    // new file and nothing to roll back.
    bool writesThrough() const { return writesThrough_; }
    // A path by which this process can open the new file for writing and
    // stat it: /proc/self/fd/N for a file without a name, or the hidden named
    // file. Empty when there is no new file (any more).
    const std::string& temporaryPath() const { return temporaryPath_; }
    // The file open for writing (the new file or the device), or -1 once
    // complete.
    int descriptor() const { return completed_ ? -1 : descriptor_; }

    // Appends `bytes` at the descriptor's position. A failed write removes
    // the new file at once.
    bool write(std::span<const std::uint8_t> bytes);

    // Takes the regular file at `finished`, written elsewhere, as the new
    // file instead of writing one: on the destination's file system it is
    // the very file that commit() moves into place, otherwise (or for a
    // device written through) its bytes are copied now and it is removed.
    // From then on it is this object's: removed like any new file that is
    // not committed. False with error() set when it cannot be taken; it is
    // then left where it is.
    bool adopt(const std::string& finished);

    // Makes the new file whole without putting it in place: its permission
    // bits, the flush to disk if asked, closing a named one (a file without a
    // name stays open until commit() names it). Lets several files be
    // complete (a full disk found) before any of them is renamed; commit()
    // does it itself otherwise. False with error() set when anything fails;
    // the new file is then gone.
    bool complete();

    // Completes the file if not done yet and renames it over the target's
    // destination (or to the target's free name, see replaceExisting). False
    // with error() set when anything fails; the target is then as it was and
    // the new file is gone.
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
    bool openUnnamed(const std::string& besideOf);
    bool copyFrom(int source, const std::string& finished);
    bool nameUnnamedFile();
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
    bool unnamed_ = false;  // the new file has no name yet: nothing to unlink
    bool completed_ = false;
    std::string error_;
    int errorNumber_ = 0;
};

// Replaces (or, see options, creates) `path` with `bytes` through an
// AtomicFile. On failure `error` tells why and `path` is as it was.
bool replaceFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error,
                           const AtomicFileOptions& options = {});

} // namespace common
