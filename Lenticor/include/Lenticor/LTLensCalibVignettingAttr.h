#pragma once

#include <Lenticor/Export.h>
#include <Lenticor/LTArchivable.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// One vignetting model, calibrated for one focal length, aperture and distance.
//
// Byte form, 28 bytes little-endian: int32 model, float32 focal, float32
// aperture, float32 distance, then exactly termCount float32 coefficients
// (padded with zeros or cut, as for distortion).
class LENTICOR_EXPORT LTLensCalibVignettingAttr : public LTArchivable {
public:
    static constexpr std::size_t termCount = 3;
    static constexpr std::size_t byteSize = 16 + 4 * termCount;

    std::optional<std::vector<std::uint8_t>> representData() const override;

    std::int32_t model() const { return model_; }
    void setModel(std::int32_t model) { model_ = model; }
    float focal() const { return focal_; }
    void setFocal(float focal) { focal_ = focal; }
    float aperture() const { return aperture_; }
    void setAperture(float aperture) { aperture_ = aperture; }
    float distance() const { return distance_; }
    void setDistance(float distance) { distance_ = distance; }
    const std::optional<std::vector<float>>& terms() const { return terms_; }
    void setTerms(std::optional<std::vector<float>> terms) { terms_ = std::move(terms); }

private:
    std::int32_t model_ = 0;
    float focal_ = 0;
    float aperture_ = 0;
    float distance_ = 0;
    std::optional<std::vector<float>> terms_;
};

static_assert(LTLensCalibVignettingAttr::byteSize == 28);
