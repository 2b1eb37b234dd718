// Setup, unpack and cleanup in and out of order, on DNG files.

#include "DevelopFixture.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tests::helpers;
using tests::dravik::developDng;
using common::ScratchDirectory;
using Bytes = std::vector<std::uint8_t>;

// The members a first unpack fills, to check that later calls leave them alone.
struct Snapshot {
    std::uint64_t rawWidth, imageHeight;
    std::int32_t orientation, rawDataType;
    simd_float4 whiteBalance;
    std::uint32_t white;
    std::optional<std::string> lensModel;
    std::array<std::array<float, 3>, 4> camXYZ;

    explicit Snapshot(const DVKRawDevelop& d)
        : rawWidth(d.rawWidth()), imageHeight(d.imageHeight()), orientation(d.orientation()),
          rawDataType(d.rawDataType()), whiteBalance(d.whiteBalance()), white(d.white()), lensModel(d.lensModel()),
          camXYZ(d.camXYZ()) {}

    // Floats are compared exactly, since the members must be left untouched and not merely come
    // out close.
    bool operator==(const Snapshot&) const = default;
};

// A file whose members differ from the defaults in every field of Snapshot.
DngDescription describedDng() {
    DngDescription d = bayerDng();
    // 40 columns against the 64 of bayerDng() let a test tell from rawWidth() which of the two
    // files was read.
    d.width = 40;
    d.orientation = 6;
    d.asShotNeutral = std::vector<Rational>{{1, 2}, {1, 1}, {4, 5}};
    d.blackLevel = BlackLevel{{}, {383}};
    d.exif.lensModel = "Lumen 35mm F2.8";
    d.colorMatrix1 = std::vector<SignedRational>{{7034, 10000}, {-1804, 10000}, {-1014, 10000},
                                                 {-4420, 10000}, {12564, 10000}, {2058, 10000},
                                                 {-851, 10000},  {1994, 10000},  {5758, 10000}};
    return d;
}

// Temperature and tint have their ranges before a file is opened, while the raw width and the
// filters start at 0 and the lens name is absent.
TEST(DevelopLifecycle, UnpackBeforeSetupReturnsNullAndKeepsTheDefaults) {
    DVKRawDevelop develop;
    EXPECT_EQ(develop.unpack(), nullptr);
    EXPECT_EQ(develop.rawWidth(), 0u);
    EXPECT_EQ(develop.filters(), 0u);
    EXPECT_EQ(develop.whiteBalance(), simd_float4{});
    EXPECT_EQ(develop.lensModel(), std::nullopt);
    EXPECT_EQ(develop.lowestTemperature(), 3200.0f);
    EXPECT_EQ(develop.highestTemperature(), 12000.0f);
    EXPECT_EQ(develop.lowestTint(), 0.5f);
    EXPECT_EQ(develop.highestTint(), 1.5f);
}

// A second unpack fails and also does the work of cleanup(). Without that the new setup further
// down would be refused, as a setup is while a file is open.
TEST(DevelopLifecycle, SecondUnpackIsRefusedAndEndsTheDecoder) {
    DVKRawDevelop develop;
    ASSERT_NE(developDng(develop, describedDng()), nullptr);
    const Snapshot first(develop);
    // Shows that the first unpack filled the members; two snapshots of untouched defaults would be
    // equal too.
    ASSERT_EQ(first.rawWidth, 40u);

    EXPECT_EQ(develop.unpack(), nullptr);
    EXPECT_EQ(Snapshot(develop), first);
    // The refusal cleaned up: no decoder is left to unpack, and a new file is accepted.
    EXPECT_EQ(develop.unpack(), nullptr);
    EXPECT_NE(developDng(develop, bayerDng()), nullptr);
    EXPECT_EQ(develop.rawWidth(), 64u);
}

// cleanup() ends the decoder but keeps the values read from the file, so metadata can still be
// asked for afterwards, while a further unpack returns null.
TEST(DevelopLifecycle, CleanupKeepsTheMembersAndMayRepeat) {
    DVKRawDevelop develop;
    ASSERT_NE(developDng(develop, describedDng()), nullptr);
    const Snapshot unpacked(develop);
    develop.cleanup();
    EXPECT_EQ(Snapshot(develop), unpacked);
    develop.cleanup();
    EXPECT_EQ(Snapshot(develop), unpacked);
    EXPECT_EQ(develop.unpack(), nullptr);
}

