// lensfun XML bytes through the import of one database file, and the lenses it
// accepts through an archive write, its verification and the catalogue queries:
// whatever the import takes, the archive holds under the same names.

#include "FuzzSupport.h"

#include <LensfunImport/LensfunImport.h>

#include <Lenticor/LTArchiveVerification.h>
#include <Lenticor/LTLenticor.h>

#include <algorithm>
#include <string>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Both paths are built once and shared by every run in the process, so the lens count checked
    // at the end holds only if the archive write replaces what an earlier run left.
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
    for (const LTLens& lens : database.lenses) {
        FUZZ_CHECK(lens.maker() && !lens.maker()->empty() && lens.model() && !lens.model()->empty(),
                   "an imported lens has both names");
        // The maker comes first in the readable content, so the first separator must start right
        // after it: at index 4 for "Acme". A separator inside the maker would be found earlier and
        // fail the comparison; the model needs its own search.
        FUZZ_CHECK(lens.readableContent().find("#;") == lens.maker()->size() &&
                       lens.model()->find("#;") == std::string::npos,
                   "names never hold the archive's separator");
        // Where char is signed, a UTF-8 byte such as 0xC3 would compare as -61 and count as a
        // control character; the cast keeps it at 195.
        for (const std::string* name : {&*lens.maker(), &*lens.model()})
            FUZZ_CHECK(std::none_of(name->begin(), name->end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }),
                       "names hold no control character");
        FUZZ_CHECK(!LTLensPlausibilityProblem(lens), "imported numbers are plausible");
    }

    // What the import accepts, the archive takes and gives back whole.
    const LTLenticor catalogue(archive.string());
    // An accepted file without lenses comes here too: its empty archive must still be written,
    // verify as valid and count 0 lenses.
    const LTArchiveOutcome outcome = catalogue.archiveLensesWithOutcome(database.lenses);
    FUZZ_CHECK(outcome.written(), outcome.message.c_str());
    const LTArchiveVerification verification = catalogue.verifyArchive();
    FUZZ_CHECK(verification.valid(), verification.message.c_str());
    FUZZ_CHECK(verification.lensCount == database.lenses.size(), "every lens is in the archive");
    // Calling front() on an empty vector is undefined, so the lookup needs at least one lens.
    if (database.lenses.empty()) return 0;
    const LTLens& first = database.lenses.front();
    // Only the model of the result is compared, so another lens of the same names satisfies the
    // check as well.
    const auto found = catalogue.findLensWithLensMaker(first.maker(), first.model());
    FUZZ_CHECK(found.has_value() && found->model() == first.model(), "an imported lens is found by its own names");
    return 0;
}
