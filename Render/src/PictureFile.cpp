/*
 * Checks that the settings and the picture fit together, then hands the picture to the writer for
 * its format. An empty optional means success throughout; otherwise the string is the reason for
 * the failure.
 */
#include "PictureFile.h"

#include "JpegFile.h"
#include "PngFile.h"
#include "TiffFile.h"

#include <new>

namespace render {
namespace {

// The settings are checked before the picture, so a 16-bit JPEG is refused for its depth even when
// the picture is empty. Quality matters for JPEG alone; other formats accept any value there.
std::optional<std::string> refusal(const EncodedPicture& picture, const PictureOutput& output) {
    if (output.bits != 8 && output.bits != 16) return "the output depth must be 8 or 16 bits";
    if (output.format == PictureFormat::jpeg && output.bits != 8) return "a JPEG holds 8 bits a sample only";
    if (output.format == PictureFormat::jpeg && (output.quality < 1 || output.quality > 100))
        return "the JPEG quality must be 1 to 100";
    if (picture.bits != output.bits) return "the picture's depth is not the output's";
    if (!picture.consistent()) return "no picture to write";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> writePictureAtomically(const std::string& path, const EncodedPicture& picture,
                                                  const PictureOutput& output,
                                                  std::span<const std::uint8_t> iccProfile,
                                                  std::span<const std::uint8_t> exif, unsigned threads,
                                                  const std::function<void(double)>& progress) {
    if (auto refused = refusal(picture, output)) return refused;
    // Running out of memory becomes a reason like any other failure; other exceptions pass through
    // to the caller.
    try {
        switch (output.format) {
            case PictureFormat::png:
                return writePngAtomically(path, picture, output, iccProfile, exif, threads, progress);
            case PictureFormat::tiff: return writeTiffAtomically(path, picture, iccProfile, exif, threads, progress);
            case PictureFormat::jpeg:
                // The JPEG writer takes no thread count, so `threads` has no effect here.
                return writeJpegAtomically(path, picture, output.quality, iccProfile, exif, progress);
        }
    } catch (const std::bad_alloc&) {
        return "not enough memory to write the picture";
    }
    // Reached only when the format holds a value outside the enumerators handled above.
    return "unknown picture format";
}

}  // namespace render
