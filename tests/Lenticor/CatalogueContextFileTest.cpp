// The companion file beside an archive: written whole or not at all, only in
// a place that is free or holds an earlier companion, read back exactly, and
// anything that is not one of ours read as nothing.

#include "CatalogueContextSample.h"
#include "TestArchive.h"

#include <Common/ScratchDirectory.h>
#include <Lenticor/LTCatalogueContext.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include <sys/stat.h>

namespace {

using namespace tests::lenticor;
using common::ScratchDirectory;
namespace fs = std::filesystem;

class CatalogueContextFile : public testing::Test {
protected:
    // In memory: the damage test writes the file a thousand times.
    ScratchDirectory directory{"context-test", common::inMemoryScratchBase()};
    std::string archive = (directory.path() / "lenses.ltarchive").string();
    std::string path = LTCatalogueContextPath(archive);

    // An archive without lenses: the companion's binding reads any bytes.
    void SetUp() override { writeFile(archive, hexBytes("01 00 00 00 00 00")); }

    // The sample written to `path`, and its bytes.
    Bytes writeSample() {
        const LTArchiveOutcome outcome = LTWriteCatalogueContextFor(archive, sampleCatalogueContext());
        EXPECT_TRUE(outcome.written()) << outcome.message;
        return readFile(path);
    }
};

TEST_F(CatalogueContextFile, LivesBesideItsArchive) {
    EXPECT_EQ(LTCatalogueContextPath("share/lenses.ltarchive"), "share/lenses.ltarchive.context");
    EXPECT_EQ(path, (directory.path() / "lenses.ltarchive.context").string());
}

TEST_F(CatalogueContextFile, ReadsBackExactlyWhatWasWritten) {
    writeSample();
    const auto read = LTReadCatalogueContext(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(contextText(*read), contextText(sampleCatalogueContext()));

    // An empty context is a companion too, and a rewrite replaces the file
    // whole, leaving no temporary file behind.
    ASSERT_TRUE(LTWriteCatalogueContextFor(archive, {}).written());
    const auto empty = LTReadCatalogueContext(path);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(contextText(*empty), "");
    EXPECT_EQ(directory.fileNames(), (std::vector<std::string>{"lenses.ltarchive", "lenses.ltarchive.context"}));
}

// Nothing a reader would refuse or take for something else is written, and
// the file that was there stays as it was.
TEST_F(CatalogueContextFile, RefusesWhatReadersWouldNotTakeAndLeavesTheFileAlone) {
    const Bytes before = writeSample();
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        std::string what;
        std::function<void(LTCatalogueContext&)> spoil;
        std::string message;
        std::optional<std::size_t> lensIndex;
    } cases[] = {
        {"lens model not UTF-8", [](auto& c) { c.lenses[1].model = "Zoom \xff"; },
         "the model of the lens at index 1 is not valid UTF-8", 1},
        {"lens mount with NUL", [](auto& c) { c.lenses[0].mounts[0] = std::string("M\0X", 3); },
         "mount 0 of the lens at index 0 holds a control character", 0},
        {"lens type with DEL", [](auto& c) { c.lenses[2].type = "fish\x7f"; }, "the type of the lens at index 2", 2},
        {"camera model with tab", [](auto& c) { c.cameras[1].model = "DMC\tLX100"; },
         "the model of camera 1 holds a control character", std::nullopt},
        {"compatible mount with C1", [](auto& c) { c.mounts[0].compatible[2] = "Gen\xc2\x85ric"; },
         "compatible mount 2 of mount 0 holds a control character", std::nullopt},
        {"lens crop NaN", [&](auto& c) { c.lenses[0].cropFactor = notANumber; },
         "the crop factor of the lens at index 0 is not a finite number", 0},
        {"lens aspect below 0", [](auto& c) { c.lenses[1].aspectRatio = -1.5f; },
         "the aspect ratio of the lens at index 1", 1},
        {"lens centre infinite", [&](auto& c) { c.lenses[1].centreY = -infinity; },
         "the centre of the lens at index 1 is not a finite number", 1},
        {"camera crop below 0", [](auto& c) { c.cameras[0].cropFactor = -2; }, "the crop factor of camera 0",
         std::nullopt},
    };
    for (const auto& c : cases) {
        LTCatalogueContext context = sampleCatalogueContext();
        c.spoil(context);
        const LTArchiveOutcome outcome = LTWriteCatalogueContextFor(archive, context);
        EXPECT_EQ(outcome.status, LTArchiveStatus::InvalidText) << c.what;
        EXPECT_NE(outcome.message.find(c.message), std::string::npos) << c.what << ": " << outcome.message;
        EXPECT_EQ(outcome.lensIndex, c.lensIndex) << c.what;
        EXPECT_EQ(readFile(path), before) << c.what;
    }

    EXPECT_EQ(LTWriteCatalogueContextFor("", sampleCatalogueContext()).status, LTArchiveStatus::NoPath);
    // No archive to bind it to.
    const std::string missing = (directory.path() / "missing.ltarchive").string();
    const LTArchiveOutcome unbound = LTWriteCatalogueContextFor(missing, sampleCatalogueContext());
    EXPECT_EQ(unbound.status, LTArchiveStatus::WriteFailed);
    EXPECT_EQ(unbound.message, "the archive " + missing + " does not exist: its companion cannot be bound to it");
    EXPECT_EQ(directory.fileNames(), (std::vector<std::string>{"lenses.ltarchive", "lenses.ltarchive.context"}));
}

// Only a free name or an earlier companion (of any version, damaged or not)
// takes a companion: whatever else stands there is refused before anything
// is written, and stays as it was.
TEST_F(CatalogueContextFile, WritesOnlyOverAFreeNameOrAnEarlierCompanion) {
    const Bytes companion = writeSample();
    Bytes firstFormat = companion;
    firstFormat[4] = 1;
    Bytes damaged = companion;
    damaged.resize(30);
    const fs::path other = directory.path() / "other.context";
    writeFile(other, companion);
    const Bytes raw(5000, 0x4d);
    const std::string refusal = "; a companion file is written only over a free name or an earlier companion file";

    const struct {
        std::string what;
        std::function<void()> place;
        std::string problem;  // empty: the companion is written
    } cases[] = {
        {"free", [&] { fs::remove(path); }, ""},
        {"an earlier companion", [&] { writeFile(path, companion); }, ""},
        {"a companion of the first format", [&] { writeFile(path, firstFormat); }, ""},
        {"a damaged companion", [&] { writeFile(path, damaged); }, ""},
        {"a link to a companion", [&] { fs::create_symlink(other, path); }, path + " is a symbolic link" + refusal},
        {"a link to the archive", [&] { fs::create_symlink(archive, path); }, path + " is a symbolic link" + refusal},
        {"a dangling link", [&] { fs::create_symlink(directory.path() / "gone", path); },
         path + " is a symbolic link" + refusal},
        {"a directory", [&] { fs::create_directory(path); }, path + " is a directory" + refusal},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, path + " is a FIFO" + refusal},
        {"a raw file", [&] { writeFile(path, raw); },
         path + " is a file of 5000 bytes that is no companion file" + refusal},
        {"an empty file", [&] { writeFile(path, {}); },
         path + " is a file of 0 bytes that is no companion file" + refusal},
    };
    for (const auto& c : cases) {
        fs::remove_all(path);
        c.place();
        std::error_code error;
        const fs::file_status before = fs::symlink_status(path, error);
        const Bytes linkedBefore = readFile(other);
        const Bytes archiveBefore = readFile(archive);
        const auto problem = LTCatalogueContextPlaceProblem(archive);
        const LTArchiveOutcome outcome = LTWriteCatalogueContextFor(archive, sampleCatalogueContext());
        if (c.problem.empty()) {
            EXPECT_FALSE(problem) << c.what << ": " << *problem;
            EXPECT_TRUE(outcome.written()) << c.what << ": " << outcome.message;
            EXPECT_EQ(readFile(path), companion) << c.what;
            continue;
        }
        EXPECT_EQ(problem.value_or(""), c.problem) << c.what;
        EXPECT_EQ(outcome.status, LTArchiveStatus::WriteFailed) << c.what;
        EXPECT_EQ(outcome.message, c.problem) << c.what;
        EXPECT_EQ(fs::symlink_status(path, error).type(), before.type()) << c.what;
        if (before.type() == fs::file_type::regular) {
            EXPECT_NE(readFile(path), companion) << c.what;
        }
        EXPECT_EQ(readFile(other), linkedBefore) << c.what;
        EXPECT_EQ(readFile(archive), archiveBefore) << c.what;
    }
}

