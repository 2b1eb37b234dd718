// The embedded preview's bytes, read as the road reads them, and the camera
// look fitted to them on a small picture of any content: the decoder keeps
// within the bytes and the sizes it promises, and the fit gives a look or a
// reason, a look whose numbers are sane and whose transform keeps within the
// display range it documents, the same look whatever the threads.
//
// Input: the picture's header (PreviewFitPicture.h: size, orientation code,
// pattern, odd channels, exposure, seed), then the preview's bytes.

#include "FuzzSupport.h"
#include "PreviewFitPicture.h"

#include "CameraLookFit.h"
#include "Look.h"
#include "PreviewImage.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

bool finite(float value) { return std::isfinite(value); }

void checkDecoded(const render::PreviewReading& reading, std::span<const std::uint8_t> bytes) {
    if (!reading.ok) {
        FUZZ_CHECK(!reading.error.empty() && reading.error.find('\n') == std::string::npos,
                   "a refused preview has a reason of one line");
        FUZZ_CHECK(reading.image.width == 0 && reading.image.height == 0 && reading.image.rgb.empty(),
                   "a refused preview holds no picture");
        return;
    }
    const render::PreviewImage& image = reading.image;
    FUZZ_CHECK(reading.error.empty(), "a preview read has no error");
    FUZZ_CHECK(image.width >= 1 && image.height >= 1, "a preview has pixels");
    FUZZ_CHECK(image.width <= render::kLargestPreviewSide && image.height <= render::kLargestPreviewSide,
               "no side beyond the cap");
    FUZZ_CHECK(std::uint64_t{image.width} * image.height <= render::kLargestPreviewPixels, "no more pixels than the cap");
    FUZZ_CHECK(image.rgb.size() == std::size_t{image.width} * image.height * 3, "three bytes a pixel");
    const std::string expected = bytes[0] == 0xFF ? "JPEG" : bytes[1] == '6' ? "PPM" : "PGM";
    FUZZ_CHECK(image.format == expected, "the format its first bytes name");
    if (image.format == "PGM")
        for (std::size_t p = 0; p < image.rgb.size(); p += 3)
            FUZZ_CHECK(image.rgb[p] == image.rgb[p + 1] && image.rgb[p] == image.rgb[p + 2], "a PGM reads as greys");
}

void checkCurve(const render::ToneCurve& curve) {
    FUZZ_CHECK(curve.valid(), "a fitted curve is valid");
    const auto& knots = curve.knots();
    for (std::size_t i = 0; i < knots.size(); ++i) {
        FUZZ_CHECK(finite(knots[i].scene) && knots[i].scene > 0, "knots in positive light");
        FUZZ_CHECK(knots[i].display > 0 && knots[i].display < 1, "knots within the display range");
        if (i > 0)
            FUZZ_CHECK(knots[i].scene > knots[i - 1].scene && knots[i].display >= knots[i - 1].display,
                       "knots rise");
    }
    // Monotone and within [0, 1] from below the table to beyond it, a
    // sixteenth of a stop at a time (the table interpolates linearly between
    // its entries, so rounding may dip by a float's last bits).
    float previous = 0.0f;
    for (float stop = -20.0f; stop <= 10.0f; stop += 1.0f / 16.0f) {
        const float shown = curve(std::exp2(stop));
        FUZZ_CHECK(finite(shown) && shown >= 0.0f && shown <= 1.0f, "the curve stays within [0, 1]");
        FUZZ_CHECK(shown >= previous - 1e-6f, "the curve never falls");
        previous = shown;
    }
    FUZZ_CHECK(curve(0.0f) == 0.0f && curve(-1.0f) == 0.0f && curve(NAN) == 0.0f, "no light shows black");
}

void checkLook(const render::CameraLookFit& fit, const std::vector<float>& picture) {
    const render::LookParameters& look = *fit.look;
    FUZZ_CHECK(fit.reason.rfind("fitted", 0) == 0, "a fitted look says so");
    FUZZ_CHECK(std::isfinite(fit.residual) && fit.residual >= 0, "a residual of a fitted look");
    FUZZ_CHECK(finite(look.exposure) && look.exposure > 0, "a positive exposure");
    FUZZ_CHECK(finite(look.saturation) && look.saturation >= 0, "a saturation of 0 or more");
    FUZZ_CHECK(finite(look.redBalance) && look.redBalance > 0 && finite(look.blueBalance) && look.blueBalance > 0,
               "positive balance gains");
    checkCurve(look.curve);

    std::vector<float> shown = picture;
    render::LookTransform(look).apply(shown.data(), shown.size() / 3);
    for (std::size_t p = 0; p < shown.size(); p += 3) {
        // A pixel with a NaN or infinite channel has no colour to keep; what
        // it becomes is checked once the transform defines it.
        if (!finite(picture[p]) || !finite(picture[p + 1]) || !finite(picture[p + 2])) continue;
        for (int c = 0; c < 3; ++c) {
            // Negative channels (colours outside sRGB) may stay negative; none passes white.
            FUZZ_CHECK(finite(shown[p + c]), "the look gives finite values");
            FUZZ_CHECK(shown[p + c] <= 1.0f + 1e-5f, "the look never passes white");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const fuzz::PreviewFitHeader header = fuzz::readPreviewFitHeader(input);
    const std::span<const std::uint8_t> preview =
        size > fuzz::kPreviewFitHeaderBytes ? input.subspan(fuzz::kPreviewFitHeaderBytes) : std::span<const std::uint8_t>{};

    // Exactly the preview's bytes, so that ASan sees a read past them.
    const std::vector<std::uint8_t> bytes(preview.begin(), preview.end());
    const render::PreviewReading reading = render::decodePreviewImage(bytes.data(), bytes.size());
    checkDecoded(reading, bytes);

    render::LinearImage picture(header.width, header.height);
    picture.samples = fuzz::previewFitPicture(header);
    const render::CameraLookFit fit = render::fitCameraLook(picture, header.orientation, reading.image);
    FUZZ_CHECK(fit.look.has_value() || !fit.reason.empty(), "a look or a reason");
    FUZZ_CHECK(fit.reason.find('\n') == std::string::npos, "a reason of one line");
    if (fit.look) checkLook(fit, picture.samples);

    // The placement's search shares out its work: any number of threads
    // finds the same look.
    const render::CameraLookFit shared = render::fitCameraLook(picture, header.orientation, reading.image, 3);
    FUZZ_CHECK(shared.reason == fit.reason && shared.look.has_value() == fit.look.has_value(),
               "the same outcome on one thread as on three");
    if (fit.look)
        FUZZ_CHECK(shared.residual == fit.residual && shared.look->exposure == fit.look->exposure &&
                       shared.look->saturation == fit.look->saturation &&
                       shared.look->redBalance == fit.look->redBalance &&
                       shared.look->blueBalance == fit.look->blueBalance,
                   "the same look on one thread as on three");
    return 0;
}
