#include "XTransDirectionalDemosaic.h"

#include "PaddedMosaic.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace render {
namespace {

unsigned asThreeColours(unsigned colour) { return colour == 3 ? 1 : colour; }

constexpr int kDirections = 4;
constexpr int kStep[kDirections][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};  // dy, dx: -, |, \, /

// How far each stage reads around the pixels it writes, and so where its
// results start, counted from the padded tile's edge.
constexpr int kGreenReach = 2;       // the nearest greens along a line
constexpr int kDifferenceReach = 2;  // the samples whose colour differences are averaged
constexpr int kGreenStart = kGreenReach;
constexpr int kCandidateStart = kGreenStart + kDifferenceReach;
constexpr int kHomogeneityStart = kCandidateStart + 1;  // compares each pixel with its 8 neighbours
constexpr int kChoiceStart = kHomogeneityStart + 1;     // sums homogeneity over 3 x 3
constexpr int kRefinedStart = kChoiceStart + 1;         // reads the 4 neighbours
constexpr int kFitRadius = 3;                            // the fits' windows are 7 x 7
constexpr int kFitStart = kRefinedStart + kFitRadius;      // each window's fit
constexpr int kTentativeStart = kFitStart + kFitRadius;    // the fits of the windows around a pixel
constexpr int kFinalStart = kTentativeStart + kDifferenceReach;
constexpr int kMargin = kFinalStart;

// The guided filter's regularisation: fits flatten where green varies by less
// than about its square root (1 being white).
constexpr float kFitRegularisation = 1e-5f;

// The inner size of the tiles an area is cut into: as tall as the bands the
// whole-picture demosaic asks for (6 margins), and small enough that each
// plane (under 128 KiB) comes from the heap's free memory rather than from
// fresh pages of the system's, and stays in cache.
constexpr std::uint32_t kTileWidth = 128, kTileHeight = 96;

constexpr std::size_t kMaxDifferenceTaps = (2 * kDifferenceReach + 1) * (2 * kDifferenceReach + 1);

using CellPlan = XTransDirectionalDemosaic::CellPlan;
using Tap = XTransDirectionalDemosaic::Tap;

std::int64_t wrapped(std::int64_t value, std::int64_t period) { return ((value % period) + period) % period; }

// A plan's taps as offsets within the tile's planes.
struct CellOffsets {
    unsigned colour = 1;
    std::ptrdiff_t green[kDirections][2] = {};
    float greenWeight[kDirections][2] = {};
    std::size_t differenceCount[3] = {0, 0, 0};
    std::ptrdiff_t differenceOffset[3][kMaxDifferenceTaps] = {};
    float differenceWeight[3][kMaxDifferenceTaps] = {};
    std::size_t refineCount = 0;
    std::ptrdiff_t refineOffset[4] = {};
    float refineWeight[4] = {};
};

// One tile's work: the padded mosaic and every stage's planes, reused from
// tile to tile.
class TileWork {
public:
    TileWork(const std::vector<CellPlan>& plans, const CfaPattern& pattern) : plans_(plans), pattern_(pattern) {}

    // Demosaics `tile`, writing its pixels into `out`, whose rows are
    // `outStride` floats apart.
    void run(const MosaicArea& mosaic, const Area& tile, float* out, std::size_t outStride);

private:
    using Plane = std::vector<float>;

    template <typename Visit>
    void forEach(int start, Visit&& visit) const;
    void prepare(const Area& tile);
    void directionalGreens();
    void fromColourDifferences(const Plane& green, Plane* rgb, int start);
    void perceptual(int direction);
    void homogeneity();
    void choose();
    void refineGreen();
    void boxSum(const Plane& in, Plane& out, int start, int radius);
    void residualInterpolation(unsigned colour);

