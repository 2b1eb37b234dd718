#include "ColourRatioHighlightReconstruction.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace render {
namespace {

// Pixels a side of the cells ratios are gathered on, and how many cells each
// side a cell's ratios are smoothed over.
constexpr std::uint32_t kCell = 4;
constexpr std::uint32_t kSmoothing = 2;
static_assert(kCell % 2 == 0, "the margin below counts cell centres half a cell in");

// The weights of the smoothing window: a tent over 2 * kSmoothing + 1 cells
// in each direction.
constexpr float kTentTotal = static_cast<float>((kSmoothing + 1) * (kSmoothing + 1) * (kSmoothing + 1) * (kSmoothing + 1));

// A pixel interpolates between the two cell centres around it (at most 1.5
// cells from it), each smoothed over kSmoothing cells beyond, each cell read
// whole with up to two pixels around its samples for their guides (one on
// Bayer and X-Trans patterns, two where a colour lacks in 3 x 3).
constexpr std::uint32_t kMargin = kCell * kSmoothing + kCell * 3 / 2 + 1;

// Sensors saturate a little below the white level their files name, each
// colour somewhat differently and with noise (a Canon EOS D30's clipped
// samples lie 1.1 to 1.9 % below it): a sample this close to its colour's
// saturation counts as clipped. Left as recorded, a colour that clipped there
// would stay under the others and tint a blown area.
constexpr float kClippedShare = 0.97f;
// A guide colour fades out over the last tenth below where it counts as
// clipped, so that the estimate turns smoothly to neutral as the last guide
// clips.
constexpr float kGuideFade = 0.1f;
// A cell holds evidence of a ratio once its weights add up to about one
// sample near saturation, and a ratio is trusted fully where the cells holding
// evidence make this share of its smoothing window. With less, the estimate
// leans to neutral in proportion: going into a blown area the share falls
// steadily over the window's width, however much evidence its edge held, so
// the estimate turns to neutral over several pixels rather than at once.
constexpr float kEvidenceInACell = 1.0f;
constexpr float kShareForFullTrust = 0.5f;
// Beyond this, a ratio says more about noise in a dark guide than about light.
constexpr float kLargestRatio = 32.0f;

float guideWeight(float guide, float saturation) {
    const float u = std::clamp((kClippedShare * saturation - guide) / (kGuideFade * saturation), 0.0f, 1.0f);
    return u * u * (3 - 2 * u);
}

// Whether any of `count` values reaches `level`: counted in blocks of a
// fixed size with one branch a block, which keeps the scan of a band that
// holds nothing clipped short (and open to vector comparisons).
bool anyReaches(const float* values, std::uint32_t count, float level) {
    constexpr std::uint32_t kBlock = 16;
    std::uint32_t x = 0;
    for (; x + kBlock <= count; x += kBlock) {
        int reached = 0;
        for (std::uint32_t i = 0; i < kBlock; ++i) reached += values[x + i] >= level ? 1 : 0;
        if (reached != 0) return true;
    }
    for (; x < count; ++x)
        if (values[x] >= level) return true;
    return false;
}

// The average of each colour's samples around (x, y): the 3 x 3
// neighbourhood, or 5 x 5 for a colour the 3 x 3 one lacks, cut to the samples
// held. The sample's own colour comes out too and is not used.
struct Guides {
    float mean[3] = {0, 0, 0};
    bool present[3] = {false, false, false};
};

Guides guidesAt(const float* values, const MosaicArea& mosaic, std::uint32_t x, std::uint32_t y) {
    const Area& held = mosaic.held;
    const auto gather = [&](std::uint32_t radius, float* sums, unsigned* counts) {
        const std::uint32_t left = std::max(held.left, x >= radius ? x - radius : 0);
        const std::uint32_t top = std::max(held.top, y >= radius ? y - radius : 0);
        const std::uint32_t right = std::min(held.left + held.width - 1, x + radius);
        const std::uint32_t bottom = std::min(held.top + held.height - 1, y + radius);
        for (std::uint32_t ny = top; ny <= bottom; ++ny) {
            const std::size_t row = mosaic.index(left, ny);
            for (std::uint32_t nx = left; nx <= right; ++nx) {
                const unsigned colour = mosaic.colours[row + (nx - left)];
                sums[colour] += values[row + (nx - left)];
                ++counts[colour];
            }
        }
    };
    float sums[3] = {0, 0, 0};
    unsigned counts[3] = {0, 0, 0};
    gather(1, sums, counts);
    if (counts[0] == 0 || counts[1] == 0 || counts[2] == 0) {
        float wideSums[3] = {0, 0, 0};
        unsigned wideCounts[3] = {0, 0, 0};
        gather(2, wideSums, wideCounts);
        for (unsigned c = 0; c < 3; ++c)
            if (counts[c] == 0) {
                sums[c] = wideSums[c];
                counts[c] = wideCounts[c];
            }
    }
    Guides guides;
    for (unsigned c = 0; c < 3; ++c) {
        guides.present[c] = counts[c] > 0;
        if (guides.present[c]) guides.mean[c] = sums[c] / static_cast<float>(counts[c]);
    }
    return guides;
}

// Per cell, for each colour c and guide colour k: the weighted sum of c's
// unclipped samples, of k's average around each of them, of the weights, and
// whether the cell holds evidence (0 to 1).
enum RatioField { kMeasured, kGuide, kWeight, kEvidence, kRatioFields };

// The six pairs of a colour and another, numbered.
constexpr unsigned kPairs = 6;
constexpr unsigned pairOf(unsigned c, unsigned k) { return c * 2 + (k > c ? k - 1 : k); }

// Left uninitialised where it is made (cells are cleared where they are
// used), so that memory for a whole band is not written at once.
struct RatioSums {
    float field[kRatioFields][kPairs];

