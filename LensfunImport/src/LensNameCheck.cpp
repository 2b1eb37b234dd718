#include "LensNameCheck.h"

#include <Common/Utf8.h>

#include <cstdio>

namespace lenticor::import {

namespace {

std::string codePointText(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", value);
    return text;
}

// Assumes well-formed UTF-8.
std::optional<std::string> controlCharacterProblem(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte == 0) return "holds a NUL character";
        if (byte < 0x20 || byte == 0x7F) return "holds the control character " + codePointText(byte);
        // C1 controls, U+0080 to U+009F, are C2 80 to C2 9F in well-formed UTF-8.
        if (byte == 0xC2 && i + 1 < name.size()) {
            const auto next = static_cast<unsigned char>(name[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return "holds the control character " + codePointText(next);
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> nameTextProblem(std::string_view name) {
    if (!common::isValidUtf8(name)) return "is not valid UTF-8";
    return controlCharacterProblem(name);
}

std::optional<std::string> lensNameProblem(std::string_view name) {
    if (!common::isValidUtf8(name)) return "is not valid UTF-8";
    if (name.find("#;") != std::string_view::npos)
        return "holds \"#;\", which separates maker and model in the archive";
    return controlCharacterProblem(name);
}

} // namespace lenticor::import
