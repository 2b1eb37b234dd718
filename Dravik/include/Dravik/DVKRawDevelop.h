#pragma once

#include <Dravik/DVKPreviewOutcome.h>
#include <Dravik/DVKSensorDataReport.h>
#include <Dravik/Export.h>
#include <Dravik/SimdTypes.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LibRawExt;

// Develops one raw file: opens it (or its bytes) with the decoder, unpacks the
// sensor data and describes it.
//
// Use: construct, call one setup, then unpack(), then read the properties.
// cleanup() (or destruction) frees the decoder and with it the buffer that
// unpack() returned. Members filled by unpack() survive cleanup().
//
// A develop object is used by one thread at a time. It is movable (the
// decoder and its buffers stay where they are) and not copyable.
class DRAVIK_EXPORT DVKRawDevelop {
public:
    DVKRawDevelop();
    ~DVKRawDevelop();
    DVKRawDevelop(const DVKRawDevelop&) = delete;
    DVKRawDevelop& operator=(const DVKRawDevelop&) = delete;
    DVKRawDevelop(DVKRawDevelop&&) noexcept;
    DVKRawDevelop& operator=(DVKRawDevelop&&) noexcept;

    // Opens a whole raw file held in memory. The bytes are read in place: the
    // caller keeps them alive and unchanged until cleanup(). A null pointer or a
    // length of 0 is refused. Returns true when the decoder opened the bytes.
    //
    // A develop object that already holds a decoder refuses a second setup and
    // returns false, leaving the first file open: run cleanup() first.
    bool setupWithRawData(const std::uint8_t* bytes, std::size_t length);

    // As above, but the develop object shares ownership of the buffer until
    // cleanup(), so the caller need not keep it alive. A null pointer is refused.
    bool setupWithRawData(std::shared_ptr<const std::vector<std::uint8_t>> data);

    // Opens a raw file by its UTF-8 path. An absent path, or one that leads to
    // no readable regular file (a FIFO is looked at, never opened), returns
    // false. Refuses a second setup like setupWithRawData().
    bool setupWithRawFile(const std::optional<std::string>& path);

    // Unpacks the sensor data and fills every member. Returns the decoder's own
    // buffer (not a copy): for rawDataType 0 and 1 rawHeight rows of rawWidth
    // samples, for rawDataType 2 four samples per pixel. Null without a decoder,
    // when the decoder fails (the decoder is then destroyed), on a second call
    // (likewise), or when the file holds neither kind of buffer.
    const std::uint16_t* unpack();

    // What the decoder met while unpack() read the sensor data: whether the
    // buffer holds a picture, a damaged one, or what the decoder filled in for
    // data the file does not hold (a file cut short or stripped of its image).
    // unpack() returns the buffer in every case; a renderer asks here first.
    // NotUnpacked before a successful unpack() and after cleanup().
    const DVKSensorDataReport& sensorDataReport() const { return sensorDataReport_; }

    // Frees the decoder and its buffers. Idempotent.
    void cleanup();

    void updateRawDataType(std::int32_t rawDataType);

    // The fixed 16x16 colour pattern (256 bytes) and the X-Trans pattern (36 bytes), row by row.
    std::vector<std::uint8_t> cfaData() const;
    std::vector<std::uint8_t> xtransData() const;

    // Refills matrices, levels and white balance from the decoder; nothing without one.
    void loadAuxiliary();
    void updateWhiteBalance(simd_float4 whiteBalance);
    // Replaces the camera-from-XYZ matrix (rows = camera channels) and recomputes
    // its pseudoinverse; the decoder and colorMatrix are left alone.
    void updateConversionMatrixWithCam2XYZ(const float cam2xyz[4][3]);

    // Writes the embedded preview of the opened file to `path` as the decoder
    // writes it (a JPEG, or a PPM for bitmap previews), and the object's
    // orientation as a 4-byte little-endian companion file at `path` without its
    // extension (/dir/x.jpg -> /dir/x). Works before or after unpack(); only the
    // first call on an opened file writes. Nothing happens without a path or a
    // decoder, or when the file has no preview the decoder can unpack.
    //
    // Both files are replaced atomically and as a pair: both are complete
    // before either takes its name, so a failure (a missing directory, a full
    // disk) leaves the old files as they were and no new one. Only a regular
    // file is replaced; a directory, device or FIFO at the path is left alone.
    // The preview is never written over the raw file being read. The companion
    // is written only over a free name or an earlier companion (a regular file
    // of 4 bytes); anything else there, the preview itself (a path without an
    // extension) or the raw file, is left alone and the preview written alone.
    void saveEmbeddedJPEG(const std::optional<std::string>& path);

    // saveEmbeddedJPEG() saying what became of the preview and its companion,
    // with the cause of a failure.
    DVKPreviewOutcome saveEmbeddedJPEGWithOutcome(const std::optional<std::string>& path);