// A file cut short, grown or with any one byte changed is not read as a
// context of other values.
TEST_F(CatalogueContextFile, DamagedFilesReadAsNothing) {
    const Bytes whole = writeSample();
    for (std::size_t length = 0; length < whole.size(); ++length) {
        writeFile(path, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        EXPECT_FALSE(LTReadCatalogueContext(path).has_value()) << "cut to " << length << " bytes";
    }
    Bytes grown = whole;
    grown.push_back(0);
    writeFile(path, grown);
    EXPECT_FALSE(LTReadCatalogueContext(path).has_value()) << "a byte appended";

    for (std::size_t at = 0; at < whole.size(); ++at)
        for (const int flip : {0x01, 0x80}) {
            Bytes garbled = whole;
            garbled[at] = static_cast<std::uint8_t>(garbled[at] ^ flip);
            writeFile(path, garbled);
            EXPECT_FALSE(LTReadCatalogueContext(path).has_value()) << "byte " << at << " ^ " << flip;
        }
}

TEST_F(CatalogueContextFile, WhatIsNoRegularFileReadsAsNothing) {
    EXPECT_FALSE(LTReadCatalogueContext((directory.path() / "absent.context").string()).has_value());
    EXPECT_FALSE(LTReadCatalogueContext(directory.path().string()).has_value());
    EXPECT_FALSE(LTReadCatalogueContext("").has_value());
    // A FIFO without a writer would block an open that waits for one.
    const std::string fifo = (directory.path() / "fifo.context").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(LTReadCatalogueContext(fifo).has_value());
    // An archive is no companion.
    EXPECT_FALSE(LTReadCatalogueContext(archive).has_value());
}

} // namespace
