#include "SensorDataJudgement.h"

#include <string>

namespace dravik::detail {

namespace {

std::string kibibytes(std::uint64_t bytes) { return std::to_string((bytes + 1023) / 1024) + " KiB"; }

} // namespace

DVKSensorDataReport judgeSensorData(const UnpackTally& tally) {
    DVKSensorDataReport report;
    report.bytesRead = tally.reads.delivered;
    report.bytesMissing = tally.reads.missing();
    report.dataErrors = tally.dataErrors;
    report.jpegWarnings = static_cast<std::uint32_t>(tally.jpeg.all);
    report.compressedDataEnded = tally.jpeg.dataEnded > 0;

    // A loader reading a little past the end (a bit reader's look-ahead, the
    // last block of a fixed-size reader) is no sign of anything; a file that
    // lacks more than any look-ahead, a loader that finds next to nothing where
    // the data should be, or compressed data that ends before its picture, is.
    if (report.bytesMissing > kMissingDataThreshold) {
        report.status = DVKSensorDataStatus::Missing;
        report.message = "the file ends before its sensor data does: the decoder asked for " +
                         kibibytes(report.bytesMissing) + " past its end (read " + kibibytes(report.bytesRead) + ")";
    } else if (report.bytesRead < tally.samples / kSamplesPerByteAtMost) {
        report.status = DVKSensorDataStatus::Missing;
        report.message = "the file holds almost none of its sensor data: the decoder found " +
                         std::to_string(report.bytesRead) + " bytes for " + std::to_string(tally.samples) + " samples";
    } else if (report.compressedDataEnded) {
        report.status = DVKSensorDataStatus::Missing;
        report.message = "the compressed sensor data ends before the picture does";
    } else if (report.dataErrors > 0 || report.jpegWarnings > 0) {
        report.status = DVKSensorDataStatus::Damaged;
        const std::uint32_t places = report.dataErrors + report.jpegWarnings;
        report.message = "the decoder found the sensor data damaged in " + std::to_string(places) +
                         (places == 1 ? " place" : " places") + ": parts of the picture may be wrong";
    } else {
        report.status = DVKSensorDataStatus::Whole;
    }
    return report;
}

} // namespace dravik::detail
