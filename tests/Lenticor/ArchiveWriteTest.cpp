// Writing the archive: exact bytes, whole replacement, and refusals that leave
// the previous archive untouched.

#include "TestArchive.h"

#include <Common/ScratchDirectory.h>
#include <Lenticor/Lenticor.h>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace tests::lenticor;
using common::ScratchDirectory;

// Four little-endian 32-bit floats, 24, 70, 2.8 and 22, then three 16-bit counts of zero for the
// distortion, TCA and vignetting models: 4 * 4 + 3 * 2 = 22 bytes. The floats must stay equal to
// the values makeLens falls back on, as the exact byte test below relies on it.
const Bytes kLensWithoutModels = hexBytes("00 00 c0 41 00 00 8c 42 33 33 33 40 00 00 b0 41 00 00 00 00 00 00");

// Gives each test a directory of its own, so a listing of its file names shows whatever a write
// left behind. The members are initialised in the order they are declared, each from the one
// before it, so that order has to stay.
class ArchiveWrite : public testing::Test {
protected:
    ScratchDirectory directory;
    std::filesystem::path archivePath = directory.path() / "lenses.lcp";
    LTLenticor catalogue{archivePath.string()};
};

TEST_F(ArchiveWrite, EmptyListWritesTheSixByteEmptyArchive) {
    catalogue.archiveLenses({});
    EXPECT_EQ(readFile(archivePath), hexBytes("01 00 00 00 00 00"));
}

TEST_F(ArchiveWrite, OneLensWritesTheDocumented44Bytes) {
    catalogue.archiveLenses({makeLens("A", "B")});

    // The index length 0x10 follows the two leading bytes and covers the count (2 bytes), the
    // fixed part of the entry (10) and the text "A#;B" (4). The entry gives start 0, length 0x16 =
    // 22 and text length 4. In total 6 + 16 + 22 = 44 bytes.
    Bytes expected = hexBytes("01 00 10 00 00 00 01 00 00 00 00 00 16 00 00 00 04 00 41 23 3b 42");
    expected.insert(expected.end(), kLensWithoutModels.begin(), kLensWithoutModels.end());
    ASSERT_EQ(expected.size(), 44u);
    EXPECT_EQ(readFile(archivePath), expected);
}

TEST_F(ArchiveWrite, EachIndexEntryPointsAtItsOwnRecord) {
    // The one distortion model makes this record longer than the bare 22 bytes, so a wrong start
    // for the second record can't pass by chance.
    LTLens first = makeLens("Acme", "Wide", 14, 14, 2, 16);
    LTLensCalibDistortionAttr model;
    model.setFocal(14);
    first.setDistortionCorr(std::vector{model});
    const LTLens second = makeLens("Ö", "Z", 85, 85, 1.2f, 16);

    ASSERT_TRUE(catalogue.archiveLensesWithOutcome({first, second}).written());
    const Bytes file = readFile(archivePath);

    // The two low bytes of the length are enough here, since the index is only 37 bytes long.
    const std::uint32_t indexLength = file[2] | file[3] << 8;
    // Count, then "Acme#;Wide" (10 bytes) and "Ö#;Z" (5 bytes) with 10 fixed bytes each.
    EXPECT_EQ(indexLength, 2u + 20 + 15);
    // Skips the 6 bytes before the index, the 2-byte count and the 20 bytes of the first entry,
    // then takes the fixed part of the second, without its text.
    const Bytes secondEntry(file.begin() + 6 + 2 + 20, file.begin() + 6 + 2 + 20 + 10);
    EXPECT_EQ(secondEntry, hexBytes("36 00 00 00 16 00 00 00 05 00")); // starts at 54, 22 bytes, L = 5

    // Starts count from the end of the index, not of the file: 6 + 37 + 54 = 97, which makes the
    // whole file 119 bytes.
    const std::size_t secondRecord = 6 + indexLength + 54;
    ASSERT_EQ(file.size(), secondRecord + 22);
    EXPECT_EQ(Bytes(file.begin() + 6 + indexLength, file.begin() + secondRecord), first.representData());
    EXPECT_EQ(Bytes(file.begin() + static_cast<std::ptrdiff_t>(secondRecord), file.end()), second.representData());
}

TEST_F(ArchiveWrite, WritingAgainReplacesTheWholeArchive) {
    catalogue.archiveLenses({makeLens("A", "B"), makeLens("C", "D")});
    catalogue.archiveLenses({});
    EXPECT_EQ(readFile(archivePath), hexBytes("01 00 00 00 00 00"));
    // A temporary file left beside the archive would show up in this listing.
    EXPECT_EQ(directory.fileNames(), std::vector<std::string>{"lenses.lcp"});
}

