#pragma once
// Whether a develop object's description can be read as a picture.

#include <Dravik/DVKRawDevelop.h>

#include <string>

namespace render {

// Why the develop object's layout cannot be read as a picture (an unknown raw
// data type, no visible area, or one outside the sensor frame), or empty.
std::string layoutProblem(const DVKRawDevelop& develop);

}  // namespace render
