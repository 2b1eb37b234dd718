#pragma once

#include <cstdint>
#include <string>

// One lens of a maker as listed by LTLenticor::lensesWithMaker: the position and
// length of its record within the archive's lens data block (not absolute file
// offsets) and its names as stored in the index.
struct LTLensEntry {
    std::uint32_t pos = 0;
    std::uint32_t len = 0;
    std::string maker;
    std::string model;

    friend bool operator==(const LTLensEntry&, const LTLensEntry&) = default;
};
