#pragma once
// A white balance from the picture itself, for files that hold none.

#include <Render/Export.h>

#include <Dravik/DVKRawDevelop.h>

#include <cstdint>
#include <string_view>

namespace render {

// How programs name the balance greyWorldMultipliers gives.
inline constexpr std::string_view kAutomaticBalanceSource = "automatic — the file holds no as-shot balance";

// Whether the develop object's as-shot multipliers are a white balance at all:
// red, green and blue positive finite numbers. The decoder marks a file without
// one with a negative first lane; such values are kept as the file gives them,
// but nothing may convert or apply them.
RENDER_EXPORT bool holdsAsShotBalance(simd_float4 multipliers);

// Grey-world multipliers of the unpacked picture: each colour's lane is the
// inverse of its mean sample (black subtracted, camera space), over the 8 x 8
// blocks of the visible area that hold no sample within 25 of the white level,
// so that blown highlights do not pull the balance. Normalised so that green
// is 1; a colour the picture lacks takes green's lane, and a monochrome sensor
// gets 1 in every lane. With no usable block at all (a picture blown out
// everywhere) every lane is 1. Reads the picture on `threads` threads (0: one
// per core).
RENDER_EXPORT simd_float4 greyWorldMultipliers(const DVKRawDevelop& develop, const std::uint16_t* sensor, unsigned threads = 0);

}  // namespace render
