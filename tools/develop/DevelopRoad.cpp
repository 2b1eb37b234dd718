#include "DevelopRoad.h"

#include <Common/InputFile.h>
#include <Common/NumberText.h>
#include <Common/OutputClash.h>
#include <Common/RawKinds.h>

#include "BalanceBounds.h"
#include "LensStep.h"
#include "OutputDirectory.h"
#include "PreviewStep.h"
#include "RenderStep.h"
#include "StagedOutputs.h"
#include "UnpackStep.h"

#include <Dravik/DVKRawDevelop.h>
#include <Lenticor/LTCatalogueContext.h>
#include <Render/AsShotMultipliers.h>
#include <Render/AutomaticWhiteBalance.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace develop_road {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using common::shortestDecimal;

namespace {

ordered_json lanes(const simd_float4& v) {
    return ordered_json::array(
        {shortestDecimal(v[0]), shortestDecimal(v[1]), shortestDecimal(v[2]), shortestDecimal(v[3])});
}

// Multipliers the rendering can apply: finite, and red, green and blue above 0.
bool usable(const simd_float4& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]) && std::isfinite(v[3]) && v[0] > 0 &&
           v[1] > 0 && v[2] > 0;
}

std::string number(float value) { return common::decimalText(shortestDecimal(value)); }

// Why the raw file cannot be set up, judged before the decoder opens it (a
// FIFO would make it wait) and after it refused.
std::string whyNotOpened(const std::string& raw) {
    if (auto problem = common::inputFileProblem(raw))
        return raw + ": " + (*problem == "is a directory" ? "not a regular file (a directory)" : *problem);
    return raw + ": not a raw file the decoder can open";
}

// The road writes these; none may be one of its inputs, the lens archive's
// companion (which the matcher reads) included.
std::optional<std::string> outputOverInput(const RoadOptions& options, const fs::path& outDirectory) {
    const std::string inputs[] = {options.raw, options.lensArchive, LTCatalogueContextPath(options.lensArchive)};
    // Which name the preview takes is known only once it is written.
    std::vector<fs::path> outputs;
    for (const char* preview : kPreviewNames) outputs.push_back(outDirectory / preview);
    outputs.push_back(outDirectory / kCompanionName);
    for (const char* rendering : kRenderingNames) outputs.push_back(outDirectory / rendering);
    for (const fs::path& output : outputs)
        if (auto clash = common::outputClashProblem(output.string(), inputs)) return *clash + ": not written over";
    return std::nullopt;
}

} // namespace

