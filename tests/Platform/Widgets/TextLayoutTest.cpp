/*
 * Checks how text is fitted into a given width: which font face is picked, where lines break, how
 * far the type shrinks and when text is cut. Apart from the font test, each test calls fitText and
 * reads the lines, scale, size and truncated flag it returns. The expected breaks and scales
 * depend on the metrics of the DejaVu Sans faces, which the first test pins down.
 */
#include <Platform/TextLayout.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace platform::ui;

// Allows two lines and a minimum scale of 0.8, so the type may go from 14 down to 11.2 points
// before text is cut.
const TextStyle title{Font::system(14, FontWeight::semibold), 2, 0.8};

double widest(const TextFit& fit) {
    return fit.size.width;
}

TEST(TextLayout, UsesDejaVuSansWithBoldForSemibold) {
    EXPECT_EQ(fontFaceName(Font::system(14, FontWeight::semibold)), "DejaVu Sans Bold");
    EXPECT_EQ(fontFaceName(Font::system(14, FontWeight::regular)), "DejaVu Sans");
    const auto files = fontFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(files[0].find("DejaVuSans.ttf"), std::string::npos);
    EXPECT_NE(files[1].find("DejaVuSans-Bold.ttf"), std::string::npos);
}

// Wrap first, then shrink no further than the minimum scale, only then truncate.
TEST(TextLayout, WrapsThenShrinksThenTruncates) {
    struct Case {
        const char* text;
        std::size_t lines;
        bool shrinks;
        bool truncated;
    } cases[] = {
        {"Camera", 1, false, false},
        {"Edit Photos", 2, false, false},                                    // "Edit" / "Photos"
        {"Fotos bearbeiten", 2, true, false},                                // "bearbeiten" is 86 points at 14
        {"Donaudampfschifffahrtsgesellschaft Kapitänskajüte", 2, true, true},  // too long even at 80 %
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TextFit fit = fitText(c.text, title, 76);
        EXPECT_EQ(fit.lines.size(), c.lines);
        EXPECT_EQ(fit.scale < 1, c.shrinks);
        EXPECT_GE(fit.scale, 0.8);
        EXPECT_DOUBLE_EQ(fit.pointSize, 14 * fit.scale);
        EXPECT_EQ(fit.truncated, c.truncated);
        // The small allowance covers rounding when glyph widths are added up.
        EXPECT_LE(widest(fit), 76 + 1e-6);
        EXPECT_NEAR(fit.size.height, fit.lineHeight * static_cast<double>(fit.lines.size()), 1e-9);
        if (c.truncated) {
            EXPECT_DOUBLE_EQ(fit.scale, 0.8);
            EXPECT_TRUE(fit.lines.back().ends_with("\u2026")) << fit.lines.back();
        }
    }
}

TEST(TextLayout, ShrinksOnlyAsFarAsNeeded) {
    const TextFit fit = fitText("Fotos bearbeiten", title, 76);
    ASSERT_EQ(fit.lines, (std::vector<std::string>{"Fotos", "bearbeiten"}));
    // A little larger would no longer fit on the line.
    TextStyle larger = title;
    // Makes the type 0.05 point larger than the size found and forbids shrinking. Cutting the text
    // then shows that the fit had stopped within 0.05 point of the largest size that works.
    larger.font.size = fit.pointSize + 0.05;
    larger.minimumScaleFactor = 1;
    EXPECT_TRUE(fitText("Fotos bearbeiten", larger, 76).truncated);
    EXPECT_GT(fit.size.width, 75);
}

TEST(TextLayout, LimitsComeFromLineLimitAndHeight) {
    const std::string text = "one two three four five six seven eight nine ten";
    // With no line limit, no height and a minimum scale of 1, wrapping is the one means left, so
    // nothing is cut.
    const TextFit unlimited = fitText(text, {Font::system(14), std::nullopt, 1}, 60);
    EXPECT_GT(unlimited.lines.size(), 3u);
    EXPECT_FALSE(unlimited.truncated);
    const TextFit limited = fitText(text, {Font::system(14), 3, 1}, 60);
    EXPECT_EQ(limited.lines.size(), 3u);
    EXPECT_TRUE(limited.truncated);
    // Room for one and a half lines holds one whole line.
    const TextFit oneLineHigh = fitText(text, {Font::system(14), std::nullopt, 1}, 60, unlimited.lineHeight * 1.5);
    EXPECT_EQ(oneLineHigh.lines.size(), 1u);
    // No width: one line per paragraph, never broken.
    EXPECT_EQ(fitText("a b\nc", {Font::system(14), std::nullopt, 1}, std::nullopt).lines,
              (std::vector<std::string>{"a b", "c"}));
}

TEST(TextLayout, SameTextSameLines) {
    const TextFit first = fitText("Donaudampfschifffahrt Kapitän", title, 76);
    const TextFit second = fitText("Donaudampfschifffahrt Kapitän", title, 76);
    EXPECT_EQ(first.lines, second.lines);
    EXPECT_EQ(first.size, second.size);
}

} // namespace
