#pragma once

#include "DngFixtures.h"

#include <Dravik/DVKRawDevelop.h>

#include <cstdint>

namespace tests::dravik {

// Sets `develop` up with the written bytes of `description` (shared with the
// object) and unpacks them. Returns unpack()'s buffer; a failed step records a
// test failure and returns null.
const std::uint16_t* developDng(DVKRawDevelop& develop, const helpers::DngDescription& description);

} // namespace tests::dravik
