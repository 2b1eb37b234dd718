/*
 * Runs three read-only queries on a lens archive. Registration ties the parser's arguments to one
 * options object per command; the command's callback then runs the query and stores its status in
 * the caller's exitStatus. Each query verifies the archive first and only then asks the library
 * its question, through a second LTLenticor on the same path. Answers go to stdout with status 0,
 * while an archive or a question without an answer gives one line on stderr and status 1.
 */
#include "CatalogueCommands.h"

#include "ArchiveFile.h"
#include "JsonText.h"

#include <Common/PrintableText.h>
#include <Describe/LensDescription.h>

#include <Lenticor/LTLenticor.h>

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace lenticor::cli {

namespace {

// Shared by the three queries: makers leaves maker and model empty, lenses leaves model empty.
struct QueryOptions {
    std::string archive;
    std::string maker;
    std::string model;
    bool json = false;
};

// One line on stderr for a failed query; the status to exit with.
int fail(const std::string& verb, const std::string& message) {
    // Printed as it comes, so callers make the archive path and the names printable before they
    // build the message.
    std::cerr << "lenticor " << verb << ": " << message << '\n';
    return 1;
}

// The quotes let an empty name or stray spaces show in a message.
std::string quoted(const std::string& text) { return "\"" + common::printableText(text) + "\""; }

// The archive's own problem, or nothing when it is whole and plausible.
std::optional<int> refuseDamaged(const std::string& verb, const std::string& archive) {
    // A value means refused, and the caller returns it as its exit status; nullopt lets the query
    // go on.
    if (auto problem = archiveProblem(archive)) return fail(verb, common::printableText(archive) + ": " + *problem);
    return std::nullopt;
}

// The library's "nothing" for a file that went away between the check and the query.
int vanished(const std::string& verb, const std::string& archive) {
    return fail(verb, common::printableText(archive) + ": cannot be read any more");
}

int runMakers(const QueryOptions& options) {
    if (auto refused = refuseDamaged("makers", options.archive)) return *refused;
    const auto makers = LTLenticor(options.archive).allMakers();
    if (!makers) return vanished("makers", options.archive);
    // An empty list counts as a failure, so even with --json no `[]` is printed: stdout stays
    // empty and the status is 1.
    if (makers->empty()) return fail("makers", common::printableText(options.archive) + ": the archive holds no lenses");
    if (options.json) {
        std::cout << jsonText(nlohmann::ordered_json(*makers)) << '\n';
    } else {
        for (const std::string& maker : *makers) std::cout << maker << '\n';
    }
    return 0;
}

int runLenses(const QueryOptions& options) {
    if (auto refused = refuseDamaged("lenses", options.archive)) return *refused;
    const auto lenses = LTLenticor(options.archive).lensesWithMaker(options.maker);
    // Null and empty are different answers: null means the archive could not be read, empty means
    // that no lens has this maker.
    if (!lenses) return vanished("lenses", options.archive);
    if (lenses->empty())
        return fail("lenses", common::printableText(options.archive) + ": no lenses of maker " + quoted(options.maker) +
                                  " (makers are matched exactly; see `lenticor makers`)");
    if (options.json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const LTLensEntry& entry : *lenses) list.push_back(describeEntry(entry));
        std::cout << jsonText(list) << '\n';
    } else {
        for (const LTLensEntry& entry : *lenses) std::cout << entry.model << '\n';
    }
    return 0;
}

int runFind(const QueryOptions& options) {
    if (auto refused = refuseDamaged("find", options.archive)) return *refused;
    const auto lens = LTLenticor(options.archive).findLensWithLensMaker(options.maker, options.model);
    // The lookup has a single "nothing", so this query has no separate message for a file that
    // went away.
    if (!lens)
        return fail("find", common::printableText(options.archive) + ": no lens matches maker " + quoted(options.maker) +
                                " and model " + quoted(options.model));
    // The text form is written without an added line end, unlike the JSON.
    if (options.json)
        std::cout << jsonText(describeLens(*lens)) << '\n';
    else
        std::cout << describeLensAsText(*lens);
    return 0;
}

// CLI11 keeps references to the bound fields and writes to them while parsing, after this function
// has returned. The options must live as long as the command, which the callers ensure by
// capturing the shared pointer in its callback. The archive is added first and so is the first
// positional: `find A B C` reads A as the archive, B as the maker and C as the model.
CLI::App* addQuery(CLI::App& app, const std::string& name, const std::string& description,
                   const std::shared_ptr<QueryOptions>& options) {
    CLI::App* command = app.add_subcommand(name, description);
    command->add_option("archive", options->archive, "Lens archive")->required();
    command->add_flag("--json", options->json, "Print the result as JSON");
    return command;
}

} // namespace

// The callbacks hold exitStatus by reference, so it must outlive the parse.
void addCatalogueCommands(CLI::App& app, int& exitStatus) {
    auto makers = std::make_shared<QueryOptions>();
    addQuery(app, "makers", "List the lens makers of an archive", makers)->callback([makers, &exitStatus] {
        exitStatus = runMakers(*makers);
    });

    auto lenses = std::make_shared<QueryOptions>();
    CLI::App* lensesCommand = addQuery(app, "lenses", "List the lenses of one maker (exact name)", lenses);
    lensesCommand->add_option("maker", lenses->maker, "Lens maker as stored")->required();
    lensesCommand->callback([lenses, &exitStatus] { exitStatus = runLenses(*lenses); });

    auto find = std::make_shared<QueryOptions>();
    CLI::App* findCommand = addQuery(app, "find", "Print the lens that best matches a maker and model", find);
    findCommand->add_option("maker", find->maker, "Lens maker, as a raw file names it")->required();
    findCommand->add_option("model", find->model, "Lens model, as a raw file names it")->required();
    findCommand->callback([find, &exitStatus] { exitStatus = runFind(*find); });
}

} // namespace lenticor::cli
