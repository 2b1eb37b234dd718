#pragma once
// A plain reference rendering of what a develop object hands out: from the sensor
// buffer and its description only, a viewable sRGB picture. It checks that the
// buffer and the description are complete and right; it is not a raw converter.

#include <Render/Export.h>

#include <Dravik/DVKRawDevelop.h>
#include <Lenticor/LTCatalogueContext.h>
#include <Lenticor/LTLens.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace render {

// The lens found for the shot, the shooting conditions its calibrations are
// interpolated at, and the sensors that relate the calibration's radii to the
// picture (see LensFrame::forShot).
struct LensSettings {
    LTLens lens;
    float focal = 0.0f;     // mm, as shot
    float aperture = 0.0f;  // f-number, as shot (0 when unknown)
    float distance = 0.0f;  // m, subject distance (0 when unknown: the farthest calibrated one)
    LTLensFit fit;          // the calibration's crop factor, aspect ratio and centre (0: unknown)
    float cameraCropFactor = 0.0f;  // of the shot's camera (0 when unknown: the calibration's format assumed)
};

// Called now and then with the fraction done (0..1) and the stage being worked on.
using Progress = std::function<void(double fraction, std::string_view stage)>;

// How the PNG is compressed. Measured on a camera picture of 3504 x 2335:
// `none` writes the pixels as they are (stored deflate blocks, 24.5 MB, the
// size of an uncompressed bitmap) at the speed of a copy; `fast` filters each
// row with Sub and Huffman-codes it, which gave the smallest files of zlib's
// fast settings (11.0 MB, 45 %; level 1: 13.1 MB) at the highest speed (about
// 100 MB/s a core against 60-75 MB/s for levels 1 and 2), compressed on every
// core.
enum class PngCompression { none, fast };

// What becomes of highlights the sensor clipped: `reconstruct` estimates the
// clipped channels from the unclipped ones around them; `clip` stops every
// channel at the level where the first one clipped, which keeps them neutral
// but flat.
enum class Highlights { reconstruct, clip };

// The tone of the picture: `plain` is the sRGB curve alone, no exposure change.
enum class Look { plain };

struct RenderRequest {
    const DVKRawDevelop* develop = nullptr;  // set up and unpacked
    const std::uint16_t* sensor = nullptr;   // the buffer unpack() returned
    simd_float4 whiteBalance{};              // multipliers to apply, channel order 0..3
    std::optional<LensSettings> lens;        // corrections to apply, when a lens was found
    Progress progress;                       // optional, called on the calling thread only
    unsigned threads = 0;                    // threads to render on; 0: one per core
    PngCompression compression = PngCompression::none;
    std::string demosaic = "auto";           // a method's name (see <Render/Demosaic.h>), or "auto"
    Highlights highlights = Highlights::reconstruct;
    Look look = Look::plain;
};

// What was done, for the caller to report.
struct RenderSummary {
    std::uint32_t width = 0;   // of the written picture, after orientation
    std::uint32_t height = 0;
    std::string demosaic;      // the method's name, or "none" for data that needs no demosaic
    std::string highlights;    // "reconstructed", "clipped" or "none" (data without a mosaic)
    unsigned threads = 0;      // rendered on
    bool distortionCorrected = false;
    bool tcaCorrected = false;
    bool vignettingCorrected = false;
};

struct RenderOutcome {
    bool ok = false;
    std::string error;  // one line, when !ok
    RenderSummary summary;
};

// Renders the request and writes it as an 8-bit sRGB PNG at pngPath, atomically
// (a temporary file beside it, renamed over it when complete).
RENDER_EXPORT RenderOutcome renderToPng(const RenderRequest& request, const std::string& pngPath);

}  // namespace render
