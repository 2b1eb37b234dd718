#pragma once

#include <Dravik/DVKRawDevelop.h>

#include <nlohmann/json.hpp>

#include <string>

namespace develop_road {

// What unpack() filled that a renderer needs, from the same description
// `dravik info` prints, with the colour-filter pattern spelled out.
nlohmann::ordered_json unpackedFields(const std::string& raw, const DVKRawDevelop& develop);

} // namespace develop_road
