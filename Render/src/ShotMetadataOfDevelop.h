#pragma once
// What the shot's develop object says about it, in the form a picture file's
// metadata takes.

#include "ExifBlock.h"

#include <Dravik/DVKRawDevelop.h>

namespace render {

// Make, model, lens, the camera's date and time, exposure time, aperture, ISO
// and focal length; what the file does not give (zero, empty text) is left out.
ShotMetadata shotMetadataOf(const DVKRawDevelop& develop);

}  // namespace render