    const std::vector<CellPlan>& plans_;
    const CfaPattern& pattern_;
    PaddedMosaic padded_;
    std::uint32_t width_ = 0, height_ = 0;
    std::int64_t phaseTop_ = 0, phaseLeft_ = 0;
    CellOffsets cells_[36];
    Plane green_[kDirections];
    Plane candidate_[kDirections][3];
    Plane lightness_[kDirections], chromaA_[kDirections], chromaB_[kDirections];
    Plane homogeneity_[kDirections];
    Plane homogeneityLimit_[2];  // the lightness and colour distances allowed
    Plane chosen_[3];
    Plane refinedGreen_;
    Plane sampleSums_[5];  // over each window: samples, green, colour, green^2, green * colour
    Plane products_[5];    // 1, green, colour, green^2, green * colour where the colour is sampled, else 0
    Plane columnSums_;
    Plane slope_, offset_;
    Plane tentative_;
    Plane final_[3];
};

template <typename Visit>
void TileWork::forEach(int start, Visit&& visit) const {
    const auto first = static_cast<std::uint32_t>(start);
    for (std::uint32_t y = first; y + first < height_; ++y) {
        const CellOffsets* row = cells_ + wrapped(phaseTop_ + y, 6) * 6;
        std::int64_t column = wrapped(phaseLeft_ + start, 6);
        for (std::uint32_t x = first; x + first < width_; ++x) {
            visit(static_cast<std::size_t>(y) * width_ + x, row[column]);
            if (++column == 6) column = 0;
        }
    }
}

void TileWork::prepare(const Area& tile) {
    phaseTop_ = std::int64_t{tile.top} - kMargin;
    phaseLeft_ = std::int64_t{tile.left} - kMargin;
    if (padded_.width == width_ && padded_.height == height_) return;
    width_ = padded_.width;
    height_ = padded_.height;
    const auto stride = static_cast<std::ptrdiff_t>(width_);
    const auto offset = [&](const Tap& t) { return static_cast<std::ptrdiff_t>(t.dy) * stride + t.dx; };
    for (std::size_t k = 0; k < 36; ++k) {
        const CellPlan& plan = plans_[k];
        CellOffsets& cell = cells_[k];
        cell = CellOffsets{};
        cell.colour = plan.colour;
        for (int d = 0; d < kDirections; ++d)
            for (int s = 0; s < 2; ++s) {
                cell.green[d][s] = offset(plan.green[d][s]);
                cell.greenWeight[d][s] = plan.green[d][s].weight;
            }
        for (unsigned c = 0; c < 3; ++c) {
            cell.differenceCount[c] = plan.difference[c].size();
            for (std::size_t t = 0; t < plan.difference[c].size(); ++t) {
                cell.differenceOffset[c][t] = offset(plan.difference[c][t]);
                cell.differenceWeight[c][t] = plan.difference[c][t].weight;
            }
        }
        cell.refineCount = plan.refine.size();
        for (std::size_t t = 0; t < plan.refine.size(); ++t) {
            cell.refineOffset[t] = offset(plan.refine[t]);
            cell.refineWeight[t] = plan.refine[t].weight;
        }
    }
    const std::size_t count = static_cast<std::size_t>(width_) * height_;
    for (int d = 0; d < kDirections; ++d) {
        for (Plane* plane : {&green_[d], &lightness_[d], &chromaA_[d], &chromaB_[d], &homogeneity_[d]})
            plane->assign(count, 0.0f);
        for (Plane& plane : candidate_[d]) plane.assign(count, 0.0f);
    }
    for (int c = 0; c < 3; ++c) {
        chosen_[c].assign(count, 0.0f);
        final_[c].assign(count, 0.0f);
    }
    refinedGreen_.assign(count, 0.0f);
    for (Plane* plane : {&columnSums_, &slope_, &offset_, &tentative_}) plane->assign(count, 0.0f);
    for (int k = 0; k < 5; ++k) {
        sampleSums_[k].assign(count, 0.0f);
        products_[k].assign(count, 0.0f);
    }
    for (Plane& plane : homogeneityLimit_) plane.assign(count, 0.0f);
}

void TileWork::run(const MosaicArea& mosaic, const Area& tile, float* out, std::size_t outStride) {
    padMosaic(mosaic, tile, kMargin, pattern_, padded_);
    prepare(tile);
    directionalGreens();
    for (int d = 0; d < kDirections; ++d) {
        fromColourDifferences(green_[d], candidate_[d], kCandidateStart);
        perceptual(d);
    }
    homogeneity();
    choose();
    refineGreen();
    final_[1] = refinedGreen_;
    residualInterpolation(0);
    residualInterpolation(2);

    // No colour below zero: colour differences can overshoot a dark sample.
    for (std::uint32_t y = 0; y < tile.height; ++y) {
        float* o = out + y * outStride;
        const std::size_t i = static_cast<std::size_t>(y + kMargin) * width_ + kMargin;
        for (std::uint32_t x = 0; x < tile.width; ++x, o += 3)
            for (int c = 0; c < 3; ++c) o[c] = std::max(0.0f, final_[c][i + x]);
    }
}

// 1. The green of red and blue samples along each direction.
void TileWork::directionalGreens() {
    const float* values = padded_.values.data();
    forEach(kGreenStart, [&](std::size_t i, const CellOffsets& cell) {
        for (int d = 0; d < kDirections; ++d)
            green_[d][i] = cell.colour == 1 ? values[i]
                                            : cell.greenWeight[d][0] * values[i + cell.green[d][0]] +
                                                  cell.greenWeight[d][1] * values[i + cell.green[d][1]];
    });
}

// 2. Red and blue of every pixel from the colour differences to `green` at the
// red and blue samples around it. Where the differences change faster than
// the samples can show (fine detail, sharp colour edges) they overshoot, so
// each estimate stays within the range of the samples it came from.
void TileWork::fromColourDifferences(const Plane& greenPlane, Plane* rgb, int start) {
    const float* values = padded_.values.data();
    const float* green = greenPlane.data();
    float* red = rgb[0].data();
    float* greenOut = rgb[1].data();
    float* blue = rgb[2].data();
    forEach(start, [&](std::size_t i, const CellOffsets& cell) {
        greenOut[i] = green[i];
        for (unsigned c = 0; c < 3; c += 2) {
            float* target = c == 0 ? red : blue;
            const std::size_t n = cell.differenceCount[c];
            if (c == cell.colour || n == 0) {
                target[i] = c == cell.colour ? values[i] : green[i];
                continue;
            }
            float sum = 0, low = values[i + cell.differenceOffset[c][0]], high = low;
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t j = i + cell.differenceOffset[c][k];
                sum += cell.differenceWeight[c][k] * (values[j] - green[j]);
                low = std::min(low, values[j]);
                high = std::max(high, values[j]);
            }
            target[i] = std::clamp(green[i] + sum, low, high);
        }
    });
}

