#include "PreviewRegistration.h"

#include "ParallelWork.h"

#include "Orientation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace render {

namespace {

// Orientation's codes as the decoder's flip bits, for continuous coordinates.
struct Flip {
    bool transpose = false, mirrorRows = false, mirrorColumns = false;
    explicit Flip(std::int32_t code) {
        const std::int32_t flip = code == 8 ? 5 : code;
        if (flip <= 0 || flip > 7) return;
        transpose = (flip & 4) != 0;
        mirrorRows = (flip & 2) != 0;
        mirrorColumns = (flip & 1) != 0;
    }
};

constexpr std::array<std::int32_t, 8> kOrientations{0, 1, 2, 3, 4, 8, 6, 7};

// The area average of [x0, x1) x [y0, y1) of the image, partial pixels by
// their share; false (and nothing written) unless the area lies on the image.
bool areaAverage(const LinearImage& image, double x0, double y0, double x1, double y1, float* out) {
    constexpr double slack = 1e-6;
    if (x0 < -slack || y0 < -slack || x1 > image.width + slack || y1 > image.height + slack || x1 <= x0 || y1 <= y0)
        return false;
    x0 = std::max(x0, 0.0);
    y0 = std::max(y0, 0.0);
    x1 = std::min(x1, static_cast<double>(image.width));
    y1 = std::min(y1, static_cast<double>(image.height));
    double sum[3] = {0, 0, 0}, total = 0;
    const auto firstX = static_cast<std::uint32_t>(x0), firstY = static_cast<std::uint32_t>(y0);
    const auto endX = std::min(image.width, static_cast<std::uint32_t>(std::ceil(x1)));
    const auto endY = std::min(image.height, static_cast<std::uint32_t>(std::ceil(y1)));
    for (std::uint32_t y = firstY; y < endY; ++y) {
        const double wy = std::min(y1, y + 1.0) - std::max(y0, static_cast<double>(y));
        if (wy <= 0) continue;
        const float* p = image.pixel(firstX, y);
        for (std::uint32_t x = firstX; x < endX; ++x, p += 3) {
            const double w = wy * (std::min(x1, x + 1.0) - std::max(x0, static_cast<double>(x)));
            if (w <= 0) continue;
            sum[0] += w * p[0];
            sum[1] += w * p[1];
            sum[2] += w * p[2];
            total += w;
        }
    }
    if (total <= 0) return false;
    for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(sum[c] / total);
    return true;
}

// A single-channel picture: log luminance, NaN where unknown.
struct Plane {
    std::uint32_t width = 0, height = 0;
    std::vector<float> values;
    float at(std::uint32_t x, std::uint32_t y) const { return values[static_cast<std::size_t>(y) * width + x]; }
};

// Log luminance with a floor at a small share of the mean, so that noise in
// the blacks does not dominate the match.
Plane logLuminance(const LinearImage& image) {
    Plane plane{image.width, image.height, std::vector<float>(static_cast<std::size_t>(image.width) * image.height)};
    double mean = 0;
    std::size_t known = 0;
    for (std::size_t i = 0; i < plane.values.size(); ++i) {
        const float* p = image.samples.data() + i * 3;
        const float y = 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
        plane.values[i] = y;
        if (std::isfinite(y)) {
            mean += std::max(y, 0.0f);
            ++known;
        }
    }
    const float floor = static_cast<float>(known ? 0.01 * mean / static_cast<double>(known) : 0.0) + 1e-6f;
    for (float& v : plane.values) v = std::isfinite(v) ? std::log2(std::max(v, 0.0f) + floor) : NAN;
    return plane;
}

// Size of a copy whose longer side is at most `longest`.
std::array<std::uint32_t, 2> fitWithin(std::uint32_t width, std::uint32_t height, std::uint32_t longest) {
    const double factor = std::min(1.0, static_cast<double>(longest) / std::max(width, height));
    return {std::max(1u, static_cast<std::uint32_t>(std::lround(width * factor))),
            std::max(1u, static_cast<std::uint32_t>(std::lround(height * factor)))};
}

LinearImage reduced(const LinearImage& image, std::uint32_t longest) {
    const auto [w, h] = fitWithin(image.width, image.height, longest);
    return resampleOntoPreview(image, PreviewPlacement{}, image.width, image.height, w, h);
}

// Normalised correlation of the template with the plane, the template's cell
// (x, y) on the plane's pixel (x + dx, y + dy); only where both are known,
// and -1 unless that covers `leastShare` of the template.
double correlation(const Plane& pattern, const Plane& plane, int dx, int dy, double leastShare) {
    double st = 0, sp = 0, stt = 0, spp = 0, stp = 0;
    std::size_t n = 0;
    const int x0 = std::max(0, -dx), y0 = std::max(0, -dy);
    const int x1 = std::min(static_cast<int>(pattern.width), static_cast<int>(plane.width) - dx);
    const int y1 = std::min(static_cast<int>(pattern.height), static_cast<int>(plane.height) - dy);
    for (int y = y0; y < y1; ++y) {
        // Sums of a row in float (a few dozen terms), NaN cells skipped by
        // a mask rather than a branch, so that the loop vectorises.
        const float* t = &pattern.values[static_cast<std::size_t>(y) * pattern.width];
        // The plane's row from its start: x + dx is never negative, where a
        // pointer moved back by dx would point before the row.
        const float* p = plane.values.data() + static_cast<std::size_t>(y + dy) * plane.width;
        float rt = 0, rp = 0, rtt = 0, rpp = 0, rtp = 0;
        int count = 0;
        for (int x = x0; x < x1; ++x) {
            const float seen = p[x + dx];
            const bool known = t[x] == t[x] && seen == seen;
            const float a = known ? t[x] : 0.0f, b = known ? seen : 0.0f;
            rt += a, rp += b, rtt += a * a, rpp += b * b, rtp += a * b;
            count += known;
        }
        st += rt, sp += rp, stt += rtt, spp += rpp, stp += rtp;
        n += static_cast<std::size_t>(count);
    }
    if (n < 16 || static_cast<double>(n) < leastShare * static_cast<double>(pattern.values.size())) return -1;
    const double m = static_cast<double>(n);
    const double vt = stt - st * st / m, vp = spp - sp * sp / m;
    if (vt <= 1e-9 * m || vp <= 1e-9 * m) return -1;
    return (stp - st * sp / m) / std::sqrt(vt * vp);
}

struct Candidate {
    std::int32_t orientation = 0;
    double scale = 0, left = 0, top = 0;  // on the turned small picture, per preview pixel
    double score = -2;
};

// Share of the preview that must lie on the picture.
constexpr double kLeastCover = 0.85;

// A plane turned as the picture would be (Orientation's codes), cell for cell.
Plane turnedPlane(const Plane& plane, std::int32_t code) {
    const Orientation orientation(plane.width, plane.height, code);
    Plane out{orientation.outputWidth(), orientation.outputHeight(), std::vector<float>(plane.values.size())};
    for (std::uint32_t y = 0; y < plane.height; ++y)
        for (std::uint32_t x = 0; x < plane.width; ++x) out.values[orientation.outputIndex(x, y)] = plane.at(x, y);
    return out;
}

// The best integer offset at each scale and turn, on a coarse template. The
// picture is reduced once a scale and the small plane turned, which places
// the turned grid within a cell of where it would lie: enough to start from.
std::vector<Candidate> coarseSearch(const LinearImage& picture, const LinearImage& preview, unsigned threads) {
    constexpr std::uint32_t kTemplateSide = 24;
    // Plain names, not a structured binding: the lambda below captures them.
    const auto templateSize = fitWithin(preview.width, preview.height, kTemplateSide);
    const std::uint32_t tw = templateSize[0], th = templateSize[1];
    const Plane pattern = logLuminance(reduced(preview, kTemplateSide));
    const double cellInPreview = static_cast<double>(preview.width) / tw;
    // The scale at which the preview would just fit, upright or across.
    const double upright = std::min(static_cast<double>(picture.width) / preview.width,
                                    static_cast<double>(picture.height) / preview.height);
    const double across = std::min(static_cast<double>(picture.height) / preview.width,
                                   static_cast<double>(picture.width) / preview.height);
    std::vector<double> scales;
    for (double k = 0.55 * std::min(upright, across); k <= 1.16 * std::max(upright, across); k *= 1.04)
        scales.push_back(k);
    // Each scale apart, on every thread; the best of each turn over all scales
    // taken in scale order afterwards, so that ties go as on one thread.
    std::vector<std::vector<Candidate>> bestAtScale(scales.size(), std::vector<Candidate>(kOrientations.size()));
    forEachPiece(scales.size(), threads, [&](std::size_t piece, unsigned) {
        const double k = scales[piece];
        std::vector<Candidate>& best = bestAtScale[piece];
        const double cell = k * cellInPreview;  // picture pixels per template cell
        const auto rw = static_cast<std::uint32_t>(picture.width / cell);
        const auto rh = static_cast<std::uint32_t>(picture.height / cell);
        if (rw < 4 || rh < 4) return;
        const Plane plane = logLuminance(resampleOntoPreview(picture, PreviewPlacement{},
                                                             static_cast<std::uint32_t>(std::lround(rw * cell)),
                                                             static_cast<std::uint32_t>(std::lround(rh * cell)), rw, rh));
        for (std::size_t o = 0; o < kOrientations.size(); ++o) {
            const double fit = Flip(kOrientations[o]).transpose ? across : upright;
            if (k < 0.55 * fit || k > 1.16 * fit) continue;
            const Plane turned = turnedPlane(plane, kOrientations[o]);
            Candidate& here = best[o];
            here.orientation = kOrientations[o];
            const int marginX = static_cast<int>(std::ceil(0.1 * tw)), marginY = static_cast<int>(std::ceil(0.1 * th));
            for (int dy = -marginY; dy <= static_cast<int>(turned.height) - static_cast<int>(th) + marginY; ++dy)
                for (int dx = -marginX; dx <= static_cast<int>(turned.width) - static_cast<int>(tw) + marginX; ++dx) {
                    const double score = correlation(pattern, turned, dx, dy, kLeastCover);
                    if (score > here.score) {
                        here.score = score;
                        here.scale = k;
                        here.left = dx * cell;
                        here.top = dy * cell;
                    }
                }
        }
    });
    std::vector<Candidate> best(kOrientations.size());
    for (const std::vector<Candidate>& atScale : bestAtScale)
        for (std::size_t o = 0; o < best.size(); ++o)
            if (atScale[o].score > best[o].score) best[o] = atScale[o];
    std::stable_sort(best.begin(), best.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    return best;
}

// The correlation at a continuous place, on the fine template.
double fineScore(const LinearImage& picture, const Plane& pattern, const LinearImage& preview, double scale,
                 double left, double top) {
    const Plane seen = logLuminance(resampleOntoPreview(picture, PreviewPlacement{0, scale, left, top, 0}, preview.width,
                                                        preview.height, pattern.width, pattern.height));
    return correlation(pattern, seen, 0, 0, kLeastCover);
}

// Pattern search from a coarse candidate: scale and offsets, steps halving
// until a hundredth of a template cell.
Candidate refine(const LinearImage& picture, const Plane& pattern, const LinearImage& preview, Candidate start) {
    double step[3] = {0.02, 0.5, 0.5};  // log scale; offsets in template cells
    const double cellInPreview = static_cast<double>(preview.width) / pattern.width;
    start.score = fineScore(picture, pattern, preview, start.scale, start.left, start.top);
    for (int round = 0; round < 200 && step[1] > 0.01; ++round) {
        bool moved = false;
        for (int axis = 0; axis < 3; ++axis)
            for (const double sign : {-1.0, 1.0}) {
                Candidate next = start;
                const double cell = start.scale * cellInPreview;
                if (axis == 0) next.scale *= std::exp(sign * step[0]);
                if (axis == 1) next.left += sign * step[1] * cell;
                if (axis == 2) next.top += sign * step[2] * cell;
                next.score = fineScore(picture, pattern, preview, next.scale, next.left, next.top);
                if (next.score > start.score) {
                    start = next;
                    moved = true;
                }
            }
        if (!moved)
            for (double& s : step) s *= 0.5;
    }
    return start;
}

}  // namespace

LinearImage resampleOntoPreview(const LinearImage& picture, const PreviewPlacement& placement,
                                std::uint32_t previewWidth, std::uint32_t previewHeight, std::uint32_t gridWidth,
                                std::uint32_t gridHeight) {
    LinearImage out(gridWidth, gridHeight);
    if (gridWidth == 0 || gridHeight == 0) return out;
    const Flip flip(placement.orientation);
    const double cellWidth = static_cast<double>(previewWidth) / gridWidth * placement.scale;
    const double cellHeight = static_cast<double>(previewHeight) / gridHeight * placement.scale;
    for (std::uint32_t j = 0; j < gridHeight; ++j)
        for (std::uint32_t i = 0; i < gridWidth; ++i) {
            // The cell on the turned picture, then on the picture as shot.
            double x0 = placement.left + i * cellWidth, x1 = x0 + cellWidth;
            double y0 = placement.top + j * cellHeight, y1 = y0 + cellHeight;
            if (flip.transpose) {
                // Turned (X, Y) is (row, column) of the source.
                std::swap(x0, y0);
                std::swap(x1, y1);
            }
            // Now x is the source column and y the source row, before mirroring.
            if (flip.mirrorColumns) std::tie(x0, x1) = std::pair(picture.width - x1, picture.width - x0);
            if (flip.mirrorRows) std::tie(y0, y1) = std::pair(picture.height - y1, picture.height - y0);
            float* cell = out.pixel(i, j);
            if (!areaAverage(picture, x0, y0, x1, y1, cell)) cell[0] = cell[1] = cell[2] = NAN;
        }
    return out;
}

PreviewRegistration registerPreview(const LinearImage& picture, const LinearImage& preview,
                                    std::int32_t likelyOrientation, unsigned threads) {
    PreviewRegistration result;
    if (std::min(preview.width, preview.height) < 48) {
        result.error = "the preview is too small";
        return result;
    }
    if (std::min(picture.width, picture.height) < 48) {
        result.error = "the picture is too small to place the preview on";
        return result;
    }
    constexpr std::uint32_t kPictureSide = 320, kFineSide = 96;
    const LinearImage small = reduced(picture, kPictureSide);
    const double reduction = static_cast<double>(picture.width) / small.width;
    const Plane finePattern = logLuminance(reduced(preview, kFineSide));
    {
        double sum = 0, squares = 0;
        double n = 0;
        for (const float v : finePattern.values)
            if (std::isfinite(v)) sum += v, squares += static_cast<double>(v) * v, ++n;
        // Under a tenth of a stop of spread: nothing to place, nothing to learn.
        if (n == 0 || squares / n - (sum / n) * (sum / n) < 0.01) {
            result.error = "the preview is flat";
            return result;
        }
    }
    std::array<LinearImage, 8> turned;
    for (std::size_t o = 0; o < turned.size(); ++o) {
        const Flip flip(kOrientations[o]);
        const std::uint32_t w = flip.transpose ? small.height : small.width;
        const std::uint32_t h = flip.transpose ? small.width : small.height;
        turned[o] = resampleOntoPreview(small, PreviewPlacement{kOrientations[o], 1, 0, 0, 0}, w, h, w, h);
    }
    const std::vector<Candidate> coarse = coarseSearch(small, preview, threads);
    // Refine the leading candidates (each on a thread of its own): a coarse
    // template can rank a mirror of a symmetric scene first. Of near ties, the
    // turn the file names (or none) wins.
    std::size_t leading = 0;
    while (leading < coarse.size() && leading < 3 && coarse[leading].score >= coarse[0].score - 0.05) ++leading;
    std::vector<Candidate> refined(leading);
    forEachPiece(leading, threads, [&](std::size_t c, unsigned) {
        const std::size_t o = static_cast<std::size_t>(
            std::find(kOrientations.begin(), kOrientations.end(), coarse[c].orientation) - kOrientations.begin());
        refined[c] = refine(turned[o], finePattern, preview, coarse[c]);
    });
    Candidate best;
    for (const Candidate& fine : refined) {
        const bool likely = fine.orientation == likelyOrientation || fine.orientation == 0;
        const bool bestLikely = best.orientation == likelyOrientation || best.orientation == 0;
        constexpr double tie = 0.02;
        if (likely && !bestLikely ? fine.score > best.score - tie
                                  : (!likely && bestLikely ? fine.score > best.score + tie : fine.score > best.score))
            best = fine;
    }
    result.placement = PreviewPlacement{best.orientation, best.scale * reduction, best.left * reduction,
                                        best.top * reduction, best.score};
    if (best.score < kLeastPreviewCorrelation) {
        result.error = "the preview does not match the picture";
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace render
