#pragma once

#include <Lenticor/LTCatalogueContext.h>
#include <Lenticor/LTLens.h>

#include <pugixml.hpp>

namespace lenticor::import {

// What lensfun's XML says beyond the lens records, for the catalogue's
// companion file. Each throws ElementError (ElementText.h) at the element
// whose value cannot be taken: a name as lens names are refused, a crop factor
// or aspect ratio that is not a positive number, a centre that is not finite.
// Where an element may appear once but appears more often, the last one
// counts, as with names.

// The fit of the <lens> `element`, whose record is `lens`: every <mount>, the
// <cropfactor>, <aspect-ratio> ("3:2" or a number), <center x= y=> and <type>.
LTLensFit lensFitFromElement(const pugi::xml_node& element, const LTLens& lens);

// A <camera>: untranslated <maker> and <model> (required) and <variant>, its
// <mount> and <cropfactor>.
LTCameraFit cameraFromElement(const pugi::xml_node& element);

// A <mount> of the database's top level: its untranslated <name> (required)
// and every <compat>.
LTMountFit mountFromElement(const pugi::xml_node& element);

} // namespace lenticor::import
