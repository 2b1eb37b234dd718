// lensfun XML bytes through the import of one database file, and the lenses it
// accepts through an archive write and the catalogue queries.

#include "FuzzSupport.h"

#include <LensfunImport/LensfunImport.h>

#include <Lenticor/LTLenticor.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path file = fuzz::scratchDirectory() / "lenses.xml";
    static const std::filesystem::path archive = fuzz::scratchDirectory() / "imported.lcp";
    fuzz::writeScratchFile(file, std::span(data, size));

    lenticor::import::LensDatabase database;
    const auto failure = lenticor::import::importLensfunFile(file, database);
    if (failure) {
        FUZZ_CHECK(database.lenses.empty() && database.fileCount == 0, "a failed file adds nothing");
        FUZZ_CHECK(!failure->text().empty(), "a failure says why");
        return 0;
    }
    FUZZ_CHECK(database.fileCount == 1, "one file read");
    FUZZ_CHECK(database.lenses.size() == database.places.size(), "every lens has its place");
    for (const LTLens& lens : database.lenses)
        FUZZ_CHECK(lens.maker() && !lens.maker()->empty() && lens.model() && !lens.model()->empty(),
                   "an imported lens has both names");

    const LTLenticor catalogue(archive.string());
    if (!catalogue.archiveLensesWithOutcome(database.lenses).written()) return 0;
    const auto makers = catalogue.allMakers();
    FUZZ_CHECK(makers.has_value(), "a written archive is readable");
    FUZZ_CHECK(makers->empty() == database.lenses.empty(), "written lenses are listed");
    if (database.lenses.empty()) return 0;
    // The archive's text form cuts names at "#;", so only other names are sure to match.
    const LTLens& first = database.lenses.front();
    if (first.readableContent().find("#;") == first.maker()->size())
        FUZZ_CHECK(catalogue.findLensWithLensMaker(first.maker(), first.model()).has_value(),
                   "an imported lens is found by its own names");
    return 0;
}
