// The sensor buffer as unpack() hands it out: whole until cleanup(), whatever
// a preview call meets, and told apart from what the decoder fills in for data
// a file does not hold — without taking small files for cut ones.

#include "BytePatch.h"
#include "CameraFiles.h"
#include "DngFixtures.h"
#include "FileBytes.h"

#include <Common/ScratchDirectory.h>
#include <Dravik/DVKRawDevelop.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace tests::helpers;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The TIFF tag that previewPastTheEnd() overwrites in IFD0, the directory that describes the
// preview.
constexpr std::uint16_t kStripByteCounts = 279;

// The stream is a temporary, so the file is flushed and closed when the statement ends and the
// decoder can open it straight away.
void writeBytes(const fs::path& file, const Bytes& bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A Bayer picture with a JPEG preview whose byte count reaches far past the
// end of the file: the decoder gives up on the preview after the sensor data
// was unpacked, and a decoder that gives up frees everything it holds.
Bytes previewPastTheEnd(const std::vector<std::uint16_t>& samples) {
    DngDescription description = bayerDng();
    description.samples = samples;
    description.preview = JpegPreview{64, 48, false, false};
    // The count is patched after writing, so the sensor data and the preview stay as the writer
    // laid them out and only the stated length lies: 1u << 24 is 16,777,216 bytes, against a
    // picture of 64 x 48 = 3072 samples.
    Bytes bytes = writeDng(description);
    patchU32(bytes, ifd0ValueOffset(bytes, kStripByteCounts), 1u << 24);
    return bytes;
}

// Everything stderr receives while `work` runs.
template <typename Work>
std::string stderrDuring(Work work) {
    // Text already buffered goes to the real stderr first; otherwise it would land in the capture.
    std::fflush(stderr);
    // mkstemp() writes the chosen name over the X's, so this has to be a writable array. The name
    // is unlinked at once, and the file lives on through its descriptor alone.
    char name[] = "/tmp/dravik-stderr-XXXXXX";
    const int capture = ::mkstemp(name);
    ::unlink(name);
    // Descriptor 2 itself is redirected, which also catches output that bypasses the C and C++
    // streams. The duplicate keeps the old target for the way back.
    const int saved = ::dup(2);
    ::dup2(capture, 2);
    work();
    // Flushed while descriptor 2 still points at the capture, or the last buffered text would
    // escape to the real stderr.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // Seeking to the end gives the length; pread() then reads from offset 0 whatever the file
    // position is.
    std::string text(static_cast<std::size_t>(::lseek(capture, 0, SEEK_END)), '\0');
    ::pread(capture, text.data(), text.size(), 0);
    ::close(capture);
    return text;
}

// gtest builds a new fixture object for each test, so tests do not share a directory.
class SensorData : public ::testing::Test {
protected:
    fs::path at(const std::string& name) const { return directory.path() / name; }
    common::ScratchDirectory directory;
};

TEST_F(SensorData, BufferOutlivesAPreviewTheDecoderGivesUpOn) {
    const std::vector<std::uint16_t> samples = rampSamples(64 * 48);
    // Both cases see the same bytes, once through a file and once through shared memory, so a
    // difference between them comes from the way the data is fed in.
    const auto bytes = std::make_shared<const Bytes>(previewPastTheEnd(samples));
    writeBytes(at("raw.dng"), *bytes);
    struct Case {
        const char* name;
        bool fromFile;
    };
    for (const Case& c : {Case{"raw file", true}, Case{"bytes in memory", false}}) {
        SCOPED_TRACE(c.name);
        DVKRawDevelop develop;
        ASSERT_TRUE(c.fromFile ? develop.setupWithRawFile(at("raw.dng").string()) : develop.setupWithRawData(bytes));
        const std::uint16_t* sensor = develop.unpack();
        ASSERT_NE(sensor, nullptr);
        // Guards the comparison below, which reads samples.size() values through the bare pointer.
        ASSERT_EQ(develop.rawWidth() * develop.rawHeight(), samples.size());

        // The call comes after unpack() on purpose: the pointer taken before the failure must
        // still be good after it.
        const DVKPreviewOutcome outcome = develop.saveEmbeddedJPEGWithOutcome(at("preview.jpg").string());
        EXPECT_EQ(outcome.status, DVKPreviewStatus::NoPreview) << outcome.message;
        EXPECT_FALSE(fs::exists(at("preview.jpg")));
        // Every sample read after the failure: under ASan a freed buffer is a crash.
        EXPECT_EQ(std::vector<std::uint16_t>(sensor, sensor + samples.size()), samples);
        EXPECT_EQ(develop.sensorDataReport().status, DVKSensorDataStatus::Whole);
    }
}

TEST_F(SensorData, PreviewIsStillHandedOutOnceAndLeavesTheBufferAlone) {
    const std::vector<std::uint16_t> samples = rampSamples(64 * 48);
    DngDescription description = bayerDng();
    description.samples = samples;
    description.preview = JpegPreview{64, 48, false, false};
    writeDngFile(description, at("raw.dng"));

    DVKRawDevelop develop;
    ASSERT_TRUE(develop.setupWithRawFile(at("raw.dng").string()));
    const std::uint16_t* sensor = develop.unpack();
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(develop.saveEmbeddedJPEGWithOutcome(at("first.jpg").string()).status, DVKPreviewStatus::Written);
    // The second call names another path, so the refusal follows from the earlier extraction and
    // not from a file that already exists.
    EXPECT_EQ(develop.saveEmbeddedJPEGWithOutcome(at("second.jpg").string()).status,
              DVKPreviewStatus::AlreadyExtracted);
    EXPECT_EQ(readFileBytes(at("first.jpg")).size() > 0, true);
    EXPECT_EQ(std::vector<std::uint16_t>(sensor, sensor + samples.size()), samples);
    // The buffer is compared before this call because its pointer must not be read afterwards; the
    // report falls back to NotUnpacked.
    develop.cleanup();
    EXPECT_EQ(develop.sensorDataReport().status, DVKSensorDataStatus::NotUnpacked);
}

TEST_F(SensorData, ReportTellsAPictureFromDataTheFileLacks) {
    const Bytes lossy = writeDng(darkLossyDng());
    // Keeps the small lossy case meaningful: a complete file under 16,384 bytes must still be
    // reported as Whole, so size alone cannot decide.
    ASSERT_LT(lossy.size(), 16u * 1024) << "a dark frame compresses to a few kilobytes";
    struct Case {
        const char* name;
        Bytes file;
        DVKSensorDataStatus status;
    };
    const Case cases[] = {
        {"16-bit samples", writeDng(largeBayerDng(RawStorage::Uncompressed16)), DVKSensorDataStatus::Whole},
        {"12-bit samples through the bit reader", writeDng(largeBayerDng(RawStorage::Packed12)),
         DVKSensorDataStatus::Whole},
        {"lossless data stripped", strippedLosslessDngBytes(),
         DVKSensorDataStatus::Missing},
        {"small lossy dark frame", lossy, DVKSensorDataStatus::Whole},
        {"lossy frame cut in its JPEG data", cutInTheSensorStrip(lossy), DVKSensorDataStatus::Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = std::make_shared<const Bytes>(c.file);
        DVKRawDevelop develop;
        ASSERT_TRUE(develop.setupWithRawData(bytes));
        const std::uint16_t* sensor = nullptr;
        // Only unpack() runs under the capture, so gtest's own messages cannot be mistaken for the
        // library's.
        const std::string printed = stderrDuring([&] { sensor = develop.unpack(); });
        // unpack() hands the buffer out as ever; the report says what it holds.
        ASSERT_NE(sensor, nullptr);
        const DVKSensorDataReport& report = develop.sensorDataReport();
        EXPECT_EQ(report.status, c.status) << report.message << " (missing " << report.bytesMissing << ", read "
                                           << report.bytesRead << ")";
        // Status, holdsPicture() and the message must agree: only a Whole report holds a picture,
        // and only a Whole report has no message.
        EXPECT_EQ(report.holdsPicture(), c.status == DVKSensorDataStatus::Whole);
        EXPECT_EQ(report.message.empty(), c.status == DVKSensorDataStatus::Whole) << report.message;
        EXPECT_EQ(printed, "") << "the library prints nothing";
    }
}

TEST_F(SensorData, RealFilesCutShortAreToldFromWholeOnes) {
    if (!fs::is_directory(kCameraSamples)) GTEST_SKIP() << kCameraSamples << " is not there";
    struct Case {
        const char* file;
        DVKSensorDataStatus status;
    };
    for (const Case& c : {Case{"canon-eos-d30.crw", DVKSensorDataStatus::Whole},
                          Case{"canon-eos60d_mlvapp_bayer-ljpeg14.dng", DVKSensorDataStatus::Whole},
                          Case{"sony-slt-a55v_TRUNCATED_gps.arw", DVKSensorDataStatus::Missing}}) {
        SCOPED_TRACE(c.file);
        DVKRawDevelop develop;
        ASSERT_TRUE(develop.setupWithRawFile((kCameraSamples / c.file).string()));
        // The truncated file also yields a buffer, so a non-null pointer does not prove a complete
        // picture; only the report tells the two apart.
        ASSERT_NE(develop.unpack(), nullptr);
        EXPECT_EQ(develop.sensorDataReport().status, c.status) << develop.sensorDataReport().message;
    }
}

} // namespace
