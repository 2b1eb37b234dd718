#include "WhiteBalanceCommand.h"

#include "ExitStatus.h"
#include "ProgramText.h"

#include <Common/InputFile.h>
#include <Common/NumberParsing.h>
#include <Common/NumberText.h>
#include <Common/PrintableText.h>
#include <Common/RawKinds.h>

#include <Dravik/DVKRawDevelop.h>
#include <Render/AsShotMultipliers.h>
#include <Render/AutomaticWhiteBalance.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace dravik::cli {

namespace {

using nlohmann::ordered_json;
using Colour = std::array<float, 3>;

// The command line as given: values stay text until checked, so that every
// bad value gets one line of our own.
struct WhiteBalanceArguments {
    std::string file;
    std::string temperature, tint, rgb, awb, type;
    std::string lowestTemperature, highestTemperature, lowestTint, highestTint;
    bool json = false;
    CLI::Option* fileOption = nullptr;
    CLI::Option* temperatureOption = nullptr;
    CLI::Option* tintOption = nullptr;
    CLI::Option* rgbOption = nullptr;
    CLI::Option* awbOption = nullptr;
    CLI::Option* typeOption = nullptr;
    CLI::Option* lowestTemperatureOption = nullptr;
    CLI::Option* highestTemperatureOption = nullptr;
    CLI::Option* lowestTintOption = nullptr;
    CLI::Option* highestTintOption = nullptr;
};

struct WhiteBalanceRequest {
    std::optional<std::string> file;
    std::optional<std::int32_t> rawDataType;
    std::optional<float> temperature;
    float tint = 1;
    std::optional<Colour> rgb;
    std::optional<Colour> awb;
    std::optional<float> lowestTemperature, highestTemperature, lowestTint, highestTint;
    bool json = false;
};

// A user error: the one line to print, and whether it is the command line's
// fault (nothing was tried) or the file's.
struct Problem {
    std::string message;
    bool badArguments = true;
};

bool given(const CLI::Option* option) { return option != nullptr && option->count() > 0; }

std::optional<Problem> readNumber(const CLI::Option* option, const std::string& text, common::NumberSign sign,
                                  std::optional<float>& out) {
    if (!given(option)) return std::nullopt;
    const auto parsed = common::parseFloat(text, sign);
    if (!parsed.value) return Problem{option->get_name() + ": " + parsed.problem};
    out = parsed.value;
    return std::nullopt;
}

std::optional<Problem> readColour(const CLI::Option* option, const std::string& text, std::optional<Colour>& out) {
    if (!given(option)) return std::nullopt;
    const Problem malformed{option->get_name() + ": '" + common::printableText(text) +
                            "' is not three finite numbers R,G,B"};
    Colour colour{};
    std::size_t start = 0;
    for (std::size_t lane = 0; lane < colour.size(); ++lane) {
        const std::size_t comma = text.find(',', start);
        const bool last = lane + 1 == colour.size();
        if (last != (comma == std::string::npos)) return malformed;
        const auto value = common::parseFloat(text.substr(start, last ? std::string::npos : comma - start)).value;
        if (!value) return malformed;
        colour[lane] = *value;
        start = comma + 1;
    }
    out = colour;
    return std::nullopt;
}

// Bounds as the develop object will hold them (a default where none is
// given) in the right order.
std::optional<Problem> checkBounds(const WhiteBalanceArguments& args, const WhiteBalanceRequest& request) {
    const DVKRawDevelop defaults;
    if (auto problem = common::invertedBoundsProblem(
            args.lowestTemperatureOption->get_name(), request.lowestTemperature.value_or(defaults.lowestTemperature()),
            args.highestTemperatureOption->get_name(), request.highestTemperature.value_or(defaults.highestTemperature())))
        return Problem{*problem};
    if (auto problem = common::invertedBoundsProblem(
            args.lowestTintOption->get_name(), request.lowestTint.value_or(defaults.lowestTint()),
            args.highestTintOption->get_name(), request.highestTint.value_or(defaults.highestTint())))
        return Problem{*problem};
    return std::nullopt;
}

std::optional<Problem> readRequest(const WhiteBalanceArguments& args, WhiteBalanceRequest& request) {
    request.json = args.json;
    if (given(args.fileOption)) request.file = args.file;

    if (given(args.typeOption)) {
        if (request.file) return Problem{"--type applies only without a FILE: a file sets its own raw data type"};
        if (args.type != "0" && args.type != "1" && args.type != "2")
            return Problem{"--type: '" + args.type + "' is not a raw data type (0, 1 or 2)"};
        request.rawDataType = args.type[0] - '0';
    }

    using common::NumberSign;
    if (auto problem = readNumber(args.temperatureOption, args.temperature, NumberSign::kPositive, request.temperature))
        return problem;
    if (given(args.tintOption)) {
        if (!request.temperature) return Problem{"--tint needs --temperature"};
        std::optional<float> tint;
        if (auto problem = readNumber(args.tintOption, args.tint, NumberSign::kAny, tint)) return problem;
        request.tint = *tint;
    }
    if (auto problem = readColour(args.rgbOption, args.rgb, request.rgb)) return problem;
    if (auto problem = readColour(args.awbOption, args.awb, request.awb)) return problem;
    if (auto problem = readNumber(args.lowestTemperatureOption, args.lowestTemperature, NumberSign::kPositive,
                                  request.lowestTemperature))
        return problem;
    if (auto problem = readNumber(args.highestTemperatureOption, args.highestTemperature, NumberSign::kPositive,
                                  request.highestTemperature))
        return problem;
    if (auto problem = readNumber(args.lowestTintOption, args.lowestTint, NumberSign::kAny, request.lowestTint))
        return problem;
    if (auto problem = readNumber(args.highestTintOption, args.highestTint, NumberSign::kAny, request.highestTint))
        return problem;
    if (auto problem = checkBounds(args, request)) return problem;

    if (!request.file && !request.temperature && !request.rgb && !request.awb)
        return Problem{"nothing to do: give a FILE, --temperature, --rgb or --awb"};
    return std::nullopt;
}

// Why a path cannot be a raw file, judged before the decoder sees it.
std::optional<Problem> openAndUnpack(const std::string& path, DVKRawDevelop& develop, const std::uint16_t*& sensor) {
    std::string reason;
    if (auto problem = common::inputFileProblem(path)) reason = std::move(*problem);
    else if (!develop.setupWithRawFile(path)) reason = "not a raw file the decoder can open";
    else if ((sensor = develop.unpack()) == nullptr) reason = "the decoder could not unpack its sensor data";
    if (reason.empty()) return std::nullopt;
    return Problem{path + ": " + reason, false};
}

ordered_json number(float value) { return common::shortestDecimal(value); }

ordered_json lanes(const simd_float4& v) {
    return ordered_json::array({number(v[0]), number(v[1]), number(v[2]), number(v[3])});
}

ordered_json colour(const Colour& c) { return ordered_json::array({number(c[0]), number(c[1]), number(c[2])}); }

simd_float4 asVector(const Colour& c) { return {{c[0], c[1], c[2], 0}}; }

ordered_json temperatureAndTint(simd_float2 result) {
    ordered_json j;
    j["temperature"] = number(result[0]);
    j["tint"] = number(result[1]);
    return j;
}

struct Report {
    ordered_json json;
    // A camera-path value came back NaN: the file's matrices are unusable.
    bool noCameraAnswer = false;
};

Report describe(const WhiteBalanceRequest& request, const DVKRawDevelop& develop, const std::uint16_t* sensor) {
    const bool displayModel = develop.rawDataType() == common::kFourChannelRawData;
    Report report;
    ordered_json& j = report.json;
    j["file"] = request.file ? ordered_json(*request.file) : ordered_json(nullptr);
    j["rawDataType"] = develop.rawDataType();
    j["model"] = displayModel ? "display" : "spectral";
    j["lowestTemperature"] = number(develop.lowestTemperature());
    j["highestTemperature"] = number(develop.highestTemperature());
    j["lowestTint"] = number(develop.lowestTint());
    j["highestTint"] = number(develop.highestTint());

    if (request.file) {
        // A file without an as-shot balance is balanced from its picture, as
        // the main job renders it; the file's own values are shown as they are.
        const simd_float4 asShot = develop.whiteBalance();
        const bool held = render::holdsAsShotBalance(asShot);
        const simd_float4 balance = held ? render::asShotMultipliers(asShot) : render::greyWorldMultipliers(develop, sensor);
        const simd_float2 found = develop.kelvinTemperatureFromWhiteBalanceMultiplier(balance);
        ordered_json section = temperatureAndTint(found);
        section["multipliers"] = lanes(asShot);
        if (!held) {
            section["source"] = render::kAutomaticBalanceSource;
            section["automaticMultipliers"] = lanes(balance);
        }
        j["asShot"] = section;
        report.noCameraAnswer = report.noCameraAnswer || (!displayModel && std::isnan(found[0]));
    }
    if (request.temperature) {
        const simd_float4 multipliers =
            develop.whiteBalanceMultiplierFromKelvinTemperature(*request.temperature, request.tint);
        ordered_json section;
        section["temperature"] = number(*request.temperature);
        section["tint"] = number(request.tint);
        section["multipliers"] = lanes(multipliers);
        j["fromTemperature"] = section;
        report.noCameraAnswer = report.noCameraAnswer || (!displayModel && std::isnan(multipliers[0]));
    }
    if (request.rgb) {
        ordered_json section;
        section["rgb"] = colour(*request.rgb);
        section.update(temperatureAndTint(develop.kelvinTemperatureFromRGBColor(asVector(*request.rgb))));
        j["fromRGB"] = section;
    }
    if (request.awb) {
        ordered_json section;
        section["rgb"] = colour(*request.awb);
        section["multipliers"] = lanes(develop.AWBMultiplierFromGrayRGB(asVector(*request.awb)));
        j["awb"] = section;
    }
    return report;
}

// "name: value" lines; a section's values are named section.name.
void printAsText(const ordered_json& j, const std::string& prefix = "") {
    for (const auto& [key, value] : j.items()) {
        if (value.is_object()) {
            printAsText(value, prefix + key + ".");
            continue;
        }
        std::cout << prefix << key << ": ";
        if (value.is_string()) std::cout << common::printableText(value.get<std::string>());
        else if (value.is_null()) std::cout << "(none)";
        else std::cout << value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
        std::cout << '\n';
    }
}

int fail(const Problem& problem) {
    printProblem("wb", problem.message);
    return problem.badArguments ? kBadArguments : kFailed;
}

int runWhiteBalance(const WhiteBalanceArguments& args) {
    WhiteBalanceRequest request;
    if (auto problem = readRequest(args, request)) return fail(*problem);

    DVKRawDevelop develop;
    const std::uint16_t* sensor = nullptr;
    if (request.file) {
        if (auto problem = openAndUnpack(*request.file, develop, sensor)) return fail(*problem);
    } else if (request.rawDataType) {
        develop.updateRawDataType(*request.rawDataType);
    }
    if (request.lowestTemperature) develop.setLowestTemperature(*request.lowestTemperature);
    if (request.highestTemperature) develop.setHighestTemperature(*request.highestTemperature);
    if (request.lowestTint) develop.setLowestTint(*request.lowestTint);
    if (request.highestTint) develop.setHighestTint(*request.highestTint);

    if (request.temperature && !request.file && develop.rawDataType() != common::kFourChannelRawData)
        return fail({"--temperature with raw data type " + std::to_string(develop.rawDataType()) +
                     " needs a FILE for its camera matrices (or --type 2 for the display model)"});

    const Report report = describe(request, develop, sensor);
    if (request.json) std::cout << jsonText(report.json) << '\n';
    else printAsText(report.json);

    if (report.noCameraAnswer) return fail({*request.file + ": no usable camera matrices; those values are null", false});
    return 0;
}

} // namespace

