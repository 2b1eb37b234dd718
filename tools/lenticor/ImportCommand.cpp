#include "ImportCommand.h"

#include <LensfunImport/LensfunImport.h>

#include <Lenticor/LTLenticor.h>

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>
#include <string>

namespace lenticor::cli {

namespace {

struct ImportOptions {
    std::string directory = import::kDefaultLensfunDirectory.string();
    std::string archive;
    bool json = false;
};

int runImport(const ImportOptions& options) {
    const import::ImportResult imported = import::importLensfunDirectory(options.directory);
    if (imported.failure) {
        std::cerr << "lenticor import: " << imported.failure->text() << '\n';
        return 1;
    }
    const import::LensDatabase& database = imported.database;

    const LTArchiveOutcome outcome = LTLenticor(options.archive).archiveLensesWithOutcome(database.lenses);
    if (!outcome.written()) {
        std::cerr << "lenticor import: " << options.archive << ": not written: " << outcome.message;
        if (outcome.lensIndex && *outcome.lensIndex < database.places.size())
            std::cerr << " (the lens at " << database.places[*outcome.lensIndex].text() << ")";
        std::cerr << '\n';
        return 1;
    }

    if (options.json) {
        nlohmann::ordered_json report;
        report["directory"] = options.directory;
        report["archive"] = options.archive;
        report["files"] = database.fileCount;
        report["lenses"] = database.lenses.size();
        std::cout << report.dump(2) << '\n';
    } else {
        std::cout << options.archive << ": " << database.lenses.size() << " lenses from " << database.fileCount
                  << " files of " << options.directory << '\n';
    }
    return 0;
}

} // namespace

void addImportCommand(CLI::App& app, int& exitStatus) {
    auto options = std::make_shared<ImportOptions>();
    CLI::App* command = app.add_subcommand("import", "Write a lens archive from lensfun's XML lens database");
    command->add_option("directory", options->directory, "Directory of lensfun's *.xml files")
        ->capture_default_str();
    command->add_option("-o,--output", options->archive, "Lens archive to write (replaced whole)")->required();
    command->add_flag("--json", options->json, "Print the result as JSON");
    command->callback([options, &exitStatus] { exitStatus = runImport(*options); });
}

} // namespace lenticor::cli