    // Opens `rawPath` with a decoder of its own and writes its embedded preview to
    // `targetThumbJpegFile` (no companion file), as saveEmbeddedJPEG() writes it.
    // True once the preview was unpacked, even if it could not be written; false
    // for an absent path, a path that leads to no readable regular file, or a file
    // without a preview the decoder can unpack.
    static bool unpackThumbFromRawFile(const std::optional<std::string>& rawPath,
                                       const std::optional<std::string>& targetThumbJpegFile);

    // unpackThumbFromRawFile() saying what became of the preview, with the
    // cause of a failure.
    static DVKPreviewOutcome unpackThumbFromRawFileWithOutcome(const std::optional<std::string>& rawPath,
                                                               const std::optional<std::string>& targetThumbJpegFile);

    // Layout.
    std::uint64_t filters() const { return filters_; }
    std::uint64_t rawWidth() const { return rawWidth_; }
    std::uint64_t rawHeight() const { return rawHeight_; }
    std::uint64_t imageWidth() const { return imageWidth_; }
    std::uint64_t imageHeight() const { return imageHeight_; }
    std::uint64_t marginTop() const { return marginTop_; }
    std::uint64_t marginLeft() const { return marginLeft_; }

    // Shooting metadata. Text is UTF-8; a decoder field that is not valid UTF-8
    // gives an absent value.
    float focal() const { return focal_; }
    const std::optional<std::string>& lensModel() const { return lensModel_; }
    const std::optional<std::string>& lensMake() const { return lensMake_; }
    std::int32_t bps() const { return bps_; }
    float ISOSpeed() const { return ISOSpeed_; }
    float aperture() const { return aperture_; }
    float shutter() const { return shutter_; }
    float focalLen() const { return focalLen_; }
    // When the shot was taken, as the decoder reads the camera's clock: seconds
    // since 1970 of the clock's local time taken as this machine's local time
    // (so that std::localtime gives the camera's date and time back). Absent
    // when the file gives none.
    std::optional<std::int64_t> timestamp() const { return timestamp_; }
    const std::optional<std::string>& deviceMaker() const { return deviceMaker_; }
    const std::optional<std::string>& deviceModel() const { return deviceModel_; }
    double gpsLatitude() const { return gpsLatitude_; }
    double gpsLongitude() const { return gpsLongitude_; }
    // One hemisphere letter, or empty text when the file gives none.
    const std::optional<std::string>& gpsLatref() const { return gpsLatref_; }
    const std::optional<std::string>& gpsLongref() const { return gpsLongref_; }

    // Decoder orientation code: 0 upright, 3 half turn, 6 clockwise and 8
    // counter-clockwise quarter turn, 1, 2, 4 and 7 mirrored forms.
    std::int32_t orientation() const { return orientation_; }
    std::int32_t flipped() const { return flipped_; }
    // 0 mosaic, 1 X-Trans mosaic, 2 four-channel image.
    std::int32_t rawDataType() const { return rawDataType_; }

    // Colour, levels and white balance.
    simd_float3x3 colorMatrix() const { return colorMatrix_; }
    simd_float4 whiteBalance() const { return whiteBalance_; }
    // Reserved: no operation writes these two; they read as zeros.
    simd_float4 shotCameraWhiteBalance() const { return shotCameraWhiteBalance_; }
    simd_uint2 blackWhiteLevel() const { return blackWhiteLevel_; }
    simd_float4 scaleMul() const { return scaleMul_; }
    std::uint32_t white() const { return white_; }
    simd_ushort4 cblack() const { return cblack_; }
    std::uint16_t dataMaximum() const { return dataMaximum_; }
    float baselineExposure() const { return baselineExposure_; }

    // Camera matrices: camera from CIE XYZ (4 rows of 3) and its pseudoinverse
    // CIE XYZ from camera (3 rows of 4).
    std::array<std::array<float, 3>, 4> camXYZ() const;
    std::array<std::array<float, 4>, 3> xyzCam() const;

    // Temperature and tint bounds of the white-balance conversions.
    float lowestTemperature() const { return lowestTemperature_; }
    void setLowestTemperature(float value) { lowestTemperature_ = value; }
    float highestTemperature() const { return highestTemperature_; }
    void setHighestTemperature(float value) { highestTemperature_ = value; }
    float lowestTint() const { return lowestTint_; }
    void setLowestTint(float value) { lowestTint_ = value; }
    float highestTint() const { return highestTint_; }
    void setHighestTint(float value) { highestTint_ = value; }

