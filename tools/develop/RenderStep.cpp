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
    fields["png"] = input.pngPath;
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
    request.threads = input.threads;
    request.compression = input.compression;
    request.demosaic = input.demosaic;
    request.highlights = input.highlights;
    request.look = input.look;
    if (input.lens)
        request.lens = render::LensSettings{*input.lens, input.focal, input.aperture, 0.0f, input.fit,
                                            input.cameraCropFactor};

    render::RenderOutcome outcome;
    {
        ProgressLine progress(stderr, "rendering");
        request.progress = [&progress](double fraction, std::string_view stage) { progress.update(fraction, stage); };
        outcome = render::renderToPng(request, input.pngPath);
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
    fields["look"] = "plain";
    fields["threads"] = summary.threads;
    fields["compression"] = input.compression == render::PngCompression::fast ? "fast" : "none";
    fields["corrections"] = {{"distortion", summary.distortionCorrected},
                             {"tca", summary.tcaCorrected},
                             {"vignetting", summary.vignettingCorrected}};
    result.ok = true;
    return result;
}

} // namespace develop_road
