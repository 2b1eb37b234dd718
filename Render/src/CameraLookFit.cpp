#include "CameraLookFit.h"

#include "ParallelWork.h"

#include "ColourDifference.h"
#include "PreviewRegistration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

namespace render {

namespace {

constexpr float kRed = 0.2126f, kGreen = 0.7152f, kBlue = 0.0722f;

float luminance(const float* rgb) { return kRed * rgb[0] + kGreen * rgb[1] + kBlue * rgb[2]; }

// A cell of the preview's grid: our scene light and what the camera showed.
struct Cell {
    float scene[3];
    float shown[3];
    float weight;
};

// Cells that teach the look. The preview's crushed blacks say only "at most"
// and our own clipped highlights are guesses: both are left out. The
// preview's clipped highlights stay: they pull the curve's top towards
// white where the camera put white (measured: the mean difference in the
// brightest fifth of L* fell by a sixth with them). Cells on edges are
// weighted down, since a fraction of a pixel of misregistration changes them
// most.
std::vector<Cell> usableCells(const LinearImage& scene, const LinearImage& shown) {
    std::vector<float> logLight(scene.samples.size() / 3, NAN);
    for (std::size_t i = 0; i < logLight.size(); ++i) {
        const float y = luminance(&scene.samples[i * 3]);
        if (std::isfinite(y) && y > 0) logLight[i] = std::log2(y);
    }
    std::vector<Cell> cells;
    const std::uint32_t w = scene.width, h = scene.height;
    for (std::uint32_t y = 1; y + 1 < h; ++y)
        for (std::uint32_t x = 1; x + 1 < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            const float* s = scene.pixel(x, y);
            const float* p = shown.pixel(x, y);
            const float sceneTop = std::max(s[0], std::max(s[1], s[2]));
            const float shownLight = luminance(p);
            if (!(sceneTop > 0.0f) || !(sceneTop < 0.99f) || !(shownLight > 0.002f) ||
                !std::isfinite(logLight[i]))
                continue;
            float variation = 0;
            for (const std::size_t j : {i - 1, i + 1, i - w, i + w})
                variation = std::max(variation, std::isfinite(logLight[j]) ? std::fabs(logLight[j] - logLight[i]) : 4.0f);
            const float edge = variation / 0.25f;
            cells.push_back({{s[0], s[1], s[2]}, {p[0], p[1], p[2]}, 1.0f / (1.0f + edge * edge)});
        }
    return cells;
}

struct Weighted {
    float value, weight;
};

float weightedMedian(std::vector<Weighted>& items) {
    std::sort(items.begin(), items.end(), [](const Weighted& a, const Weighted& b) { return a.value < b.value; });
    double total = 0;
    for (const Weighted& item : items) total += item.weight;
    double sum = 0;
    for (const Weighted& item : items) {
        sum += item.weight;
        if (sum >= total / 2) return item.value;
    }
    return items.empty() ? 0.0f : items.back().value;
}

// Pool adjacent violators: the weighted least-squares non-decreasing fit.
void makeNonDecreasing(std::vector<float>& values, const std::vector<float>& weights) {
    struct Block {
        double sum, weight;
        std::size_t count;
    };
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < values.size(); ++i) {
        blocks.push_back({values[i] * static_cast<double>(weights[i]), weights[i], 1});
        while (blocks.size() > 1 && blocks[blocks.size() - 2].sum / blocks[blocks.size() - 2].weight >
                                        blocks.back().sum / blocks.back().weight) {
            Block last = blocks.back();
            blocks.pop_back();
            blocks.back().sum += last.sum;
            blocks.back().weight += last.weight;
            blocks.back().count += last.count;
        }
    }
    std::size_t i = 0;
    for (const Block& block : blocks)
        for (std::size_t k = 0; k < block.count; ++k) values[i++] = static_cast<float>(block.sum / block.weight);
}

// The highlight fade LookTransform applies, on the ratios to the brightest
// channel, for a display level of that channel.
float fadedLuminance(const float* scene, float top, float display) {
    const float into = std::max(0.0f, display - LookTransform::kHighlightKnee) / (1.0f - LookTransform::kHighlightKnee);
    const float fade = into * into;
    float ratio[3];
    for (int c = 0; c < 3; ++c) ratio[c] = scene[c] / top + fade * (1.0f - scene[c] / top);
    return luminance(ratio);
}

constexpr float kBinStops = 1.0f / 3.0f;

// One pass of the curve's fit: for each third of a stop of the brightest
// channel, the display level that gives each cell the preview's luminance,
// weighted median over the cells; then made monotone and smoothed.
std::vector<ToneKnot> fitKnots(const std::vector<Cell>& cells, const ToneCurve* previous) {
    float lowest = INFINITY, highest = -INFINITY;
    for (const Cell& cell : cells) {
        const float top = std::log2(std::max(cell.scene[0], std::max(cell.scene[1], cell.scene[2])));
        lowest = std::min(lowest, top);
        highest = std::max(highest, top);
    }
    const std::size_t bins = static_cast<std::size_t>((highest - lowest) / kBinStops) + 1;
    std::vector<std::vector<Weighted>> targets(bins);
    std::vector<double> logScene(bins, 0.0), binWeight(bins, 0.0);
    double total = 0;
    for (const Cell& cell : cells) {
        const float top = std::max(cell.scene[0], std::max(cell.scene[1], cell.scene[2]));
        const float display = previous ? (*previous)(top) : 0.0f;
        const float ratioLight = fadedLuminance(cell.scene, top, display);
        if (!(ratioLight > 0.0f)) continue;
        const std::size_t bin = std::min(bins - 1, static_cast<std::size_t>((std::log2(top) - lowest) / kBinStops));
        targets[bin].push_back({std::clamp(luminance(cell.shown) / ratioLight, 1e-4f, 0.999f), cell.weight});
        logScene[bin] += cell.weight * std::log2(top);
        binWeight[bin] += cell.weight;
        total += cell.weight;
    }
    std::vector<ToneKnot> knots;
    std::vector<float> displays, weights;
    for (std::size_t b = 0; b < bins; ++b) {
        // A bin of a handful of cells is noise, not a tone.
        if (targets[b].size() < 8 || binWeight[b] < 0.002 * total) continue;
        knots.push_back({static_cast<float>(std::exp2(logScene[b] / binWeight[b])), 0.0f});
        displays.push_back(weightedMedian(targets[b]));
        weights.push_back(static_cast<float>(binWeight[b]));
    }
    if (displays.size() < 3) return {};
    makeNonDecreasing(displays, weights);
    // Light smoothing keeps the slope from jumping between neighbouring
    // knots; the ends stay where the data put them.
    std::vector<float> smooth = displays;
    for (std::size_t i = 1; i + 1 < displays.size(); ++i)
        smooth[i] = 0.25f * displays[i - 1] + 0.5f * displays[i] + 0.25f * displays[i + 1];
    makeNonDecreasing(smooth, weights);
    // The curve wants a rise between knots, however small.
    for (std::size_t i = 0; i < knots.size(); ++i) {
        const float floor = i == 0 ? 1e-4f : knots[i - 1].display + 1e-4f;
        knots[i].display = std::min(std::max(smooth[i], floor), 0.999f - 1e-4f * static_cast<float>(knots.size() - i));
    }
    for (std::size_t i = 1; i < knots.size(); ++i)
        if (!(knots[i].display > knots[i - 1].display)) return {};
    return knots;
}

// Where the curve shows `display`, by bisection in stops.
float sceneShowing(const ToneCurve& curve, float display) {
    float low = -16.0f, high = 8.0f;
    if (curve.exact(std::exp2(low)) > display || curve.exact(std::exp2(high)) < display) return NAN;
    for (int i = 0; i < 40; ++i) {
        const float middle = 0.5f * (low + high);
        (curve.exact(std::exp2(middle)) < display ? low : high) = middle;
    }
    return std::exp2(0.5f * (low + high));
}

// Weighted mean CIEDE2000 of the look against the preview on the cells. The
// cells are summed in a fixed number of parts, on up to `threads` threads and
// added in order, so that the figure is the same on any number of threads.
double meanDifference(const LookParameters& look, const std::vector<Cell>& cells, const std::vector<Lab>& shown,
                      unsigned threads) {
    const LookTransform transform(look);
    constexpr std::size_t kParts = 8;
    std::array<double, kParts> sums{}, totals{};
    forEachPiece(kParts, threads, [&](std::size_t part, unsigned) {
        const std::size_t begin = cells.size() * part / kParts, end = cells.size() * (part + 1) / kParts;
        for (std::size_t i = begin; i < end; ++i) {
            float rgb[3] = {cells[i].scene[0], cells[i].scene[1], cells[i].scene[2]};
            transform.apply(rgb, 1);
            const Lab ours = labFromLinearSrgb(std::clamp(rgb[0], 0.0f, 1.0f), std::clamp(rgb[1], 0.0f, 1.0f),
                                               std::clamp(rgb[2], 0.0f, 1.0f));
            sums[part] += cells[i].weight * ciede2000(ours, shown[i]);
            totals[part] += cells[i].weight;
        }
    });
    double sum = 0, total = 0;
    for (std::size_t part = 0; part < kParts; ++part) sum += sums[part], total += totals[part];
    return total > 0 ? sum / total : INFINITY;
}

// A look whose residual is above this is not the camera's look of this
// picture: the preview shows something else, or the fit failed.
constexpr double kLargestResidual = 10.0;

CameraLookFit standardBecause(std::string why) {
    CameraLookFit fit;
    fit.reason = std::move(why);
    return fit;
}

// The minimum of a function of one unimodal variable within [low, high].
template <typename Function>
double goldenMinimum(double low, double high, Function&& f) {
    const double golden = (std::sqrt(5.0) - 1) / 2;
    double a = high - golden * (high - low), b = low + golden * (high - low);
    double fa = f(a), fb = f(b);
    for (int i = 0; i < 16; ++i) {
        if (fa < fb) {
            high = b, b = a, fb = fa;
            a = high - golden * (high - low);
            fa = f(a);
        } else {
            low = a, a = b, fa = fb;
            b = low + golden * (high - low);
            fb = f(b);
        }
    }
    return fa < fb ? a : b;
}

// Red and blue gains that make what the preview shows nearly grey as grey in
// our picture: the weighted median shift of each ratio to green over those
// cells. A tone curve or saturation moves greys little, so this reads the
// camera's white balance apart from its look. Without enough greys: none.
std::array<float, 2> neutralBalance(const std::vector<Cell>& cells) {
    std::vector<Weighted> red, blue;
    for (const Cell& cell : cells) {
        const float* p = cell.shown;
        const float* s = cell.scene;
        const float low = std::min(p[0], std::min(p[1], p[2])), high = std::max(p[0], std::max(p[1], p[2]));
        if (!(low > 0.01f) || high > 1.3f * low || high > 0.8f || !(std::min(s[0], std::min(s[1], s[2])) > 0.0f))
            continue;
        red.push_back({std::log2(p[0] / p[1]) - std::log2(s[0] / s[1]), cell.weight});
        blue.push_back({std::log2(p[2] / p[1]) - std::log2(s[2] / s[1]), cell.weight});
    }
    if (red.size() < 50) return {1.0f, 1.0f};
    // Within a stop: more than that is not a balance but a wrong picture.
    return {std::exp2(std::clamp(weightedMedian(red), -1.0f, 1.0f)),
            std::exp2(std::clamp(weightedMedian(blue), -1.0f, 1.0f))};
}

// The tone curve for the look's balance, fitted twice: the second pass knows
// where the first curve's highlight fade lowers a cell's luminance. The
// exposure and the curve trade off; the exposure is set where this curve and
// the standard one show the same middle grey, so that it reads as the stops
// the camera adds over the standard look. False when the preview holds too
// few tones for a curve.
bool fitToneAndExposure(std::vector<Cell> cells, LookParameters& look) {
    for (Cell& cell : cells) {
        cell.scene[0] *= look.redBalance;
        cell.scene[2] *= look.blueBalance;
    }
    std::vector<ToneKnot> knots = fitKnots(cells, nullptr);
    if (!knots.empty()) {
        const ToneCurve first(knots);
        knots = fitKnots(cells, &first);
    }
    if (knots.size() < 4 || std::log2(knots.back().scene / knots.front().scene) < 3.0f) return false;
    const ToneCurve fitted(knots);
    const LookParameters standard = standardLook(0.0f);
    const float grey = sceneShowing(fitted, standard.curve.exact(0.18f));
    look.exposure = std::isfinite(grey) ? 0.18f / grey : 1.0f;
    for (ToneKnot& knot : knots) knot.scene *= look.exposure;
    look.curve = ToneCurve(knots);
    return look.curve.valid();
}

}  // namespace

