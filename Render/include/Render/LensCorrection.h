#pragma once
// Lens corrections on a linear picture, in lensfun's order: vignetting on the
// picture as shot, then one resampling for distortion and TCA.

#include <Render/LensModel.h>
#include <Render/LinearImage.h>

#include <optional>

namespace render {

// Divides every pixel by the vignetting factor at its radius.
void correctVignetting(LinearImage& picture, const VignettingTerms& model);

// The corrected picture, of the same size: each output pixel takes green from
// the distorted position of its radius, red and blue from that position
// rescaled by their TCA factors, sampled bilinearly. Positions outside the
// picture give black.
LinearImage correctGeometry(const LinearImage& picture, const std::optional<DistortionTerms>& distortion,
                            const std::optional<TcaTerms>& tca);

}  // namespace render
