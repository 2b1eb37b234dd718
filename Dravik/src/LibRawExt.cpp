/*
 * Opens raw data through a byte-counting input, unpacks it with LibRaw and then settles the
 * decoder's colour, black and size records. The input stays in input_, so that unpacking can
 * compare its running counts before and after. The adjustment steps rewrite imgdata in place and
 * fill black_levels, out_cam and scale_mul from it. Some of them build on their own earlier
 * results, such as the maximum less black, so a second run would give different numbers.
 */
#include "LibRawExt.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

LibRawExt::~LibRawExt() = default;

void* LibRawExt::operator new(std::size_t size) {
    void* memory = std::calloc(1, size);
    // An operator new that is not noexcept must not return null, so failure has to throw.
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

// Memory from calloc() has to go back through free(), so this must change together with operator
// new.
void LibRawExt::operator delete(void* memory) noexcept { std::free(memory); }

int LibRawExt::open_counted(std::unique_ptr<dravik::detail::TallyingDatastream> input) {
    // An invalid input is destroyed on return, and the input held before stays in place.
    if (!input->valid()) return LIBRAW_IO_ERROR;
    // Stored before opening, because the decoder keeps only a plain pointer and reads through it
    // again in unpack().
    input_ = std::move(input);
    // Not handed over: recycle() leaves an input it was given alone.
    return open_datastream(input_.get());
}

int LibRawExt::open_counted_file(const char* path) {
    // The decoder's own reader of files (stdio).
    try {
        return open_counted(std::make_unique<dravik::detail::CountingDatastream<LibRaw_bigfile_datastream>>(path));
    } catch (const std::bad_alloc&) {
        // Resets the decoder, so that nothing of a half-done open remains, and reports the failure
        // as a code like other open errors.
        recycle();
        return LIBRAW_UNSUFFICIENT_MEMORY;
    }
}

int LibRawExt::open_counted_buffer(const void* bytes, std::size_t size) {
    if (bytes == nullptr || size == 0) return LIBRAW_IO_ERROR;
    // Whether the bytes are a DNG is not known yet, so only a size above both limits is refused
    // here.
    if (size > static_cast<std::size_t>(LIBRAW_MAX_DNG_RAW_FILE_SIZE) &&
        size > static_cast<std::size_t>(LIBRAW_MAX_NONDNG_RAW_FILE_SIZE))
        return LIBRAW_TOO_BIG;
    try {
        return open_counted(
            std::make_unique<dravik::detail::CountingDatastream<LibRaw_buffer_datastream>>(bytes, size));
    } catch (const std::bad_alloc&) {
        recycle();
        return LIBRAW_UNSUFFICIENT_MEMORY;
    }
}

// The counters run on across calls, so each figure is the difference between a reading before
// unpack() and one after it. The tally is filled in even when unpack() fails. Both JPEG readings
// must be taken on the thread that unpacks.
int LibRawExt::unpack_tallied(dravik::detail::UnpackTally& tally) {
    const dravik::detail::ReadTally readsBefore = input_ ? input_->tally() : dravik::detail::ReadTally{};
    const unsigned errorsBefore = libraw_internal_data.unpacker_data.data_error;
    const dravik::detail::JpegWarnings jpegBefore = dravik::detail::jpegWarningsOnThisThread();

    const int result = unpack();
    const libraw_rawdata_t& raw = imgdata.rawdata;
    const std::uint64_t pixels = static_cast<std::uint64_t>(raw.sizes.raw_width) * raw.sizes.raw_height;
    // One sample per pixel for a mosaic, one per colour for a four-channel image, otherwise 0. At
    // 4000 x 3000 with 3 colours, color4_image gives 36,000,000. The product is 64-bit because two
    // 16-bit sides can overflow an int.
    tally.samples = raw.raw_image != nullptr ? pixels : raw.color4_image != nullptr ? pixels * imgdata.idata.colors : 0;

    if (input_) {
        tally.reads.asked = input_->tally().asked - readsBefore.asked;
        tally.reads.delivered = input_->tally().delivered - readsBefore.delivered;
    }
    const unsigned errorsAfter = libraw_internal_data.unpacker_data.data_error;
    // Should the decoder's counter have been reset meanwhile, the unsigned difference would wrap
    // to a huge number; 0 is reported instead.
    tally.dataErrors = errorsAfter > errorsBefore ? errorsAfter - errorsBefore : 0;
    const dravik::detail::JpegWarnings jpegAfter = dravik::detail::jpegWarningsOnThisThread();
    tally.jpeg.all = jpegAfter.all - jpegBefore.all;
    tally.jpeg.dataEnded = jpegAfter.dataEnded - jpegBefore.dataEnded;
    return result;
}

void LibRawExt::adjust_black_levels() {
    // Cleared first, so that the early return below leaves all levels at 0.
    for (auto& level : black_levels) level = 0;

    const bool mosaicOrMonochrome = imgdata.idata.filters != 0 || imgdata.idata.colors == 1;
    if (imgdata.params.bad_pixels != nullptr || imgdata.params.dark_frame != nullptr ||
        !mosaicOrMonochrome || libraw_internal_data.internal_output_params.zero_is_bad != 0)
        return;

    // Must come before the copy, which reads the per-channel levels this call leaves in cblack.
    // The cast keeps 16 bits, so levels have to fit in 65535.
    adjust_bl();
    for (int c = 0; c < 4; ++c) black_levels[c] = static_cast<std::uint16_t>(imgdata.color.cblack[c]);
}

namespace {

// Output-space matrices indexed by output_color - 1.
const double (*outputSpace(int outputColor))[3] {
    switch (outputColor) {
    case 1: return LibRaw_constants::rgb_rgb;
    case 2: return LibRaw_constants::adobe_rgb;
    case 3: return LibRaw_constants::wide_rgb;
    case 4: return LibRaw_constants::prophoto_rgb;
    case 5: return LibRaw_constants::xyz_rgb;
    case 6: return LibRaw_constants::aces_rgb;
    case 7: return LibRaw_constants::dcip3d65_rgb;
    case 8: return LibRaw_constants::rec2020_rgb;
    default: return nullptr;
    }
}

} // namespace

void LibRawExt::adjust_rgb_cam() {
    // The plain camera matrix is the result for raw colour. Otherwise it still supplies the
    // columns the product below does not reach, such as the fourth for a three-colour camera.
    std::memcpy(out_cam, imgdata.color.rgb_cam, sizeof out_cam);

    const int outputColor = imgdata.params.output_color;
    const bool raw = imgdata.idata.colors == 1 || outputColor < 1 || outputColor > 8;
    auto& rawColor = libraw_internal_data.internal_output_params.raw_color;
    // A flag that is already set is kept, whatever the output colour.
    rawColor = rawColor | (raw ? 1 : 0);
    if (rawColor) return;

    // Not null here: a number outside 1 to 8 has set the raw flag and returned.
    const double(*m)[3] = outputSpace(outputColor);
    const int colors = imgdata.idata.colors < 4 ? imgdata.idata.colors : 4;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < colors; ++j) {
            // The sum is rounded to float after each addition although the products are double; a
            // double accumulator would change the last bits of the result.
            float sum = 0;
            for (int k = 0; k < 3; ++k)
                sum = static_cast<float>(static_cast<double>(sum) +
                                         m[i][k] * static_cast<double>(imgdata.color.rgb_cam[k][j]));
            out_cam[i][j] = sum;
        }
}

