// Input that is not a whole raw file: setup refuses it or unpack returns null,
// never a crash, and the object is left without a decoder, ready for a file.

#include "FileBytes.h"
#include "RealFileLocations.h"

#include <Common/ScratchDirectory.h>
#include <Dravik/DVKRawDevelop.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tests::helpers::kCanonEos30dRaw;
using tests::helpers::readFileBytes;
using common::ScratchDirectory;
using Bytes = std::vector<std::uint8_t>;

// A name in three scripts, with a space.
constexpr std::string_view kNonAsciiName = "Ærøskøbing 写真 Фото.cr2";

// The && keeps unpack from running after a refused setup, so false means that either stage turned
// the input down.
bool opensAndUnpacks(DVKRawDevelop& develop, const std::optional<std::string>& path) {
    return develop.setupWithRawFile(path) && develop.unpack() != nullptr;
}

// Hands over only a pointer and a size, so the caller's vector has to stay alive while the object
// may read it.
bool opensAndUnpacks(DVKRawDevelop& develop, const Bytes& borrowed) {
    return develop.setupWithRawData(borrowed.data(), borrowed.size()) && develop.unpack() != nullptr;
}

// The pointer is moved in, so when the argument is a temporary the test keeps no reference of its
// own during unpack.
bool opensAndUnpacks(DVKRawDevelop& develop, std::shared_ptr<const Bytes> shared) {
    return develop.setupWithRawData(std::move(shared)) && develop.unpack() != nullptr;
}

// A fixed seed repeats the same bytes in every run of a build, so a failure can be reproduced. The
// distribution draws unsigned because the standard does not allow it for character types.
Bytes randomBytes(std::size_t count, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<unsigned> byte(0, 255);
    Bytes bytes(count);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(generator));
    return bytes;
}

// 200 copies of a 45-byte line make 9000 bytes, so the text is not refused merely for being tiny.
Bytes textBytes() {
    constexpr std::string_view line = "This is a plain text note, not a photograph.\n";
    Bytes bytes;
    for (int i = 0; i < 200; ++i) bytes.insert(bytes.end(), line.begin(), line.end());
    return bytes;
}

void skipWithoutCanonRaw() {
    if (!std::filesystem::exists(kCanonEos30dRaw))
        GTEST_SKIP() << kCanonEos30dRaw << " is missing: install rawtran-doc (scripts/install-packages.sh)";
}

// --- Paths -------------------------------------------------------------------

struct BadPath {
    // Becomes the suffix of the test name, where GoogleTest accepts only unique names of letters,
    // digits and underscores.
    const char* name;
    // Prepares the input in the scratch directory and gives the path to open.
    std::optional<std::string> (*prepare)(const ScratchDirectory&);
};

// The first rows give a readable file with the wrong content, the later ones a path that names no
// regular file. The lambdas capture nothing, which lets them convert to the plain function pointer
// in BadPath.
const BadPath kBadPaths[] = {
    {"EmptyFile", [](const ScratchDirectory& dir) -> std::optional<std::string> {
         return dir.writeFile("empty.cr2", {}).string();
     }},
    {"RandomBytes", [](const ScratchDirectory& dir) -> std::optional<std::string> {
         // The extension is that of a raw format, so it is the content that is wrong here.
         return dir.writeFile("noise.nef", randomBytes(64 * 1024, 7)).string();
     }},
    {"TextFile", [](const ScratchDirectory& dir) -> std::optional<std::string> {
         return dir.writeFile("note.txt", textBytes()).string();
     }},
    {"TextFileUnderNonAsciiName", [](const ScratchDirectory& dir) -> std::optional<std::string> {
         return dir.writeFile(kNonAsciiName, textBytes()).string();
     }},
    {"Directory", [](const ScratchDirectory& dir) -> std::optional<std::string> { return dir.path().string(); }},
    {"MissingFile", [](const ScratchDirectory& dir) -> std::optional<std::string> {
         return (dir.path() / "absent.cr2").string();
     }},
    {"MissingNonAsciiPath", [](const ScratchDirectory& dir) -> std::optional<std::string> {
         return (dir.path() / kNonAsciiName).string();
     }},
    {"EmptyPath", [](const ScratchDirectory&) -> std::optional<std::string> { return std::string(); }},
    {"AbsentPath", [](const ScratchDirectory&) -> std::optional<std::string> { return std::nullopt; }},
};

class BadPaths : public ::testing::TestWithParam<BadPath> {};

