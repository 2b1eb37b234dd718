#pragma once

#include <Platform/Image.h>
#include <Platform/View.h>

#include <memory>

namespace platform {

// How a picture fills its view. The values are the platform's numbering.
enum class ContentMode { ScaleToFill = 0, ScaleAspectFit = 1, ScaleAspectFill = 2 };

class ImageView : public View {
public:
    explicit ImageView(std::shared_ptr<const Image> image = nullptr) : image_(std::move(image)) {}
    const char* className() const override { return "ImageView"; }

    const std::shared_ptr<const Image>& image() const { return image_; }
    void setImage(std::shared_ptr<const Image> image) { image_ = std::move(image); }
    ContentMode contentMode() const { return mode_; }
    void setContentMode(ContentMode mode) { mode_ = mode; }

    // Where the picture lands inside the view's own bounds for the content mode;
    // an empty rectangle without a picture.
    Rect imageRect() const;

private:
    std::shared_ptr<const Image> image_;
    ContentMode mode_ = ContentMode::ScaleToFill;
};

} // namespace platform
