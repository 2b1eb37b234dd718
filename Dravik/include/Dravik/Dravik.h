/*
 * Gathers the library's public headers behind one include and declares its version constants with
 * C linkage.
 */
#pragma once

#include <Dravik/ColorTemperature.h>
#include <Dravik/DVKPreviewOutcome.h>
#include <Dravik/DVKRawDevelop.h>
#include <Dravik/Export.h>
#include <Dravik/SimdTypes.h>

extern "C" {
DRAVIK_EXPORT extern const double DravikVersionNumber;
DRAVIK_EXPORT extern const unsigned char DravikVersionString[];
}
