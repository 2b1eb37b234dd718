/*
 * Opens a raw file or buffer with the decoder, unpacks its sensor data and copies the layout,
 * metadata and colour data into members. One of the setup functions must succeed before unpack(),
 * which runs the decoder's adjustments first and then the copying steps. The sensor buffer stays
 * in the decoder and is handed out by pointer, while the copied values are the object's own. A
 * failed open or unpack ends in cleanup(), after which setup can be tried again.
 */
#include <Dravik/DVKRawDevelop.h>

#include <Common/RawKinds.h>

#include "LibRawExt.h"
#include "RawFileCheck.h"
#include "TextConversion.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The decoder's colour table for files whose filters value is 1.
constexpr std::int8_t kFixedPattern[16][16] = {
    {2, 1, 1, 3, 2, 3, 2, 0, 3, 2, 3, 0, 1, 2, 1, 0}, {0, 3, 0, 2, 0, 1, 3, 1, 0, 1, 1, 2, 0, 3, 3, 2},
    {2, 3, 3, 2, 3, 1, 1, 3, 3, 1, 2, 1, 2, 0, 0, 3}, {0, 1, 0, 1, 0, 2, 0, 2, 2, 0, 3, 0, 1, 3, 2, 1},
    {3, 1, 1, 2, 0, 1, 0, 2, 1, 3, 1, 3, 0, 1, 3, 0}, {2, 0, 0, 3, 3, 2, 3, 1, 2, 0, 2, 0, 3, 2, 2, 1},
    {2, 3, 3, 1, 2, 1, 2, 1, 2, 1, 1, 2, 3, 0, 0, 1}, {1, 0, 0, 2, 3, 0, 0, 3, 0, 3, 0, 3, 2, 1, 2, 3},
    {2, 3, 3, 1, 1, 2, 1, 0, 3, 2, 3, 0, 2, 3, 1, 3}, {1, 0, 2, 0, 3, 0, 3, 2, 0, 1, 1, 2, 0, 1, 0, 2},
    {0, 1, 1, 3, 3, 2, 2, 1, 1, 3, 3, 0, 2, 1, 3, 2}, {2, 3, 2, 0, 0, 1, 3, 0, 2, 0, 1, 2, 3, 0, 1, 0},
    {1, 3, 1, 2, 3, 2, 3, 2, 0, 2, 0, 1, 1, 0, 3, 0}, {0, 2, 0, 3, 1, 0, 0, 1, 1, 3, 3, 2, 3, 2, 2, 1},
    {2, 1, 3, 2, 3, 1, 2, 1, 0, 3, 0, 2, 0, 2, 0, 2}, {0, 3, 1, 0, 0, 2, 0, 3, 2, 1, 3, 1, 1, 3, 1, 3},
};

// As-shot multipliers of a four-colour camera that records no red and blue.
constexpr simd_float4 kFourColourDefaultBalance = {{2.1069958f, 1.04f, 1.3212904f, 1.04f}};

template <std::size_t N>
std::optional<std::string> decoderText(const char (&field)[N]) {
    // The array reference lets N be deduced, so the field's full size goes along with it.
    return dravik::detail::utf8Text(field, N);
}

bool hasText(const std::optional<std::string>& text) { return text.has_value() && !text->empty(); }

template <std::size_t N>
bool firstByteSet(const char (&field)[N]) {
    return field[0] != '\0';
}

// Degrees, minutes and seconds to decimal degrees: {48, 30, 36} gives 48 + 0.5 + 0.01 = 48.51. The
// hemisphere is kept apart in the reference letters, so no sign is applied here.
double degrees(const float (&dms)[3]) {
    return (static_cast<double>(dms[1]) / 60 + static_cast<double>(dms[0])) + static_cast<double>(dms[2]) / 3600;
}

} // namespace

void DVKRawDevelop::DecoderDeleter::operator()(LibRawExt* decoder) const noexcept {
    decoder->recycle();
    delete decoder;
}

DVKRawDevelop::DVKRawDevelop() { std::memcpy(cfa_, kFixedPattern, sizeof cfa_); }

DVKRawDevelop::~DVKRawDevelop() { cleanup(); }

