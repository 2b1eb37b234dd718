// The fuzzy scorer on two texts and the option bits and fuzziness taken from
// the input. Layout: uint32 options, float64 fuzziness, candidate, 0x00, query.

#include "FuzzSupport.h"

#include <Lenticor/LTFuzzyString.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(std::span(data, size));
    const auto options = static_cast<std::int32_t>(input.u32());
    const double fuzziness = input.f64();
    const std::string candidate = input.textUntil(0);
    const std::string query(input.rest().begin(), input.rest().end());

    const double score = LTFuzzyString::scoringString(candidate, query, fuzziness, options);
    // Only a NaN fuzziness may give a NaN, and nothing gives an infinity.
    if (!std::isnan(fuzziness)) FUZZ_CHECK(std::isfinite(score), "finite score");

    // The shorter forms fill in fuzziness 0 and the no-op option.
    const double plain = LTFuzzyString::scoringString(candidate, query);
    FUZZ_CHECK(std::isfinite(plain), "finite score");
    FUZZ_CHECK(plain == LTFuzzyString::scoringString(candidate, query, 0.0), "default options");
    FUZZ_CHECK(plain == LTFuzzyString::scoringString(candidate, query, 0.0, LTFuzzyScoreOptionNone), "defaults");

    // A text matches itself exactly, whatever it holds.
    FUZZ_CHECK(LTFuzzyString::scoringString(query, query, fuzziness, options) == 1.0, "self match");
    return 0;
}
