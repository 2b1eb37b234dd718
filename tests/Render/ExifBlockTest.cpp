// The EXIF block: what libexif reads back from it, what is left out, and
// that nothing is added that the shot did not say.

#include "ExifBlock.h"
#include "PictureFileReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using render::OutputColourSpace;
using render::ShotMetadata;
using tests::render::ExifSeen;
using tests::render::parseExifBlock;

// Baseline in which every field holds a usable value. It is returned by value, so a test can spoil
// or replace a field without touching what the next case starts from.
ShotMetadata fullShot() {
    ShotMetadata shot;
    shot.make = "Canon";
    shot.model = "Canon EOS 350D DIGITAL";
    shot.lensMake = "Canon";
    shot.lensModel = "EF-S18-55mm f/3.5-5.6";
    shot.dateTime = "2005:09:19 13:44:53";
    shot.exposureTime = 1.0 / 250;
    shot.fNumber = 8;
    shot.isoSpeed = 400;
    shot.focalLength = 18;
    return shot;
}

TEST(ExifBlock, EveryValueReadsBackWithOrientationOneAndNoDefaultsAdded) {
    const auto block = render::exifBlock(fullShot(), OutputColourSpace::srgb);
    // Fatal on purpose: the next line reads two bytes through iterators, which a shorter block
    // would not have. Eight bytes is the length of a TIFF header.
    ASSERT_GE(block.size(), 8u);
    EXPECT_EQ(std::string(block.begin(), block.begin() + 2), "II");  // a TIFF byte-order mark, no "Exif" prefix
    const auto seen = parseExifBlock(block);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->make, "Canon");
    EXPECT_EQ(seen->model, "Canon EOS 350D DIGITAL");
    EXPECT_EQ(seen->lensMake, "Canon");
    EXPECT_EQ(seen->lensModel, "EF-S18-55mm f/3.5-5.6");
    EXPECT_EQ(seen->dateTime, "2005:09:19 13:44:53");
    // The shot carries a single date, and the block has to give it under both date tags.
    EXPECT_EQ(seen->dateTimeOriginal, "2005:09:19 13:44:53");
    EXPECT_EQ(seen->orientation, 1);
    EXPECT_EQ(seen->iso, 400);
    EXPECT_EQ(seen->colorSpace, 1);
    ASSERT_TRUE(seen->exposureTime);
    // Passes only within 4 units in the last place, so the stored fraction must equal 1/250; a
    // near miss such as 4/1001 fails.
    EXPECT_DOUBLE_EQ(*seen->exposureTime, 1.0 / 250);
    EXPECT_EQ(seen->fNumber, 8.0);
    EXPECT_EQ(seen->focalLength, 18.0);
    // ShotMetadata was given no resolution, so one read back here could only be a made-up default.
    EXPECT_FALSE(seen->resolution);
}

