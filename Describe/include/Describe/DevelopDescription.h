#pragma once

#include <Dravik/DVKRawDevelop.h>

#include <nlohmann/json.hpp>

#include <string>

namespace dravik::cli {

// Every property of an unpacked develop object, in declaration order, under its
// own name; absent text is null. Single-precision values are written with the
// shortest decimals that read back as the same float.
// Ends with "sensorData": what the decoder met reading the sensor data.
nlohmann::ordered_json describe(const std::string& file, const DVKRawDevelop& develop);

// What the decoder met reading the sensor data: "status" (whole, damaged,
// missing, not unpacked), the bytes read and missing, the data errors and
// JPEG warnings, and the "problem" in one sentence or null.
nlohmann::ordered_json describeSensorData(const DVKSensorDataReport& report);

// The same description as "name: value" lines for people.
std::string describeAsText(const nlohmann::ordered_json& description);

} // namespace dravik::cli
