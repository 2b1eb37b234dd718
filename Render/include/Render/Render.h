#pragma once
// A plain reference rendering of what a develop object hands out: from the sensor
// buffer and its description only, a viewable sRGB picture. It checks that the
// buffer and the description are complete and right; it is not a raw converter.

#include <Render/Export.h>

#include <Dravik/DVKRawDevelop.h>
#include <Lenticor/LTCatalogueContext.h>
#include <Lenticor/LTLens.h>
#include <Render/PictureOutput.h>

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

// What becomes of highlights the sensor clipped: `reconstruct` estimates the
// clipped channels from the unclipped ones around them; `clip` stops every
// channel at the level where the first one clipped, which keeps them neutral
// but flat.
enum class Highlights { reconstruct, clip };

// The tone and colour of the picture:
// - `camera`: an exposure, one global tone curve and one saturation fitted to
//   the camera's own preview of the shot (RenderRequest::preview), where it has
//   a usable one; else `standard`;
// - `standard`: the file's own exposure (a DNG's BaselineExposure and the like)
//   and a fixed, smooth tone curve that rolls highlights off, hues kept;
// - `plain`: scene-linear, the output's transfer curve alone, no exposure change.
enum class Look { camera, standard, plain };
RENDER_EXPORT std::string_view lookName(Look look);  // "camera", "standard", "plain"

struct RenderRequest {
    const DVKRawDevelop* develop = nullptr;  // set up and unpacked
    const std::uint16_t* sensor = nullptr;   // the buffer unpack() returned
    simd_float4 whiteBalance{};              // multipliers to apply, channel order 0..3
    // The multipliers are the caller's choice (a temperature and tint), not
    // the camera's: the camera look then keeps them, and does not take over
    // the red and blue balance the camera's preview shows.
    bool whiteBalanceChosen = false;
    std::optional<LensSettings> lens;        // corrections to apply, when a lens was found
    Progress progress;                       // optional, called on the calling thread only
    unsigned threads = 0;                    // threads to render on; 0: one per core
    PictureOutput output;                    // format, depth, colour space (default: 8-bit sRGB JPEG)
    std::string demosaic = "auto";           // a method's name (see <Render/Demosaic.h>), or "auto"
    Highlights highlights = Highlights::reconstruct;
    Look look = Look::camera;
    // The shot's embedded preview as DVKRawDevelop::saveEmbeddedJPEG wrote it
    // (a JPEG, or a PPM/PGM bitmap), for Look::camera; without one the camera
    // look falls back to `standard`.
    std::optional<std::string> preview;
    // After distortion correction, magnify the picture so that no corner is
    // left empty (false: keep the whole field, corners black).
    bool autoscale = true;
};

// What was done, for the caller to report.
struct RenderSummary {
    std::uint32_t width = 0;   // of the written picture, after orientation
    std::uint32_t height = 0;
    std::string demosaic;      // the method's name, or "none" for data that needs no demosaic
    std::string highlights;    // "reconstructed", "clipped" or "none" (data without a mosaic)
    std::string look;          // the look used: "camera", "standard" or "plain"
    std::string lookReason;    // why that look, for people: what the camera look was fitted to, or why it was not
    double zoom = 1;           // the autoscale's magnification after distortion correction (1: none)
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

// Renders the request and writes it at `path` as request.output says, with the
// colour space's ICC profile and the shot's metadata (EXIF; orientation applied,
// so the file says upright), atomically: a temporary file beside it, renamed over
// it when complete. The path's extension is not looked at.
RENDER_EXPORT RenderOutcome renderToFile(const RenderRequest& request, const std::string& path);

// renderToFile as an 8-bit sRGB PNG, whatever request.output's format, depth
// and colour space say (its PNG compression is kept).
RENDER_EXPORT RenderOutcome renderToPng(const RenderRequest& request, const std::string& pngPath);

}  // namespace render
