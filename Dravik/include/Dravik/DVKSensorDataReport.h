#pragma once

#include <cstdint>
#include <string>

// What the decoder met while unpacking the sensor data
// (DVKRawDevelop::sensorDataReport). Many raw formats are read without a
// check of what each read returned, so a file cut short or stripped of its
// image data still unpacks into a buffer of the size its header claims; this
// tells such a buffer from a picture.
enum class DVKSensorDataStatus : std::int32_t {
    NotUnpacked, // no unpack() has run on the opened file, or it failed
    Whole,       // every byte the decoder looked for was there, and it decoded without complaint
    Damaged,     // the data is there, but the decoder found places it could not decode:
                 // parts of the picture may be wrong
    Missing,     // the file ends before the sensor data it describes does: the buffer
                 // holds what the decoder filled in, not a picture
};

struct DVKSensorDataReport {
    DVKSensorDataStatus status = DVKSensorDataStatus::NotUnpacked;
    // Bytes the decoder read while unpacking, and those it asked for past the
    // end of the file.
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesMissing = 0;
    // Places where the decoder found the data damaged, and warnings of the JPEG
    // decoder on compressed data; of these, whether the compressed data ended
    // before the picture did.
    std::uint32_t dataErrors = 0;
    std::uint32_t jpegWarnings = 0;
    bool compressedDataEnded = false;
    // One sentence naming the cause; empty when Whole or NotUnpacked.
    std::string message;

    // Whether the buffer holds a picture (possibly damaged in places).
    bool holdsPicture() const { return status == DVKSensorDataStatus::Whole || status == DVKSensorDataStatus::Damaged; }
};