void LibRawExt::update_scale_mul() {
    auto& color = imgdata.color;
    float* pre = color.pre_mul;

    // Divides the as-shot balance out of the first three multipliers when it has already been
    // applied. All three camera multipliers must exceed 1e-5, which also rules out division by
    // zero.
    if (color.as_shot_wb_applied != 0 && color.cam_mul[0] > 1e-5 && color.cam_mul[1] > 1e-5 &&
        color.cam_mul[2] > 1e-5)
        for (int c = 0; c < 3; ++c) pre[c] = pre[c] / color.cam_mul[c];

    // Green has to be settled first, since a missing fourth multiplier copies it when there are
    // fewer than four colours.
    if (pre[1] == 0) pre[1] = 1;
    if (pre[3] == 0) pre[3] = imgdata.idata.colors < 4 ? pre[1] : 1;

    const unsigned oldMaximum = color.maximum;
    // From here on the maximum is counted from black, so it must not be reduced again.
    color.maximum = oldMaximum - color.black;

    double smallest = DBL_MAX;
    for (int c = 0; c < 4; ++c)
        if (smallest > pre[c]) smallest = pre[c];

    // Equal maximum and black would leave a range of 0 to divide by. In that case, or with a tiny
    // multiplier, pre_mul stays unscaled and every factor is 1.
    if (smallest > 1e-5 && oldMaximum != color.black) {
        for (int c = 0; c < 4; ++c) {
            pre[c] = static_cast<float>(static_cast<double>(pre[c]) / smallest);
            // With maximum 16383 and black 1023 the range is 15360. A normalised multiplier of 2
            // gives about 8.53, so a black-subtracted value of 7680 reaches 65535.
            scale_mul[c] = static_cast<float>(static_cast<double>(pre[c]) * 65535.0 /
                                              static_cast<double>(color.maximum));
        }
    } else {
        for (auto& factor : scale_mul) factor = 1;
    }

    // Fold a black pattern of at most 2 x 2 cells into the channel blacks.
    unsigned* cblack = color.cblack;
    const unsigned rows = cblack[4], cols = cblack[5];
    if (imgdata.idata.filters > 1000 && (rows == 1 || rows == 2) && (cols == 1 || cols == 2)) {
        for (unsigned c = 0; c < 4; ++c) {
            const unsigned channel = (imgdata.idata.filters >> (2 * c)) & 3;
            // The pattern's cells start at index 6, row by row, and the remainders repeat a
            // smaller pattern over the 2 x 2 block. For c = 2, a 2 x 2 pattern reads cblack[8] and
            // a 1 x 2 pattern reads cblack[6].
            cblack[channel] += cblack[6 + ((c / 2) % rows) * cols + ((c % 2) % cols)];
        }
        // A pattern size of 0 marks it as absent, so that its cells are not counted again.
        cblack[4] = cblack[5] = 0;
    }
}