    void add(const RatioSums& other, float share) {
        for (unsigned f = 0; f < kRatioFields; ++f)
            for (unsigned p = 0; p < kPairs; ++p) field[f][p] += share * other.field[f][p];
    }
};

// Cells reused from band to band, grown as needed.
class CellBuffer {
public:
    RatioSums* cells(std::size_t count) {
        if (count > capacity_) {
            cells_ = std::make_unique_for_overwrite<RatioSums[]>(count);
            capacity_ = count;
        }
        return cells_.get();
    }

private:
    std::unique_ptr<RatioSums[]> cells_;
    std::size_t capacity_ = 0;
};

// Colour c over guide colour k near a pixel, and how far it is to be trusted
// (0 to 1).
struct Ratio {
    float value = 1;
    float trust = 0;
};

// The cells covering the held samples, in the picture's cell coordinates.
struct CellGrid {
    std::uint32_t left = 0, top = 0, width = 0, height = 0;
    std::uint32_t pictureWidth = 0, pictureHeight = 0;  // in cells

    explicit CellGrid(const MosaicArea& mosaic)
        : left(mosaic.held.left / kCell),
          top(mosaic.held.top / kCell),
          width((mosaic.held.left + mosaic.held.width - 1) / kCell - left + 1),
          height((mosaic.held.top + mosaic.held.height - 1) / kCell - top + 1),
          pictureWidth((mosaic.pictureWidth + kCell - 1) / kCell),
          pictureHeight((mosaic.pictureHeight + kCell - 1) / kCell) {}

