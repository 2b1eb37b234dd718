// develop [RAW] [--lenses ARCHIVE] [--out DIR] [--temperature T --tint t] [--threads N]
//         [--look camera|standard|plain] [--format jpeg|png|tiff] [--bits 8|16]
//         [--colour-space srgb|display-p3|adobe-rgb|prophoto] [--quality Q]
//         [--png-compression none|fast] [--no-autoscale] [--demosaic NAME]
//         [--highlights reconstruct|clip] [--reference] [--json]
//
// The road of a typical raw development, end to end, through the public
// interfaces of Dravik and Lenticor, ending in a rendered picture.

#include "DefaultArchive.h"
#include "DevelopRoad.h"
#include "RoadReport.h"

#include <Common/NumberParsing.h>
#include <Common/PrintableText.h>
#include <ProgramArguments.h>
#include <Render/Demosaic.h>

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <optional>
#include <string>

namespace {

using namespace develop_road;

// The demosaic methods besides "auto", for the help text.
std::string demosaicNamesText() {
    std::string text;
    for (const std::string& name : render::demosaicMethodNames()) {
        if (name == "auto") continue;
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

int wrongArgument(const std::string& message) { return program_arguments::refuse("develop", message); }

// The chosen white balance, read the way every program reads numbers: the
// temperature a positive float, the tint a finite one.
std::optional<int> readWhiteBalance(const std::optional<std::string>& temperature,
                                    const std::optional<std::string>& tint, RoadOptions& options) {
    if (!temperature) return std::nullopt;  // the parser saw to it that both or neither are given
    const auto kelvin = common::parseFloat(*temperature, common::NumberSign::kPositive);
    if (!kelvin.value) return wrongArgument("--temperature: " + kelvin.problem);
    const auto tintValue = common::parseFloat(*tint);
    if (!tintValue.value) return wrongArgument("--tint: " + tintValue.problem);
    options.temperature = kelvin.value;
    options.tint = tintValue.value;
    return std::nullopt;
}

int run(int argc, char** argv) {
    RoadOptions options;
    options.raw = DEVELOP_DEFAULT_RAW;
    options.lensArchive = defaultLensArchive();
    options.outDirectory = "developed";
    std::optional<std::string> temperature, tint;

    CLI::App app{"develop: the road of a raw development, end to end, to a rendered picture"};
    app.add_option("raw", options.raw, "Raw file")->capture_default_str();
    app.add_option("--lenses", options.lensArchive, "Lens archive (lenticor import)")->capture_default_str();
    app.add_option("--out", options.outDirectory, "Directory for the preview and the picture (developed.jpg, .png or .tif)")
        ->capture_default_str();
    CLI::Option* temperatureOption =
        app.add_option("--temperature", temperature, "Temperature in kelvin for the multipliers (positive)")
            ->type_name("T");
    CLI::Option* tintOption =
        app.add_option("--tint", tint, "Tint for the multipliers (1: none, higher: greener)")->type_name("t");
    temperatureOption->needs(tintOption);
    tintOption->needs(temperatureOption);
    std::optional<std::string> threads;
    app.add_option("--threads", threads, "Threads to render on, 1 to 4096 (default: one per core)")->type_name("N");
    std::string look = "camera";
    app.add_option("--look", look,
                   "camera: exposure, tone curve and saturation fitted to the camera's own preview (standard without "
                   "a usable one); standard: the file's exposure and a smooth tone curve; plain: scene-linear, the "
                   "output's curve alone")
        ->check(CLI::IsMember({"camera", "standard", "plain"}))
        ->capture_default_str();
    std::string format = "jpeg";
    app.add_option("--format", format, "The picture's file format")
        ->check(CLI::IsMember({"jpeg", "png", "tiff"}))
        ->capture_default_str();
    std::string bits = "8";
    app.add_option("--bits", bits, "Bits a sample: 8, or 16 for PNG and TIFF")
        ->check(CLI::IsMember({"8", "16"}))
        ->capture_default_str();
    std::string colourSpace = "srgb";
    app.add_option("--colour-space", colourSpace,
                   "The picture's colour space, its ICC profile embedded: srgb, display-p3, adobe-rgb, prophoto")
        ->check(CLI::IsMember({"srgb", "display-p3", "adobe-rgb", "prophoto"}))
        ->capture_default_str();
    std::optional<std::string> quality;
    app.add_option("--quality", quality, "JPEG quality, 1 to 100 (default: 92)")->type_name("Q");
    std::string compression = "fast";
    app.add_option("--png-compression", compression,
                   "PNG only. fast: Sub filter and Huffman coding, about half the size; none: the pixels as they are, "
                   "fastest (the default under --reference)")
        ->check(CLI::IsMember({"none", "fast"}))
        ->capture_default_str();
    bool noAutoscale = false;
    app.add_flag("--no-autoscale", noAutoscale,
                 "Keep the whole field after distortion correction (corners may be black) instead of magnifying the "
                 "picture until no corner is empty");
    app.add_option("--demosaic", options.demosaic,
                   "Demosaic method: auto (the best for the sensor), " + demosaicNamesText())
        ->type_name("NAME")
        ->check(CLI::IsMember(render::demosaicMethodNames()))
        ->capture_default_str();
    std::string highlights = "reconstruct";
    app.add_option("--highlights", highlights,
                   "reconstruct: clipped channels estimated from the unclipped ones; clip: every channel stops where "
                   "the first clipped (neutral, flat)")
        ->check(CLI::IsMember({"reconstruct", "clip"}))
        ->capture_default_str();
    bool reference = false;
    CLI::Option* referenceOption = app.add_flag(
        "--reference", reference,
        "The reference rendering, fixed for comparisons: bilinear, clipped highlights, plain look, 8-bit sRGB PNG, "
        "the whole field after distortion correction");
    for (const char* fixed : {"--demosaic", "--highlights", "--look", "--format", "--bits", "--colour-space", "--quality"})
        referenceOption->excludes(app.get_option(fixed));
    app.add_flag("--json", options.json, "Print the road as one JSON document");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return program_arguments::answerParseError("develop", app, error);
    }
    if (const auto status = readWhiteBalance(temperature, tint, options)) return *status;
    if (threads) {
        const auto count = program_arguments::parseCount(*threads, 1, 4096);
        if (!count.value) return wrongArgument("--threads: " + count.problem);
        options.threads = *count.value;
    }
    render::PictureOutput& output = options.output;
    output.format = format == "png" ? render::PictureFormat::png
                    : format == "tiff" ? render::PictureFormat::tiff
                                       : render::PictureFormat::jpeg;
    output.bits = bits == "16" ? 16 : 8;
    if (output.format == render::PictureFormat::jpeg && output.bits == 16)
        return wrongArgument("--bits 16: a JPEG holds 8 bits a sample; choose --format png or tiff");
    output.colourSpace = colourSpace == "display-p3" ? render::OutputColourSpace::displayP3
                         : colourSpace == "adobe-rgb" ? render::OutputColourSpace::adobeRgb
                         : colourSpace == "prophoto"  ? render::OutputColourSpace::prophoto
                                                      : render::OutputColourSpace::srgb;
    if (quality) {
        const auto value = program_arguments::parseCount(*quality, 1, 100);
        if (!value.value) return wrongArgument("--quality: " + value.problem);
        if (output.format != render::PictureFormat::jpeg) return wrongArgument("--quality: only a JPEG has a quality");
        output.quality = static_cast<int>(*value.value);
    }
    output.pngCompression = compression == "none" ? render::PngCompression::none : render::PngCompression::fast;
    options.look = look == "plain" ? render::Look::plain : look == "standard" ? render::Look::standard : render::Look::camera;
    options.autoscale = !noAutoscale;
    options.highlights = highlights == "clip" ? render::Highlights::clip : render::Highlights::reconstruct;
    if (reference) {
        options.demosaic = "bilinear";
        options.highlights = render::Highlights::clip;
        options.look = render::Look::plain;
        output.format = render::PictureFormat::png;
        output.bits = 8;
        output.colourSpace = render::OutputColourSpace::srgb;
        options.autoscale = false;
        // Fixed for comparisons with earlier versions: stored as before unless asked.
        if (app.count("--png-compression") == 0) output.pngCompression = render::PngCompression::none;
    }
    if (app.count("--png-compression") > 0 && output.format != render::PictureFormat::png)
        return wrongArgument("--png-compression: only a PNG is compressed so; add --format png");

    RoadReport report(std::cout, std::cerr, options.json);
    report.begin({{"raw", options.raw}, {"lenses", options.lensArchive}, {"out", options.outDirectory}});
    const int status = walkRoad(options, report);
    report.finish();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    // Nothing escapes: an exception here is a bug, reported as one.
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "develop: unexpected failure: " << common::printableText(error.what()) << '\n';
    } catch (...) {
        std::cerr << "develop: unexpected failure\n";
    }
    return kUnexpectedFailure;
}
