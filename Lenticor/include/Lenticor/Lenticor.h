/*
 * Gathers the library's public headers into one include and declares its two version symbols with
 * C linkage.
 */
#pragma once

#include <Lenticor/Export.h>
#include <Lenticor/LTArchivable.h>
#include <Lenticor/LTArchiveIndex.h>
#include <Lenticor/LTArchiveOutcome.h>
#include <Lenticor/LTArchiveVerification.h>
#include <Lenticor/LTCatalogueContext.h>
#include <Lenticor/LTFuzzyString.h>
#include <Lenticor/LTLens.h>
#include <Lenticor/LTLensCalibDistortionAttr.h>
#include <Lenticor/LTLensCalibTCAAttr.h>
#include <Lenticor/LTLensCalibVignettingAttr.h>
#include <Lenticor/LTLensEntry.h>
#include <Lenticor/LTLensMatcher.h>
#include <Lenticor/LTLenticor.h>

extern "C" {
/* Being extern, both are declarations alone, so including this from many sources defines nothing
   twice. */
LENTICOR_EXPORT extern const double LenticorVersionNumber;
LENTICOR_EXPORT extern const unsigned char LenticorVersionString[];
}