// Visits rows [start, height - start) with the first and last index of each
// row's run [start, width - start). The stages that treat every pixel alike
// work on such runs through the plain loops below, which the compiler
// vectorises.
template <typename Visit>
void forEachRun(std::uint32_t width, std::uint32_t height, int start, Visit&& visit) {
    const auto first = static_cast<std::uint32_t>(start);
    for (std::uint32_t y = first; y + first < height; ++y)
        visit(static_cast<std::size_t>(y) * width + first, static_cast<std::size_t>(y) * width + width - first);
}

void perceptualRun(const float* __restrict r, const float* __restrict g, const float* __restrict b,
                   float* __restrict L, float* __restrict A, float* __restrict B, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        const float sr = std::sqrt(std::max(r[i], 0.0f));
        const float sg = std::sqrt(std::max(g[i], 0.0f));
        const float sb = std::sqrt(std::max(b[i], 0.0f));
        L[i] = 0.25f * sr + 0.5f * sg + 0.25f * sb;
        A[i] = sr - sg;
        B[i] = sb - sg;
    }
}

// The largest lightness and colour distance to a 4-neighbour, kept where
// smaller than what `lightness` and `colour` hold unless this is the first
// direction.
template <bool First>
void limitRun(const float* __restrict L, const float* __restrict A, const float* __restrict B,
              float* __restrict lightness, float* __restrict colour, std::size_t begin, std::size_t end,
              std::ptrdiff_t w) {
    const std::ptrdiff_t near[4] = {-1, 1, -w, w};
    for (std::size_t i = begin; i < end; ++i) {
        float l = 0, c = 0;
        for (int k = 0; k < 4; ++k) {
            const std::ptrdiff_t o = near[k];
            const float dl = std::fabs(L[i] - L[i + o]);
            l = l > dl ? l : dl;
            const float da = A[i] - A[i + o], db = B[i] - B[i + o];
            const float dc = da * da + db * db;
            c = c > dc ? c : dc;
        }
        if constexpr (First) {
            lightness[i] = l;
            colour[i] = c;
        } else {
            lightness[i] = std::min(lightness[i], l);
            colour[i] = std::min(colour[i], c);
        }
    }
}