    std::size_t count() const { return static_cast<std::size_t>(width) * height; }
    // Of a cell in the grid, by its picture cell coordinates.
    std::size_t index(std::uint32_t cx, std::uint32_t cy) const {
        return static_cast<std::size_t>(cy - top) * width + (cx - left);
    }
};

// `cells` grown by `radius` cells up and down, and by `across` (by default
// the same) left and right.
std::vector<std::uint8_t> dilated(const std::vector<std::uint8_t>& cells, const CellGrid& grid, std::uint32_t radius,
                                  std::optional<std::uint32_t> sideways = std::nullopt) {
    const std::uint32_t reach = sideways.value_or(radius);
    std::vector<std::uint8_t> across(cells.size(), 0), grown(cells.size(), 0);
    for (std::uint32_t y = 0; y < grid.height; ++y)
        for (std::uint32_t x = 0; x < grid.width; ++x)
            if (cells[static_cast<std::size_t>(y) * grid.width + x]) {
                const std::uint32_t from = x >= reach ? x - reach : 0, to = std::min(grid.width - 1, x + reach);
                std::fill(across.begin() + static_cast<std::ptrdiff_t>(y) * grid.width + from,
                          across.begin() + static_cast<std::ptrdiff_t>(y) * grid.width + to + 1, 1);
            }
    for (std::uint32_t y = 0; y < grid.height; ++y)
        for (std::uint32_t x = 0; x < grid.width; ++x)
            if (across[static_cast<std::size_t>(y) * grid.width + x]) {
                const std::uint32_t from = y >= radius ? y - radius : 0, to = std::min(grid.height - 1, y + radius);
                for (std::uint32_t ny = from; ny <= to; ++ny) grown[static_cast<std::size_t>(ny) * grid.width + x] = 1;
            }
    return grown;
}

// Memory one thread reuses from band to band: for a wide picture a few
// megabytes, which allocated and cleared for each band cost more than the
// reconstruction itself.
struct ReconstructionScratch {
    CellBuffer sums;
    CellBuffer alongRows;
    CellBuffer smoothed;
    std::vector<std::pair<std::size_t, float>> rebuilt;
};

ReconstructionScratch& reconstructionScratch() {
    thread_local ReconstructionScratch scratch;
    return scratch;
}

class Reconstruction {
public:
    Reconstruction(float* values, const MosaicArea& mosaic, const std::array<float, 3>& saturation)
        : values_(values), mosaic_(mosaic), saturation_(saturation), grid_(mosaic) {}

    void run(const Area& area) {
        std::vector<std::uint8_t> clipped(grid_.count(), 0);
        if (!findClipped(area, clipped)) return;
        const std::vector<std::uint8_t> interpolated = dilated(clipped, grid_, 1);
        gatherRatios(dilated(interpolated, grid_, kSmoothing));
        smoothRatios(interpolated);
        estimate(area, clipped);
    }

private:
    bool isClipped(float value, unsigned colour) const { return value >= kClippedShare * saturation_[colour]; }

    // Marks the cells that hold clipped samples of `area`; false when none do.
    bool findClipped(const Area& area, std::vector<std::uint8_t>& clipped) {
        const float lowest = kClippedShare * std::min({saturation_[0], saturation_[1], saturation_[2]});
        bool any = false;
        for (std::uint32_t y = area.top; y < area.top + area.height; ++y) {
            const std::size_t row = mosaic_.index(area.left, y);
            // Most rows hold nothing near saturation: told before any
            // sample's colour is looked up.
            if (!anyReaches(values_ + row, area.width, lowest)) continue;
            for (std::uint32_t x = 0; x < area.width; ++x) {
                const float value = values_[row + x];
                if (value < lowest || !isClipped(value, mosaic_.colours[row + x])) continue;
                clipped[grid_.index((area.left + x) / kCell, y / kCell)] = 1;
                ++clippedSamples_;
                any = true;
            }
        }
        return any;
    }

    // The ratio sums of each cell marked in `cells`, from the samples held in it.
    void gatherRatios(const std::vector<std::uint8_t>& cells) {
        RatioSums* gathered = scratch_.sums.cells(grid_.count());
        const Area& held = mosaic_.held;
        for (std::uint32_t cy = grid_.top; cy < grid_.top + grid_.height; ++cy) {
            const std::uint32_t top = std::max(held.top, cy * kCell);
            const std::uint32_t bottom = std::min(held.top + held.height, (cy + 1) * kCell);
            for (std::uint32_t cx = grid_.left; cx < grid_.left + grid_.width; ++cx) {
                const std::size_t cell = grid_.index(cx, cy);
                if (!cells[cell]) continue;
                const std::uint32_t left = std::max(held.left, cx * kCell);
                const std::uint32_t right = std::min(held.left + held.width, (cx + 1) * kCell);
                RatioSums& sums = gathered[cell];
                sums = RatioSums{};
                for (std::uint32_t y = top; y < bottom; ++y)
                    for (std::uint32_t x = left; x < right; ++x) addSample(x, y, sums);
                for (unsigned p = 0; p < kPairs; ++p)
                    sums.field[kEvidence][p] = std::min(sums.field[kWeight][p] / kEvidenceInACell, 1.0f);
            }
        }
    }

