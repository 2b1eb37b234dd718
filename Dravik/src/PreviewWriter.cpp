#include "PreviewWriter.h"

#include <Common/AtomicFile.h>
#include <Common/OutputClash.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace dravik::detail {

namespace {

// Previews can be extracted again, so they are not forced to disk: the flushes
// of preview and companion would take longer than the whole extraction. A
// killed process still leaves the old file or the new one, whole. The decoder
// writes through a path, so a device or FIFO at the path is refused.
constexpr common::AtomicFileOptions kPreviewWrite{.syncToDisk = false, .writeThroughDevices = false};

// Bytes of an earlier companion: the only file a companion replaces.
constexpr off_t kCompanionBytes = 4;

std::string reason(int errorNumber) { return std::system_category().message(errorNumber); }

DVKPreviewOutcome failed(DVKPreviewStatus status, std::string message) {
    DVKPreviewOutcome outcome;
    outcome.status = status;
    outcome.message = std::move(message);
    return outcome;
}

// A JPEG preview that does not begin with an EXIF block gets one from the writer.
bool beginsWithExif(const libraw_thumbnail_t& thumb) {
    return thumb.tlength >= 11 && std::memcmp(thumb.thumb + 6, "Exif", 5) == 0;
}

// Bytes the decoder's writer produces for the unpacked preview, or nothing
// when it writes nothing usable for this kind.
std::optional<long long> expectedPreviewSize(const libraw_thumbnail_t& thumb) {
    switch (thumb.tformat) {
    case LIBRAW_THUMBNAIL_JPEG: {
        if (thumb.tlength < 11) return std::nullopt;  // too short to be a JPEG; the writer would read past it
        const bool exif = beginsWithExif(thumb);
        return static_cast<long long>(thumb.tlength) + (exif ? 0 : 10 + static_cast<long long>(sizeof(tiff_hdr)));
    }
    case LIBRAW_THUMBNAIL_BITMAP: {
        const int header = std::snprintf(nullptr, 0, "P%d\n%d %d\n255\n", thumb.tcolors == 1 ? 5 : 6, thumb.twidth,
                                         thumb.theight);
        return header + static_cast<long long>(thumb.tlength);
    }
    default:
        return std::nullopt;  // the writer would leave an empty file
    }
}

std::string rawName(const PreviewRequest& request) {
    return request.rawPath ? *request.rawPath : std::string("the raw data in memory");
}

// Why the decoder's writer left fewer bytes than the preview has. Its own
// writes are unchecked, so the file system is asked again with one more byte
// at the end, which fails for the same reason (a full disk, a size limit).
std::string shortWriteReason(int descriptor, long long written, long long expected, int writerResult) {
    if (writerResult > 0) return reason(writerResult);  // the writer's fopen() failed: an errno
    const unsigned char probe = 0;
    if (::pwrite(descriptor, &probe, 1, static_cast<off_t>(written)) < 0) return reason(errno);
    return "the decoder wrote " + std::to_string(written) + " of its " + std::to_string(expected) + " bytes";
}

// Why `path` holds something a companion must not replace, or nothing when it
// is free or an earlier companion.
std::optional<std::string> companionOccupant(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;  // free, or the writer says why not
    // Wherever a link leads, what is there is not known to be ours.
    if (S_ISLNK(info.st_mode)) return path + " is a symbolic link: a companion is never written through one";
    if (S_ISREG(info.st_mode) && info.st_size == kCompanionBytes) return std::nullopt;
    if (S_ISREG(info.st_mode))
        return path + " is a file of " + std::to_string(info.st_size) + " bytes, not an earlier companion of 4";
    if (S_ISDIR(info.st_mode)) return path + " is a directory";
    return path + " is not a regular file";
}

std::array<std::uint8_t, 4> littleEndian(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits >> 16),
            static_cast<std::uint8_t>(bits >> 24)};
}

// Lets the decoder write its preview into the new file of `file`: why the
// result is not the whole preview, or nothing when it is.
std::optional<std::string> writeThroughDecoder(LibRaw& decoder, common::AtomicFile& file, long long expected) {
    const int writerResult = decoder.dcraw_thumb_writer(file.temporaryPath().c_str());
    struct stat written {};
    if (::stat(file.temporaryPath().c_str(), &written) != 0) return "cannot write " + file.target() + ": " + reason(errno);
    if (written.st_size == expected) return std::nullopt;
    return "cannot write " + file.target() + ": " +
           shortWriteReason(file.descriptor(), written.st_size, expected, writerResult);
}

} // namespace

