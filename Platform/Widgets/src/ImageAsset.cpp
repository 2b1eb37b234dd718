/*
 * Finds image files by name in a bundle's Assets directory, choosing the variant by display scale,
 * and converts their pixel sizes to points.
 */
#include <Platform/ImageAsset.h>

#include <algorithm>
#include <cmath>

namespace platform::ui {

Size ImageAsset::pointSize() const {
    // Without an image or a positive scale the size is zero, which also avoids the division; 40
    // pixels at scale 2 are 20 points.
    if (!image || scale <= 0) return {};
    return {image->width() / scale, image->height() / scale};
}

std::optional<ImageAsset> imageAssetNamed(std::string_view name, double displayScale, const Bundle& bundle) {
    // A name that could leave the asset directory names no asset.
    if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") return std::nullopt;
    const std::filesystem::path directory = bundle.bundlePath() / "Assets";
    const int wanted = static_cast<int>(std::lround(std::clamp(displayScale, 1.0, 3.0)));
    std::vector<int> order{wanted};
    for (int scale : {3, 2, 1})
        if (scale != wanted) order.push_back(scale);
    for (int scale : order) {
        const std::string file = std::string(name) + (scale == 1 ? "" : "@" + std::to_string(scale) + "x") + ".png";
        if (auto image = Image::imageWithContentsOfFile(directory / file))
            return ImageAsset{std::move(image), static_cast<double>(scale)};
    }
    return std::nullopt;
}

} // namespace platform::ui
