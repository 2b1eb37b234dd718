// Archive file bytes through every catalogue query. A lens the lookup finds
// must survive a round trip: written alone to a new archive, it reads back
// with the same names and the same record.

#include "FuzzSupport.h"

#include <Lenticor/Lenticor.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace {

// Counts read from the input can claim 65535 models of each kind; a round trip
// of such a lens costs seconds under the sanitizers and finds nothing more.
constexpr std::size_t kMaxRoundTripModels = 1000;

std::size_t modelCount(const LTLens& lens) {
    return (lens.distortionCorr() ? lens.distortionCorr()->size() : 0) +
           (lens.tcaCorr() ? lens.tcaCorr()->size() : 0) +
           (lens.vignettingCorr() ? lens.vignettingCorr()->size() : 0);
}

void checkRoundTrip(const LTLens& found) {
    static const std::string copyPath = (fuzz::scratchDirectory() / "copy.lcp").string();
    const LTLenticor copy(copyPath);
    // Names come from an index entry, so they are valid UTF-8 without NUL and
    // within the 16-bit text length; the record's counts fit their fields.
    const LTArchiveOutcome outcome = copy.archiveLensesWithOutcome({found});
    FUZZ_CHECK(outcome.written(), outcome.message.c_str());
    const auto again = copy.findLensWithLensMaker(found.maker(), found.model());
    FUZZ_CHECK(again.has_value(), "a one-lens archive finds its lens");
    FUZZ_CHECK(again->maker() == found.maker() && again->model() == found.model(), "names survive");
    FUZZ_CHECK(again->representData() == found.representData(), "the record survives");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path archive = fuzz::scratchDirectory() / "input.lcp";
    fuzz::writeScratchFile(archive, std::span(data, size));
    const LTLenticor catalogue(archive.string());

    const auto makers = catalogue.allMakers();
    FUZZ_CHECK(makers.has_value(), "an existing file is readable");
    const std::string maker = makers->empty() ? std::string("Acme") : makers->front();
    const auto lenses = catalogue.lensesWithMaker(maker);
    FUZZ_CHECK(lenses.has_value(), "an existing file is readable");
    FUZZ_CHECK(makers->empty() == lenses->empty(), "the first maker has lenses");
    (void)catalogue.lensesWithMaker(std::nullopt);

    const std::string model = lenses->empty() ? std::string("Zoom 24-70mm") : lenses->front().model;
    const auto found = catalogue.findLensWithLensMaker(maker, model);
    if (found && modelCount(*found) <= kMaxRoundTripModels) checkRoundTrip(*found);
    (void)catalogue.findLensWithLensMaker(std::nullopt, model);
    (void)catalogue.findLensWithLensMaker(maker, std::nullopt);
    return 0;
}
