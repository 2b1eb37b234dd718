#pragma once
// A small scene for the look tests: patches of many colours and of light
// spread over many stops on a graded background, with hard edges, so that
// registration has structure to hold on to and a tone fit has every tone.

#include "Look.h"
#include "PreviewImage.h"
#include "PreviewRegistration.h"

#include <Render/LinearImage.h>

#include <cstdint>

namespace tests::render {

::render::LinearImage lookScene(std::uint32_t width, std::uint32_t height, unsigned seed);

// The camera's preview of `scene` made through `look`, seen through
// `placement` (turned, scaled, cropped) on a preview of the given size, in
// 8-bit sRGB.
::render::PreviewImage previewThrough(const ::render::LinearImage& scene, const ::render::LookParameters& look,
                                      const ::render::PreviewPlacement& placement, std::uint32_t width,
                                      std::uint32_t height);

}  // namespace tests::render
