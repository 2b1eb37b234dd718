#pragma once

#include <Lenticor/LTLens.h>
#include <Lenticor/LTLensEntry.h>

#include <nlohmann/json.hpp>

#include <string>

namespace lenticor::cli {

// Every field of a lens and of each of its models, in declaration order;
// an absent text or list is null. Floats are written with the shortest
// decimals that read back as the same float.
nlohmann::ordered_json describeLens(const LTLens& lens);

// The same as "name: value" lines, one line per model.
std::string describeLensAsText(const LTLens& lens);

// {"pos", "len", "maker", "model"} of a listed lens.
nlohmann::ordered_json describeEntry(const LTLensEntry& entry);

} // namespace lenticor::cli
