#pragma once

#include <Lenticor/Export.h>
#include <Lenticor/LTArchivable.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// One lateral chromatic aberration (TCA) model, calibrated for one focal length.
//
// Byte form, 56 bytes little-endian: int32 model, float32 focal, then exactly
// termCount float32 coefficients (padded with zeros or cut, as for distortion).
class LENTICOR_EXPORT LTLensCalibTCAAttr : public LTArchivable {
public:
    static constexpr std::size_t termCount = 12;
    static constexpr std::size_t byteSize = 8 + 4 * termCount;

    std::optional<std::vector<std::uint8_t>> representData() const override;

    std::int32_t model() const { return model_; }
    void setModel(std::int32_t model) { model_ = model; }
    float focal() const { return focal_; }
    void setFocal(float focal) { focal_ = focal; }
    const std::optional<std::vector<float>>& terms() const { return terms_; }
    void setTerms(std::optional<std::vector<float>> terms) { terms_ = std::move(terms); }

private:
    std::int32_t model_ = 0;
    float focal_ = 0;
    std::optional<std::vector<float>> terms_;
};

static_assert(LTLensCalibTCAAttr::byteSize == 56);
