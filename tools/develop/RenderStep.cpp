#include "RenderStep.h"

#include <Common/NumberText.h>
#include "ProgressLine.h"

#include <Render/Render.h>

#include <cstdio>

namespace develop_road {

using nlohmann::ordered_json;
using common::shortestDecimal;

RenderResult renderPicture(const RenderInput& input) {
    RenderResult result;
    ordered_json& fields = result.fields;
    fields["file"] = input.path;
    fields["whiteBalance"] = {
        {"source", input.whiteBalanceSource},
        {"multipliers",
         ordered_json::array({shortestDecimal(input.whiteBalance[0]), shortestDecimal(input.whiteBalance[1]),
                              shortestDecimal(input.whiteBalance[2]), shortestDecimal(input.whiteBalance[3])})}};
    fields["lens"] = input.lens ? ordered_json(input.lens->model().value_or("")) : ordered_json();

    render::RenderRequest request;
    request.develop = input.develop;
    request.sensor = input.sensor;
    request.whiteBalance = input.whiteBalance;
    request.whiteBalanceChosen = input.whiteBalanceSource == "chosen";
    request.threads = input.threads;
    request.output = input.output;
    request.demosaic = input.demosaic;
    request.highlights = input.highlights;
    request.look = input.look;
    request.preview = input.preview;
    request.autoscale = input.autoscale;
    if (input.lens)
        request.lens = render::LensSettings{*input.lens, input.focal, input.aperture, 0.0f, input.fit,
                                            input.cameraCropFactor};

    render::RenderOutcome outcome;
    {
        ProgressLine progress(stderr, "rendering");
        request.progress = [&progress](double fraction, std::string_view stage) { progress.update(fraction, stage); };
        outcome = render::renderToFile(request, input.path);
    }
    if (!outcome.ok) {
        result.error = outcome.error.empty() ? "the rendering failed" : outcome.error;
        return result;
    }
    const render::RenderSummary& summary = outcome.summary;
    fields["width"] = summary.width;
    fields["height"] = summary.height;
    fields["demosaic"] = summary.demosaic;
    fields["highlights"] = summary.highlights;
    fields["look"] = summary.look;
    fields["lookReason"] = summary.lookReason;
    const render::PictureOutput& output = input.output;
    fields["format"] = render::formatName(output.format);
    fields["bits"] = output.bits;
    fields["colourSpace"] = render::colourSpaceName(output.colourSpace);
    if (output.format == render::PictureFormat::jpeg) fields["quality"] = output.quality;
    if (output.format == render::PictureFormat::png)
        fields["compression"] = output.pngCompression == render::PngCompression::fast ? "fast" : "none";
    fields["threads"] = summary.threads;
    fields["corrections"] = {{"distortion", summary.distortionCorrected},
                             {"tca", summary.tcaCorrected},
                             {"vignetting", summary.vignettingCorrected}};
    // How much the picture was magnified so that distortion correction left no corner empty.
    if (summary.distortionCorrected || summary.tcaCorrected) fields["autoscale"] = shortestDecimal(static_cast<float>(summary.zoom));
    result.ok = true;
    return result;
}

} // namespace develop_road