CameraLookFit fitCameraLook(const LinearImage& picture, std::int32_t orientation, const PreviewImage& preview,
                            unsigned threads) {
    if (preview.width == 0 || preview.height == 0) return standardBecause("the file has no preview");
    // The preview at a few hundred pixels a side is all the grid below and the
    // placement need; a camera's full-size preview in floats would be the
    // largest buffer of the whole rendering.
    constexpr std::uint32_t kShownSide = 512;
    const LinearImage shownLinear = previewInLinearLight(preview, kShownSide);
    const std::uint32_t shownWidth = shownLinear.width, shownHeight = shownLinear.height;
    const PreviewRegistration registration = registerPreview(picture, shownLinear, orientation, threads);
    if (!registration.ok) return standardBecause(registration.error);
    const PreviewPlacement& placement = registration.placement;

    // A grid whose cells each cover one and a half pixels of the picture or
    // more, and at most 192 cells a side: enough cells, each well averaged.
    const double covered = std::min(1.0, placement.scale / 1.5);
    const double cap = 192.0 / std::max(shownWidth, shownHeight);
    const double factor = std::min(covered, cap);
    const auto gridWidth = std::max(8u, static_cast<std::uint32_t>(shownWidth * factor));
    const auto gridHeight = std::max(8u, static_cast<std::uint32_t>(shownHeight * factor));
    const LinearImage scene = resampleOntoPreview(picture, placement, shownWidth, shownHeight, gridWidth, gridHeight);
    const LinearImage shown =
        resampleOntoPreview(shownLinear, PreviewPlacement{}, shownWidth, shownHeight, gridWidth, gridHeight);
    const std::vector<Cell> cells = usableCells(scene, shown);
    if (cells.size() < 200) return standardBecause("too little of the preview is usable");

    // The camera's white balance first, from what its preview shows grey;
    // then the curve and exposure for that balance, the saturation, the
    // balance again on the whole look's difference, and the curve and
    // saturation once more for the final balance.
    LookParameters look;
    const std::array<float, 2> neutral = neutralBalance(cells);
    look.redBalance = neutral[0];
    look.blueBalance = neutral[1];
    if (!fitToneAndExposure(cells, look)) return standardBecause("the preview has too few tones to fit");

    std::vector<Cell> sample;
    const std::size_t stride = std::max<std::size_t>(1, cells.size() / 1000);
    for (std::size_t i = 0; i < cells.size(); i += stride) sample.push_back(cells[i]);
    std::vector<Lab> shownLab;
    for (const Cell& cell : sample) shownLab.push_back(labFromLinearSrgb(cell.shown[0], cell.shown[1], cell.shown[2]));
    const auto difference = [&](const LookParameters& candidate) { return meanDifference(candidate, sample, shownLab, threads); };

    // Each of the look's numbers in turn, within a factor of its value, on
    // the difference the eye sees.
    const auto refine = [&](float LookParameters::*member, double within) {
        const float start = look.*member;
        look.*member = static_cast<float>(goldenMinimum(start / within, start * within, [&](double value) {
            LookParameters candidate = look;
            candidate.*member = static_cast<float>(value);
            return difference(candidate);
        }));
    };
    look.saturation = static_cast<float>(goldenMinimum(0.4, 2.5, [&](double s) {
        LookParameters candidate = look;
        candidate.saturation = static_cast<float>(s);
        return difference(candidate);
    }));
    for (int round = 0; round < 2; ++round) {
        refine(&LookParameters::redBalance, 1.3);
        refine(&LookParameters::blueBalance, 1.3);
    }
    if (!fitToneAndExposure(cells, look)) return standardBecause("the preview has too few tones to fit");
    refine(&LookParameters::saturation, 1.5);
    for (int round = 0; round < 2; ++round)
        for (float LookParameters::*member : {&LookParameters::exposure, &LookParameters::redBalance,
                                              &LookParameters::blueBalance, &LookParameters::saturation})
            refine(member, 1.1);
    const double residual = difference(look);
    if (residual > kLargestResidual) return standardBecause("the preview does not match the picture");

    CameraLookFit fit;
    fit.look = look;
    fit.residual = residual;
    fit.reason = "fitted to the embedded preview (" + std::to_string(preview.width) + " x " +
                 std::to_string(preview.height) + " " + preview.format + ")";
    return fit;
}

}  // namespace render
