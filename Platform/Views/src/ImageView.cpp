/*
 * Works out where a picture lies within its view, in the view's own coordinates.
 */
#include <Platform/ImageView.h>

#include <algorithm>

namespace platform {

Rect ImageView::imageRect() const {
    if (!image_ || image_->width() == 0 || image_->height() == 0) return {};
    const double boundsWidth = frame().width, boundsHeight = frame().height;
    if (mode_ == ContentMode::ScaleToFill) return {0, 0, boundsWidth, boundsHeight};
    const double scaleX = boundsWidth / image_->width(), scaleY = boundsHeight / image_->height();
    // A 100 x 50 picture in a 200 x 200 view has ratios 2 and 4: fit gives 200 x 100, fill 400 x
    // 200.
    const double scale = mode_ == ContentMode::ScaleAspectFit ? std::min(scaleX, scaleY) : std::max(scaleX, scaleY);
    const double width = image_->width() * scale, height = image_->height() * scale;
    return {(boundsWidth - width) / 2, (boundsHeight - height) / 2, width, height};
}

} // namespace platform
