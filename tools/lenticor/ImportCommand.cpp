#include "ImportCommand.h"

#include "JsonText.h"

#include <Common/OutputClash.h>
#include <Common/PrintableText.h>
#include <LensfunImport/LensfunImport.h>

#include <Lenticor/LTCatalogueContext.h>
#include <Lenticor/LTLenticor.h>

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <cerrno>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace lenticor::cli {

namespace {

struct ImportOptions {
    std::string directory = import::kDefaultLensfunDirectory.string();
    std::string archive;
    bool json = false;
};

int refuse(const std::string& message) {
    std::cerr << "lenticor import: " << common::printableText(message) << '\n';
    return 1;
}

// Where the companion of `archive` goes, or nothing when the archive is
// written through to a device or a pipe, beside which no file belongs.
std::optional<std::string> companionPath(const std::string& archive) {
    struct stat status {};
    if (::stat(archive.c_str(), &status) == 0 && (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)))
        return std::nullopt;
    return LTCatalogueContextPath(archive);
}

// A new archive has landed without its companion: an earlier companion
// beside it must go, as it describes what the archive was. What is not a
// companion of ours is never removed. The words to add to the report.
std::string removeEarlierCompanion(const std::string& archive, const std::string& contextPath) {
    struct stat status {};
    if (::lstat(contextPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        LTCatalogueContextPlaceProblem(archive))
        return "";
    if (::unlink(contextPath.c_str()) != 0)
        return "; the earlier companion could not be removed: " + std::system_category().message(errno);
    return "; the earlier companion is removed";
}

int runImport(const ImportOptions& options) {
    const import::LensfunFileList list = import::listLensfunFiles(options.directory);
    if (list.failure) return refuse(list.failure->text());
    // Checked before any work: the archive must not replace one of the files it is made from.
    std::vector<std::string> inputs;
    for (const auto& file : list.files) inputs.push_back(file.string());
    const std::optional<std::string> contextPath = companionPath(options.archive);
    std::vector<std::string> outputs{options.archive};
    if (contextPath) outputs.push_back(*contextPath);
    for (const std::string& output : outputs)
        if (auto clash = common::outputClashProblem(output, inputs)) return refuse(*clash + ": not written");
    // The companion's place is judged as surely: nothing is written when it
    // holds anything but an earlier companion.
    if (contextPath)
        if (auto occupied = LTCatalogueContextPlaceProblem(options.archive))
            return refuse(*occupied + ": nothing written");

    const import::ImportResult imported = import::importLensfunFiles(list.files);
    if (imported.failure) return refuse(imported.failure->text());
    const import::LensDatabase& database = imported.database;

    const LTArchiveOutcome outcome = LTLenticor(options.archive).archiveLensesWithOutcome(database.lenses);
    if (!outcome.written()) {
        std::string message = options.archive + ": not written: " + outcome.message;
        if (outcome.lensIndex && *outcome.lensIndex < database.places.size())
            message += " (the lens at " + database.places[*outcome.lensIndex].text() + ")";
        return refuse(message);
    }
    // After the archive: a companion is only ever read beside its archive.
    if (contextPath) {
        const LTArchiveOutcome written = LTWriteCatalogueContextFor(options.archive, database.context);
        if (!written.written())
            return refuse(*contextPath + ": not written: " + written.message + " (" + options.archive +
                          " is written without it" + removeEarlierCompanion(options.archive, *contextPath) + ")");
    }

    const LTCatalogueContext& context = database.context;
    if (options.json) {
        nlohmann::ordered_json report;
        report["directory"] = options.directory;
        report["archive"] = options.archive;
        report["files"] = database.fileCount;
        report["lenses"] = database.lenses.size();
        report["context"] = contextPath ? nlohmann::ordered_json(*contextPath) : nullptr;
        report["cameras"] = context.cameras.size();
        report["mounts"] = context.mounts.size();
        std::cout << jsonText(report) << '\n';
    } else {
        std::cout << options.archive << ": " << database.lenses.size() << " lenses from " << database.fileCount
                  << " files of " << options.directory << '\n';
        if (contextPath)
            std::cout << *contextPath << ": the mounts and sensors of the lenses, " << context.cameras.size()
                      << " cameras and " << context.mounts.size() << " mounts\n";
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
