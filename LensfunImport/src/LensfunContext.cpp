/*
 * Builds the companion records of lenses, cameras and mounts from their XML elements. The three
 * converters keep no state and do not depend on each other, but lensFitFromElement needs a lens
 * record whose maker and model are already set, as it copies them from there and not from the XML.
 * Optional elements that are missing leave a neutral value, while one that is present but unusable
 * ends the conversion with an exception.
 */
#include "LensfunContext.h"

#include "ElementText.h"
#include "LensNameCheck.h"
#include "LensfunCalibration.h"
#include "XmlText.h"

#include <Common/PrintableText.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lenticor::import {

namespace {

// The last `name` child's positive number, or 0 (unknown) without one.
float lastPositiveNumber(const pugi::xml_node& parent, const char* name) {
    const pugi::xml_node chosen = lastChild(parent, name);
    return chosen ? positiveNumberText(chosen) : 0.0f;
}

// The untranslated `name` child's text, or empty without one.
std::string untranslatedOrEmpty(const pugi::xml_node& parent, const char* name) {
    const pugi::xml_node chosen = untranslatedChild(parent, name);
    return chosen ? nameText(chosen, nameTextProblem) : std::string();
}

// Zero, negative and unparsable text all become nothing, so the caller has a single case to test.
std::optional<float> positivePart(std::string_view digits) {
    const std::optional<float> value = finiteNumber(digits);
    return value && *value > 0 ? value : std::nullopt;
}

// "W:H" as W / H, or a plain number; both numbers above zero.
float aspectRatioText(const pugi::xml_node& element) {
    const std::string text = elementText(element, "a ratio");
    const std::string_view view = text;
    const std::size_t colon = view.find(':');
    // Without a colon, substr(0, npos) takes the whole text: "1.5" is 1.5 over a height of 1, and
    // "3:2" is 3 / 2 = 1.5 as well.
    const auto width = positivePart(view.substr(0, colon));
    const auto height = colon == std::string_view::npos ? std::optional(1.0f) : positivePart(view.substr(colon + 1));
    const float ratio = width && height ? *width / *height : 0.0f;
    // The quotient needs its own check: two finite positive numbers can still overflow to infinity
    // or underflow to 0. A 0 also stands for a part that was refused above.
    if (!(ratio > 0) || !std::isfinite(ratio))
        throw ElementError(element, "<aspect-ratio> \"" + common::printableText(text) +
                                        "\" is neither W:H nor a number above zero");
    return ratio;
}

} // namespace

LTLensFit lensFitFromElement(const pugi::xml_node& element, const LTLens& lens) {
    LTLensFit fit;
    fit.maker = lens.maker().value_or("");
    fit.model = lens.model().value_or("");
    for (const pugi::xml_node mount : element.children("mount")) fit.mounts.push_back(nameText(mount, nameTextProblem));
    fit.cropFactor = lastPositiveNumber(element, "cropfactor");
    if (const pugi::xml_node aspect = lastChild(element, "aspect-ratio")) fit.aspectRatio = aspectRatioText(aspect);
    if (const pugi::xml_node centre = lastChild(element, "center")) {
        try {
            fit.centreX = numberAttribute(centre, "x").value_or(0.0f);
            fit.centreY = numberAttribute(centre, "y").value_or(0.0f);
        } catch (const std::invalid_argument& error) {
            // convertFile turns only an ElementError into a failure with a place, so the plain
            // exception of numberAttribute is rethrown with the <center> element attached.
            throw ElementError(centre, error.what());
        }
    }
    fit.type = untranslatedOrEmpty(element, "type");
    return fit;
}

LTCameraFit cameraFromElement(const pugi::xml_node& element) {
    LTCameraFit camera;
    camera.maker = untranslatedText(element, "maker", nameTextProblem);
    camera.model = untranslatedText(element, "model", nameTextProblem);
    camera.variant = untranslatedOrEmpty(element, "variant");
    camera.mount = untranslatedOrEmpty(element, "mount");
    camera.cropFactor = lastPositiveNumber(element, "cropfactor");
    return camera;
}

LTMountFit mountFromElement(const pugi::xml_node& element) {
    LTMountFit mount;
    mount.name = untranslatedText(element, "name", nameTextProblem);
    // Every <compat> is kept in document order, duplicates included; none at all leaves the list
    // empty.
    for (const pugi::xml_node compat : element.children("compat"))
        mount.compatible.push_back(nameText(compat, nameTextProblem));
    return mount;
}

} // namespace lenticor::import
