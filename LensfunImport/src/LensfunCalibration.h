#pragma once

#include <Lenticor/LTLensCalibDistortionAttr.h>
#include <Lenticor/LTLensCalibTCAAttr.h>
#include <Lenticor/LTLensCalibVignettingAttr.h>

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace lenticor::import {

// Where one XML attribute of a calibration element goes among a model's terms,
// and the value it takes when the element leaves it out.
struct TermSlot {
    const char* attribute;
    std::size_t index;
    float defaultValue;
};

// One correction model as lensfun's XML names it, the number lensfun's C
// interface gives it, and the order of its terms in that interface.
struct ModelForm {
    std::string_view name;
    std::int32_t code;
    std::span<const TermSlot> terms;
};

// The three kinds of calibration, each with every model this import knows.
std::span<const ModelForm> distortionForms();
std::span<const ModelForm> tcaForms();
std::span<const ModelForm> vignettingForms();

// The form called `name` among `forms`, or nothing for a model we do not know.
const ModelForm* findForm(std::span<const ModelForm> forms, std::string_view name);

// Parses one attribute of `element` as a finite number; nothing when it is
// absent. Throws std::invalid_argument naming the attribute when its text is
// not a number (surrounding blanks and a leading '+' are allowed).
std::optional<float> numberAttribute(const pugi::xml_node& element, const char* name);

// Convert the attributes of a <distortion>, <tca> or <vignetting> element.
// Throw std::invalid_argument with one sentence when the model is unknown,
// a required attribute (model, focal; aperture and distance for vignetting)
// is missing, or a value is not a finite number. `realFocal` is the measured
// focal length of the lens at this nominal one, when the database gives it.
LTLensCalibDistortionAttr distortionFromElement(const pugi::xml_node& element, std::optional<float> realFocal);
LTLensCalibTCAAttr tcaFromElement(const pugi::xml_node& element);
LTLensCalibVignettingAttr vignettingFromElement(const pugi::xml_node& element);

} // namespace lenticor::import