DVKRawDevelop::DVKRawDevelop(DVKRawDevelop&&) noexcept = default;
// The decoder moves by pointer, so the buffer that unpack() returned stays valid.
DVKRawDevelop& DVKRawDevelop::operator=(DVKRawDevelop&&) noexcept = default;

// Shared end of the open paths. A failure drops the decoder, because a leftover one would make
// every later setup return false at its rawProcessor_ check.
bool DVKRawDevelop::adoptOpenResult(int result) {
    if (result == LIBRAW_SUCCESS) return true;
    cleanup();
    return false;
}

// Refuses to replace an open decoder; cleanup() has to come first. This overload stores no owner
// for the bytes, unlike the shared_ptr overload below.
bool DVKRawDevelop::setupWithRawData(const std::uint8_t* bytes, std::size_t length) {
    if (rawProcessor_) return false;
    try {
        rawProcessor_.reset(new LibRawExt());
        return adoptOpenResult(rawProcessor_->open_counted_buffer(bytes, length));
    } catch (...) {
        cleanup();
        return false;
    }
}

bool DVKRawDevelop::setupWithRawData(std::shared_ptr<const std::vector<std::uint8_t>> data) {
    if (!data || rawProcessor_) return false;
    if (!setupWithRawData(data->data(), data->size())) return false;
    // Kept only after a successful open, so a failed setup leaves no reference to the caller's
    // data.
    ownedRawData_ = std::move(data);
    return true;
}

bool DVKRawDevelop::setupWithRawFile(const std::optional<std::string>& path) {
    // A path with an embedded NUL would name a different file than the caller's.
    if (!path || path->find('\0') != std::string::npos || rawProcessor_) return false;
    // Looked at before the decoder opens it: opening a FIFO would block.
    if (dravik::detail::rawFileProblem(*path)) return false;
    try {
        rawProcessor_.reset(new LibRawExt());
        if (!adoptOpenResult(rawProcessor_->open_counted_file(path->c_str()))) return false;
        rawFilePath_ = path;
        return true;
    } catch (...) {
        cleanup();
        return false;
    }
}

// Returns a pointer into the decoder's own buffer, which ends with cleanup() or the object. A
// decoder error or an exception closes the file and gives null.
const std::uint16_t* DVKRawDevelop::unpack() {
    if (!rawProcessor_) return nullptr;
    try {
        LibRawExt& decoder = *rawProcessor_;
        dravik::detail::UnpackTally tally;
        if (decoder.unpack_tallied(tally) != LIBRAW_SUCCESS) {
            cleanup();
            return nullptr;
        }
        // A short read does not fail the unpack: the verdict is stored in the report and the work
        // goes on.
        sensorDataReport_ = dravik::detail::judgeSensorData(tally);
        decoder.adjust_to_raw_inset_crop(1, 0.55f);

        // These run before the copying below, since loadAuxiliary() reads the black levels, scale
        // factors and out_cam, and copyLayout() the sizes.
        decoder.adjust_black_levels();
        decoder.adjust_rgb_cam();
        decoder.update_scale_mul();
        decoder.adjust_sizes();
        decoder.fixDngCamXYZ();

        // copyLayout() goes first: it sets orientation_, which mapOrientation() rewrites, and
        // filters_, which picks the data type below.
        copyLayout();
        copyShootingMetadata();
        mapOrientation();
        loadAuxiliary();

        const libraw_rawdata_t& raw = decoder.imgdata.rawdata;
        if (raw.raw_image != nullptr) {
            if (filters_ == common::kXTransPattern) {
                std::memcpy(xtrans_, decoder.imgdata.idata.xtrans, sizeof xtrans_);
                rawDataType_ = common::kXTransMosaicRawData;
            } else {
                rawDataType_ = common::kMosaicRawData;
            }
            return raw.raw_image;
        }
        if (raw.color4_image != nullptr) {
            rawDataType_ = common::kFourChannelRawData;
            // Four samples per pixel, interleaved; element [0] is the first pixel and decays to a
            // pointer to its first sample.
            return raw.color4_image[0];
        }
        // Neither buffer is present. The caller gets null, but the decoder stays open and the
        // copied metadata remains filled in.
        return nullptr;
    } catch (...) {
        cleanup();
        return nullptr;
    }
}

