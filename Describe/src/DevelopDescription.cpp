/*
 * Builds an ordered JSON object from an unpacked develop object and can turn that object into
 * lines of text. Small helpers convert optional text, floats, vectors and matrices to JSON values,
 * and the sensor data report becomes a nested object at the end. The text form works from the
 * finished JSON alone, so a property added there appears in both outputs.
 */
#include <Describe/DevelopDescription.h>

#include <Common/NumberText.h>

#include <sstream>

namespace dravik::cli {

using nlohmann::ordered_json;

namespace {

ordered_json text(const std::optional<std::string>& value) {
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

// A float stored directly would be widened first, and 2.8f would come out as 2.799999952316284.
ordered_json number(float value) { return common::shortestDecimal(value); }

ordered_json lanes(const simd_float4& v) {
    return ordered_json::array({number(v[0]), number(v[1]), number(v[2]), number(v[3])});
}

// Works for any nested range of floats and keeps its shape: the outer array follows the outer
// range, so a 4 by 3 table gives four arrays of three.
template <typename Rows>
ordered_json matrix(const Rows& rows) {
    ordered_json result = ordered_json::array();
    for (const auto& row : rows) {
        ordered_json values = ordered_json::array();
        for (float value : row) values.push_back(number(value));
        result.push_back(values);
    }
    return result;
}

const char* statusName(DVKSensorDataStatus status) {
    switch (status) {
    case DVKSensorDataStatus::Whole: return "whole";
    case DVKSensorDataStatus::Damaged: return "damaged";
    case DVKSensorDataStatus::Missing: return "missing";
    // Leaves the switch for the shared return below, which also covers a value outside the
    // enumeration.
    case DVKSensorDataStatus::NotUnpacked: break;
    }
    return "not unpacked";
}

} // namespace

ordered_json describeSensorData(const DVKSensorDataReport& report) {
    ordered_json j;
    j["status"] = statusName(report.status);
    j["bytesRead"] = report.bytesRead;
    j["bytesMissing"] = report.bytesMissing;
    j["dataErrors"] = report.dataErrors;
    j["jpegWarnings"] = report.jpegWarnings;
    // An empty message means there is no problem to tell, and null says so more clearly than "".
    j["problem"] = report.message.empty() ? ordered_json(nullptr) : ordered_json(report.message);
    return j;
}

ordered_json describe(const std::string& file, const DVKRawDevelop& d) {
    // ordered_json keeps insertion order, so the order of the assignments below is the order of
    // the output.
    ordered_json j;
    j["file"] = file;
    j["filters"] = d.filters();
    j["rawWidth"] = d.rawWidth();
    j["rawHeight"] = d.rawHeight();
    j["imageWidth"] = d.imageWidth();
    j["imageHeight"] = d.imageHeight();
    j["marginTop"] = d.marginTop();
    j["marginLeft"] = d.marginLeft();
    j["focal"] = number(d.focal());
    j["lensModel"] = text(d.lensModel());
    j["lensMake"] = text(d.lensMake());
    j["bps"] = d.bps();
    j["ISOSpeed"] = number(d.ISOSpeed());
    j["aperture"] = number(d.aperture());
    j["shutter"] = number(d.shutter());
    j["focalLen"] = number(d.focalLen());
    j["deviceMaker"] = text(d.deviceMaker());
    j["deviceModel"] = text(d.deviceModel());
    j["gpsLatitude"] = d.gpsLatitude();
    j["gpsLongitude"] = d.gpsLongitude();
    j["gpsLatref"] = text(d.gpsLatref());
    j["gpsLongref"] = text(d.gpsLongref());
    j["orientation"] = d.orientation();
    j["flipped"] = d.flipped();
    j["rawDataType"] = d.rawDataType();

    const simd_float3x3 colour = d.colorMatrix();
    ordered_json columns = ordered_json::array();
    // The outer array holds columns, not rows. Each column of a simd_float3x3 is stored in four
    // lanes, and the fourth is padding, so three are written.
    for (const simd_float4& column : colour.columns)
        columns.push_back(ordered_json::array({number(column[0]), number(column[1]), number(column[2])}));
    j["colorMatrix"] = columns;

    j["whiteBalance"] = lanes(d.whiteBalance());
    j["shotCameraWhiteBalance"] = lanes(d.shotCameraWhiteBalance());
    j["scaleMul"] = lanes(d.scaleMul());
    const simd_uint2 levels = d.blackWhiteLevel();
    // The lanes are listed one by one because the JSON library has no conversion for simd vector
    // types.
    j["blackWhiteLevel"] = ordered_json::array({levels[0], levels[1]});
    j["white"] = d.white();
    const simd_ushort4 black = d.cblack();
    j["cblack"] = ordered_json::array({black[0], black[1], black[2], black[3]});
    j["dataMaximum"] = d.dataMaximum();
    j["baselineExposure"] = number(d.baselineExposure());
    j["lowestTemperature"] = number(d.lowestTemperature());
    j["highestTemperature"] = number(d.highestTemperature());
    j["lowestTint"] = number(d.lowestTint());
    j["highestTint"] = number(d.highestTint());
    j["camXYZ"] = matrix(d.camXYZ());
    j["xyzCam"] = matrix(d.xyzCam());
    j["sensorData"] = describeSensorData(d.sensorDataReport());
    return j;
}

std::string describeAsText(const ordered_json& description) {
    std::ostringstream out;
    for (const auto& [key, value] : description.items()) {
        out << key << ": ";
        // Text is written bare, since dump() would add quotes and escapes. Arrays and the nested
        // sensor data go through dump() and stay compact JSON on one line; a number that is not
        // finite comes out as null there, not as "(none)".
        if (value.is_string()) out << value.get<std::string>();
        else if (value.is_null()) out << "(none)";
        else out << value.dump();
        out << '\n';
    }
    return out.str();
}

} // namespace dravik::cli
