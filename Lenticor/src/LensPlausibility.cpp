/*
 * Looks over the numbers of a lens and describes the first one that lies outside its limits, or
 * returns nothing when none does. Small checkers for single values return either a finished
 * message or nullopt, and their callers hand the first message straight up, so nullopt means "go
 * on". The lens's own focal lengths and apertures are looked at first, then the distortion, TCA
 * and vignetting lists, record by record. The order therefore decides which problem is named when
 * a lens has several.
 */
#include "LensPlausibility.h"

#include <Lenticor/LTArchiveVerification.h>

#include <Common/NumberText.h>

#include <cmath>
#include <cstddef>
#include <string_view>
#include <vector>

namespace lenticor::detail {

namespace {

std::string number(float value) { return common::decimalText(common::shortestDecimal(value)); }

// 0 (unknown) or within [smallest, largest].
bool unknownOrWithin(float value, float smallest, float largest) {
    // NaN equals nothing and fails both range comparisons, so it comes out as false and is
    // reported. Negative zero equals 0.0f and passes as unknown.
    return value == 0.0f || (value >= smallest && value <= largest);
}

std::optional<std::string> checkFocal(std::string_view what, float value) {
    // Both ends belong to the range. With limits of 0.5 and 10000, 0.5 passes, while 0.3 is
    // neither 0 nor within them and gives "minFocal is 0.3, not 0 or 0.5 to 10000 mm".
    if (unknownOrWithin(value, LTSmallestPlausibleFocal, LTLargestPlausibleFocal)) return std::nullopt;
    return std::string(what) + " is " + number(value) + ", not 0 or " + number(LTSmallestPlausibleFocal) + " to " +
           number(LTLargestPlausibleFocal) + " mm";
}

std::optional<std::string> checkAperture(std::string_view what, float value) {
    if (unknownOrWithin(value, LTSmallestPlausibleAperture, LTLargestPlausibleAperture)) return std::nullopt;
    return std::string(what) + " is " + number(value) + ", not 0 or f/" + number(LTSmallestPlausibleAperture) +
           " to f/" + number(LTLargestPlausibleAperture);
}

std::optional<std::string> checkDistance(std::string_view what, float value) {
    // Zero is simply the lower end here, with no gap above it as there is for focal lengths and
    // apertures. NaN fails both comparisons and is reported.
    if (value >= 0.0f && value <= LTLargestPlausibleDistance) return std::nullopt;
    return std::string(what) + " is " + number(value) + ", not 0 to " + number(LTLargestPlausibleDistance) + " m";
}

std::optional<std::string> checkModelCode(std::string_view what, std::int32_t code) {
    // The code is signed, so a negative one has to be ruled out as well as one that is too large.
    if (code >= 0 && code <= LTLargestPlausibleModelCode) return std::nullopt;
    return std::string(what) + " has model code " + std::to_string(code) + ", not 0 to " +
           std::to_string(LTLargestPlausibleModelCode);
}

std::optional<std::string> checkTerms(std::string_view what, const std::optional<std::vector<float>>& terms) {
    if (!terms) return std::nullopt;
    // Terms are numbered from 0 in the message, while modelLabel numbers records from 1: index 1
    // is "term 1" here but "model 2" there.
    for (std::size_t i = 0; i < terms->size(); ++i) {
        const float term = (*terms)[i];
        // Written so that NaN fails too.
        if (!(std::fabs(term) <= LTLargestPlausibleTerm))
            return std::string(what) + " has term " + std::to_string(i) + " = " + number(term) + ", beyond ±" +
                   number(LTLargestPlausibleTerm);
    }
    return std::nullopt;
}

// "distortion model 2 of 5"
std::string modelLabel(std::string_view kind, std::size_t index, std::size_t count) {
    return std::string(kind) + " model " + std::to_string(index + 1) + " of " + std::to_string(count);
}

// Checks the records in order, and within a record the model code, then what is special to its
// kind, then the terms. `checkOne` gets the label and the record and returns a message or nullopt
// like the other checkers. An absent list has nothing to check and passes.
template <class Record, class CheckOne>
std::optional<std::string> checkList(std::string_view kind, const std::optional<std::vector<Record>>& records,
                                     CheckOne checkOne) {
    if (!records) return std::nullopt;
    for (std::size_t i = 0; i < records->size(); ++i) {
        const Record& record = (*records)[i];
        const std::string label = modelLabel(kind, i, records->size());
        if (auto problem = checkModelCode(label, record.model())) return problem;
        if (auto problem = checkOne(label, record)) return problem;
        if (auto problem = checkTerms(label, record.terms())) return problem;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> implausibleValue(const LTLens& lens) {
    if (auto problem = checkFocal("minFocal", lens.minFocal())) return problem;
    if (auto problem = checkFocal("maxFocal", lens.maxFocal())) return problem;
    if (auto problem = checkAperture("minAperture", lens.minAperture())) return problem;
    if (auto problem = checkAperture("maxAperture", lens.maxAperture())) return problem;

    using Distortion = LTLensCalibDistortionAttr;
    using Tca = LTLensCalibTCAAttr;
    using Vignetting = LTLensCalibVignettingAttr;
    if (auto problem = checkList("distortion", lens.distortionCorr(),
                                 [](const std::string& label, const Distortion& record) {
                                     // The label becomes the start of the message: "distortion
                                     // model 2 of 5's focal is ...".
                                     if (auto bad = checkFocal(label + "'s focal", record.focal())) return bad;
                                     return checkFocal(label + "'s realFocal", record.realFocal());
                                 }))
        return problem;
    if (auto problem = checkList("TCA", lens.tcaCorr(), [](const std::string& label, const Tca& record) {
            return checkFocal(label + "'s focal", record.focal());
        }))
        return problem;
    // This is the last check, so its result is the answer for the whole lens: nullopt here means
    // that everything before it passed too.
    return checkList("vignetting", lens.vignettingCorr(), [](const std::string& label, const Vignetting& record) {
        if (auto bad = checkFocal(label + "'s focal", record.focal())) return bad;
        if (auto bad = checkAperture(label + "'s aperture", record.aperture())) return bad;
        return checkDistance(label + "'s distance", record.distance());
    });
}

} // namespace lenticor::detail

std::optional<std::string> LTLensPlausibilityProblem(const LTLens& lens) { return lenticor::detail::implausibleValue(lens); }
