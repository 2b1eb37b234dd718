#pragma once
// The ground truth laid out again as a colour-filter mosaic and described as
// an uncompressed 16-bit DNG whose camera space is linear sRGB: black 0, white
// 65535, as-shot neutral 1 1 1, so that a converter reading it applies no
// balance and no scaling and its output compares with the truth directly.

#include "DemosaicGroundTruth.h"
#include "DngWriter.h"

#include <string>
#include <vector>

namespace bench {

// The Bayer pattern the truth is laid out in.
tests::helpers::CfaPattern bayerRggb();

// The 6x6 X-Trans pattern, rows GGRGGB / GGBGGR / BRGRBG / GGBGGR / GGRGGB / RBGBRG.
tests::helpers::CfaPattern xtransPattern();

// Why `pattern` is not a usable X-Trans cell (20 greens, 8 reds and 8 blues in
// 36, every row and column holding all three colours); empty when it is.
std::string xtransPatternFault(const tests::helpers::CfaPattern& pattern);

// Scales `truth` so that the brightest sample of each mosaic of `patterns` is
// 1 (values beyond 1 clip there) and quantises it to the DNGs' 16-bit steps;
// returns the factor. A dark picture then spans the range, so that its errors
// weigh in the sRGB encoding as a bright one's do; and a mosaic whose brightest
// sample lay a little below white would be taken by converters (ours and
// LibRaw's) as saturating there and rescaled, which is no demosaic error.
float brightenForMosaics(TruthPicture& truth, const std::vector<tests::helpers::CfaPattern>& patterns);

// The DNG of `truth` sampled through `pattern`.
tests::helpers::DngDescription mosaicDng(const TruthPicture& truth, const tests::helpers::CfaPattern& pattern);

}  // namespace bench