// How many 8-neighbours lie within both limits.
void countRun(const float* __restrict L, const float* __restrict A, const float* __restrict B,
              const float* __restrict lightness, const float* __restrict colour, float* __restrict H, std::size_t begin,
              std::size_t end, std::ptrdiff_t w) {
    const std::ptrdiff_t near[8] = {-w - 1, -w, -w + 1, -1, 1, w - 1, w, w + 1};
    for (std::size_t i = begin; i < end; ++i) {
        float count = 0;
        for (int k = 0; k < 8; ++k) {
            const std::ptrdiff_t o = near[k];
            const float da = A[i] - A[i + o], db = B[i] - B[i + o];
            const float lightnessNear = std::fabs(L[i] - L[i + o]) <= lightness[i] ? 1.0f : 0.0f;
            const float colourNear = da * da + db * db <= colour[i] ? 1.0f : 0.0f;
            count += lightnessNear * colourNear;
        }
        H[i] = count;
    }
}

// The sum over 3 x 3 pixels.
void boxRun(const float* __restrict H, float* __restrict sum, std::size_t begin, std::size_t end, std::ptrdiff_t w) {
    for (std::size_t i = begin; i < end; ++i)
        sum[i] = H[i - w - 1] + H[i - w] + H[i - w + 1] + H[i - 1] + H[i] + H[i + 1] + H[i + w - 1] + H[i + w] +
                 H[i + w + 1];
}

// The average of the candidates whose score is the best.
void chooseRun(const float* const score[kDirections], const float* const candidate[kDirections],
               float* __restrict chosen, std::size_t begin, std::size_t end) {
    const float* __restrict s0 = score[0];
    const float* __restrict s1 = score[1];
    const float* __restrict s2 = score[2];
    const float* __restrict s3 = score[3];
    const float* __restrict c0 = candidate[0];
    const float* __restrict c1 = candidate[1];
    const float* __restrict c2 = candidate[2];
    const float* __restrict c3 = candidate[3];
    for (std::size_t i = begin; i < end; ++i) {
        const float best = std::max(std::max(s0[i], s1[i]), std::max(s2[i], s3[i]));
        const float t0 = s0[i] < best ? 0.0f : 1.0f, t1 = s1[i] < best ? 0.0f : 1.0f;
        const float t2 = s2[i] < best ? 0.0f : 1.0f, t3 = s3[i] < best ? 0.0f : 1.0f;
        chosen[i] = (t0 * c0[i] + t1 * c1[i] + t2 * c2[i] + t3 * c3[i]) / (t0 + t1 + t2 + t3);
    }
}

// Lightness and two colour axes on a square-root scale, nearer to how
// differences are seen than linear values.
void TileWork::perceptual(int d) {
    forEachRun(width_, height_, kCandidateStart, [&](std::size_t begin, std::size_t end) {
        perceptualRun(candidate_[d][0].data(), candidate_[d][1].data(), candidate_[d][2].data(), lightness_[d].data(),
                      chromaA_[d].data(), chromaB_[d].data(), begin, end);
    });
}

// 3. How many of each pixel's 8 neighbours lie within the lightness and colour
// distances of the most homogeneous direction there (its largest distance to
// a 4-neighbour), in each direction's picture.
void TileWork::homogeneity() {
    const auto w = static_cast<std::ptrdiff_t>(width_);
    for (int d = 0; d < kDirections; ++d)
        forEachRun(width_, height_, kHomogeneityStart, [&](std::size_t begin, std::size_t end) {
            (d == 0 ? limitRun<true> : limitRun<false>)(lightness_[d].data(), chromaA_[d].data(), chromaB_[d].data(),
                                                         homogeneityLimit_[0].data(), homogeneityLimit_[1].data(),
                                                         begin, end, w);
        });
    for (int d = 0; d < kDirections; ++d)
        forEachRun(width_, height_, kHomogeneityStart, [&](std::size_t begin, std::size_t end) {
            countRun(lightness_[d].data(), chromaA_[d].data(), chromaB_[d].data(), homogeneityLimit_[0].data(),
                     homogeneityLimit_[1].data(), homogeneity_[d].data(), begin, end, w);
        });
}

