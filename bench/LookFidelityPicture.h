#pragma once
// A rendered picture file (PNG, JPEG, binary PPM/PGM) as the eye would see
// it on an sRGB screen, in linear light: files without a profile are shown as
// sRGB, so the converter's own curve is judged as displayed.

#include <Render/LinearImage.h>

#include <string>

namespace look_fidelity {

struct PictureReading {
    bool ok = false;
    std::string error;
    render::LinearImage linear;
};

PictureReading readPicture(const std::string& path);

}  // namespace look_fidelity
