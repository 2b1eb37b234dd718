#include <Lenticor/LTLensMatcher.h>

#include "CandidateJudgement.h"
#include "MakerIdentity.h"
#include "MatcherCatalogue.h"

#include <Common/NumberText.h>

#include <algorithm>
#include <cmath>
#include <new>

using lenticor::detail::MatcherCatalogue;

struct LTLensMatcher::State {
    std::unique_ptr<MatcherCatalogue> catalogue;
};

std::optional<LTLensMatcher> LTLensMatcher::open(const std::string& archivePath) {
    try {
        auto catalogue = MatcherCatalogue::open(archivePath);
        if (!catalogue) return std::nullopt;
        return LTLensMatcher(std::make_unique<State>(State{std::move(catalogue)}));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

LTLensMatcher::LTLensMatcher(std::unique_ptr<State> state) : state_(std::move(state)) {}
LTLensMatcher::LTLensMatcher(LTLensMatcher&&) noexcept = default;
LTLensMatcher& LTLensMatcher::operator=(LTLensMatcher&&) noexcept = default;
LTLensMatcher::~LTLensMatcher() = default;

bool LTLensMatcher::hasContext() const { return state_->catalogue->hasContext(); }

std::optional<std::string> LTLensMatcher::contextProblem() const {
    const std::string& problem = state_->catalogue->contextProblem();
    if (problem.empty()) return std::nullopt;
    return problem;
}

namespace {

using namespace lenticor::detail;

std::string numberText(float value) { return common::decimalText(common::shortestDecimal(value)); }

std::string rangeText(float low, float high, std::string_view unit) {
    return (low == high ? numberText(low) : numberText(low) + "-" + numberText(high)) + std::string(unit);
}

// The names say nothing about converters and lens variants of a fixed-lens
// camera; those whose names add fewest words to the camera's plain lens come
// first ("X100V & compatibles (Standard)" before "..., with WCL-X100").
int addedWords(std::string_view model) {
    const auto words = readLensNameWords(model).words;
    return static_cast<int>(std::count_if(words.begin(), words.end(),
                                          [](const std::string& word) { return !isFillerWord(word); }));
}

// Whether a shot at `focal` and `fNumber` could have been taken with the
// lens; why not, when not.
std::optional<std::string> contradiction(const LTLens& lens, float focal, float fNumber) {
    const float low = lens.minFocal(), high = std::max(lens.maxFocal(), lens.minFocal());
    if (focal > 0 && low > 0 && (focal < low * 0.97f - 0.1f || focal > high * 1.03f + 0.1f))
        return "the shot's focal length " + numberText(focal) + " mm lies outside " + lens.model().value_or("") + " (" +
               rangeText(low, high, " mm") + ")";
    if (fNumber > 0 && lens.minAperture() > 0 && fNumber < lens.minAperture() * 0.95f)
        return "the shot's f/" + numberText(fNumber) + " is wider than " + lens.model().value_or("") + " opens (f/" +
               numberText(lens.minAperture()) + ")";
    return std::nullopt;
}

bool hasDigit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The digits of a focal length as names write them ("18.0" and "18" both hold "18").
std::string focalDigits(float focal) { return std::to_string(static_cast<long>(std::floor(focal))); }

// Which lenses the shot's camera takes.
struct MountTest {
    const MatcherCatalogue& catalogue;
    std::optional<std::size_t> camera;  // nothing: every lens may be it

    bool takes(std::size_t lens, std::size_t body) const {
        const auto mounts = catalogue.mounts(lens);
        const CatalogueCameras& cameras = catalogue.cameras();
        return !cameras.hasMount(body) || mounts.empty() || cameras.takes(cameras.mountOf(body), mounts);
    }
    bool takes(std::size_t lens) const { return !camera || takes(lens, *camera); }
};

LTMatchResult matchWithoutLensName(const MatcherCatalogue& catalogue, const LTShot& shot,
                                   std::optional<std::size_t> camera, bool fixedLens) {
    LTMatchResult result;
    if (!fixedLens) {
        result.reason = !camera && !shot.cameraModel.empty()
                            ? "the file names no lens and the catalogue does not know the camera"
                            : "the file names no lens";
        return result;
    }
    // A fixed-lens camera: its own lens, the plain one before converters,
    // refused when the shot does not fit it.
    const MountTest mounts{catalogue, camera};
    std::vector<std::size_t> own;
    for (std::size_t i = 0; i < catalogue.size(); ++i)
        if (!catalogue.mounts(i).empty() && mounts.takes(i)) own.push_back(i);
    if (own.empty()) {
        result.reason = "the catalogue holds no lens for the fixed lens of the " +
                        std::string(catalogue.cameras().modelOf(*camera));
        return result;
    }
    std::stable_sort(own.begin(), own.end(), [&](std::size_t a, std::size_t b) {
        return addedWords(catalogue.model(a)) < addedWords(catalogue.model(b));
    });
    for (const std::size_t index : own) {
        LTLens lens = catalogue.readLens(index);
        if (auto problem = contradiction(lens, shot.focalLength, shot.fNumber)) {
            if (result.reason.empty()) result.reason = std::move(*problem);
            continue;
        }
        result.reason.clear();
        result.match = LTLensMatch{std::move(lens), own.size() == 1 ? 0.9 : 0.8, catalogue.fit(index)};
        return result;
    }
    return result;
}

// The shot's lens name, and who it says made the lens.
ShotLensName readShotLensName(const MatcherCatalogue& catalogue, const LTShot& shot) {
    ShotLensName name;
    name.name = readLensNameWords(shot.lensModel);
    for (const auto& word : name.name.words)
        if (catalogue.isBrandWord(word)) {
            name.brand = MatcherCatalogue::firmOfBrandWord(word);
            break;
        }
    if (name.brand.empty() && !shot.lensMaker.empty()) name.brand = makerKey(shot.lensMaker);
    // Only Sigma names its lines so ("| Art 014", "| Contemporary 018").
    if (name.brand.empty() && !name.name.line.empty()) name.brand = "sigma";
    name.cameraMakerKey = makerKey(shot.cameraMaker);
    name.words = telling(name.name.words, [&](const std::string& word) { return catalogue.isBrandWord(word); });
    return name;
}

} // namespace

LTMatchResult LTLensMatcher::match(const LTShot& shot) const {
    try {
        const MatcherCatalogue& catalogue = *state_->catalogue;
        LTMatchResult result;
        if (catalogue.size() == 0) {
            result.reason = "the catalogue holds no lenses";
            return result;
        }
        const CatalogueCameras& cameras = catalogue.cameras();
        const std::optional<std::size_t> camera = cameras.find(shot.cameraMaker, shot.cameraModel);
        const bool fixedLens = camera && cameras.isFixedMount(cameras.mountOf(*camera));
        if (shot.lensModel.empty()) {
            result = matchWithoutLensName(catalogue, shot, camera, fixedLens);
            if (camera) result.camera = cameras.fit(*camera);
            return result;
        }
        if (camera) result.camera = cameras.fit(*camera);

        // A body with several fixed lenses (a phone's wide and tele cameras)
        // is listed once per lens: a lens name may name any of them.
        std::vector<std::size_t> bodies;
        if (fixedLens) bodies = cameras.siblings(*camera);
        const MountTest mounts{catalogue, camera};
        const auto bodyOf = [&](std::size_t lens) -> std::optional<std::size_t> {
            for (const std::size_t body : bodies)
                if (!catalogue.mounts(lens).empty() && mounts.takes(lens, body)) return body;
            return std::nullopt;
        };

        const ShotLensName name = readShotLensName(catalogue, shot);
        const auto& numbers = name.name.numbers;
        if (!numbers.shortestFocal && name.words.empty() && name.name.partNumber.empty()) {
            result.reason = "the lens name \"" + shot.lensModel + "\" tells neither a focal length nor a lens line";
            return result;
        }
        std::string shortest, longest;
        if (numbers.shortestFocal) {
            shortest = focalDigits(*numbers.shortestFocal);
            longest = focalDigits(*numbers.longestFocal);
        }

        // A lens of a mount the camera does not take still counts when its name
        // accounts for all of the shot's (adapters, and mounts the database gets
        // wrong), but any lens of a mount the camera takes comes first. A
        // fixed-lens camera takes only its own lenses.
        constexpr double kOtherMount = 100;
        std::optional<std::size_t> best;
        Judgement bestJudgement;
        double runnerUp = -1e9;
        std::vector<std::pair<double, std::size_t>> fits;  // every lens that fits, with its score
        constexpr double kClose = 0.75;  // scores nearer than this tell lenses apart too little
        for (std::size_t index = 0; index < catalogue.size(); ++index) {
            const std::string_view model = catalogue.model(index);
            const bool onMount = fixedLens ? bodyOf(index).has_value() : mounts.takes(index);
            if (fixedLens && !onMount) continue;
            // Names without the shot's focal lengths among their digits cannot
            // agree with it; names without digits are judged by their records.
            const bool digits = hasDigit(model);
            if (!shortest.empty() && digits &&
                (model.find(shortest) == std::string_view::npos || model.find(longest) == std::string_view::npos))
                continue;
            if (!digits && !onMount) continue;

            CandidateLens candidate;
            candidate.makerKey = catalogue.makerKey(index);
            candidate.name = readLensNameWords(model);
            candidate.words = telling(candidate.name.words, [&](const std::string& word) { return catalogue.isBrandWord(word); });
            if (!candidate.name.numbers.shortestFocal || !candidate.name.numbers.widestAperture) {
                const LTLens lens = catalogue.readLens(index);
                candidate.minFocal = lens.minFocal();
                candidate.maxFocal = lens.maxFocal();
                candidate.minAperture = lens.minAperture();
            }
            Judgement judgement = judgeCandidate(name, candidate);
            if (!judgement.fits) continue;
            if (!onMount) {
                if (judgement.nameEvidence < 1 || !numbers.shortestFocal) continue;
                judgement.score -= kOtherMount;
            }
            // On a tie the plainer name: "AF-S Nikkor 50mm f/1.4G" before a
            // copy of it with a sample's number.
            const bool plainerTie =
                best && judgement.score == bestJudgement.score && model.size() < catalogue.model(*best).size();
            fits.emplace_back(judgement.score, index);
            if (!best || judgement.score > bestJudgement.score || plainerTie) {
                if (best) runnerUp = bestJudgement.score;
                best = index;
                bestJudgement = judgement;
            } else {
                runnerUp = std::max(runnerUp, judgement.score);
            }
        }

        if (!best) {
            result.reason = "no lens of the catalogue fits \"" + shot.lensModel + "\"";
            return result;
        }
        if ((name.words.size() >= 2 && bestJudgement.nameEvidence < 0.5) ||
            (!name.words.empty() && bestJudgement.nameEvidence == 0)) {
            result.reason = "the nearest lens, " + std::string(catalogue.model(*best)) + ", shares too little of \"" +
                            shot.lensModel + "\"";
            return result;
        }
        // Lenses of several firms that fit the name about equally, none of them
        // the camera's or the named maker's: a guess either way.
        const bool closeRunnerUp = bestJudgement.score - runnerUp < kClose;
        const std::string& firm = catalogue.makerKey(*best);
        if (firm != name.cameraMakerKey && firm != name.brand)
            for (const auto& [score, index] : fits)
                if (bestJudgement.score - score < kClose && catalogue.makerKey(index) != firm) {
                    result.reason = "\"" + shot.lensModel + "\" fits " + std::string(catalogue.model(*best)) + " and " +
                                    std::string(catalogue.model(index)) + " alike";
                    return result;
                }
        LTLens lens = catalogue.readLens(*best);
        if (auto problem = contradiction(lens, shot.focalLength, shot.fNumber)) {
            result.reason = std::move(*problem);
            return result;
        }

        double confidence = 0.45 + 0.35 * bestJudgement.nameEvidence + (numbers.shortestFocal ? 0.2 : 0.0);
        if (closeRunnerUp) confidence *= 0.75;
        if (bestJudgement.score < -kOtherMount / 2) confidence *= 0.7;
        if (const auto body = bodyOf(*best)) result.camera = cameras.fit(*body);
        result.match = LTLensMatch{std::move(lens), std::clamp(confidence, 0.05, 1.0), catalogue.fit(*best)};
        return result;
    } catch (const std::bad_alloc&) {
        LTMatchResult result;
        result.reason = "not enough memory";
        return result;
    }
}