// 3. (continued) The directions most homogeneous over 3 x 3 pixels, averaged.
void TileWork::choose() {
    const auto w = static_cast<std::ptrdiff_t>(width_);
    // The 3 x 3 sums take the lightness planes, no longer needed.
    const float* score[kDirections];
    for (int d = 0; d < kDirections; ++d) {
        forEachRun(width_, height_, kChoiceStart, [&](std::size_t begin, std::size_t end) {
            boxRun(homogeneity_[d].data(), lightness_[d].data(), begin, end, w);
        });
        score[d] = lightness_[d].data();
    }
    for (int c = 0; c < 3; ++c) {
        const float* candidates[kDirections] = {candidate_[0][c].data(), candidate_[1][c].data(),
                                                candidate_[2][c].data(), candidate_[3][c].data()};
        forEachRun(width_, height_, kChoiceStart, [&](std::size_t begin, std::size_t end) {
            chooseRun(score, candidates, chosen_[c].data(), begin, end);
        });
    }
}

// 4. The green of each red or blue sample again, from the chosen picture's
// colour differences at the greens beside it (what a Laplacian adds on
// Bayer), kept within the range of those greens and the chosen green.
void TileWork::refineGreen() {
    const float* values = padded_.values.data();
    const float* G = chosen_[1].data();
    forEach(kRefinedStart, [&](std::size_t i, const CellOffsets& cell) {
        if (cell.colour == 1 || cell.refineCount == 0) {
            refinedGreen_[i] = cell.colour == 1 ? values[i] : G[i];
            return;
        }
        const float* C = chosen_[cell.colour].data();
        float sum = values[i], low = G[i], high = G[i];
        for (std::size_t k = 0; k < cell.refineCount; ++k) {
            const std::size_t j = i + cell.refineOffset[k];
            sum += cell.refineWeight[k] * (G[j] - C[j]);
            low = std::min(low, G[j]);
            high = std::max(high, G[j]);
        }
        refinedGreen_[i] = std::clamp(sum, low, high);
    });
}

// The sum of `in` over the (2 radius + 1)^2 square around each pixel at least
// `start` + radius from the edges, where `in` is valid from `start`. Each sum
// is added up in full, so that it does not depend on where the tile starts.
void TileWork::boxSum(const Plane& in, Plane& out, int start, int radius) {
    const auto w = static_cast<std::ptrdiff_t>(width_);
    const float* source = in.data();
    float* columns = columnSums_.data();
    const auto firstRow = static_cast<std::uint32_t>(start + radius);
    for (std::uint32_t y = firstRow; y + firstRow < height_; ++y) {
        float* __restrict row = columns + static_cast<std::size_t>(y) * width_;
        const auto first = static_cast<std::size_t>(start), last = width_ - static_cast<std::size_t>(start);
        for (std::size_t x = first; x < last; ++x) row[x] = 0;
        for (int k = -radius; k <= radius; ++k) {
            const float* __restrict above = source + (static_cast<std::ptrdiff_t>(y) + k) * w;
            for (std::size_t x = first; x < last; ++x) row[x] += above[x];
        }
    }
    forEachRun(width_, height_, start + radius, [&](std::size_t begin, std::size_t end) {
        const float* __restrict c = columns;
        float* __restrict o = out.data();
        for (std::size_t i = begin; i < end; ++i) {
            float sum = 0;
            for (int k = -radius; k <= radius; ++k) sum += c[static_cast<std::ptrdiff_t>(i) + k];
            o[i] = sum;
        }
    });
}