    // White-balance conversions (see ColorTemperature.h). Each reads the four
    // bounds at the time of the call. rawDataType 2 uses the display model;
    // every other type uses the spectral model through camXYZ / xyzCam.
    // Temperatures are in kelvin; tint 1 (the middle of the default range) is
    // no tint, higher is greener. Multipliers are (red/green, 1, blue/green, 1);
    // a green below 1e-4 is taken as 1.
    //
    // Open cases, decided:
    // - The camera path needs camera matrices. Before unpack() (matrices all
    //   zero), or with a matrix whose pseudoinverse is not finite, it has none:
    //   temperature and tint are NaN, and multipliers are (NaN, 1, NaN, 1).
    //   kelvinTemperatureFromRGBColor() and AWBMultiplierFromGrayRGB() use no
    //   matrix and always answer.
    // - The rawDataType 2 shift of whiteBalanceMultiplierFromKelvinTemperature()
    //   needs bounds on both sides of 5400 K; when either bound is at or beyond
    //   5400 K (or NaN) no shift applies.

    // Temperature and tint (lanes 0 and 1) of the white that `multiplier`
    // neutralises: the display model reads lanes 0 to 2, the spectral model all
    // four (a lane at or below 0 drops out). The tint is clamped into its bounds.
    simd_float2 kelvinTemperatureFromWhiteBalanceMultiplier(simd_float4 multiplier) const;

    // Multipliers for a temperature and tint. On rawDataType 2 the temperature
    // first gets a bump of up to +1000 K centred on 5400 K that fades out at the
    // nearer bound's distance from 5400 K; the inverse conversion does not remove
    // it. On the camera path the tint is used unclamped.
    simd_float4 whiteBalanceMultiplierFromKelvinTemperature(float kelvinTemperature, float tint) const;

    // Temperature and tint of a colour (lanes 0 to 2): linear Display P3 on
    // rawDataType 2, sRGB-encoded 0 to 1 otherwise.
    simd_float2 kelvinTemperatureFromRGBColor(simd_float4 color) const;

    // Automatic white-balance multipliers from a gray sample (lanes 0 to 2, linear
    // Display P3) by the display model, whatever the raw data type.
    simd_float4 AWBMultiplierFromGrayRGB(simd_float4 grayRGB) const;

private:
    struct DecoderDeleter {
        void operator()(LibRawExt* decoder) const noexcept;
    };

    bool adoptOpenResult(int result);
    void copyLayout();
    void copyShootingMetadata();
    void mapOrientation();
    void computeXyzCam();

    std::uint64_t filters_ = 0;
    std::uint64_t rawWidth_ = 0;
    std::uint64_t rawHeight_ = 0;
    std::uint64_t imageWidth_ = 0;
    std::uint64_t imageHeight_ = 0;
    std::uint64_t marginTop_ = 0;
    std::uint64_t marginLeft_ = 0;
    float focal_ = 0;
    std::optional<std::string> lensModel_;
    std::optional<std::string> lensMake_;
    std::int32_t bps_ = 0;
    float ISOSpeed_ = 0;
    float aperture_ = 0;
    float shutter_ = 0;
    float focalLen_ = 0;
    std::optional<std::int64_t> timestamp_;
    std::optional<std::string> deviceMaker_;
    std::optional<std::string> deviceModel_;
    double gpsLatitude_ = 0;
    double gpsLongitude_ = 0;
    std::optional<std::string> gpsLatref_;
    std::optional<std::string> gpsLongref_;
    std::int32_t orientation_ = 0;
    std::int32_t flipped_ = 0;
    std::int32_t rawDataType_ = 0;
    simd_float3x3 colorMatrix_{};
    simd_float4 whiteBalance_{};
    simd_float4 shotCameraWhiteBalance_{};
    simd_float4 scaleMul_{};
    simd_uint2 blackWhiteLevel_{};
    std::uint32_t white_ = 0;
    simd_ushort4 cblack_{};
    std::uint16_t dataMaximum_ = 0;
    float baselineExposure_ = 0;
    float lowestTemperature_ = 3200;
    float highestTemperature_ = 12000;
    float lowestTint_ = 0.5f;
    float highestTint_ = 1.5f;

    std::unique_ptr<LibRawExt, DecoderDeleter> rawProcessor_;
    // The preview of the opened file was unpacked: it is handed out once.
    bool previewUnpacked_ = false;
    DVKSensorDataReport sensorDataReport_;
    // Path of the opened raw file, so that no preview or companion is written over it.
    std::optional<std::string> rawFilePath_;
    // Keeps bytes handed over with shared ownership alive until cleanup().
    std::shared_ptr<const std::vector<std::uint8_t>> ownedRawData_;
    float cam_xyz_[4][3] = {};
    float xyz_cam_[3][4] = {};
    std::int8_t xtrans_[6][6] = {};
    std::int8_t cfa_[16][16] = {};
};

// Pseudoinverse in single precision: `out` receives `size` rows of 3 whose
// transpose is the 3 x size pseudoinverse of the size x 3 matrix `in`. Nothing is
// written when size < 1.
DRAVIK_EXPORT void colorspaces_pseudoinverse(float (*in)[3], float (*out)[3], int size);
