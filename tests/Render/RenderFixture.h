#pragma once
// Renders synthetic DNG files through a develop object into a scratch directory
// and reads the PNG back.

#include "PngPicture.h"

#include <DngFixtures.h>

#include <Common/ScratchDirectory.h>
#include <Render/Render.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tests::render {

struct Rendering {
    ::render::RenderOutcome outcome;
    std::optional<PngPicture> picture;  // absent when nothing readable was written
};

class RenderTest : public ::testing::Test {
protected:
    // Unpacks `description` and renders it with the multipliers of the develop
    // object's own white balance, or `whiteBalance` when given.
    Rendering render(const tests::helpers::DngDescription& description,
                     std::optional<::render::LensSettings> lens = std::nullopt,
                     std::optional<simd_float4> whiteBalance = std::nullopt);

    std::filesystem::path output() const { return directory_.path() / "developed.png"; }
    const common::ScratchDirectory& directory() const { return directory_; }

private:
    common::ScratchDirectory directory_;
};

// Every pixel within `tolerance` of (r, g, b).
::testing::AssertionResult allPixelsNear(const PngPicture& picture, int r, int g, int b, int tolerance);

} // namespace tests::render
