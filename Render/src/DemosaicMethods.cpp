/*
 * One table, kMethods, answers the lookup by name, the "auto" choice and the list of names, so a
 * new method needs only a row there. The order of rows is the order of preference for "auto". The
 * bilinear row accepts every pattern, so "auto" always finds a method, and a row placed after it
 * would never be chosen that way.
 */
#include "DemosaicMethod.h"

#include "GbtfResidualDemosaic.h"
#include "WeightedAverageDemosaic.h"
#include "XTransDirectionalDemosaic.h"

#include <array>

namespace render {
namespace {

bool anyPattern(const CfaPattern&) { return true; }

struct KnownMethod {
    std::string_view name;
    std::string_view patterns;  // what it demosaics, for the refusal
    bool (*demosaics)(const CfaPattern&);
    std::unique_ptr<DemosaicMethod> (*make)(const CfaPattern&);
};

template <typename Method>
std::unique_ptr<DemosaicMethod> make(const CfaPattern& pattern) {
    return std::make_unique<Method>(pattern);
}

// "auto" takes the first that demosaics the pattern.
constexpr std::array kMethods{
    KnownMethod{"x-trans-directional", "X-Trans patterns", isXTransLike, make<XTransDirectionalDemosaic>},
    KnownMethod{"gbtf-ri", "2 x 2 Bayer patterns", isTwoByTwoBayer, make<GbtfResidualDemosaic>},
    KnownMethod{"bilinear", "every pattern", anyPattern, make<WeightedAverageDemosaic>},
};

}  // namespace

std::unique_ptr<DemosaicMethod> makeDemosaicMethod(std::string_view name, const CfaPattern& pattern,
                                                   std::string& error) {
    for (const KnownMethod& method : kMethods) {
        // For "auto" the pattern decides and unsuitable rows are passed over. For a given name
        // only the name is compared, so a known method on the wrong pattern gets the refusal below
        // rather than the unknown-name error.
        if (name == "auto" ? !method.demosaics(pattern) : name != method.name) continue;
        if (!method.demosaics(pattern)) {
            error = "the demosaic method " + std::string(name) + " works on " + std::string(method.patterns) +
                    " only, not on this sensor's";
            return nullptr;
        }
        return method.make(pattern);
    }
    std::string names;
    // Each name brings its own leading comma, so that the list reads on from the literal "auto" in
    // the message.
    for (const std::string& known : knownDemosaicNames()) names += ", " + known;
    error = "there is no demosaic method " + std::string(name) + " (auto" + names + ")";
    return nullptr;
}

// Builds the chosen method just to ask its name, so the answer is what the method itself reports,
// not the table's entry.
std::string automaticDemosaicName(const CfaPattern& pattern) {
    std::string error;
    const auto method = makeDemosaicMethod("auto", pattern, error);
    return method ? method->name() : std::string();
}

std::vector<std::string> knownDemosaicNames() {
    std::vector<std::string> names;
    for (const KnownMethod& method : kMethods) names.emplace_back(method.name);
    return names;
}

}  // namespace render
