#include <Dravik/DVKRawDevelop.h>

#include <Common/AtomicFile.h>

#include "LibRawExt.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <sys/stat.h>

namespace {

// Previews can be extracted again, so they are not forced to disk: the flushes
// of preview and companion would take longer than the whole extraction. A
// killed process still leaves the old file or the new one, whole.
constexpr common::AtomicFileOptions kPreviewWrite{.syncToDisk = false};

// A JPEG preview that does not begin with an EXIF block gets one from the writer.
bool beginsWithExif(const libraw_thumbnail_t& thumb) {
    return thumb.tlength >= 11 && std::memcmp(thumb.thumb + 6, "Exif", 5) == 0;
}

// Bytes the decoder's writer produces for the unpacked preview, or -1 when it
// writes nothing usable for this kind.
long long expectedPreviewSize(const libraw_thumbnail_t& thumb) {
    switch (thumb.tformat) {
    case LIBRAW_THUMBNAIL_JPEG: {
        if (thumb.tlength < 11) return -1;  // too short to be a JPEG; the writer would read past it
        const bool exif = beginsWithExif(thumb);
        return static_cast<long long>(thumb.tlength) + (exif ? 0 : 10 + static_cast<long long>(sizeof(tiff_hdr)));
    }
    case LIBRAW_THUMBNAIL_BITMAP: {
        const int header = std::snprintf(nullptr, 0, "P%d\n%d %d\n255\n", thumb.tcolors == 1 ? 5 : 6, thumb.twidth,
                                         thumb.theight);
        return header + static_cast<long long>(thumb.tlength);
    }
    default:
        return 0;  // the writer leaves an empty file
    }
}

// Lets the decoder write its unpacked preview beside `target`, then moves the
// result over `target` once it is complete. A full disk or a missing directory
// leaves an existing target as it was.
void writePreview(LibRaw& decoder, const std::string& target) {
    const libraw_thumbnail_t& thumb = decoder.imgdata.thumbnail;
    const long long expected = expectedPreviewSize(thumb);
    if (expected < 0) return;

    common::AtomicFile file(target, kPreviewWrite);
    if (!file.valid()) return;
    decoder.dcraw_thumb_writer(file.temporaryPath().c_str());

    struct stat written {};
    if (::stat(file.temporaryPath().c_str(), &written) != 0 || written.st_size != expected) return;
    file.commit();
}

// The path without the extension of its last component (/d/x.jpg -> /d/x), or
// the path itself when that component has no extension: where the orientation
// companion of a preview goes.
std::string removingPathExtension(const std::string& path) {
    const std::size_t nameStart = path.find_last_of('/') + 1;  // 0 when there is no slash
    const std::size_t dot = path.find_last_of('.');
    // A leading dot names a hidden file, a trailing one leaves no extension to remove.
    if (dot == std::string::npos || dot <= nameStart || dot + 1 == path.size()) return path;
    return path.substr(0, dot);
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

bool containsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

} // namespace

void DVKRawDevelop::saveEmbeddedJPEG(const std::optional<std::string>& path) {
    if (!path || containsNul(*path) || !rawProcessor_) return;
    try {
        if (rawProcessor_->unpack_thumb() != LIBRAW_SUCCESS) return;
        writePreview(*rawProcessor_, *path);

        // Never let the 4-byte companion land on the preview or on the raw file itself.
        const std::string companion = removingPathExtension(*path);
        if (companion == *path || (rawFilePath_ && sameFile(companion, *rawFilePath_))) return;
        const auto value = static_cast<std::uint32_t>(orientation_);
        const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                        static_cast<unsigned char>(value >> 16),
                                        static_cast<unsigned char>(value >> 24)};
        std::string ignored;
        common::replaceFileAtomically(companion, bytes, ignored, kPreviewWrite);
    } catch (...) {
        // Nothing is reported; a preview that cannot be written leaves no file.
    }
}

bool DVKRawDevelop::unpackThumbFromRawFile(const std::optional<std::string>& rawPath,
                                           const std::optional<std::string>& targetThumbJpegFile) {
    if (!rawPath || containsNul(*rawPath)) return false;
    try {
        auto decoder = std::make_unique<LibRaw>(0);
        decoder->set_dataerror_handler(nullptr, nullptr);  // stay silent on damaged data
        const bool unpacked =
            decoder->open_file(rawPath->c_str()) == LIBRAW_SUCCESS && decoder->unpack_thumb() == LIBRAW_SUCCESS;
        if (unpacked && targetThumbJpegFile && !containsNul(*targetThumbJpegFile))
            writePreview(*decoder, *targetThumbJpegFile);
        decoder->recycle();
        return unpacked;
    } catch (...) {
        return false;
    }
}
