/*
 * Turns one calibration element of the XML into a calibration record. Each converter looks up the
 * model name in its own table of forms, then uses the form found both for the numeric code and for
 * placing the terms. Numbers pass through numberAttribute, which keeps absent apart from
 * unreadable: absence may give a default, bad text throws. The tables are constant and nothing
 * else is shared, so the converters can be called in any order. Failures carry no position; the
 * callers in this import wrap them in an ElementError that names the element.
 */
#include "LensfunCalibration.h"

#include "XmlText.h"

#include <Common/PrintableText.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace lenticor::import {

namespace {

// Codes and term order follow lensfun's C interface (lfDistortionModel,
// lfTCAModel, lfVignettingModel and the Terms arrays of its calibration
// structs); defaults are the ones its documentation gives for each attribute.
constexpr std::array<TermSlot, 1> kPoly3Distortion{{{"k1", 0, 0.0f}}};
constexpr std::array<TermSlot, 2> kPoly5Distortion{{{"k1", 0, 0.0f}, {"k2", 1, 0.0f}}};
constexpr std::array<TermSlot, 3> kPtLensDistortion{{{"a", 0, 0.0f}, {"b", 1, 0.0f}, {"c", 2, 0.0f}}};

constexpr std::array<TermSlot, 2> kLinearTca{{{"kr", 0, 1.0f}, {"kb", 1, 1.0f}}};
// Only vr and vb default to 1, so an element giving just br and bb yields 1, 1, 0, 0, br, bb.
constexpr std::array<TermSlot, 6> kPoly3Tca{
    {{"vr", 0, 1.0f}, {"vb", 1, 1.0f}, {"cr", 2, 0.0f}, {"cb", 3, 0.0f}, {"br", 4, 0.0f}, {"bb", 5, 0.0f}}};

constexpr std::array<TermSlot, 3> kPaVignetting{{{"k1", 0, 0.0f}, {"k2", 1, 0.0f}, {"k3", 2, 0.0f}}};

// The forms hold spans over the arrays above, which must therefore have static storage. The empty
// span of "none" leaves all its terms zero.
const std::array<ModelForm, 4> kDistortionForms{{
    {"none", 0, {}},
    {"poly3", 1, kPoly3Distortion},
    {"poly5", 2, kPoly5Distortion},
    {"ptlens", 3, kPtLensDistortion},
}};
const std::array<ModelForm, 3> kTcaForms{{
    {"none", 0, {}},
    {"linear", 1, kLinearTca},
    {"poly3", 2, kPoly3Tca},
}};
const std::array<ModelForm, 2> kVignettingForms{{
    {"none", 0, {}},
    {"pa", 1, kPaVignetting},
}};

// Returns a reference into `forms`, so the table passed must outlive the result; the static ones
// here do. The name is decoded first because the document is parsed with its character references
// left in place.
const ModelForm& requireForm(const pugi::xml_node& element, std::span<const ModelForm> forms) {
    const pugi::xml_attribute name = element.attribute("model");
    if (!name) throw std::invalid_argument(std::string("<") + element.name() + "> has no model attribute");
    const std::string value = decodeXmlText(name.value()).value_or(name.value());
    const ModelForm* form = findForm(forms, value);
    if (form == nullptr)
        throw std::invalid_argument(std::string("unknown ") + element.name() + " model \"" +
                                    common::printableText(value) + "\"");
    return *form;
}

float requireNumber(const pugi::xml_node& element, const char* name) {
    const auto value = numberAttribute(element, name);
    if (!value)
        throw std::invalid_argument(std::string("<") + element.name() + "> has no " + name + " attribute");
    return *value;
}

// All `count` terms of a model: the XML values in lensfun's order, defaults
// for those left out, zeros past the model's own terms.
std::vector<float> termsOf(const pugi::xml_node& element, const ModelForm& form, std::size_t count) {
    std::vector<float> terms(count, 0.0f);
    // at() throws std::out_of_range, which the handlers for std::invalid_argument do not catch, so
    // `count` must exceed every index in the form. With count 3, a ptlens element giving only
    // b="0.02" yields 0, 0.02, 0.
    for (const TermSlot& slot : form.terms)
        terms.at(slot.index) = numberAttribute(element, slot.attribute).value_or(slot.defaultValue);
    return terms;
}

} // namespace

std::span<const ModelForm> distortionForms() { return kDistortionForms; }
std::span<const ModelForm> tcaForms() { return kTcaForms; }
std::span<const ModelForm> vignettingForms() { return kVignettingForms; }

// The comparison is exact, including case. The pointer returned points into the caller's table.
const ModelForm* findForm(std::span<const ModelForm> forms, std::string_view name) {
    for (const ModelForm& form : forms)
        if (form.name == name) return &form;
    return nullptr;
}

std::optional<float> numberAttribute(const pugi::xml_node& element, const char* name) {
    const pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute) return std::nullopt;
    // A value that is no text (a reference beyond Unicode) is no number either.
    const auto value = finiteNumber(decodeXmlText(attribute.value()).value_or("&"));
    // The message quotes the raw attribute text, since decoding may be what failed.
    if (!value)
        throw std::invalid_argument(std::string("attribute ") + name + "=\"" +
                                    common::printableText(attribute.value()) + "\" is not a finite number");
    return value;
}

LTLensCalibDistortionAttr distortionFromElement(const pugi::xml_node& element, std::optional<float> realFocal) {
    const ModelForm& form = requireForm(element, kDistortionForms);
    LTLensCalibDistortionAttr attr;
    attr.setModel(form.code);
    attr.setFocal(requireNumber(element, "focal"));
    // Reads the focal length back from the record, so setFocal must come first. With focal 50 and
    // no measured value, the real focal length becomes 50 too.
    attr.setRealFocal(realFocal.value_or(attr.focal()));
    attr.setTerms(termsOf(element, form, LTLensCalibDistortionAttr::termCount));
    return attr;
}

LTLensCalibTCAAttr tcaFromElement(const pugi::xml_node& element) {
    const ModelForm& form = requireForm(element, kTcaForms);
    LTLensCalibTCAAttr attr;
    attr.setModel(form.code);
    attr.setFocal(requireNumber(element, "focal"));
    attr.setTerms(termsOf(element, form, LTLensCalibTCAAttr::termCount));
    return attr;
}

LTLensCalibVignettingAttr vignettingFromElement(const pugi::xml_node& element) {
    const ModelForm& form = requireForm(element, kVignettingForms);
    LTLensCalibVignettingAttr attr;
    attr.setModel(form.code);
    attr.setFocal(requireNumber(element, "focal"));
    // Aperture and distance are required along with focal because setCalibrations compares all
    // three to decide whether a later model replaces an earlier one.
    attr.setAperture(requireNumber(element, "aperture"));
    attr.setDistance(requireNumber(element, "distance"));
    attr.setTerms(termsOf(element, form, LTLensCalibVignettingAttr::termCount));
    return attr;
}

} // namespace lenticor::import