TEST_F(ArchiveWrite, ReplacedArchiveKeepsItsPermissions) {
    catalogue.archiveLenses({});
    ASSERT_EQ(chmod(archivePath.c_str(), 0640), 0);
    catalogue.archiveLenses({makeLens("A", "B")});
    struct stat status {};
    ASSERT_EQ(stat(archivePath.c_str(), &status), 0);
    // The mask drops the file type bits, which st_mode holds as well.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(ArchiveWrite, WithoutAPathNothingIsWritten) {
    // An absent path and an empty one must be treated alike.
    for (const std::optional<std::string>& path : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        LTLenticor pathless(path);
        pathless.archiveLenses({makeLens("A", "B")});
        EXPECT_EQ(pathless.archiveLensesWithOutcome({makeLens("A", "B")}).status, LTArchiveStatus::NoPath);
    }
    EXPECT_TRUE(directory.fileNames().empty());
}

TEST_F(ArchiveWrite, FailedWritesLeaveNoTraceAndKeepTheOldArchive) {
    catalogue.archiveLenses({makeLens("A", "B")});
    const Bytes before = readFile(archivePath);

    std::filesystem::create_directory(directory.path() / "sub");
    const struct {
        const char* name;
        std::filesystem::path target;
    } cases[] = {
        {"missing directory", directory.path() / "missing" / "lenses.lcp"},
        {"target is a directory", directory.path() / "sub"},
    };
    for (const auto& c : cases) {
        const LTArchiveOutcome outcome = LTLenticor(c.target.string()).archiveLensesWithOutcome({makeLens("C", "D")});
        EXPECT_EQ(outcome.status, LTArchiveStatus::WriteFailed) << c.name;
        EXPECT_FALSE(outcome.message.empty()) << c.name;
    }
    // Neither the failed replacement of the directory nor a leftover file may show inside it; the
    // next check covers the level above and that "missing" was not created.
    EXPECT_TRUE(std::filesystem::is_empty(directory.path() / "sub"));
    EXPECT_EQ(directory.fileNames(), (std::vector<std::string>{"lenses.lcp", "sub"}));
    EXPECT_EQ(readFile(archivePath), before);
}

TEST_F(ArchiveWrite, WriteCutShortByTheFileSystemKeepsTheOldArchive) {
    catalogue.archiveLenses({makeLens("A", "B")});
    const Bytes before = readFile(archivePath);
    LTLens large = makeLens("C", "D");
    // The record has to outgrow the 4096 bytes allowed below, or the write would succeed.
    large.setTcaCorr(std::vector<LTLensCalibTCAAttr>(1000));

    // A file size limit makes the write fail part way, as a full disk would.
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit return an
    // error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = original;
    // Only the soft limit is lowered. With the hard limit kept, an unprivileged process may raise
    // it again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const LTArchiveOutcome outcome = catalogue.archiveLensesWithOutcome({large});
    // The limit holds for the whole process, so it is lifted before the checks below, which may
    // themselves cause output to files.
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(outcome.status, LTArchiveStatus::WriteFailed);
    EXPECT_NE(outcome.message.find("lenses.lcp"), std::string::npos) << outcome.message;
    EXPECT_EQ(readFile(archivePath), before);
    EXPECT_EQ(directory.fileNames(), std::vector<std::string>{"lenses.lcp"});
}