// 5. Red or blue of every pixel by residual interpolation: over each 7 x 7
// window a guided filter fits the colour's samples as a linear function of
// the refined green; each pixel takes the mean of the fits of the windows
// around it, and what that misses at the colour's samples (the residual,
// smoother than the colour difference) is interpolated as the differences
// were and added back.
void TileWork::residualInterpolation(unsigned colour) {
    const float* values = padded_.values.data();
    const float* G = refinedGreen_.data();
    const float windowPixels = static_cast<float>((2 * kFitRadius + 1) * (2 * kFitRadius + 1));
    float* sampled = products_[0].data();
    forEach(kRefinedStart,
            [&](std::size_t i, const CellOffsets& cell) { sampled[i] = cell.colour == colour ? 1.0f : 0.0f; });
    forEachRun(width_, height_, kRefinedStart, [&](std::size_t begin, std::size_t end) {
        const float* __restrict m = sampled;
        const float* __restrict g = G;
        const float* __restrict v = values;
        float* __restrict mg = products_[1].data();
        float* __restrict mv = products_[2].data();
        float* __restrict mgg = products_[3].data();
        float* __restrict mgv = products_[4].data();
        for (std::size_t i = begin; i < end; ++i) {
            mg[i] = m[i] * g[i];
            mv[i] = m[i] * v[i];
            mgg[i] = m[i] * g[i] * g[i];
            mgv[i] = m[i] * g[i] * v[i];
        }
    });
    for (int k = 0; k < 5; ++k) boxSum(products_[k], sampleSums_[k], kRefinedStart, kFitRadius);
    forEachRun(width_, height_, kFitStart, [&](std::size_t begin, std::size_t end) {
        const float* __restrict n = sampleSums_[0].data();
        const float* __restrict g = sampleSums_[1].data();
        const float* __restrict c = sampleSums_[2].data();
        const float* __restrict gg = sampleSums_[3].data();
        const float* __restrict gc = sampleSums_[4].data();
        float* __restrict slope = slope_.data();
        float* __restrict offset = offset_.data();
        for (std::size_t i = begin; i < end; ++i) {
            // Every 7 x 7 window of an X-Trans mosaic holds samples of every colour.
            const float variance = n[i] * gg[i] - g[i] * g[i];
            const float covariance = n[i] * gc[i] - g[i] * c[i];
            slope[i] = covariance / (variance + n[i] * n[i] * kFitRegularisation);
            offset[i] = (c[i] - slope[i] * g[i]) / n[i];
        }
    });
    boxSum(slope_, sampleSums_[0], kFitStart, kFitRadius);
    boxSum(offset_, sampleSums_[1], kFitStart, kFitRadius);
    forEachRun(width_, height_, kTentativeStart, [&](std::size_t begin, std::size_t end) {
        const float* __restrict slope = sampleSums_[0].data();
        const float* __restrict offset = sampleSums_[1].data();
        float* __restrict tentative = tentative_.data();
        for (std::size_t i = begin; i < end; ++i) tentative[i] = (slope[i] * G[i] + offset[i]) / windowPixels;
    });
    const float* tentative = tentative_.data();
    float* result = final_[colour].data();
    forEach(kFinalStart, [&](std::size_t i, const CellOffsets& cell) {
        if (cell.colour == colour) {
            result[i] = values[i];
            return;
        }
        float residual = 0;
        for (std::size_t k = 0; k < cell.differenceCount[colour]; ++k) {
            const std::size_t j = i + cell.differenceOffset[colour][k];
            residual += cell.differenceWeight[colour][k] * (values[j] - tentative[j]);
        }
        result[i] = tentative[i] + residual;
    });
}

}  // namespace

bool isXTransLike(const CfaPattern& pattern) {
    if (pattern.rows() != 6 || pattern.columns() != 6) return false;
    unsigned greens = 0;
    for (std::uint64_t i = 0; i < 6; ++i) {
        unsigned inRow[3] = {0, 0, 0}, inColumn[3] = {0, 0, 0};
        for (std::uint64_t j = 0; j < 6; ++j) {
            ++inRow[asThreeColours(pattern.cell(i, j))];
            ++inColumn[asThreeColours(pattern.cell(j, i))];
        }
        for (unsigned c = 0; c < 3; ++c)
            if (inRow[c] == 0 || inColumn[c] == 0) return false;
        greens += inRow[1];
    }
    return greens * 2 > 36;
}

