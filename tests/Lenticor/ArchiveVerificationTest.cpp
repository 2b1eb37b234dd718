// Verification of a whole archive: every kind of damage a file can carry is
// named, and every archive the catalogue writes passes.

#include "TestArchive.h"

#include "BytePatch.h"

#include <Common/ScratchDirectory.h>
#include <Lenticor/Lenticor.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace tests::lenticor;
using namespace tests::helpers;
using common::ScratchDirectory;
using Status = LTArchiveVerificationStatus;

// The lens with every kind of model, as lensfun's database fills one in.
LTLens calibratedLens() {
    // The encoded record takes 22 bytes of header, 32 for the distortion model, 56 for the TCA
    // model and 28 for the vignetting model: 138 in all, a size the damage cases below rely on.
    LTLens lens = makeLens("Acme", "Zoom 24-70mm", 24, 70, 2.8f, 22);
    LTLensCalibDistortionAttr distortion;
    distortion.setModel(3);
    distortion.setFocal(24);
    distortion.setRealFocal(24.6f);
    distortion.setTerms(std::vector{0.01f, -0.02f, 0.03f});
    LTLensCalibTCAAttr tca;
    tca.setModel(1);
    tca.setFocal(24);
    tca.setTerms(std::vector{1.0004f, 1.0002f});
    LTLensCalibVignettingAttr vignetting;
    vignetting.setModel(1);
    vignetting.setFocal(24);
    vignetting.setAperture(2.8f);
    vignetting.setDistance(10);
    vignetting.setTerms(std::vector{-0.5f, 0.2f, -0.1f});
    lens.setDistortionCorr(std::vector{distortion});
    lens.setTcaCorr(std::vector{tca});
    lens.setVignettingCorr(std::vector{vignetting});
    return lens;
}


// Where the parts of the two-lens archive below lie, found by walking it.
struct Layout {
    std::uint32_t indexLength = 0;
    std::vector<std::size_t> entries;  // file offset of each index entry
    std::vector<std::size_t> records;  // file offset of each lens record

    // Works on a whole archive with small numbers and does no bounds checks, so it must be given
    // the undamaged bytes. Numbers are stored with the low byte first.
    explicit Layout(const Bytes& archive) {
        indexLength = static_cast<std::uint32_t>(archive[2] | archive[3] << 8 | archive[4] << 16 | archive[5] << 24);
        const std::size_t count = archive[6] | archive[7] << 8;
        std::size_t at = 8;
        // The lens data begins right after the index, and the index length does not count the
        // 6-byte header itself.
        std::size_t record = 6 + indexLength;
        for (std::size_t k = 0; k < count; ++k) {
            entries.push_back(at);
            records.push_back(record);
            // The low two bytes of the 32-bit record size are enough here, as the two records take
            // 138 and 22 bytes.
            record += static_cast<std::size_t>(archive[at + 4] | archive[at + 5] << 8);
            // An entry is a 4-byte record offset, a 4-byte record size, a 2-byte text length and
            // then the text. "Acme#;Zoom 24-70mm" has 18 bytes, so the first entry takes 28 and
            // the second starts at 8 + 28 = 36.
            at += 10 + static_cast<std::size_t>(archive[at + 8] | archive[at + 9] << 8);
        }
    }
};

class ArchiveVerification : public testing::Test {
protected:
    ScratchDirectory directory;
    std::filesystem::path path = directory.path() / "lenses.lcp";

    // The calibrated lens, then a lens without models.
    Bytes wholeArchive() {
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot
        // be used in a function that returns Bytes.
        EXPECT_TRUE(LTLenticor(path.string())
                        .archiveLensesWithOutcome({calibratedLens(), makeLens("Bolt", "Prime 50mm", 50, 50, 1.8f, 16)})
                        .written());
        return readFile(path);
    }

    // Replaces the archive file with the given bytes and verifies it through a new catalogue
    // object, so the result comes from what is on disk.
    LTArchiveVerification verify(const Bytes& bytes) {
        writeFile(path, bytes);
        return LTLenticor(path.string()).verifyArchive();
    }
};