    // An unclipped sample says how its colour relates to each other colour
    // around it; bright ones say most about the light that clipped nearby.
    void addSample(std::uint32_t x, std::uint32_t y, RatioSums& sums) const {
        const std::size_t i = mosaic_.index(x, y);
        const unsigned c = mosaic_.colours[i];
        const float value = values_[i];
        if (isClipped(value, c)) return;
        // To the fourth power: where a light fades into surroundings of another
        // colour, the samples nearest saturation carry its colour best.
        const float brightness = value / saturation_[c];
        const float squared = brightness * brightness;
        const Guides guides = guidesAt(values_, mosaic_, x, y);
        for (unsigned k = 0; k < 3; ++k) {
            if (k == c || !guides.present[k]) continue;
            const float weight = squared * squared * guideWeight(guides.mean[k], saturation_[k]);
            const unsigned pair = pairOf(c, k);
            sums.field[kMeasured][pair] += weight * value;
            sums.field[kGuide][pair] += weight * guides.mean[k];
            sums.field[kWeight][pair] += weight;
        }
    }

    // The ratio sums of each cell marked in `cells`, smoothed with a tent over
    // its neighbours: along rows, then along columns.
    void smoothRatios(const std::vector<std::uint8_t>& cells) {
        const int reach = static_cast<int>(kSmoothing);
        const auto tent = [reach](int d) { return static_cast<float>(reach + 1 - std::abs(d)); };
        // The row sums the column pass reads: of the cells above and below.
        const std::vector<std::uint8_t> across = dilated(cells, grid_, kSmoothing, 0);
        RatioSums* alongRows = scratch_.alongRows.cells(grid_.count());
        const RatioSums* gathered = scratch_.sums.cells(grid_.count());
        for (std::uint32_t y = 0; y < grid_.height; ++y)
            for (std::uint32_t x = 0; x < grid_.width; ++x) {
                const std::size_t cell = static_cast<std::size_t>(y) * grid_.width + x;
                if (!across[cell]) continue;
                alongRows[cell] = RatioSums{};
                for (int dx = -reach; dx <= reach; ++dx) {
                    const std::int64_t nx = static_cast<std::int64_t>(x) + dx;
                    if (nx >= 0 && nx < grid_.width) alongRows[cell].add(gathered[cell - x + static_cast<std::size_t>(nx)], tent(dx));
                }
            }
        RatioSums* smoothed = scratch_.smoothed.cells(grid_.count());
        smoothed_ = smoothed;
        for (std::uint32_t y = 0; y < grid_.height; ++y)
            for (std::uint32_t x = 0; x < grid_.width; ++x) {
                const std::size_t cell = static_cast<std::size_t>(y) * grid_.width + x;
                if (!cells[cell]) continue;
                smoothed[cell] = RatioSums{};
                for (int dy = -reach; dy <= reach; ++dy) {
                    const std::int64_t ny = static_cast<std::int64_t>(y) + dy;
                    if (ny >= 0 && ny < grid_.height)
                        smoothed[cell].add(alongRows[static_cast<std::size_t>(ny) * grid_.width + x], tent(dy));
                }
            }
    }

