#pragma once

#include <Lenticor/Export.h>
#include <Lenticor/LTArchivable.h>
#include <Lenticor/LTLensCalibDistortionAttr.h>
#include <Lenticor/LTLensCalibTCAAttr.h>
#include <Lenticor/LTLensCalibVignettingAttr.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One lens profile: maker, model, focal and aperture range, and its lists of
// distortion, TCA and vignetting models. A plain value: lists are copied on set
// and nothing is validated.
//
// Byte form (the lens record of the archive), little-endian, no padding:
//   float32 minFocal, maxFocal, minAperture, maxAperture
//   uint16 D, T, V   (list sizes; an absent list counts 0)
//   D distortion records, T TCA records, V vignetting records, in list order
// Maker and model are not part of it; they travel as readableContent().
class LENTICOR_EXPORT LTLens : public LTArchivable {
public:
    // Bytes before the first model record.
    static constexpr std::size_t headerSize = 22;
    // The 16-bit counts of the byte form hold at most this many models of one kind.
    static constexpr std::size_t maxModelsPerKind = 65535;

    // The lens record, or no data when a list holds more than maxModelsPerKind
    // models (the count would not fit its field).
    std::optional<std::vector<std::uint8_t>> representData() const override;

    // maker + "#;" + model, with nothing escaped. An absent maker or model is
    // written as empty text, so a lens without names reads "#;".
    std::string readableContent() const;

    // Length of the byte form, computed from the list sizes alone.
    std::size_t recordSize() const;

    const std::optional<std::string>& maker() const { return maker_; }
    void setMaker(std::optional<std::string> maker) { maker_ = std::move(maker); }
    const std::optional<std::string>& model() const { return model_; }
    void setModel(std::optional<std::string> model) { model_ = std::move(model); }

    float minFocal() const { return minFocal_; }
    void setMinFocal(float value) { minFocal_ = value; }
    float maxFocal() const { return maxFocal_; }
    void setMaxFocal(float value) { maxFocal_ = value; }
    float minAperture() const { return minAperture_; }
    void setMinAperture(float value) { minAperture_ = value; }
    float maxAperture() const { return maxAperture_; }
    void setMaxAperture(float value) { maxAperture_ = value; }

    // A decoded lens never holds an empty list: a count of 0 reads back absent.
    const std::optional<std::vector<LTLensCalibDistortionAttr>>& distortionCorr() const {
        return distortionCorr_;
    }
    void setDistortionCorr(std::optional<std::vector<LTLensCalibDistortionAttr>> list) {
        distortionCorr_ = std::move(list);
    }
    const std::optional<std::vector<LTLensCalibTCAAttr>>& tcaCorr() const { return tcaCorr_; }
    void setTcaCorr(std::optional<std::vector<LTLensCalibTCAAttr>> list) { tcaCorr_ = std::move(list); }
    const std::optional<std::vector<LTLensCalibVignettingAttr>>& vignettingCorr() const {
        return vignettingCorr_;
    }
    void setVignettingCorr(std::optional<std::vector<LTLensCalibVignettingAttr>> list) {
        vignettingCorr_ = std::move(list);
    }

private:
    std::optional<std::string> maker_;
    std::optional<std::string> model_;
    float minFocal_ = 0;
    float maxFocal_ = 0;
    float minAperture_ = 0;
    float maxAperture_ = 0;
    std::optional<std::vector<LTLensCalibDistortionAttr>> distortionCorr_;
    std::optional<std::vector<LTLensCalibTCAAttr>> tcaCorr_;
    std::optional<std::vector<LTLensCalibVignettingAttr>> vignettingCorr_;
};

// One catalogue entry as a plain value for the host's own bookkeeping: the
// names and where the lens record sits in the archive's lens data block.
// The catalogue queries do not produce it.
class LENTICOR_EXPORT LTLensInfo {
public:
    const std::optional<std::string>& maker() const { return maker_; }
    void setMaker(std::optional<std::string> maker) { maker_ = std::move(maker); }
    const std::optional<std::string>& model() const { return model_; }
    void setModel(std::optional<std::string> model) { model_ = std::move(model); }
    // Offset of the lens record within the lens data block, not within the file.
    std::uint32_t lensStart() const { return lensStart_; }
    void setLensStart(std::uint32_t value) { lensStart_ = value; }
    std::uint32_t lensSize() const { return lensSize_; }
    void setLensSize(std::uint32_t value) { lensSize_ = value; }

private:
    std::optional<std::string> maker_;
    std::optional<std::string> model_;
    std::uint32_t lensStart_ = 0;
    std::uint32_t lensSize_ = 0;
};