// Setup still succeeds on such a file, so the failure has to come from unpack(). It leaves
// rawWidth() at 0 and closes the file, and the next setup works without a call to cleanup().
TEST(DevelopLifecycle, FailedUnpackOfATruncatedFileLeavesNoDecoder) {
    Bytes bytes = writeDng(describedDng());
    bytes.resize(bytes.size() / 2); // the directories survive, the strip does not
    DVKRawDevelop develop;
    ASSERT_TRUE(develop.setupWithRawData(bytes.data(), bytes.size()));
    // GetCapturedStderr() also ends the capture, so the two calls stay a pair around the one
    // unpack that must print nothing.
    testing::internal::CaptureStderr();
    EXPECT_EQ(develop.unpack(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the library reports nothing itself";
    EXPECT_EQ(develop.rawWidth(), 0u);
    EXPECT_NE(developDng(develop, bayerDng()), nullptr);
}

// Each way of opening a file, with bytes that outlive the object.
struct SetupMethod {
    const char* name;
    bool (*setup)(DVKRawDevelop&, const Bytes& bytes, const ScratchDirectory& directory);
};

// SecondSetup and EachSetup both run over this table, so a new way of opening a file is added here
// once and tested for refusal and for equal results.
const SetupMethod kSetupMethods[] = {
    {"BorrowedBytes",
     [](DVKRawDevelop& d, const Bytes& bytes, const ScratchDirectory&) {
         // The object gets a pointer into the caller's vector, which has to stay in place until
         // the object is done with it.
         return d.setupWithRawData(bytes.data(), bytes.size());
     }},
    {"SharedBytes",
     [](DVKRawDevelop& d, const Bytes& bytes, const ScratchDirectory&) {
         return d.setupWithRawData(std::make_shared<const Bytes>(bytes));
     }},
    {"File",
     [](DVKRawDevelop& d, const Bytes& bytes, const ScratchDirectory& directory) {
         return d.setupWithRawFile(directory.writeFile("second.dng", bytes).string());
     }},
};

class SecondSetup : public testing::TestWithParam<SetupMethod> {};

// Width 40 after the refusal shows that unpack() worked on the first file; the second is 64 wide.
TEST_P(SecondSetup, IsRefusedAndTheFirstFileStaysOpen) {
    const ScratchDirectory directory;
    const Bytes first = writeDng(describedDng());
    const Bytes second = writeDng(bayerDng());
    DVKRawDevelop develop;
    ASSERT_TRUE(develop.setupWithRawData(first.data(), first.size()));
    EXPECT_FALSE(GetParam().setup(develop, second, directory));
    ASSERT_NE(develop.unpack(), nullptr);
    EXPECT_EQ(develop.rawWidth(), 40u);
}

INSTANTIATE_TEST_SUITE_P(Methods, SecondSetup, testing::ValuesIn(kSetupMethods),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

class EachSetup : public testing::TestWithParam<SetupMethod> {};

// Each method is held against an object filled by developDng(). The description is written once
// here and once in there, so the comparison also needs writeDng() to give equal files for equal
// descriptions.
TEST_P(EachSetup, DevelopsTheSameFile) {
    const ScratchDirectory directory;
    DngDescription d = describedDng();
    d.samples = rampSamples(std::size_t{40} * 48);
    const Bytes bytes = writeDng(d);
    DVKRawDevelop reference;
    ASSERT_NE(developDng(reference, d), nullptr);

    DVKRawDevelop develop;
    ASSERT_TRUE(GetParam().setup(develop, bytes, directory));
    const std::uint16_t* samples = develop.unpack();
    ASSERT_NE(samples, nullptr);
    EXPECT_TRUE(std::equal(d.samples.begin(), d.samples.end(), samples));
    EXPECT_EQ(Snapshot(develop), Snapshot(reference));
}

INSTANTIATE_TEST_SUITE_P(Methods, EachSetup, testing::ValuesIn(kSetupMethods),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(SharedSetup, KeepsTheBytesAliveUntilCleanup) {
    DngDescription d = bayerDng();
    d.samples = rampSamples(std::size_t{64} * 48);
    auto bytes = std::make_shared<const Bytes>(writeDng(d));
    const std::weak_ptr<const Bytes> observer = bytes;

    DVKRawDevelop develop;
    // Moved in, so the test holds no owner of its own; otherwise the bytes could not expire on
    // cleanup().
    ASSERT_TRUE(develop.setupWithRawData(std::move(bytes)));
    EXPECT_FALSE(observer.expired());
    const std::uint16_t* samples = develop.unpack();
    ASSERT_NE(samples, nullptr);
    EXPECT_TRUE(std::equal(d.samples.begin(), d.samples.end(), samples));
    develop.cleanup();
    EXPECT_TRUE(observer.expired());
}

// A refused call must not hold on to what it was given. The pointer is moved in, so the observer
// expires only if neither the object nor the call still owns the bytes.
TEST(SharedSetup, RefusedSecondSetupDoesNotKeepItsBytes) {
    const Bytes first = writeDng(bayerDng());
    auto second = std::make_shared<const Bytes>(writeDng(bayerDng()));
    const std::weak_ptr<const Bytes> observer = second;
    DVKRawDevelop develop;
    ASSERT_TRUE(develop.setupWithRawData(first.data(), first.size()));
    EXPECT_FALSE(develop.setupWithRawData(std::move(second)));
    EXPECT_TRUE(observer.expired());
}

// The sample buffer keeps its address when its owner moves: the pointer taken from the original is
// read after the move, and before cleanup() ends the decoder.
TEST(DevelopMove, KeepsTheBufferValid) {
    DngDescription d = bayerDng();
    d.samples = rampSamples(std::size_t{64} * 48);
    DVKRawDevelop original;
    const std::uint16_t* samples = developDng(original, d);
    ASSERT_NE(samples, nullptr);
    DVKRawDevelop moved(std::move(original));
    EXPECT_TRUE(std::equal(d.samples.begin(), d.samples.end(), samples));
    EXPECT_EQ(moved.rawWidth(), 64u);
    moved.cleanup();
}

// The target is set up but not unpacked, so the assignment itself has to let go of its open file.
// The source's samples stay valid at their old address.
TEST(DevelopMove, AssignmentReleasesTheTargetsOwnFile) {
    auto targetBytes = std::make_shared<const Bytes>(writeDng(bayerDng()));
    const std::weak_ptr<const Bytes> observer = targetBytes;
    DVKRawDevelop target;
    ASSERT_TRUE(target.setupWithRawData(std::move(targetBytes)));

    DngDescription d = describedDng();
    d.samples = rampSamples(std::size_t{40} * 48);
    DVKRawDevelop source;
    const std::uint16_t* samples = developDng(source, d);
    ASSERT_NE(samples, nullptr);

    target = std::move(source);
    EXPECT_TRUE(observer.expired());
    EXPECT_TRUE(std::equal(d.samples.begin(), d.samples.end(), samples));
    EXPECT_EQ(target.rawWidth(), 40u);
}

// DNG headers damaged in ways a reader must survive.
struct DamagedDng {
    const char* name;
    void (*damage)(Bytes&);
};

// A TIFF file opens with II or MM, then 42, then the offset of the first directory. The cases
// break the mark, send the offset out of the file, or cut everything behind the 8-byte header, so
// that the offset leads nowhere.
const DamagedDng kDamagedDngs[] = {
    {"ByteOrderMark", [](Bytes& b) { b[0] = 'X'; }},
    {"FirstDirectoryPastTheEnd",
     [](Bytes& b) {
         // Bytes 4 to 7 now read as 0x7FFFFFFF in little-endian order, an offset of about 2 GiB.
         b[4] = b[5] = b[6] = 0xFF;
         b[7] = 0x7F;
     }},
    {"OnlyTheHeader", [](Bytes& b) { b.resize(8); }},
};

class DamagedHeader : public testing::TestWithParam<DamagedDng> {};

// Damage this early is refused by setup, unlike the truncated strip, which gets as far as
// unpack(). Each way has its own object, so one refusal cannot influence the other.
TEST_P(DamagedHeader, IsRefusedThroughBothDataSetups) {
    Bytes bytes = writeDng(bayerDng());
    GetParam().damage(bytes);
    DVKRawDevelop borrowing;
    EXPECT_FALSE(borrowing.setupWithRawData(bytes.data(), bytes.size()));
    EXPECT_EQ(borrowing.unpack(), nullptr);
    DVKRawDevelop sharing;
    EXPECT_FALSE(sharing.setupWithRawData(std::make_shared<const Bytes>(bytes)));
    EXPECT_EQ(sharing.unpack(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Headers, DamagedHeader, testing::ValuesIn(kDamagedDngs),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// One object takes both refusals and then develops a file, so a refused setup leaves nothing open
// behind it.
TEST(NullData, IsRefusedThroughBothDataSetups) {
    DVKRawDevelop develop;
    EXPECT_FALSE(develop.setupWithRawData(nullptr, 0));
    EXPECT_FALSE(develop.setupWithRawData(std::shared_ptr<const Bytes>()));
    EXPECT_EQ(develop.unpack(), nullptr);
    EXPECT_NE(developDng(develop, bayerDng()), nullptr);
}

} // namespace