void addWhiteBalanceCommand(CLI::App& app, int& exitStatus) {
    auto args = std::make_shared<WhiteBalanceArguments>();
    CLI::App* wb = app.add_subcommand("wb", "Convert between white-balance multipliers, temperature and tint");
    args->fileOption = wb->add_option("file", args->file, "Raw file: its as-shot white balance, matrices and raw data type");
    args->temperatureOption =
        wb->add_option("--temperature", args->temperature, "Multipliers for this temperature (K)")->type_name("T");
    args->tintOption = wb->add_option("--tint", args->tint, "Tint for --temperature (default 1)")->type_name("t");
    args->rgbOption = wb->add_option("--rgb", args->rgb, "Temperature and tint of a colour")->type_name("R,G,B");
    args->awbOption =
        wb->add_option("--awb", args->awb, "Automatic white-balance multipliers from a gray sample")->type_name("R,G,B");
    args->typeOption =
        wb->add_option("--type", args->type, "Raw data type without a file: 0, 1 (spectral model) or 2 (display)")
            ->type_name("N");
    args->lowestTemperatureOption =
        wb->add_option("--lowest-temperature", args->lowestTemperature, "Lowest temperature bound (K, default 3200)")
            ->type_name("K");
    args->highestTemperatureOption =
        wb->add_option("--highest-temperature", args->highestTemperature, "Highest temperature bound (K, default 12000)")
            ->type_name("K");
    args->lowestTintOption =
        wb->add_option("--lowest-tint", args->lowestTint, "Lowest tint bound (default 0.5)")->type_name("t");
    args->highestTintOption =
        wb->add_option("--highest-tint", args->highestTint, "Highest tint bound (default 1.5)")->type_name("t");
    wb->add_flag("--json", args->json, "Print one JSON object");
    wb->callback([args, &exitStatus] { exitStatus = runWhiteBalance(*args); });
}

} // namespace dravik::cli
