#include "ThumbCommand.h"

#include "ExitStatus.h"
#include "ProgramText.h"

#include <Common/InputFile.h>
#include <Common/OutputClash.h>
#include <Common/PrintableText.h>

#include <Dravik/DVKRawDevelop.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include <sys/stat.h>

namespace dravik::cli {

namespace {

struct ThumbOptions {
    std::string raw;
    std::string out;
    bool noCompanion = false;
    bool unpackFirst = false;
    bool json = false;
};

struct PreviewFile {
    std::string kind;
    long long bytes = 0;
};

PreviewFile inspect(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[2] = {};
    in.read(reinterpret_cast<char*>(head), 2);
    PreviewFile file;
    if (head[0] == 0xFF && head[1] == 0xD8) file.kind = "JPEG";
    else if (head[0] == 'P' && (head[1] == '5' || head[1] == '6')) file.kind = "PPM bitmap";
    else file.kind = "other";
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) file.bytes = info.st_size;
    return file;
}

int fail(const std::string& message) {
    printProblem("thumb", message);
    return kFailed;
}

// The preview through the develop object (with its companion) or through the
// class method (without).
DVKPreviewOutcome extract(const ThumbOptions& options, std::int32_t& orientation) {
    if (options.noCompanion) return DVKRawDevelop::unpackThumbFromRawFileWithOutcome(options.raw, options.out);
    DVKRawDevelop develop;
    DVKPreviewOutcome outcome;
    outcome.status = DVKPreviewStatus::CannotOpenRaw;
    if (!develop.setupWithRawFile(options.raw)) {
        outcome.message = options.raw + ": not a raw file the decoder can open";
        return outcome;
    }
    if (options.unpackFirst && develop.unpack() == nullptr) {
        outcome.message = options.raw + ": the decoder could not unpack its sensor data";
        return outcome;
    }
    outcome = develop.saveEmbeddedJPEGWithOutcome(options.out);
    orientation = develop.orientation();
    return outcome;
}

int runThumb(const ThumbOptions& options) {
    // Judged before anything is opened: a FIFO would make the decoder wait.
    if (auto problem = common::inputFileProblem(options.raw)) return fail(options.raw + ": " + *problem);
    const std::string inputs[] = {options.raw};
    if (auto clash = common::outputClashProblem(options.out, inputs)) return fail(*clash + ": not written over");

    std::int32_t orientation = 0;
    const DVKPreviewOutcome outcome = extract(options, orientation);
    if (!outcome.written()) return fail(outcome.message);

    const bool companionWritten = outcome.companion == DVKCompanionStatus::Written;
    if (!options.noCompanion && !companionWritten)
        printProblem("thumb", "the companion was not written: " + outcome.companionMessage);

    const PreviewFile written = inspect(options.out);
    if (options.json) {
        nlohmann::ordered_json j;
        j["file"] = options.raw;
        j["preview"] = options.out;
        j["kind"] = written.kind;
        j["bytes"] = written.bytes;
        j["orientation"] = companionWritten ? nlohmann::ordered_json(orientation) : nlohmann::ordered_json();
        if (options.noCompanion) {
            j["companion"] = nullptr;
        } else {
            j["companion"] = {{"path", outcome.companionPath}, {"written", companionWritten}};
            if (!companionWritten) j["companion"]["reason"] = outcome.companionMessage;
        }
        std::cout << jsonText(j) << '\n';
    } else {
        std::cout << common::printableText(options.out) << ": " << written.kind << ", " << written.bytes << " bytes";
        if (companionWritten) std::cout << ", orientation " << orientation;
        std::cout << '\n';
    }
    return kSucceeded;
}

} // namespace

void addThumbCommand(CLI::App& app, int& exitStatus) {
    auto options = std::make_shared<ThumbOptions>();
    CLI::App* thumb = app.add_subcommand("thumb", "Write the embedded preview of a raw file");
    thumb->add_option("file", options->raw, "Raw file")->required();
    thumb->add_option("out", options->out, "Preview file to write")->required();
    thumb->add_flag("--no-companion", options->noCompanion,
                    "Use a decoder of its own and write no orientation companion file");
    thumb->add_flag("--unpack", options->unpackFirst,
                    "Unpack the raw data first, so that the companion carries the file's orientation");
    thumb->add_flag("--json", options->json, "Print the result as JSON");
    thumb->callback([options, &exitStatus] { exitStatus = runThumb(*options); });
}

} // namespace dravik::cli
