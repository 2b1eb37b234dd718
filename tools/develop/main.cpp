// develop [RAW] [--lenses ARCHIVE] [--out DIR] [--temperature T --tint t] [--json]
//
// The road of a typical raw development, end to end, through the public
// interfaces of Dravik and Lenticor, ending in a reference rendering.

#include "DevelopRoad.h"
#include "RoadReport.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <iostream>
#include <string>

namespace {

const CLI::Validator finiteNumber(
    [](const std::string& text) -> std::string {
        try {
            std::size_t used = 0;
            const double value = std::stod(text, &used);
            if (used == text.size() && std::isfinite(value)) return {};
        } catch (const std::exception&) {
        }
        return "not a finite number: " + text;
    },
    "NUMBER");

} // namespace

int main(int argc, char** argv) {
    using namespace develop_road;
    RoadOptions options;
    options.raw = DEVELOP_DEFAULT_RAW;
    options.lensArchive = DEVELOP_DEFAULT_ARCHIVE;
    options.outDirectory = "developed";

    CLI::App app{"develop: the road of a raw development, end to end, with a reference rendering"};
    app.add_option("raw", options.raw, "Raw file")->capture_default_str();
    app.add_option("--lenses", options.lensArchive, "Lens archive (lenticor import)")->capture_default_str();
    app.add_option("--out", options.outDirectory, "Directory for the preview and developed.png")
        ->capture_default_str();
    CLI::Option* temperature =
        app.add_option("--temperature", options.temperature, "Temperature in kelvin for the multipliers")
            ->check(finiteNumber)
            ->check(CLI::PositiveNumber);
    CLI::Option* tint = app.add_option("--tint", options.tint, "Tint for the multipliers (1: none, higher: greener)")
                            ->check(finiteNumber);
    temperature->needs(tint);
    tint->needs(temperature);
    app.add_flag("--json", options.json, "Print the road as one JSON document");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == 0 ? 0 : kWrongArguments;
    }

    RoadReport report(std::cout, std::cerr, options.json);
    report.begin({{"raw", options.raw}, {"lenses", options.lensArchive}, {"out", options.outDirectory}});
    const int status = walkRoad(options, report);
    report.finish();
    return status;
}