void DVKRawDevelop::copyLayout() {
    const libraw_data_t& data = rawProcessor_->imgdata;
    const libraw_image_sizes_t& sizes = data.sizes;
    filters_ = data.idata.filters;
    rawWidth_ = sizes.raw_width;
    rawHeight_ = sizes.raw_height;
    imageWidth_ = sizes.width;
    // Compared as unsigned: a top margin beyond the frame wraps and leaves the height as it is.
    const std::uint64_t rowsBelowMargin =
        static_cast<std::uint64_t>(sizes.raw_height) - static_cast<std::uint64_t>(sizes.top_margin);
    // With 4000 raw rows, a top margin of 20 and a height of 3990, only 3980 rows are kept.
    imageHeight_ = std::min<std::uint64_t>(sizes.height, rowsBelowMargin);
    marginTop_ = sizes.top_margin;
    marginLeft_ = sizes.left_margin;
    orientation_ = data.rawdata.sizes.flip;
}

void DVKRawDevelop::copyShootingMetadata() {
    const libraw_data_t& data = rawProcessor_->imgdata;
    const libraw_imgother_t& other = data.other;

    bps_ = data.color.raw_bps;
    ISOSpeed_ = other.iso_speed;
    aperture_ = other.aperture;
    shutter_ = other.shutter;
    focalLen_ = other.focal_len;
    // Cleared first so that a file without a positive time does not keep an earlier one.
    timestamp_.reset();
    if (other.timestamp > 0) timestamp_ = static_cast<std::int64_t>(other.timestamp);

    deviceMaker_ = decoderText(data.idata.make);
    deviceModel_ = decoderText(data.idata.model);

    gpsLatitude_ = degrees(other.parsed_gps.latitude);
    gpsLongitude_ = degrees(other.parsed_gps.longitude);
    gpsLatref_ = dravik::detail::hemisphereLetter(other.parsed_gps.latref);
    gpsLongref_ = dravik::detail::hemisphereLetter(other.parsed_gps.longref);

    const libraw_lensinfo_t& lens = data.lens;
    focal_ = lens.makernotes.CurFocal;

    // A name already held is kept; otherwise the maker notes win over the general lens field.
    if (!hasText(lensModel_)) {
        if (firstByteSet(lens.makernotes.Lens)) lensModel_ = decoderText(lens.makernotes.Lens);
        else if (firstByteSet(lens.Lens)) lensModel_ = decoderText(lens.Lens);
    }
    if (!hasText(lensMake_) && firstByteSet(lens.LensMake)) lensMake_ = decoderText(lens.LensMake);

    // One known lens field is enough to stop here, so the camera's name is not mixed with a lens
    // record.
    if (hasText(lensModel_) || hasText(lensMake_)) return;
    // A camera without lens records: name the camera instead.
    if (firstByteSet(data.idata.make)) lensMake_ = decoderText(data.idata.make);
    if (firstByteSet(data.idata.model)) lensModel_ = decoderText(data.idata.model);
}

// Codes 0 and 3 (upright and half turn) leave width and height in place, so flipped_ is 0; other
// codes set it to 1. The decoder's 5, a quarter turn counterclockwise, becomes 8, the EXIF number
// for the same turn. Running it twice changes nothing more.
void DVKRawDevelop::mapOrientation() {
    if (orientation_ == 0 || orientation_ == 3) {
        flipped_ = 0;
        return;
    }
    if (orientation_ == 5) orientation_ = 8;
    flipped_ = 1;
}

// Rebuilds xyz_cam_ from cam_xyz_ and must follow each change to it, or the two matrices disagree.
// The pseudoinverse comes out with a row per camera channel, so it is transposed into three rows
// of four.
void DVKRawDevelop::computeXyzCam() {
    float inverse[4][3];
    colorspaces_pseudoinverse(cam_xyz_, inverse, 4);
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 4; ++k) xyz_cam_[j][k] = inverse[k][j];
}