TEST_F(ArchiveVerification, ArchivesTheCatalogueWritesPass) {
    // Zero stands for an unknown focal length or aperture and has to pass, although it lies
    // outside the plausible range of such a value.
    LTLens unknownNumbers = makeLens("", "", 0, 0, 0, 0);  // lensfun leaves some out
    // The limits themselves count as plausible, so a check that excluded its end points would fail
    // here.
    LTLens atTheLimits = makeLens("Acme", "Edge", LTSmallestPlausibleFocal, LTLargestPlausibleFocal,
                                  LTSmallestPlausibleAperture, LTLargestPlausibleAperture);
    LTLensCalibTCAAttr largest;
    largest.setModel(LTLargestPlausibleModelCode);
    // The negative limit is used because terms may have either sign and are bounded by their size.
    // All twelve stored terms are filled, so each one is checked at the limit.
    largest.setTerms(std::vector<float>(12, -LTLargestPlausibleTerm));
    atTheLimits.setTcaCorr(std::vector{largest});
    LTLensCalibVignettingAttr farthest;
    farthest.setDistance(LTLargestPlausibleDistance);
    atTheLimits.setVignettingCorr(std::vector{farthest});

    // A name may hold '#' or ';' as long as the joined text has the separator once. The maker "A#"
    // and the model ";B" join to "A##;;B", where "#;" occurs at one place, so the archive is
    // valid.
    const struct {
        const char* name;
        std::vector<LTLens> lenses;
    } archives[] = {
        {"empty", {}},
        {"one calibrated lens", {calibratedLens()}},
        {"unknown numbers and empty names", {unknownNumbers}},
        {"values at the limits", {atTheLimits}},
        {"names with '#' and ';' that still split once", {makeLens("A#", ";B"), makeLens("Öl#", "")}},
        {"a repeated lens", {calibratedLens(), calibratedLens(), calibratedLens()}},
    };
    for (const auto& archive : archives) {
        // Writing replaces the previous archive, so the lens count checked below belongs to this
        // case alone.
        ASSERT_TRUE(LTLenticor(path.string()).archiveLensesWithOutcome(archive.lenses).written()) << archive.name;
        const LTArchiveVerification verification = LTLenticor(path.string()).verifyArchive();
        EXPECT_TRUE(verification.valid()) << archive.name << ": " << verification.message;
        EXPECT_EQ(verification.message, "") << archive.name;
        // Repeated lenses are counted singly: the last archive has three entries for the same lens
        // and reports 3.
        EXPECT_EQ(verification.lensCount, archive.lenses.size()) << archive.name;
    }
}