int walkRoad(const RoadOptions& options, RoadReport& report) {
    const fs::path outDirectory(options.outDirectory);
    if (const auto problem = prepareOutputDirectory(outDirectory))
        return report.fail("output", options.outDirectory + ": " + *problem, kOutputUnwritable);
    if (const auto clash = outputOverInput(options, outDirectory)) return report.fail("output", *clash, kOutputUnwritable);
    // Nothing lands in OUT before every output is written.
    StagedOutputs outputs(outDirectory);
    if (outputs.problem()) return report.fail("output", options.outDirectory + ": " + *outputs.problem(), kOutputUnwritable);

    DVKRawDevelop develop;
    report.step("develop object", {{"lowestTemperature", shortestDecimal(develop.lowestTemperature())},
                                   {"highestTemperature", shortestDecimal(develop.highestTemperature())},
                                   {"lowestTint", shortestDecimal(develop.lowestTint())},
                                   {"highestTint", shortestDecimal(develop.highestTint())}});

    if (common::inputFileProblem(options.raw) || !develop.setupWithRawFile(options.raw))
        return report.fail("setup", whyNotOpened(options.raw), kSetupFailed);
    report.step("setup", {{"file", options.raw}, {"opened", true}});

    const std::uint16_t* sensor = develop.unpack();
    if (sensor == nullptr)
        return report.fail("unpack", options.raw + ": the decoder could not unpack its sensor data", kUnpackFailed);
    // What the decoder filled in for data the file lacks is no picture.
    if (!develop.sensorDataReport().holdsPicture())
        return report.fail("unpack", options.raw + ": " + develop.sensorDataReport().message + ": nothing developed",
                           kUnpackFailed);
    report.step("unpack", unpackedFields(options.raw, develop));

    // A file without an as-shot balance is balanced from its picture; its own
    // values are shown as the develop object reports them. Those of a DNG hold
    // the neutral's green in lanes 1 and 3, so the balance applied, and the
    // temperature it stands for, come from the multipliers they amount to.
    const simd_float4 asShot = develop.whiteBalance();
    const bool asShotHeld = render::holdsAsShotBalance(asShot);
    const simd_float4 balance = asShotHeld ? render::asShotMultipliers(asShot)
                                           : render::greyWorldMultipliers(develop, sensor, options.threads);
    const std::string balanceSource = asShotHeld ? "as shot" : std::string(render::kAutomaticBalanceSource);
    const simd_float2 balanceTemperature = develop.kelvinTemperatureFromWhiteBalanceMultiplier(balance);
    ordered_json asShotFields = {{"multipliers", lanes(asShot)}};
    if (!asShotHeld) {
        asShotFields["source"] = balanceSource;
        asShotFields["automaticMultipliers"] = lanes(balance);
    }
    asShotFields["temperature"] = shortestDecimal(balanceTemperature[0]);
    asShotFields["tint"] = shortestDecimal(balanceTemperature[1]);
    asShotFields["model"] = develop.rawDataType() == common::kFourChannelRawData ? "display" : "spectral";
    const bool temperatureKnown = std::isfinite(balanceTemperature[0]) && std::isfinite(balanceTemperature[1]);
    if (!temperatureKnown) asShotFields["note"] = "the camera matrices give no temperature for this white balance";
    report.step("as-shot white balance", asShotFields);

    const bool chosen = options.temperature.has_value();
    const float temperature = chosen ? *options.temperature : balanceTemperature[0];
    const float tint = chosen ? *options.tint : balanceTemperature[1];
    const simd_float4 multipliers = develop.whiteBalanceMultiplierFromKelvinTemperature(temperature, tint);
    // What the conversion used, which is not what was asked beyond the bounds.
    const BalanceUsed used = balanceWithinBounds(develop, temperature, tint);
    if (chosen && !usable(multipliers))
        return report.fail("white balance",
                           "the camera matrices give no usable multipliers for " + number(used.temperature) + " K, tint " +
                               number(used.tint) + (used.clamped ? " (" + *used.clamped + ")" : std::string()) + " (" +
                               plainText(lanes(multipliers)) + ")",
                           kNoMultipliers);
    ordered_json multiplierFields = {{"source", chosen ? "chosen" : balanceSource},
                                     {"temperature", shortestDecimal(used.temperature)},
                                     {"tint", shortestDecimal(used.tint)}};
    if (used.clamped) multiplierFields["clamped"] = *used.clamped;
    multiplierFields["multipliers"] = lanes(multipliers);
    report.step("multipliers", multiplierFields);

    const PreviewResult preview = writePreview(develop, outputs);
    if (preview.failure) return report.fail("preview", *preview.failure, kOutputUnwritable);
    report.step("preview", preview.fields);

    LensLookup lens = lookUpLens(develop, options.lensArchive);
    report.step("lens", lens.fields);

    RenderInput render;
    render.develop = &develop;
    render.sensor = sensor;
    // Without a chosen temperature the road renders with the camera's own
    // multipliers (or the automatic ones); the round trip through temperature
    // and tint is shown, not applied.
    render.whiteBalance = chosen ? multipliers : balance;
    render.whiteBalanceSource = chosen ? "chosen" : balanceSource;
    render.lens = std::move(lens.lens);
    render.fit = std::move(lens.fit);
    render.cameraCropFactor = lens.cameraCropFactor;
    render.focal = lens.focal;
    render.aperture = lens.aperture;
    const std::string renderingFile = renderingName(options.output.format);
    render.path = outputs.staged(renderingFile);
    render.preview = preview.staged;
    render.threads = options.threads;
    render.output = options.output;
    render.demosaic = options.demosaic;
    render.highlights = options.highlights;
    render.look = options.look;
    render.autoscale = options.autoscale;
    // A picture that cannot take its place is known before the rendering.
    if (const auto problem = outputs.claim(renderingFile, {}))
        return report.fail("rendering", *problem, kRenderingFailed);
    RenderResult rendered = renderPicture(render);
    if (!rendered.ok) return report.fail("rendering", outputs.asOutput(rendered.error), kRenderingFailed);
    if (const auto problem = outputs.take(renderingFile)) return report.fail("rendering", *problem, kRenderingFailed);
    rendered.fields["file"] = outputs.final(renderingFile);
    if (const auto problem = outputs.commit()) return report.fail("output", *problem, kOutputUnwritable);
    report.step("rendering", rendered.fields);

    develop.cleanup();
    report.step("cleanup", {{"decoder", "freed"}, {"sensorBuffer", "released"}});
    return kRoadComplete;
}

} // namespace develop_road
