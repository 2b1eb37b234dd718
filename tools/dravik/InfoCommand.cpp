#include "InfoCommand.h"

#include "ExitStatus.h"
#include "ProgramText.h"

#include <Common/InputFile.h>

#include <Describe/DevelopDescription.h>

#include <Dravik/DVKRawDevelop.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dravik::cli {

namespace {

struct InfoOptions {
    std::vector<std::string> files;
    bool json = false;
};

std::optional<std::string> develop(const std::string& path, DVKRawDevelop& develop) {
    // Judged before the decoder sees the path, which only says that it failed.
    if (auto problem = common::inputFileProblem(path)) return problem;
    if (!develop.setupWithRawFile(path)) return std::string("not a raw file the decoder can open");
    if (develop.unpack() == nullptr) return std::string("the decoder could not unpack its sensor data");
    return std::nullopt;
}

int runInfo(const InfoOptions& options) {
    int status = 0;
    nlohmann::ordered_json described = nlohmann::ordered_json::array();
    for (const std::string& path : options.files) {
        DVKRawDevelop developObject;
        if (auto failure = develop(path, developObject)) {
            printProblem("info", path + ": " + *failure);
            status = kFailed;
            continue;
        }
        // What the file says is printed all the same; that its sensor data
        // is no picture, or a damaged one, is said beside it.
        const DVKSensorDataReport& sensorData = developObject.sensorDataReport();
        if (!sensorData.message.empty()) printProblem("info", "warning: " + path + ": " + sensorData.message);
        described.push_back(describe(path, developObject));
    }

    if (options.json) {
        // One file: its object; several: an array of the files that could be read.
        if (options.files.size() > 1) std::cout << jsonText(described) << '\n';
        else if (!described.empty()) std::cout << jsonText(described[0]) << '\n';
    } else {
        for (std::size_t i = 0; i < described.size(); ++i) {
            if (i > 0) std::cout << '\n';
            std::cout << describeAsText(withPrintableText(described[i]));
        }
    }
    return status;
}

} // namespace

void addInfoCommand(CLI::App& app, int& exitStatus) {
    auto options = std::make_shared<InfoOptions>();
    CLI::App* info = app.add_subcommand("info", "Open and unpack raw files and print what the develop object reports");
    info->add_option("files", options->files, "Raw files")->required();
    info->add_flag("--json", options->json, "One JSON object per file (an array for several files)");
    info->callback([options, &exitStatus] { exitStatus = runInfo(*options); });
}

} // namespace dravik::cli
