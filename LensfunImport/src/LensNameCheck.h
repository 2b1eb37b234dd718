#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lenticor::import {

// Why a name cannot be stored as it is, in a few words ("is not valid UTF-8",
// "holds the control character U+0009"), or nothing. Readers of the archive
// cut a name at a NUL byte and drop one that is not UTF-8, so such names would
// read back as other names; control characters (C0, DEL, C1) are no part of
// a name. Camera and mount names, which live in the companion file, are held
// to this.
std::optional<std::string> nameTextProblem(std::string_view name);

// As nameTextProblem, and the archive's separator: it joins a lens's maker and
// model with "#;", so a lens name holding it would split elsewhere.
std::optional<std::string> lensNameProblem(std::string_view name);

} // namespace lenticor::import
