/*
 * Turns one shot, described by command-line options, into a lookup in the catalogue and prints the
 * answer. The numbers are checked first, then the archive is verified, then the matcher opens it
 * and runs; a failure at one step ends the command before the next. The result goes to the
 * describing functions together with what the matcher says of its companion file.
 */
#include "MatchCommand.h"

#include "ArchiveFile.h"
#include "ArgumentErrors.h"
#include "JsonText.h"
#include "MatchDescription.h"

#include <Common/NumberParsing.h>
#include <Common/PrintableText.h>

#include <Lenticor/LTLensMatcher.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace lenticor::cli {

namespace {

// Numbers stay text until checked, so that each refusal names its option in
// the same words as the other programs' numbers.
struct MatchOptions {
    std::string archive;
    // The names stay empty when not given and reach the matcher as they were typed.
    std::string cameraMaker;
    std::string cameraModel;
    std::string lensMaker;
    std::string lensModel;
    std::string focal;
    std::string aperture;
    bool json = false;
};

// The whole message is made printable here, so callers join paths and library text as they are.
int fail(int status, const std::string& message) {
    std::cerr << "lenticor match: " << common::printableText(message) << '\n';
    return status;
}

// A focal length or f-number of 0 or more (0: unknown, as when not given).
std::optional<float> shotNumber(const std::string& option, const std::string& text, std::string& problem) {
    if (text.empty()) return 0.0f;
    const common::ParsedNumber<float> parsed = common::parseFloat(text, common::NumberSign::kNonNegative);
    // Written only on failure, so one string serves both calls: a bad --focal followed by a good
    // --aperture keeps the focal message. When both are bad, the later call's message replaces the
    // earlier one.
    if (!parsed.value) problem = option + ": " + parsed.problem;
    return parsed.value;
}

int runMatch(const MatchOptions& options) {
    std::string problem;
    const auto focal = shotNumber("--focal", options.focal, problem);
    const auto aperture = shotNumber("--aperture", options.aperture, problem);
    // Comes before the archive is touched, so a bad number together with a missing archive is
    // reported as wrong arguments, not as status 1.
    if (!focal || !aperture) return refuseArguments("match", problem);

    // Verified first, as every query of the program does: damage is refused
    // with its sentence instead of being matched against.
    if (auto damage = archiveProblem(options.archive)) return fail(1, options.archive + ": " + *damage);
    const std::optional<LTLensMatcher> matcher = LTLensMatcher::open(options.archive);
    // The archive has passed verification, but open takes the path anew and can still give
    // nothing.
    if (!matcher) return fail(1, options.archive + ": cannot be read");

    // Filled by position: the first four values are all strings, so a swapped pair would still
    // compile and the lookup would use the wrong names.
    const LTShot shot{options.cameraMaker, options.cameraModel, options.lensMaker, options.lensModel, *focal,
                      *aperture};
    const LTMatchResult result = matcher->match(shot);
    // The path is filled in even when no companion was used; the other two fields tell what became
    // of it.
    const CompanionUse companion{LTCatalogueContextPath(options.archive), matcher->hasContext(),
                                 matcher->contextProblem()};
    // The text form ends its own lines, so only the JSON needs a line end added.
    if (options.json)
        std::cout << jsonText(describeMatch(result, companion)) << '\n';
    else
        std::cout << describeMatchAsText(result, companion);
    return 0;
}

} // namespace

void addMatchCommand(CLI::App& app, int& exitStatus) {
    // The parser writes into this object during the parse; the callback's copy of the pointer
    // keeps it alive until then.
    auto options = std::make_shared<MatchOptions>();
    CLI::App* command = app.add_subcommand("match", "Find the catalogue's lens for one shot, as a raw file describes it");
    // The only required argument: with nothing else given, the matcher still runs, on empty names
    // and zeros.
    command->add_option("archive", options->archive, "Lens archive (its companion file is read beside it)")
        ->required();
    command->add_option("--camera-maker", options->cameraMaker, "Camera maker, as the raw file names it");
    command->add_option("--camera-model", options->cameraModel, "Camera model, as the raw file names it");
    command->add_option("--lens-maker", options->lensMaker, "Lens maker, as the raw file names it");
    command->add_option("--lens-model", options->lensModel, "Lens model, as the raw file names it");
    command->add_option("--focal", options->focal, "Focal length of the shot in mm (0: unknown)");
    command->add_option("--aperture", options->aperture, "f-number of the shot (0: unknown)");
    command->add_flag("--json", options->json, "Print the result as JSON");
    command->callback([options, &exitStatus] { exitStatus = runMatch(*options); });
}

} // namespace lenticor::cli
