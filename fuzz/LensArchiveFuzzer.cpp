// Archive file bytes through the verification and every catalogue query.
// Whatever the bytes, the queries answer (damage reads as zeros) and the
// verification gives the same verdict from the file as from memory. An
// archive the verification passes must be exactly what the writer makes of
// the lenses read back from it: every lens is decoded and the archive rebuilt
// in memory, byte for byte, with no file written.

#include "FuzzSupport.h"

#include "ArchiveBuilder.h"
#include "ArchiveIndexReader.h"
#include "ArchiveVerifier.h"
#include "SpanReader.h"

#include <Lenticor/Lenticor.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace lenticor::detail;

// Damaged counts can claim 65535 models of each kind, and the lens the lookup
// decodes from them holds that many (zeros past the end): seconds under the
// sanitizers for code that a few hundred models reach as well (the record
// target covers it). The lookups run when no record the index points at
// claims more than this.
constexpr std::uint32_t kMostModelsLookedUp = 1000;

std::uint32_t mostModelsClaimed(const std::string& path, std::span<const std::uint8_t> bytes) {
    SpanReader header(bytes);
    (void)header.readU16();
    const std::uint32_t dataStart = 6 + header.readU32();  // 32-bit, as the readers compute it
    ArchiveIndexReader reader(path);
    std::uint32_t most = 0;
    ArchiveEntryView entry;
    while (reader.nextEntry(entry)) {
        const std::uint64_t counts = static_cast<std::uint32_t>(dataStart + entry.lensStart) + std::uint64_t{16};
        SpanReader reader16(counts < bytes.size() ? bytes.subspan(static_cast<std::size_t>(counts))
                                                  : std::span<const std::uint8_t>());
        const std::uint32_t claimed = std::uint32_t{reader16.readU16()} + reader16.readU16() + reader16.readU16();
        most = std::max(most, claimed);
    }
    return most;
}

void checkRebuiltByteForByte(const std::string& path, std::span<const std::uint8_t> bytes, std::size_t lensCount) {
    ArchiveIndexReader reader(path);
    FUZZ_CHECK(reader.isOpen(), "a verified archive opens");
    std::vector<ArchiveEntry> entries;
    while (auto entry = reader.nextEntry()) entries.push_back(std::move(*entry));
    FUZZ_CHECK(entries.size() == lensCount, "the index walk sees every verified lens");
    std::vector<LTLens> lenses;
    for (const ArchiveEntry& entry : entries) lenses.push_back(reader.readLens(entry));

    std::vector<std::uint8_t> rebuilt;
    const LTArchiveOutcome outcome = buildArchive(lenses, rebuilt);
    FUZZ_CHECK(outcome.written(), outcome.message.c_str());
    FUZZ_CHECK(std::span<const std::uint8_t>(rebuilt).size() == bytes.size() &&
                   std::equal(rebuilt.begin(), rebuilt.end(), bytes.begin()),
               "a verified archive is what the writer makes of its lenses");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path archive = fuzz::scratchDirectory() / "input.lcp";
    const std::span<const std::uint8_t> bytes(data, size);
    fuzz::writeScratchFile(archive, bytes);
    const LTLenticor catalogue(archive.string());

    const LTArchiveVerification verification = catalogue.verifyArchive();
    const LTArchiveVerification inMemory = verifyArchiveBytes(bytes);
    FUZZ_CHECK(verification.status == inMemory.status && verification.message == inMemory.message &&
                   verification.lensIndex == inMemory.lensIndex,
               "the file and its bytes get the same verdict");
    FUZZ_CHECK(verification.valid() == verification.message.empty(), "a fault is said, a valid archive is not");
    FUZZ_CHECK(verification.message.find('\n') == std::string::npos, "one line");

    const auto makers = catalogue.allMakers();
    FUZZ_CHECK(makers.has_value(), "an existing file is readable");
    const std::string maker = makers->empty() ? std::string("Acme") : makers->front();
    const auto lenses = catalogue.lensesWithMaker(maker);
    FUZZ_CHECK(lenses.has_value(), "an existing file is readable");
    FUZZ_CHECK(makers->empty() == lenses->empty(), "the first maker has lenses");
    (void)catalogue.lensesWithMaker(std::nullopt);

    const std::string model = lenses->empty() ? std::string("Zoom 24-70mm") : lenses->front().model;
    std::optional<LTLens> found;
    const bool lookUp = mostModelsClaimed(archive.string(), bytes) <= kMostModelsLookedUp;
    if (lookUp) {
        found = catalogue.findLensWithLensMaker(maker, model);
        (void)catalogue.findLensWithLensMaker(std::nullopt, model);
        (void)catalogue.findLensWithLensMaker(maker, std::nullopt);
    }

    if (verification.valid()) {
        FUZZ_CHECK(makers->empty() == (verification.lensCount == 0), "a verified archive lists its lenses");
        FUZZ_CHECK(!lookUp || found.has_value() == (verification.lensCount > 0), "a lens of a verified archive is found");
        FUZZ_CHECK(!found || !LTLensPlausibilityProblem(*found), "a verified lens is plausible");
        checkRebuiltByteForByte(archive.string(), bytes, verification.lensCount);
    }
    return 0;
}