std::string companionPathOf(const std::string& path) {
    const std::size_t nameStart = path.find_last_of('/') + 1;  // 0 when there is no slash
    const std::size_t dot = path.find_last_of('.');
    // A leading dot names a hidden file, a trailing one leaves no extension to remove.
    if (dot == std::string::npos || dot <= nameStart || dot + 1 == path.size()) return path;
    return path.substr(0, dot);
}

std::optional<DVKPreviewOutcome> refusedBeforeUnpacking(const PreviewRequest& request) {
    const std::string& path = request.path;
    if (path.empty()) return failed(DVKPreviewStatus::NoPath, "the preview path is empty");
    if (path.find('\0') != std::string::npos)
        return failed(DVKPreviewStatus::NoPath, "the preview path holds a NUL character");
    // Judged before the preview is unpacked, which the decoder does only once.
    if (request.rawPath) {
        const std::string inputs[] = {*request.rawPath};
        if (common::outputClashProblem(path, inputs))
            return failed(DVKPreviewStatus::PathIsRawFile,
                          path + " is the raw file being read (" + *request.rawPath + "): not written over");
    }
    if (request.unpackedBefore)
        return failed(DVKPreviewStatus::AlreadyExtracted,
                      "the preview of " + rawName(request) + " was extracted already: the decoder gives it out once per opened file");
    return std::nullopt;
}

DVKPreviewOutcome extractPreview(LibRaw& decoder, const PreviewRequest& request) {
    if (auto refused = refusedBeforeUnpacking(request)) return *refused;
    const std::string& path = request.path;
    if ((decoder.imgdata.progress_flags & LIBRAW_PROGRESS_THUMB_LOAD) != 0)
        return failed(DVKPreviewStatus::AlreadyExtracted,
                      "the preview of " + rawName(request) + " was extracted already: the decoder gives it out once per opened file");
    const int unpacked = decoder.unpack_thumb();
    if (unpacked != LIBRAW_SUCCESS) {
        const bool none = unpacked == LIBRAW_NO_THUMBNAIL || unpacked == LIBRAW_UNSUPPORTED_THUMBNAIL;
        return failed(DVKPreviewStatus::NoPreview, rawName(request) + " has no preview the decoder can unpack" +
                                                       (none ? std::string() : " (" + std::string(libraw_strerror(unpacked)) + ")"));
    }
    const auto expected = expectedPreviewSize(decoder.imgdata.thumbnail);
    if (!expected)
        return failed(DVKPreviewStatus::UnwritableKind,
                      rawName(request) + " holds a preview of a kind the decoder cannot write: nothing written to " + path);

    common::AtomicFile preview(path, kPreviewWrite);
    if (!preview.valid()) return failed(DVKPreviewStatus::WriteFailed, preview.error());
    if (auto problem = writeThroughDecoder(decoder, preview, *expected))
        return failed(DVKPreviewStatus::WriteFailed, *problem);
    DVKPreviewOutcome outcome;
    outcome.status = DVKPreviewStatus::Written;

    // The companion goes with the preview: both are complete before either
    // is renamed, so that a full disk leaves neither.
    std::optional<common::AtomicFile> companion;
    if (request.companionOrientation) {
        outcome.companionPath = companionPathOf(path);
        const std::string inputs[] = {request.rawPath.value_or(std::string())};
        std::optional<std::string> skip;
        if (outcome.companionPath == path)
            skip = path + " has no extension to remove: its companion would be the preview itself";
        else if (request.rawPath && common::outputClashProblem(outcome.companionPath, inputs))
            skip = outcome.companionPath + " is the raw file being read";
        else
            skip = companionOccupant(outcome.companionPath);
        if (skip) {
            outcome.companion = DVKCompanionStatus::Skipped;
            outcome.companionMessage = *skip;
        } else {
            companion.emplace(outcome.companionPath, kPreviewWrite);
            if (!companion->write(littleEndian(*request.companionOrientation)) || !companion->complete())
                return failed(DVKPreviewStatus::WriteFailed, companion->error());
        }
    }
    if (!preview.complete() || !preview.commit()) return failed(DVKPreviewStatus::WriteFailed, preview.error());
    if (companion) {
        if (companion->commit()) {
            outcome.companion = DVKCompanionStatus::Written;
        } else {
            outcome.companion = DVKCompanionStatus::WriteFailed;
            outcome.companionMessage = companion->error();
        }
    }
    return outcome;
}

} // namespace dravik::detail
