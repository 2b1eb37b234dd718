/*
 * Maps the output formats and colour spaces to fixed strings; the views point at literals, so they
 * stay valid for the whole run.
 */
#include <Render/PictureOutput.h>

namespace render {

std::string_view formatName(PictureFormat format) {
    switch (format) {
        case PictureFormat::png: return "png";
        case PictureFormat::tiff: return "tiff";
        case PictureFormat::jpeg: return "jpeg";
    }
    return "unknown";
}

std::string_view colourSpaceName(OutputColourSpace space) {
    switch (space) {
        case OutputColourSpace::srgb: return "srgb";
        case OutputColourSpace::displayP3: return "display-p3";
        case OutputColourSpace::adobeRgb: return "adobe-rgb";
        case OutputColourSpace::prophoto: return "prophoto";
    }
    return "unknown";
}

// Without a leading dot, and not always the same as formatName: TIFF gives "tif" here but "tiff"
// there. A value outside the enumerators gives an empty extension.
std::string_view formatExtension(PictureFormat format) {
    switch (format) {
        case PictureFormat::png: return "png";
        case PictureFormat::tiff: return "tif";
        case PictureFormat::jpeg: return "jpg";
    }
    return "";
}

}  // namespace render
