// Companion file bytes through the reader, as a whole file and as a payload
// given a right header (so that the checksum does not stop every input at the
// door). Whatever is read can be written, and reads back as the same context
// bound to the same archive; the file read from disk reads as its bytes do.

#include "FuzzSupport.h"

#include "CatalogueContextFormat.h"

#include <Lenticor/LTCatalogueContext.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <vector>

namespace {

using namespace lenticor::detail;

// Numbers compared by their bits: -0 and 0 are two values to keep apart.
bool same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same(const LTCatalogueContext& a, const LTCatalogueContext& b) {
    if (a.lenses.size() != b.lenses.size() || a.cameras.size() != b.cameras.size() ||
        a.mounts.size() != b.mounts.size())
        return false;
    for (std::size_t i = 0; i < a.lenses.size(); ++i) {
        const LTLensFit& x = a.lenses[i];
        const LTLensFit& y = b.lenses[i];
        if (x.maker != y.maker || x.model != y.model || x.mounts != y.mounts || !same(x.cropFactor, y.cropFactor) ||
            !same(x.aspectRatio, y.aspectRatio) || !same(x.centreX, y.centreX) || !same(x.centreY, y.centreY) ||
            x.type != y.type)
            return false;
    }
    for (std::size_t i = 0; i < a.cameras.size(); ++i) {
        const LTCameraFit& x = a.cameras[i];
        const LTCameraFit& y = b.cameras[i];
        if (x.maker != y.maker || x.model != y.model || x.variant != y.variant || x.mount != y.mount ||
            !same(x.cropFactor, y.cropFactor))
            return false;
    }
    for (std::size_t i = 0; i < a.mounts.size(); ++i)
        if (a.mounts[i].name != b.mounts[i].name || a.mounts[i].compatible != b.mounts[i].compatible) return false;
    return true;
}

void checkFile(std::span<const std::uint8_t> file) {
    const auto table = decodeCatalogueContextTable(file);
    const auto context = decodeCatalogueContext(file);
    FUZZ_CHECK(table.has_value() == context.has_value(), "the table and the context read alike");
    if (!context) return;
    std::vector<std::uint8_t> written;
    FUZZ_CHECK(encodeCatalogueContext(*context, table->archive, written).written(), "what was read can be written");
    const auto again = decodeCatalogueContextTable(written);
    FUZZ_CHECK(again.has_value() && again->archive == table->archive, "the binding reads back the same");
    const auto contextAgain = decodeCatalogueContext(written);
    FUZZ_CHECK(contextAgain.has_value() && same(*contextAgain, *context), "what was written reads back the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path path = fuzz::scratchDirectory() / "lenses.ltarchive.context";
    const std::span<const std::uint8_t> bytes(data, size);
    checkFile(bytes);
    checkFile(catalogueContextFile(bytes));

    fuzz::writeScratchFile(path, bytes);
    const auto fromDisk = LTReadCatalogueContext(path.string());
    const auto fromBytes = decodeCatalogueContext(bytes);
    FUZZ_CHECK(fromDisk.has_value() == fromBytes.has_value() && (!fromDisk || same(*fromDisk, *fromBytes)),
               "the file reads as its bytes decode");
    return 0;
}
