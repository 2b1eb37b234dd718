/*
 * Builds one fixed context and flattens a context to text, so that a round trip can be checked
 * with one string comparison. The sample mixes ordinary entries with empty strings, empty lists
 * and non-ASCII names. The text takes lenses, cameras and mounts in stored order, so a list that
 * comes back reordered differs too.
 */
#pragma once

// A catalogue context of every kind of value, and the whole of a context as
// one text, for tests that compare what was written with what was read.

#include <Lenticor/LTCatalogueContext.h>

#include <cstdio>
#include <string>

namespace tests::lenticor {

inline LTCatalogueContext sampleCatalogueContext() {
    LTCatalogueContext context;
    context.lenses.push_back({"Olympus", "Olympus M.Zuiko Digital 17mm f/1.8", {"Micro 4/3 System"}, 2.0f,
                              4.0f / 3.0f, 0, 0, ""});
    context.lenses.push_back({"Ωmega", "Ωmega 8mm f/3.5 Fisheye", {"Canon EF", "Nikon F AF", "M42"}, 1.534f, 1.5f,
                              -0.0198f, 0.0593f, "equisolid"});
    // An entry of empty strings, no mounts and zeros, so that a reader or writer that drops blank
    // entries shows up in the comparison.
    context.lenses.push_back({"", "", {}, 0, 0, 0, 0, ""});
    context.cameras.push_back({"Olympus Imaging Corp.", "E-P2", "", "Micro 4/3 System", 2.0f});
    context.cameras.push_back({"Panasonic", "DMC-LX100", "4:3", "panasonicLX100", 2.2f});
    context.mounts.push_back({"Micro 4/3 System", {"M42", "M39/1", "Generic"}});
    context.mounts.push_back({"Generic", {}});
    return context;
}

// Every field, numbers exactly (as hexadecimal floats).
inline std::string contextText(const LTCatalogueContext& context) {
    std::string text;
    const auto number = [&text](float value) {
        char digits[40];
        // A float widens to double without loss, and its hexadecimal form is under 20 characters,
        // so 40 never cuts it short.
        std::snprintf(digits, sizeof digits, " %a", static_cast<double>(value));
        text += digits;
    };
    const auto names = [&text](const std::vector<std::string>& list) {
        text += " [";
        // The brackets keep an empty list, [], apart from a list with one empty name, [<>].
        for (const std::string& name : list) text += "<" + name + ">";
        text += "]";
    };
    for (const LTLensFit& lens : context.lenses) {
        text += "lens <" + lens.maker + "> <" + lens.model + ">";
        names(lens.mounts);
        number(lens.cropFactor);
        number(lens.aspectRatio);
        number(lens.centreX);
        number(lens.centreY);
        text += " <" + lens.type + ">\n";
    }
    for (const LTCameraFit& camera : context.cameras) {
        text += "camera <" + camera.maker + "> <" + camera.model + "> <" + camera.variant + "> <" + camera.mount + ">";
        number(camera.cropFactor);
        text += "\n";
    }
    for (const LTMountFit& mount : context.mounts) {
        text += "mount <" + mount.name + ">";
        names(mount.compatible);
        text += "\n";
    }
    return text;
}

} // namespace tests::lenticor
