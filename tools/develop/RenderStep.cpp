#include "RenderStep.h"

#include "LensDescription.h"
#include "ProgressLine.h"

#include <DevelopRender/Render.h>

#include <cstdio>

namespace develop_road {

using nlohmann::ordered_json;
using lenticor::cli::shortestDecimal;

RenderResult renderReference(const RenderInput& input) {
    RenderResult result;
    ordered_json& fields = result.fields;
    fields["png"] = input.pngPath;
    fields["whiteBalance"] = {
        {"source", input.whiteBalanceSource},
        {"multipliers",
         ordered_json::array({shortestDecimal(input.whiteBalance[0]), shortestDecimal(input.whiteBalance[1]),
                              shortestDecimal(input.whiteBalance[2]), shortestDecimal(input.whiteBalance[3])})}};
    fields["lens"] = input.lens ? ordered_json(input.lens->model().value_or("")) : ordered_json();

    develop_render::RenderRequest request;
    request.develop = input.develop;
    request.sensor = input.sensor;
    request.whiteBalance = input.whiteBalance;
    if (input.lens) request.lens = develop_render::LensSettings{*input.lens, input.focal, input.aperture, 0.0f};

    develop_render::RenderOutcome outcome;
    {
        ProgressLine progress(stderr, "rendering");
        request.progress = [&progress](double fraction, std::string_view stage) { progress.update(fraction, stage); };
        outcome = develop_render::renderToPng(request, input.pngPath);
    }
    if (!outcome.ok) {
        result.error = outcome.error.empty() ? "the rendering failed" : outcome.error;
        return result;
    }
    const develop_render::RenderSummary& summary = outcome.summary;
    fields["width"] = summary.width;
    fields["height"] = summary.height;
    fields["demosaic"] = summary.demosaic;
    fields["corrections"] = {{"distortion", summary.distortionCorrected},
                             {"tca", summary.tcaCorrected},
                             {"vignetting", summary.vignettingCorrected}};
    result.ok = true;
    return result;
}

} // namespace develop_road