// The directory is declared before the develop object and so is destroyed after it; the file stays
// in place for the object's whole life.
TEST_P(BadPaths, AreRefusedAndLeaveNoDecoder) {
    const ScratchDirectory dir;
    const std::optional<std::string> path = GetParam().prepare(dir);
    DVKRawDevelop develop;
    EXPECT_FALSE(opensAndUnpacks(develop, path));
    // Calls unpack directly, because the helper above never reaches it when setup has already
    // refused.
    EXPECT_EQ(develop.unpack(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(NotRawFiles, BadPaths, ::testing::ValuesIn(kBadPaths),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The explicit length 5 keeps the leading NUL in the suffix. Without it the string would end at
// once, nothing would be appended and the path would name the genuine raw file.
TEST(RawFilePath, WithAnEmbeddedNulIsRefusedThoughItsPrefixNamesARawFile) {
    skipWithoutCanonRaw();
    DVKRawDevelop develop;
    EXPECT_FALSE(develop.setupWithRawFile(kCanonEos30dRaw.string() + std::string("\0.txt", 5)));
}

TEST(RawFilePath, WithNonAsciiCharactersOpensTheFileItNames) {
    skipWithoutCanonRaw();
    const ScratchDirectory dir;
    const std::filesystem::path copy = dir.path() / kNonAsciiName;
    std::filesystem::copy_file(kCanonEos30dRaw, copy);
    DVKRawDevelop develop;
    EXPECT_TRUE(opensAndUnpacks(develop, copy.string()));
}

// --- Bytes in memory -----------------------------------------------------------

TEST(RawDataSetup, RefusesNullAndEmptyInput) {
    // A valid address with size 0 separates the check of the size from the check of the pointer.
    // The shared overload gets the same pair: a null pointer, then a pointer to an empty vector.
    const std::uint8_t byte = 0;
    DVKRawDevelop develop;
    EXPECT_FALSE(develop.setupWithRawData(nullptr, 0));
    EXPECT_FALSE(develop.setupWithRawData(nullptr, 4096));
    EXPECT_FALSE(develop.setupWithRawData(&byte, 0));
    EXPECT_FALSE(develop.setupWithRawData(std::shared_ptr<const Bytes>()));
    EXPECT_FALSE(develop.setupWithRawData(std::make_shared<const Bytes>()));
    EXPECT_EQ(develop.unpack(), nullptr);
}

struct BadBytes {
    const char* name;
    Bytes (*make)();
};

const BadBytes kBadBytes[] = {
    {"OneRandomByte", [] { return randomBytes(1, 1); }},
    {"RandomSector", [] { return randomBytes(512, 2); }},
    {"RandomBlock", [] { return randomBytes(64 * 1024, 3); }},
    {"Text", textBytes},
};

class BadRawData : public ::testing::TestWithParam<BadBytes> {};

// Each setup gets its own object, so the outcome of one cannot influence the other. The bytes are
// declared first and outlive the object that borrows them.
TEST_P(BadRawData, IsRefusedThroughBothSetups) {
    const Bytes bytes = GetParam().make();
    DVKRawDevelop borrowing;
    EXPECT_FALSE(opensAndUnpacks(borrowing, bytes));
    DVKRawDevelop sharing;
    EXPECT_FALSE(opensAndUnpacks(sharing, std::make_shared<const Bytes>(bytes)));
}

INSTANTIATE_TEST_SUITE_P(NotRawData, BadRawData, ::testing::ValuesIn(kBadBytes),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// --- A real raw file cut short ----------------------------------------------------

struct Truncation {
    const char* name;
    // Gets the length of the whole file, so a row can give a fixed or a relative cut. The result
    // must not exceed that length, which requires a file of at least 4096 bytes for the rows
    // below.
    std::size_t (*length)(std::size_t wholeLength);
};

// Runs from no data at all to a file that lacks only its end. For 8000000 bytes the last two rows
// keep 4000000 and 7998976. A cut that setup accepts must still fail in unpack.
const Truncation kTruncations[] = {
    {"Nothing", [](std::size_t) -> std::size_t { return 0; }},
    {"SixteenBytes", [](std::size_t) -> std::size_t { return 16; }},
    {"FirstBlock", [](std::size_t) -> std::size_t { return 4096; }},
    {"Half", [](std::size_t whole) { return whole / 2; }},
    {"AllButTheLastKilobyte", [](std::size_t whole) { return whole - 1024; }},
};

class TruncatedCanonRaw : public ::testing::TestWithParam<Truncation> {
protected:
    void SetUp() override {
        skipWithoutCanonRaw();
        // Static, so the file is read once and shared by the tests of all cuts.
        static const Bytes whole = readFileBytes(kCanonEos30dRaw);
        cut.assign(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(GetParam().length(whole.size())));
    }

    // A failed input must leave no decoder behind: the object takes the whole file next.
    static void expectTakesTheWholeFile(DVKRawDevelop& develop) {
        // Uses the very object that has just failed, so leftovers of the failed input would show
        // here.
        EXPECT_TRUE(opensAndUnpacks(develop, kCanonEos30dRaw.string()));
    }

    // A fixture member outlives the test body, so a develop object that borrows these bytes never
    // sees them freed.
    Bytes cut;
};

TEST_P(TruncatedCanonRaw, FileIsRefused) {
    const ScratchDirectory dir;
    const std::filesystem::path file = dir.writeFile("cut.CR2", cut);
    DVKRawDevelop develop;
    EXPECT_FALSE(opensAndUnpacks(develop, file.string()));
    expectTakesTheWholeFile(develop);
}

// Also covers the change of source on one object, from borrowed memory to a file path.
TEST_P(TruncatedCanonRaw, BorrowedBytesAreRefused) {
    DVKRawDevelop develop;
    EXPECT_FALSE(opensAndUnpacks(develop, cut));
    expectTakesTheWholeFile(develop);
}

// The object gets its own copy of the cut bytes, and the temporary pointer leaves the fixture
// without a share in it.
TEST_P(TruncatedCanonRaw, SharedBytesAreRefused) {
    DVKRawDevelop develop;
    EXPECT_FALSE(opensAndUnpacks(develop, std::make_shared<const Bytes>(cut)));
    expectTakesTheWholeFile(develop);
}

INSTANTIATE_TEST_SUITE_P(CutShort, TruncatedCanonRaw, ::testing::ValuesIn(kTruncations),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
