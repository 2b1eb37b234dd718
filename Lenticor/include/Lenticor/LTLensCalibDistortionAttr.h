#pragma once

#include <Lenticor/Export.h>
#include <Lenticor/LTArchivable.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// One geometric distortion model, calibrated for one focal length. The values
// belong to the renderer; the catalogue stores them unchanged.
//
// Byte form, 32 bytes little-endian: int32 model, float32 focal, float32
// realFocal, then exactly termCount float32 coefficients. Shorter term lists
// are padded with zeros, longer ones cut; no terms at all give zeros.
class LENTICOR_EXPORT LTLensCalibDistortionAttr : public LTArchivable {
public:
    static constexpr std::size_t termCount = 5;
    static constexpr std::size_t byteSize = 12 + 4 * termCount;

    std::optional<std::vector<std::uint8_t>> representData() const override;

    std::int32_t model() const { return model_; }
    void setModel(std::int32_t model) { model_ = model; }
    float focal() const { return focal_; }
    void setFocal(float focal) { focal_ = focal; }
    float realFocal() const { return realFocal_; }
    void setRealFocal(float realFocal) { realFocal_ = realFocal; }
    const std::optional<std::vector<float>>& terms() const { return terms_; }
    void setTerms(std::optional<std::vector<float>> terms) { terms_ = std::move(terms); }

private:
    std::int32_t model_ = 0;
    float focal_ = 0;
    float realFocal_ = 0;
    std::optional<std::vector<float>> terms_;
};

static_assert(LTLensCalibDistortionAttr::byteSize == 32);
