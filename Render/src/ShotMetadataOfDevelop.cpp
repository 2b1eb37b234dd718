#include "ShotMetadataOfDevelop.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

namespace render {
namespace {

std::optional<std::string> text(const std::optional<std::string>& value) {
    if (!value || value->empty()) return std::nullopt;
    return value;
}

std::optional<double> positive(float value) {
    if (!std::isfinite(value) || value <= 0) return std::nullopt;
    return value;
}

// The decoder reads the camera's clock as this machine's local time; the
// same conversion back gives the clock's reading.
std::optional<std::string> clockText(const std::optional<std::int64_t>& timestamp) {
    if (!timestamp) return std::nullopt;
    const auto seconds = static_cast<std::time_t>(*timestamp);
    std::tm clock{};
    if (localtime_r(&seconds, &clock) == nullptr) return std::nullopt;
    char buffer[32];
    if (std::snprintf(buffer, sizeof buffer, "%04d:%02d:%02d %02d:%02d:%02d", clock.tm_year + 1900, clock.tm_mon + 1,
                      clock.tm_mday, clock.tm_hour, clock.tm_min, clock.tm_sec) != 19)
        return std::nullopt;  // a year beyond four digits
    return std::string(buffer);
}

}  // namespace

ShotMetadata shotMetadataOf(const DVKRawDevelop& develop) {
    ShotMetadata metadata;
    metadata.make = text(develop.deviceMaker());
    metadata.model = text(develop.deviceModel());
    // Without lens records the develop object names the camera as the lens:
    // that is no lens's name.
    const bool cameraAsLens = develop.lensMake() == develop.deviceMaker() && develop.lensModel() == develop.deviceModel();
    if (!cameraAsLens) {
        metadata.lensMake = text(develop.lensMake());
        metadata.lensModel = text(develop.lensModel());
    }
    metadata.dateTime = clockText(develop.timestamp());
    metadata.exposureTime = positive(develop.shutter());
    metadata.fNumber = positive(develop.aperture());
    metadata.isoSpeed = positive(develop.ISOSpeed());
    metadata.focalLength = positive(develop.focalLen());
    return metadata;
}

}  // namespace render