// Values no reader could use are left out, one by one, and the rest stays.
TEST(ExifBlock, UnusableValuesAreLeftOut) {
    // Each case pairs one change to the shot with the check that the matching tag is gone. The
    // lambdas capture nothing, which is what lets them convert to plain function pointers.
    struct Case {
        const char* name;
        void (*spoil)(ShotMetadata&);
        bool (*absent)(const ExifSeen&);
    };
    // A hex escape runs on over every hex digit that follows: "Ca\xffon" works because "o" is not
    // one, while a letter from a to f there would change the byte.
    const Case cases[] = {
        {"make with a byte beyond ASCII", [](ShotMetadata& s) { s.make = "Ca\xffon"; }, [](const ExifSeen& e) { return !e.make; }},
        {"model with a control character", [](ShotMetadata& s) { s.model = "EOS\n350D"; }, [](const ExifSeen& e) { return !e.model; }},
        {"lens model in UTF-8", [](ShotMetadata& s) { s.lensModel = "Objektiv \xc3\xa4"; }, [](const ExifSeen& e) { return !e.lensModel; }},
        {"empty lens make", [](ShotMetadata& s) { s.lensMake = "   "; }, [](const ExifSeen& e) { return !e.lensMake; }},
        {"date in another form", [](ShotMetadata& s) { s.dateTime = "2005-09-19T13:44:53"; },
         [](const ExifSeen& e) { return !e.dateTime && !e.dateTimeOriginal; }},
        {"no exposure time", [](ShotMetadata& s) { s.exposureTime.reset(); }, [](const ExifSeen& e) { return !e.exposureTime; }},
        {"negative exposure time", [](ShotMetadata& s) { s.exposureTime = -1; }, [](const ExifSeen& e) { return !e.exposureTime; }},
        {"NaN f-number", [](ShotMetadata& s) { s.fNumber = std::numeric_limits<double>::quiet_NaN(); },
         [](const ExifSeen& e) { return !e.fNumber; }},
        {"zero ISO", [](ShotMetadata& s) { s.isoSpeed = 0; }, [](const ExifSeen& e) { return !e.iso; }},
        {"infinite focal length", [](ShotMetadata& s) { s.focalLength = std::numeric_limits<double>::infinity(); },
         [](const ExifSeen& e) { return !e.focalLength; }},
    };
    for (const Case& c : cases) {
        ShotMetadata shot = fullShot();
        c.spoil(shot);
        const auto seen = parseExifBlock(render::exifBlock(shot, OutputColourSpace::srgb));
        ASSERT_TRUE(seen) << c.name;
        EXPECT_TRUE(c.absent(*seen)) << c.name;
        EXPECT_EQ(seen->orientation, 1) << c.name;
        // Either name will do, because the cases that spoil the make or the model lose that one
        // and must still keep the other.
        EXPECT_TRUE(seen->make || seen->model) << c.name;
    }
}

TEST(ExifBlock, NothingKnownGivesOrientationAndColourSpaceAlone) {
    const auto seen = parseExifBlock(render::exifBlock(ShotMetadata{}, OutputColourSpace::prophoto));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->orientation, 1);
    EXPECT_EQ(seen->colorSpace, 0xFFFF);  // uncalibrated: the profile says what the space is
    EXPECT_FALSE(seen->make || seen->model || seen->dateTime || seen->exposureTime || seen->fNumber || seen->iso ||
                 seen->focalLength || seen->lensModel || seen->resolution);
}

// Exposure times as the camera would print them; speeds beyond the SHORT
// range saturate; names lose the blanks cameras pad them with.
TEST(ExifBlock, ValuesAreWrittenInTheirUsualForms) {
    struct Case {
        double exposure, expectedExposure;
        double iso;
        int expectedIso;
    };
    // ISO 102400 exceeds 65535 and is held there, and 65535.4 must not wrap to a small number.
    // Exposures of 2.5 and 0.3 s are not one over a whole number, so they need fractions such as
    // 5/2 and 3/10.
    for (const Case& c : {Case{1.0 / 8000, 1.0 / 8000, 100, 100}, Case{2.5, 2.5, 102400, 65535},
                          Case{0.3, 0.3, 65535.4, 65535}, Case{30, 30, 1, 1}}) {
        ShotMetadata shot = fullShot();
        shot.exposureTime = c.exposure;
        shot.isoSpeed = c.iso;
        shot.model = "EOS 5D   ";
        const auto seen = parseExifBlock(render::exifBlock(shot, OutputColourSpace::displayP3));
        // The date of the check matters less than its order: the block must parse before its
        // exposure time is looked at, and both must hold before the dereference below.
        ASSERT_TRUE(seen && seen->exposureTime);
        // The tolerance is absolute, yet still tight for the shortest time: 1/8001 differs from
        // 1/8000 by about 1.6e-8 and would fail.
        EXPECT_NEAR(*seen->exposureTime, c.expectedExposure, 1e-9) << c.exposure;
        EXPECT_EQ(seen->iso, c.expectedIso) << c.iso;
        EXPECT_EQ(seen->model, "EOS 5D");
        EXPECT_EQ(seen->colorSpace, 0xFFFF);
    }
}

}  // namespace