    // The two cells whose centres lie around picture coordinate `at` along one
    // axis of `cells` cells, and how far towards the second it lies.
    static void between(std::uint32_t at, std::uint32_t cells, std::uint32_t& first, std::uint32_t& second, float& share) {
        const float position = (static_cast<float>(at) + 0.5f) / kCell - 0.5f;
        const float floor = std::floor(position);
        share = position - floor;
        const auto last = static_cast<std::int64_t>(cells) - 1;
        first = static_cast<std::uint32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(floor), 0, last));
        second = static_cast<std::uint32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(floor) + 1, 0, last));
    }

    // Colour c over guide colour k at (x, y), read bilinearly between cells.
    Ratio ratioAt(std::uint32_t x, std::uint32_t y, unsigned c, unsigned k) const {
        std::uint32_t x0, x1, y0, y1;
        float ax, ay;
        between(x, grid_.pictureWidth, x0, x1, ax);
        between(y, grid_.pictureHeight, y0, y1, ay);
        const RatioSums& s00 = smoothed_[grid_.index(x0, y0)];
        const RatioSums& s10 = smoothed_[grid_.index(x1, y0)];
        const RatioSums& s01 = smoothed_[grid_.index(x0, y1)];
        const RatioSums& s11 = smoothed_[grid_.index(x1, y1)];
        const auto blend = [&](RatioField f) {
            const unsigned pair = pairOf(c, k);
            const float top = (1 - ax) * s00.field[f][pair] + ax * s10.field[f][pair];
            const float bottom = (1 - ax) * s01.field[f][pair] + ax * s11.field[f][pair];
            return (1 - ay) * top + ay * bottom;
        };
        const float weight = blend(kWeight), measured = blend(kMeasured), guide = blend(kGuide);
        Ratio ratio;
        if (weight <= 0) return ratio;
        ratio.trust = std::min(blend(kEvidence) / (kShareForFullTrust * kTentTotal), 1.0f);
        ratio.value = guide > 0 ? std::min(measured / guide, kLargestRatio) : kLargestRatio;
        return ratio;
    }

    // What the clipped sample of colour c at (x, y), recorded as `value`, was.
    // Each guide colour k gives its average here times the ratio measured
    // nearby; where no ratio was measured, and as the guides themselves near
    // saturation, the estimate leans to neutral: the level of the brightest
    // colour here, a clipped one counting at least its saturation.
    float estimateAt(std::uint32_t x, std::uint32_t y, unsigned c, float value) const {
        const Guides guides = guidesAt(values_, mosaic_, x, y);
        float weights[3] = {0, 0, 0};
        float neutral = std::max(value, saturation_[c]);
        for (unsigned k = 0; k < 3; ++k) {
            if (k == c || !guides.present[k]) continue;
            weights[k] = guideWeight(guides.mean[k], saturation_[k]);
            const float plausible = guides.mean[k] + (1 - weights[k]) * (saturation_[k] - guides.mean[k]);
            neutral = std::max(neutral, plausible);
        }
        float estimated = 0, weightSum = 0, neutralShare = 1;
        for (unsigned k = 0; k < 3; ++k) {
            if (weights[k] <= 0) continue;
            const Ratio ratio = ratioAt(x, y, c, k);
            const float fromGuide = ratio.trust * guides.mean[k] * ratio.value + (1 - ratio.trust) * neutral;
            estimated += weights[k] * fromGuide;
            weightSum += weights[k];
            neutralShare *= 1 - weights[k];
        }
        const float blended =
            weightSum > 0 ? (1 - neutralShare) * (estimated / weightSum) + neutralShare * neutral : neutral;
        return std::max({value, saturation_[c], blended});
    }

    // Every clipped sample of `area` replaced by its estimate; the estimates
    // read the samples as recorded, so they are all made before any is written.
    void estimate(const Area& area, const std::vector<std::uint8_t>& clipped) {
        std::vector<std::pair<std::size_t, float>>& rebuilt = scratch_.rebuilt;
        rebuilt.clear();
        rebuilt.reserve(clippedSamples_);
        for (std::uint32_t y = area.top; y < area.top + area.height; ++y) {
            for (std::uint32_t x = area.left; x < area.left + area.width; ++x) {
                if (!clipped[grid_.index(x / kCell, y / kCell)]) continue;
                const std::size_t i = mosaic_.index(x, y);
                const unsigned c = mosaic_.colours[i];
                if (!isClipped(values_[i], c)) continue;
                rebuilt.emplace_back(i, estimateAt(x, y, c, values_[i]));
            }
        }
        for (const auto& [i, value] : rebuilt) values_[i] = value;
    }

    float* values_;
    const MosaicArea& mosaic_;
    const std::array<float, 3>& saturation_;
    CellGrid grid_;
    std::size_t clippedSamples_ = 0;
    // Cells are only written where they are read, so memory is reused from
    // band to band without being cleared.
    ReconstructionScratch& scratch_ = reconstructionScratch();
    const RatioSums* smoothed_ = nullptr;
};

}  // namespace

std::uint32_t ColourRatioHighlightReconstruction::margin() const { return kMargin; }

void ColourRatioHighlightReconstruction::reconstruct(float* values, const MosaicArea& mosaic, const Area& area,
                                                     const std::array<float, 3>& saturation) const {
    if (area.width == 0 || area.height == 0 || mosaic.held.width == 0 || mosaic.held.height == 0) return;
    for (const float level : saturation)
        if (!std::isfinite(level) || level <= 0) return;
    Reconstruction(values, mosaic, saturation).run(area);
}

}  // namespace render