void DVKRawDevelop::loadAuxiliary() {
    if (!rawProcessor_) return;
    const LibRawExt& decoder = *rawProcessor_;
    const libraw_colordata_t& color = decoder.imgdata.color;

    std::memcpy(cam_xyz_, color.cam_xyz, sizeof cam_xyz_);
    computeXyzCam();

    white_ = color.maximum;
    dataMaximum_ = static_cast<std::uint16_t>(color.data_maximum);
    for (int c = 0; c < 4; ++c) {
        cblack_[c] = decoder.black_levels[c];
        scaleMul_[c] = decoder.scale_mul[c];
    }
    for (int c = 0; c < 3; ++c)
        colorMatrix_[c] = simd_float4{{decoder.out_cam[c][0], decoder.out_cam[c][1], decoder.out_cam[c][2], 0}};

    baselineExposure_ = 0;
    if (decoder.imgdata.idata.dng_version != 0) {
        // The neutral is the camera's response to white, so red and blue are inverted to become
        // multipliers: (0.5, 1, 0.625) gives (2, 1, 1.6, 1).
        const float* neutral = color.dng_levels.asshotneutral;
        whiteBalance_ = simd_float4{{1 / neutral[0], neutral[1], 1 / neutral[2], neutral[1]}};
        const float baseline = color.dng_levels.baseline_exposure;
        // Negative exposures are raised to 0: -0.5 becomes 0, while 0.35 stays.
        baselineExposure_ = baseline < 0 ? 0 : baseline;
        return;
    }

    const float* m = color.cam_mul;
    // A missing green becomes 1 to avoid dividing by zero.
    const float green = m[1] > 0 ? m[1] : 1;
    if (decoder.imgdata.idata.colors >= 4 && m[1] > 0) {
        whiteBalance_ = kFourColourDefaultBalance;
        // The recorded balance replaces the default only when both red and blue are present.
        if (m[0] > 0 && m[2] > 0) whiteBalance_ = simd_float4{{m[0] / green, 1, m[2] / green, 1}};
    } else {
        // A missing fourth multiplier takes green's value: (2000, 1000, 1500, 0) gives (2, 1, 1.5,
        // 1).
        const float fourth = m[3] > 0 ? m[3] : green;
        whiteBalance_ = simd_float4{{m[0] / green, 1, m[2] / green, fourth / green}};
    }
}

// Lasts until loadAuxiliary() runs again, which overwrites it from the file.
void DVKRawDevelop::updateWhiteBalance(simd_float4 whiteBalance) { whiteBalance_ = whiteBalance; }

// Replaces cam_xyz_ and its inverse only; colorMatrix_ and scaleMul_ keep the values taken from
// the decoder.
void DVKRawDevelop::updateConversionMatrixWithCam2XYZ(const float cam2xyz[4][3]) {
    std::memcpy(cam_xyz_, cam2xyz, sizeof cam_xyz_);
    computeXyzCam();
}

// The decoder goes first, while the bytes it was opened on are still held. This invalidates the
// pointer from unpack(), but copied metadata and matrices stay readable.
void DVKRawDevelop::cleanup() {
    rawProcessor_.reset();
    previewUnpacked_ = false;
    sensorDataReport_ = {};
    ownedRawData_.reset();
    rawFilePath_.reset();
}

void DVKRawDevelop::updateRawDataType(std::int32_t rawDataType) { rawDataType_ = rawDataType; }

// Copies the table's bytes in row order, so the result does not depend on this object's lifetime.
std::vector<std::uint8_t> DVKRawDevelop::cfaData() const {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(cfa_);
    return {bytes, bytes + sizeof cfa_};
}

std::vector<std::uint8_t> DVKRawDevelop::xtransData() const {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(xtrans_);
    return {bytes, bytes + sizeof xtrans_};
}

std::array<std::array<float, 3>, 4> DVKRawDevelop::camXYZ() const {
    std::array<std::array<float, 3>, 4> result{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) result[i][j] = cam_xyz_[i][j];
    return result;
}

// Indexed [XYZ][camera channel], the transpose of the layout camXYZ() returns.
std::array<std::array<float, 4>, 3> DVKRawDevelop::xyzCam() const {
    std::array<std::array<float, 4>, 3> result{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) result[i][j] = xyz_cam_[i][j];
    return result;
}
