#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lenticor::import {

// Why a maker or model name cannot go into the archive as it is, in a few
// words ("holds \"#;\", ..."), or nothing. The archive joins maker and model
// with "#;" and its readers cut a name at a NUL byte and drop a name that is
// not UTF-8, so such names would read back as other names; control
// characters (C0, DEL, C1) are no part of a lens's name.
std::optional<std::string> lensNameProblem(std::string_view name);

} // namespace lenticor::import
