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

float distortionFactor(const DistortionTerms& model, float ru) {
    const auto& k = model.terms;
    const float ru2 = ru * ru;
    switch (model.model) {
    case DistortionModel::poly3:
        return 1.0f - k[0] + k[0] * ru2;
    case DistortionModel::poly5:
        return 1.0f + k[0] * ru2 + k[1] * ru2 * ru2;
    case DistortionModel::ptlens:
        return k[0] * ru2 * ru + k[1] * ru2 + k[2] * ru + 1.0f - k[0] - k[1] - k[2];
    case DistortionModel::none:
        break;
    }
    return 1.0f;
}

float tcaFactor(const TcaTerms& model, TcaChannel channel, float ru) {
    const auto& k = model.terms;
    const std::size_t lane = channel == TcaChannel::red ? 0 : 1;
    switch (model.model) {
    case TcaModel::linear:
        return k[lane];
    case TcaModel::poly3: {
        const float v = k[lane], c = k[2 + lane], b = k[4 + lane];
        return b * ru * ru + c * ru + v;
    }
    case TcaModel::none:
        break;
    }
    return 1.0f;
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