void LibRawExt::adjust_sizes() {
    // Both records are replaced whole by the copies kept with the raw data, so earlier changes to
    // them do not survive this step.
    imgdata.sizes = imgdata.rawdata.sizes;
    libraw_internal_data.internal_output_params = imgdata.rawdata.ioparams;

    // Turns angles into LibRaw's flip codes. The added 3600 makes negative angles positive: -90
    // becomes 270 and then 5. Codes already in 0 to 7 pass through unchanged.
    const int turn = (static_cast<int>(imgdata.sizes.flip) + 3600) % 360;
    if (turn == 90) imgdata.sizes.flip = 6;
    else if (turn == 270) imgdata.sizes.flip = 5;
    else if (turn == 180) imgdata.sizes.flip = 3;
}

void LibRawExt::fixDngCamXYZ() {
    if (imgdata.idata.dng_version == 0) return;
    const float* cam = imgdata.color.cam_xyz[0];
    // Only the first row decides whether the matrix counts as missing, and only the first row of
    // the DNG matrix must be non-zero and not NaN. The copy then takes all rows.
    if (!(cam[0] == 0 && cam[1] == 0 && cam[2] == 0)) return;
    const float* dng = imgdata.color.dng_color[0].colormatrix[0];
    for (int i = 0; i < 3; ++i)
        if (dng[i] == 0 || std::isnan(dng[i])) return;
    std::memcpy(imgdata.color.cam_xyz, imgdata.color.dng_color[0].colormatrix, sizeof imgdata.color.cam_xyz);
}

void LibRawExt::scale_colors_for_image() {
    // scale_colors() works on the working image; without one there is nothing to scale.
    if (imgdata.rawdata.color4_image != nullptr && imgdata.image != nullptr) scale_colors();
}

void LibRawExt::pseudoinverse(double (*in)[3], double (*out)[3], int size) {
    // A size below 1 gives no rows, and out is left untouched.
    const int rows = size < 1 ? 0 : (size <= 3 ? size : 4);
    double work[3][6] = {};

    for (int i = 0; i < 3; ++i) {
        // Builds the 3 x 3 product of the transposed input with itself, beside an identity matrix.
        // Gauss-Jordan elimination then turns the right half into the inverse.
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < rows; ++k) work[i][j] = std::fma(in[k][i], in[k][j], work[i][j]);
        work[i][i + 3] = 1;
    }

    const double threshold = static_cast<double>(1e-5f);
    for (int i = 0; i < 3; ++i) {
        const double pivot = work[i][i];
        // A pivot within the threshold is not divided by, which keeps zero out of the denominator;
        // the right half is then not a true inverse.
        if (std::fabs(pivot) > threshold)
            for (int j = 0; j < 6; ++j) work[i][j] /= pivot;
        for (int k = 0; k < 3; ++k) {
            if (k == i) continue;
            // Saved first, because the loop overwrites work[k][i] when j reaches i.
            const double factor = work[k][i];
            for (int j = 0; j < 6; ++j) work[k][j] = std::fma(-work[i][j], factor, work[k][j]);
        }
    }

    for (int k = 0; k < rows; ++k)
        for (int j = 0; j < 3; ++j) {
            // Multiplies the inverse by the input row. For a diagonal input of 2, 4, 5 the inverse
            // holds 1/4, 1/16, 1/25, so out[0][0] is 2/4 = 0.5.
            double sum = 0;
            for (int m = 0; m < 3; ++m) sum += work[j][m + 3] * in[k][m];
            out[k][j] = sum;
        }
}
