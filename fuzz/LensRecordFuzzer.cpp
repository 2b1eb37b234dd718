// Lens record bytes through the record decoder: lists sized by the counts
// (absent for 0), 5, 12 or 3 terms per model, and the decoded lens encoding
// back to the bytes read, with zeros for what lay past the end. The lens in a
// one-lens archive then passes the verification exactly when its numbers are
// plausible.

#include "FuzzSupport.h"

#include "ArchiveBuilder.h"
#include "ArchiveVerifier.h"
#include "LensRecordDecoder.h"
#include "SpanReader.h"

#include <Lenticor/Lenticor.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

using namespace lenticor::detail;

constexpr std::uint32_t kMostModels = 1024;

template <class Record>
void checkList(const std::optional<std::vector<Record>>& list, std::uint16_t count) {
    FUZZ_CHECK(list.has_value() == (count > 0), "a list is absent exactly when its count is 0");
    if (!list) return;
    FUZZ_CHECK(list->size() == count, "a list holds as many models as its count");
    for (const Record& record : *list)
        FUZZ_CHECK(record.terms() && record.terms()->size() == Record::termCount, "every model has all its terms");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    SpanReader counts(bytes.size() > 16 ? bytes.subspan(16) : std::span<const std::uint8_t>());
    const std::uint16_t distortion = counts.readU16();
    const std::uint16_t tca = counts.readU16();
    const std::uint16_t vignetting = counts.readU16();
    // Counts of 65535 each decode to 196605 models, seconds under the
    // sanitizers for the code a thousand reach as well.
    if (std::uint32_t{distortion} + tca + vignetting > kMostModels) return 0;

    SpanReader reader(bytes);
    LTLens lens = decodeLensRecord(reader);
    checkList(lens.distortionCorr(), distortion);
    checkList(lens.tcaCorr(), tca);
    checkList(lens.vignettingCorr(), vignetting);

    const auto encoded = lens.representData();
    FUZZ_CHECK(encoded.has_value() && encoded->size() == lens.recordSize(), "a decoded lens encodes");
    std::vector<std::uint8_t> expected(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(
                                                                          std::min(bytes.size(), encoded->size())));
    expected.resize(encoded->size(), 0);
    FUZZ_CHECK(*encoded == expected, "a record encodes back to its bytes, zeros past the end");

    lens.setMaker("Acme");
    lens.setModel("Zoom 24-70mm");
    std::vector<std::uint8_t> archive;
    FUZZ_CHECK(buildArchive({lens}, archive).written(), "one decoded lens fits an archive");
    const LTArchiveVerification verification = verifyArchiveBytes(archive);
    const auto implausible = LTLensPlausibilityProblem(lens);
    FUZZ_CHECK(verification.valid() == !implausible, "an archive of one lens is valid when the lens is plausible");
    FUZZ_CHECK(verification.valid() || verification.status == LTArchiveVerificationStatus::ImplausibleValue,
               "nothing but its numbers can be wrong with it");
    return 0;
}
