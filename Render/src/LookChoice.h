#pragma once
// Which look a rendering gets, with its parameters and the reason for people.

#include "CfaPattern.h"
#include "Look.h"
#include "SensorLevels.h"

#include <Render/Render.h>

#include <optional>
#include <string>

namespace render {

struct ChosenLook {
    Look look = Look::plain;
    std::optional<LookParameters> parameters;  // none for `plain`: the pixels stay scene-linear
    std::string reason;
};

// The look the request asks for; the camera look is fitted to the request's
// preview against a small picture of the whole frame, and falls back to the
// standard look, saying why, when there is no preview or it cannot be used.
ChosenLook chooseLook(const RenderRequest& request, const CfaPattern& pattern, const SensorLevels& levels,
                      unsigned threads);

}  // namespace render
