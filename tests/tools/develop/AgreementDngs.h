#pragma once
// DNG files of our own for the agreement test: one scene of gradients, hard
// edges, thin lines, saturated colours and a blown highlight, mosaicked for
// each layout, so that a picture misplaced by a pixel or turned the wrong way
// shows.

#include "DngWriter.h"

#include <string>
#include <vector>

namespace tests::tools::develop {

struct AgreementDng {
    std::string name;
    tests::helpers::DngDescription description;
};

// A Bayer mosaic with masked borders, a default crop at odd offsets and a
// quarter turn clockwise; X-Trans turned counter-clockwise; demosaiced linear
// data turned half way; a monochrome sensor mirrored. All with an as-shot
// neutral and a colour matrix, black levels where the layout has one.
std::vector<AgreementDng> agreementDngs();

} // namespace tests::tools::develop
