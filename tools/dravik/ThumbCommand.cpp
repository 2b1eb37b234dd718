#include "ThumbCommand.h"

#include <Dravik/DVKRawDevelop.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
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

// Identity of a file on disk; a replaced file gets a new one.
std::optional<std::pair<dev_t, ino_t>> fileIdentity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return std::make_pair(info.st_dev, info.st_ino);
}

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

int runThumb(const ThumbOptions& options) {
    const auto before = fileIdentity(options.out);
    std::int32_t orientation = 0;

    if (options.noCompanion) {
        if (!DVKRawDevelop::unpackThumbFromRawFile(options.raw, options.out)) {
            std::cerr << "dravik thumb: " << options.raw << ": no preview the decoder can unpack\n";
            return 1;
        }
    } else {
        DVKRawDevelop develop;
        if (!develop.setupWithRawFile(options.raw)) {
            std::cerr << "dravik thumb: " << options.raw << ": not a raw file the decoder can open\n";
            return 1;
        }
        if (options.unpackFirst && develop.unpack() == nullptr) {
            std::cerr << "dravik thumb: " << options.raw << ": the decoder could not unpack its sensor data\n";
            return 1;
        }
        develop.saveEmbeddedJPEG(options.out);
        orientation = develop.orientation();
    }

    const auto after = fileIdentity(options.out);
    const PreviewFile written = after && after != before ? inspect(options.out) : PreviewFile{};
    if (!after || after == before || written.bytes == 0) {
        std::cerr << "dravik thumb: " << options.raw << ": no usable preview written to " << options.out << '\n';
        return 1;
    }

    if (options.json) {
        nlohmann::ordered_json j;
        j["file"] = options.raw;
        j["preview"] = options.out;
        j["kind"] = written.kind;
        j["bytes"] = written.bytes;
        if (options.noCompanion) j["orientation"] = nullptr;
        else j["orientation"] = orientation;
        std::cout << j.dump(2) << '\n';
    } else {
        std::cout << options.out << ": " << written.kind << ", " << written.bytes << " bytes";
        if (!options.noCompanion) std::cout << ", orientation " << orientation;
        std::cout << '\n';
    }
    return 0;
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
