/*
 * Scores one query against one candidate with the library's fuzzy comparison and prints the
 * number, with no archive involved. The parser fills a shared ScoreOptions, and the callback
 * passes it to runScore, which checks the fuzziness before scoring.
 */
#include "ScoreCommand.h"

#include "ArgumentErrors.h"
#include "JsonText.h"

#include <Common/NumberText.h>

#include <Lenticor/LTFuzzyString.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>

namespace lenticor::cli {

namespace {

struct ScoreOptions {
    std::string candidate;
    std::string query;
    double fuzziness = 0.0;
    std::int32_t options = LTFuzzyScoreOptionNone;
    bool json = false;
};

int runScore(const ScoreOptions& options) {
    // The parser can read `nan` or `inf` as a double; neither is a usable weight, and JSON has no
    // number for them.
    if (!std::isfinite(options.fuzziness)) return refuseArguments("score", "--fuzziness must be a finite number");
    const double score =
        LTFuzzyString::scoringString(options.candidate, options.query, options.fuzziness, options.options);
    if (options.json) {
        nlohmann::ordered_json result;
        // The inputs are echoed with the score, defaults included, so that a stored result tells
        // how it was made.
        result["candidate"] = options.candidate;
        result["query"] = options.query;
        result["fuzziness"] = options.fuzziness;
        result["options"] = options.options;
        result["score"] = score;
        std::cout << jsonText(result) << '\n';
    } else {
        std::cout << common::decimalText(score) << '\n';
    }
    return 0;
}

} // namespace

void addScoreCommand(CLI::App& app, int& exitStatus) {
    auto options = std::make_shared<ScoreOptions>();
    CLI::App* command = app.add_subcommand("score", "Rate how well a query matches a candidate text");
    command->add_option("candidate", options->candidate, "Text searched in")->required();
    command->add_option("query", options->query, "Text whose characters are looked for")->required();
    // capture_default_str copies the field's present value into the help, so the defaults belong
    // in ScoreOptions and must be set before this call.
    command->add_option("--fuzziness", options->fuzziness, "0 to 1: how lightly a missing character counts")
        ->capture_default_str();
    // The bits combine by adding: 6 asks for both 2 and 4.
    command->add_option("--options", options->options,
                        "Option bits: 1 none, 2 score per candidate length, 4 whole-number length ratio")
        ->capture_default_str();
    command->add_flag("--json", options->json, "Print the result as JSON");
    command->callback([options, &exitStatus] { exitStatus = runScore(*options); });
}

} // namespace lenticor::cli