// Each kind of damage, made by changing a whole archive in one place. The
// queries keep reading such files (with zeros for what is missing); only the
// verification tells them apart from real data.
TEST_F(ArchiveVerification, EveryKindOfDamageIsNamed) {
    const Bytes whole = wholeArchive();
    const Layout at(whole);
    // The cases index the second entry and record, so the test must stop here if the walk did not
    // find two.
    ASSERT_EQ(at.entries.size(), 2u);
    // Past the 22-byte lens header come the model code, focal and real focal of the distortion
    // model, 12 bytes together.
    const std::size_t firstTerm = at.records[0] + 22 + 12;  // the first distortion term
    // Skips the lens header, the one distortion model of 32 bytes and the one TCA model of 56. The
    // distance then lies 12 bytes further, after model code, focal and aperture.
    const std::size_t vignettingRecord = at.records[0] + 22 + 32 + 56;

    // lensIndex counts from 0 while the messages count from 1, so index 1 goes with "lens 2".
    // Making the index 22 bytes longer takes in exactly the second record, so the file is long
    // enough and the fault is found in the index. The offset 0xFFFFFFF0 plus a size of 22 would
    // wrap to 6 in 32 bits, which looks like a valid end. A count of 65535 distortion models asks
    // for 22 + 65535 * 32 = 2097142 bytes.
    const struct {
        const char* damage;
        std::function<void(Bytes&)> change;
        Status status;
        std::optional<std::size_t> lensIndex;
        const char* said;
    } cases[] = {
        {"no bytes", [](Bytes& b) { b.clear(); }, Status::NotAnArchive, {}, "shorter than the 6-byte header"},
        {"cut inside the header", [](Bytes& b) { b.resize(3); }, Status::NotAnArchive, {}, "6-byte header"},
        {"another format version", [](Bytes& b) { patchU16(b, 0, 2); }, Status::NotAnArchive, {}, "format version 2"},
        {"text", [](Bytes& b) { b.assign({'l', 'e', 'n', 's', 'e', 's', '\n'}); }, Status::NotAnArchive, {},
         "not a lens archive"},
        {"cut inside the index", [&](Bytes& b) { b.resize(at.entries[1] + 3); }, Status::Truncated, {},
         "runs past the end of the file"},
        {"cut inside the last record", [](Bytes& b) { b.pop_back(); }, Status::Truncated, 1,
         "lens 2 (Bolt Prime 50mm) ends at byte"},
        {"cut after the index", [&](Bytes& b) { b.resize(at.records[0]); }, Status::Truncated, 0, "lens 1"},
        {"index length of one byte", [&](Bytes& b) { patchU32(b, 2, 1); }, Status::DamagedIndex, {},
         "cannot hold its entry count"},
        {"index count of 0", [&](Bytes& b) { patchU16(b, 6, 0); }, Status::DamagedIndex, {}, "holds no entries"},
        {"index count of 0xFFFF", [&](Bytes& b) { patchU16(b, 6, 0xFFFF); }, Status::DamagedIndex, {},
         "claims 65535 lenses but its"},
        {"index count of 1 for 2 entries", [&](Bytes& b) { patchU16(b, 6, 1); }, Status::DamagedIndex, {},
         "follow the last of the index's 1 entry"},
        {"index length longer than its entries", [&](Bytes& b) { patchU32(b, 2, at.indexLength + 22); },
         Status::DamagedIndex, {}, "22 bytes follow the last of the index's 2 entries"},
        {"record offset past the end", [&](Bytes& b) { patchU32(b, at.entries[1], 100000); }, Status::DamagedRecord,
         1, "starts at byte 100000 of the lens data, where lens 1 ends at byte"},
        {"record offset wrapping 32 bits", [&](Bytes& b) { patchU32(b, at.entries[1], 0xFFFFFFF0u); },
         Status::DamagedRecord, 1, "starts at byte 4294967280"},
        {"first record not at 0", [&](Bytes& b) { patchU32(b, at.entries[0], 4); }, Status::DamagedRecord, 0,
         "the first lens starts at byte 0"},
        {"record size below the lens header", [&](Bytes& b) { patchU32(b, at.entries[1] + 4, 10); },
         Status::DamagedRecord, 1, "is 10 bytes, shorter than the 22-byte lens header"},
        {"record counts of 0xFFFF", [&](Bytes& b) { patchU16(b, at.records[1] + 16, 0xFFFF); },
         Status::DamagedRecord, 1, "65535 distortion, 0 TCA, 0 vignetting models) make 2097142 bytes"},
        {"record counts of 0xFFFF everywhere",
         [&](Bytes& b) {
             // Bytes 16, 18 and 20 of the lens header hold the distortion, TCA and vignetting
             // counts. At 65535 each they ask for 22 + 65535 * (32 + 56 + 28) = 7602082 bytes,
             // against the 138 the index gives.
             for (std::size_t field = 16; field < 22; field += 2) patchU16(b, at.records[0] + field, 0xFFFF);
         },
         Status::DamagedRecord, 0, "lens 1 (Acme Zoom 24-70mm) is 138 bytes in the index"},
        {"NaN focal length", [&](Bytes& b) { patchF32(b, at.records[0], std::nanf("")); }, Status::ImplausibleValue,
         0, "minFocal is nan"},
        {"absurd focal length", [&](Bytes& b) { patchF32(b, at.records[1] + 4, 1.66e35f); },
         Status::ImplausibleValue, 1, "maxFocal is 1.66e+35"},
        {"tiny focal length", [&](Bytes& b) { patchF32(b, at.records[1], 9.4e-06f); }, Status::ImplausibleValue, 1,
         "minFocal is 9.4e-06"},
        {"negative aperture", [&](Bytes& b) { patchF32(b, at.records[0] + 8, -2.8f); }, Status::ImplausibleValue, 0,
         "minAperture is -2.8"},
        {"infinite term", [&](Bytes& b) { patchF32(b, firstTerm, std::numeric_limits<float>::infinity()); },
         Status::ImplausibleValue, 0, "distortion model 1 of 1 has term 0 = inf"},
        {"absurd term", [&](Bytes& b) { patchF32(b, firstTerm + 4, -1e30f); }, Status::ImplausibleValue, 0,
         "term 1 = -1e+30"},
        {"model code out of range", [&](Bytes& b) { patchU32(b, at.records[0] + 22, 0x41c00000u); },
         Status::ImplausibleValue, 0, "model code 1103101952"},
        {"negative distance", [&](Bytes& b) { patchF32(b, vignettingRecord + 12, -10); }, Status::ImplausibleValue,
         0, "vignetting model 1 of 1's distance is -10"},
        {"name with a second \"#;\"", [&](Bytes& b) { b.at(at.entries[0] + 10) = '#', b.at(at.entries[0] + 11) = ';'; },
         Status::InvalidName, 0, "more than once"},
        {"name without \"#;\"", [&](Bytes& b) { b.at(at.entries[1] + 14) = ':'; }, Status::InvalidName, 1,
         "has no \"#;\""},
        {"name with a NUL byte", [&](Bytes& b) { b.at(at.entries[0] + 11) = 0; }, Status::InvalidName, 0, "NUL"},
        {"name not UTF-8", [&](Bytes& b) { b.at(at.entries[0] + 11) = 0xC3; }, Status::InvalidName, 0, "UTF-8"},
        {"trailing garbage", [](Bytes& b) { b.insert(b.end(), {1, 2, 3}); }, Status::TrailingData, {},
         "3 bytes follow the last lens record"},
        {"bytes after an empty archive", [](Bytes& b) { b = hexBytes("01 00 00 00 00 00 16 00"); },
         Status::TrailingData, {}, "2 bytes follow the header of an archive that holds no lenses"},
    };
    for (const auto& c : cases) {
        // Each change works on a fresh copy, since the offsets in the layout hold for the
        // undamaged archive.
        Bytes damaged = whole;
        c.change(damaged);
        const LTArchiveVerification verification = verify(damaged);
        EXPECT_EQ(verification.status, c.status) << c.damage << ": " << verification.message;
        EXPECT_EQ(verification.lensIndex, c.lensIndex) << c.damage;
        // Looks for a part of the message, so its wording around the named fault may change
        // without breaking the test.
        EXPECT_NE(verification.message.find(c.said), std::string::npos) << c.damage << ": " << verification.message;
        // The message has to stay on one line, even for damage inside the names it quotes.
        EXPECT_EQ(verification.message.find('\n'), std::string::npos) << c.damage;
    }
}

// Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero never reaches
// an end. If either were treated as a plain file, the test would hang instead of failing.
TEST_F(ArchiveVerification, WhatIsNoArchiveFileIsUnreadableAndNeverWaitedOn) {
    const std::filesystem::path fifo = directory.path() / "fifo.lcp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A missing path and an empty one are the same case, NoPath. The last path is built with its
    // length, 6 + 1 + 4 = 11, so that the NUL stays inside the string. Passed on as a C string it
    // would end at "lenses" and name a different file.
    const struct {
        std::optional<std::string> path;
        Status status;
        const char* said;
    } cases[] = {
        {std::nullopt, Status::NoPath, "no archive path"},
        {"", Status::NoPath, "no archive path"},
        {(directory.path() / "missing.lcp").string(), Status::Unreadable, "no such file"},
        {(directory.path() / "missing" / "lenses.lcp").string(), Status::Unreadable, "no such file"},
        {directory.path().string(), Status::Unreadable, "is a directory"},
        // Opened without blocking: no writer ever comes.
        {fifo.string(), Status::Unreadable, "not a regular file"},
        {"/dev/zero", Status::Unreadable, "not a regular file"},
        {std::string("lenses\0.lcp", 11), Status::Unreadable, "NUL"},
    };
    for (const auto& c : cases) {
        const LTArchiveVerification verification = LTLenticor(c.path).verifyArchive();
        EXPECT_EQ(verification.status, c.status) << c.said;
        EXPECT_NE(verification.message.find(c.said), std::string::npos) << verification.message;
    }
    // The queries refuse such paths alike instead of waiting on a writer.
    EXPECT_FALSE(LTLenticor(fifo.string()).allMakers().has_value());
    // An absent result alone could also mean that no lens matched, so the check above on the list
    // of makers is what shows the refusal: a readable archive without lenses gives an empty list
    // there.
    EXPECT_FALSE(LTLenticor(fifo.string()).findLensWithLensMaker("Acme", "Zoom").has_value());
}

} // namespace