XTransDirectionalDemosaic::XTransDirectionalDemosaic(const CfaPattern& pattern) : pattern_(pattern) {
    const auto colourAt = [&](int row, int column) {
        return asThreeColours(pattern_.cell(static_cast<std::uint64_t>(wrapped(row, 6)),
                                            static_cast<std::uint64_t>(wrapped(column, 6))));
    };
    plans_.resize(36);
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 6; ++c) {
            CellPlan& plan = plans_[static_cast<std::size_t>(r * 6 + c)];
            plan.colour = colourAt(r, c);
            if (plan.colour != 1) {
                // The nearest green in the 5 x 5 window: a pattern more than
                // half green has several there.
                Tap nearest{0, 0, 0.5f};
                int nearestDistance = 1000;
                for (int dy = -kGreenReach; dy <= kGreenReach; ++dy)
                    for (int dx = -kGreenReach; dx <= kGreenReach; ++dx)
                        if (colourAt(r + dy, c + dx) == 1 && dy * dy + dx * dx < nearestDistance) {
                            nearestDistance = dy * dy + dx * dx;
                            nearest = {dy, dx, 0.5f};
                        }
                for (int d = 0; d < kDirections; ++d) {
                    // The nearest green on each side along the line, each
                    // weighted by the other's distance (linear interpolation).
                    int reach[2] = {0, 0};
                    for (int side = 0; side < 2; ++side) {
                        const int sign = side == 0 ? -1 : 1;
                        for (int k = 1; k <= kGreenReach && reach[side] == 0; ++k)
                            if (colourAt(r + sign * k * kStep[d][0], c + sign * k * kStep[d][1]) == 1) reach[side] = k;
                    }
                    if (reach[0] == 0 || reach[1] == 0) {
                        // Only on patterns unlike X-Trans along this line.
                        plan.green[d] = {nearest, nearest};
                        continue;
                    }
                    const float total = static_cast<float>(reach[0] + reach[1]);
                    plan.green[d][0] = {-reach[0] * kStep[d][0], -reach[0] * kStep[d][1],
                                        static_cast<float>(reach[1]) / total};
                    plan.green[d][1] = {reach[1] * kStep[d][0], reach[1] * kStep[d][1],
                                        static_cast<float>(reach[0]) / total};
                }
                const int beside[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
                for (const auto& b : beside)
                    if (colourAt(r + b[0], c + b[1]) == 1) plan.refine.push_back({b[0], b[1], 1.0f});
                for (Tap& tap : plan.refine) tap.weight = 1.0f / static_cast<float>(plan.refine.size());
            }
            // Colour differences weighted by the inverse square distance.
            for (unsigned colour = 0; colour < 3; colour += 2) {
                if (colour == plan.colour) continue;
                float total = 0;
                for (int dy = -kDifferenceReach; dy <= kDifferenceReach; ++dy)
                    for (int dx = -kDifferenceReach; dx <= kDifferenceReach; ++dx)
                        if (colourAt(r + dy, c + dx) == colour) {
                            const float weight = 1.0f / static_cast<float>(dy * dy + dx * dx);
                            plan.difference[colour].push_back({dy, dx, weight});
                            total += weight;
                        }
                for (Tap& tap : plan.difference[colour]) tap.weight /= total;
            }
        }
    }
}

std::uint32_t XTransDirectionalDemosaic::margin() const { return kMargin; }

void XTransDirectionalDemosaic::demosaic(const MosaicArea& mosaic, const Area& area, float* out) const {
    TileWork work(plans_, pattern_);
    const std::size_t outStride = static_cast<std::size_t>(area.width) * 3;
    for (std::uint32_t top = 0; top < area.height; top += kTileHeight)
        for (std::uint32_t left = 0; left < area.width; left += kTileWidth) {
            const Area tile{area.left + left, area.top + top, std::min(kTileWidth, area.width - left),
                            std::min(kTileHeight, area.height - top)};
            work.run(mosaic, tile, out + top * outStride + static_cast<std::size_t>(left) * 3, outStride);
        }
}

}  // namespace render
