#include <Render/LensModel.h>

#include <Common/NumberText.h>
#include <Lenticor/LTArchiveVerification.h>

#include <algorithm>
#include <cmath>

namespace render {

std::optional<std::string> unusableTerms(std::span<const float> terms) {
    for (std::size_t i = 0; i < terms.size(); ++i)
        // Written so that NaN fails too.
        if (!(std::fabs(terms[i]) <= LTLargestPlausibleTerm))
            return "term " + std::to_string(i) + " is " +
                   (std::isnan(terms[i]) ? std::string("nan") : common::decimalText(common::shortestDecimal(terms[i])));
    return std::nullopt;
}

float vignettingFactor(const VignettingTerms& model, float r) {
    if (model.model != VignettingModel::pa) return 1.0f;
    const auto& k = model.terms;
    const float r2 = r * r;
    return 1.0f + r2 * (k[0] + r2 * (k[1] + r2 * k[2]));
}

LensFrame LensFrame::forPicture(std::uint32_t width, std::uint32_t height) {
    LensFrame frame;
    // Pixel centres run from 0 to size - 1, so the optical centre sits between them.
    frame.centreX = (static_cast<double>(width) - 1) / 2;
    frame.centreY = (static_cast<double>(height) - 1) / 2;
    frame.distortionUnit = std::max(1.0, static_cast<double>(std::min(width, height)) / 2);
    frame.vignettingUnit = std::max(1.0, std::hypot(static_cast<double>(width), static_cast<double>(height)) / 2);
    return frame;
}

}  // namespace render
