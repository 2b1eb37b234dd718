#pragma once

#include <Render/PictureOutput.h>

#include <filesystem>
#include <optional>
#include <string>

namespace develop_road {

// What the road writes into its output directory.
// The preview is named by what the decoder wrote: a JPEG, or a bitmap of RGB
// (PPM) or grey (PGM) samples that some cameras and scanners embed.
inline constexpr const char* kJpegPreviewName = "preview.jpg";
inline constexpr const char* kBitmapPreviewName = "preview.ppm";
inline constexpr const char* kGreyBitmapPreviewName = "preview.pgm";
inline constexpr const char* kPreviewNames[] = {kJpegPreviewName, kBitmapPreviewName, kGreyBitmapPreviewName};
inline constexpr const char* kCompanionName = "preview";  // the preview's name without its extension
// The rendering is named by its format: developed.jpg, developed.png or developed.tif.
inline constexpr const char* kRenderingNames[] = {"developed.jpg", "developed.png", "developed.tif"};
std::string renderingName(render::PictureFormat format);

// Creates `directory` (and its parents) when missing and checks that a file
// can be created in it. Returns why not, or nothing when it can.
std::optional<std::string> prepareOutputDirectory(const std::filesystem::path& directory);

} // namespace develop_road