struct LimitCase {
    const char* name;
    // A function rather than a list, so that the large lists are built only when their own case
    // runs.
    std::function<std::vector<LTLens>()> lenses;
    LTArchiveStatus expected;
    // Place of the lens at fault; empty when the list is written or is refused as a whole.
    std::optional<std::size_t> lensIndex;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

// The heavy lens comes second, so a refusal has to name index 1 and not merely the first lens.
std::vector<LTLens> lensesWithModels(std::size_t distortion, std::size_t tca, std::size_t vignetting) {
    LTLens lens = makeLens("Acme", "Heavy");
    lens.setDistortionCorr(std::vector<LTLensCalibDistortionAttr>(distortion));
    lens.setTcaCorr(std::vector<LTLensCalibTCAAttr>(tca));
    lens.setVignettingCorr(std::vector<LTLensCalibVignettingAttr>(vignetting));
    return {makeLens("Acme", "Light"), lens};
}

// The 3 bytes taken off are "#;" and the model "x": for 10 bytes the maker is 7 times "m". Below 3
// the unsigned subtraction would wrap around.
std::vector<LTLens> lensesWithTextBytes(std::size_t textBytes) {
    // readableContent is maker + "#;" + model.
    return {makeLens("Acme", "Light"), makeLens(std::string(textBytes - 3, 'm'), "x")};
}

const std::size_t kMaxModels = LTLens::maxModelsPerKind;

// Limits are tried at the last value that fits and at one more. The bytes c0 af are an overlong
// form of "/". The text with a NUL is given its length of 7, as a string built from the bare
// literal would end at the NUL.
const LimitCase kLimitCases[] = {
    {"as many lenses as fit", [] { return std::vector<LTLens>(LTLenticor::maxLenses, makeLens("A", "B")); },
     LTArchiveStatus::Written, std::nullopt},
    {"one lens too many", [] { return std::vector<LTLens>(LTLenticor::maxLenses + 1, makeLens("A", "B")); },
     LTArchiveStatus::TooManyLenses, std::nullopt},
    {"as many models as fit", [] { return lensesWithModels(kMaxModels, 1, 1); }, LTArchiveStatus::Written,
     std::nullopt},
    {"too many distortion models", [] { return lensesWithModels(kMaxModels + 1, 0, 0); },
     LTArchiveStatus::TooManyModels, 1},
    {"too many TCA models", [] { return lensesWithModels(0, kMaxModels + 1, 0); }, LTArchiveStatus::TooManyModels, 1},
    {"too many vignetting models", [] { return lensesWithModels(0, 0, kMaxModels + 1); },
     LTArchiveStatus::TooManyModels, 1},
    {"longest text that fits", [] { return lensesWithTextBytes(LTArchiveIndex::maxTextBytes); },
     LTArchiveStatus::Written, std::nullopt},
    {"text one byte too long", [] { return lensesWithTextBytes(LTArchiveIndex::maxTextBytes + 1); },
     LTArchiveStatus::TextTooLong, 1},
    {"maker not UTF-8", [] { return std::vector{makeLens("Acme", "A"), makeLens("Ac\xffme", "B")}; },
     LTArchiveStatus::InvalidText, 1},
    {"model with overlong UTF-8", [] { return std::vector{makeLens("Acme", "\xc0\xaf")}; },
     LTArchiveStatus::InvalidText, 0},
    {"model with a NUL byte", [] { return std::vector{makeLens("Acme", std::string("50mm\0II", 7))}; },
     LTArchiveStatus::InvalidText, 0},
};

class ArchiveLimits : public ArchiveWrite, public testing::WithParamInterface<LimitCase> {};

TEST_P(ArchiveLimits, RefusedListsWriteNothing) {
    const LimitCase& c = GetParam();
    catalogue.archiveLenses({makeLens("Old", "Archive")});
    const Bytes before = readFile(archivePath);
    const std::vector<LTLens> lenses = c.lenses();

    // The form without a result is tried first, so the file check after it can't be satisfied by
    // the other call's work.
    catalogue.archiveLenses(lenses);
    if (c.expected != LTArchiveStatus::Written) {
        EXPECT_EQ(readFile(archivePath), before);
    }
    const LTArchiveOutcome outcome = catalogue.archiveLensesWithOutcome(lenses);

    EXPECT_EQ(outcome.status, c.expected) << outcome.message;
    EXPECT_EQ(outcome.lensIndex, c.lensIndex);
    EXPECT_EQ(outcome.message.empty(), c.expected == LTArchiveStatus::Written) << outcome.message;
    if (c.expected == LTArchiveStatus::Written) {
        // The last lens is the one that carries the heavy models or the long text, so reading it
        // back shows that the values at the limit survive.
        const auto found = catalogue.findLensWithLensMaker(lenses.back().maker(), lenses.back().model());
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->representData(), lenses.back().representData());
    } else {
        EXPECT_EQ(readFile(archivePath), before);
    }
    EXPECT_EQ(directory.fileNames(), std::vector<std::string>{"lenses.lcp"});
}

INSTANTIATE_TEST_SUITE_P(Lenticor, ArchiveLimits, testing::ValuesIn(kLimitCases),
                         [](const testing::TestParamInfo<LimitCase>& testInfo) {
                             // Test names may hold only letters, digits and underscores: "one lens
                             // too many" becomes "one_lens_too_many". Case names must still differ
                             // after this.
                             std::string name = testInfo.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace
