// Number text of the programs: the shortest decimals that read back as the
// same value, for floats carried as doubles into JSON and for doubles as text.

#include <Common/NumberText.h>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Checks common::shortestDecimal and common::decimalText by round trips, with the standard library
// as the reference. Floats go through shortestDecimal, are narrowed back to float, and their text
// is compared with what std::to_chars gives for the float itself. Doubles go through decimalText
// and come back through std::strtod. Both sweeps walk bit patterns rather than values, so tiny and
// huge magnitudes get equal attention. The text here ends at the pointer that std::to_chars
// returns, because it writes no terminating NUL.
std::string shortestText(float value) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

float floatWithBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Named edge cases and a sweep across every binade of the finite floats.
std::vector<float> floatsToCheck() {
    std::vector<float> values = {0.0f, -0.0f, 0.1f, -0.1f, 1.0f / 3.0f, 5000.0f, 3200.5f, 16777216.0f, 16777217.0f,
                                 std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                                 std::numeric_limits<float>::epsilon()};
    // Stays below the bit pattern of infinity, so each value is finite. A binade holds 8388608
    // patterns and the step is 127909, which gives about 65 samples in each.
    for (std::uint32_t bits = 1; bits < 0x7F800000u; bits += 0x0001F3A5u) {
        values.push_back(floatWithBits(bits));
        values.push_back(-floatWithBits(bits));
    }
    return values;
}

TEST(NumberText, AFloatBecomesTheDoubleOfItsShortestDecimals) {
    for (const float value : floatsToCheck()) {
        const double shortest = common::shortestDecimal(value);
        EXPECT_EQ(static_cast<float>(shortest), value) << shortestText(value);
        // Needed beside the comparison above, since -0.0 == 0.0 would hide a lost sign.
        EXPECT_EQ(std::signbit(shortest), std::signbit(value)) << shortestText(value);
        // The double prints with the float's own shortest digits.
        EXPECT_EQ(common::decimalText(shortest), shortestText(value));
    }
    // Plain widening of 0.1f gives about 0.10000000149, which would fail here.
    EXPECT_EQ(common::shortestDecimal(0.1f), 0.1);
    EXPECT_EQ(common::decimalText(common::shortestDecimal(0.1f)), "0.1");
}

TEST(NumberText, NonFiniteFloatsPassThrough) {
    EXPECT_EQ(common::shortestDecimal(std::numeric_limits<float>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_EQ(common::shortestDecimal(-std::numeric_limits<float>::infinity()),
              -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(common::shortestDecimal(std::numeric_limits<float>::quiet_NaN())));
}

TEST(NumberText, DoubleTextReadsBackAsTheSameDouble) {
    const struct {
        double value;
        const char* text;
    } named[] = {
        {0.1, "0.1"},   {-0.0, "-0"},        {1e300, "1e+300"},    {5e-324, "5e-324"},
        {2.5, "2.5"},   {123456789.0, "123456789"}, {1.0 / 3.0, "0.3333333333333333"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& c : named) EXPECT_EQ(common::decimalText(c.value), c.text);

    // A double binade spans 2^52 patterns, so this step takes about four samples from each.
    for (std::uint64_t bits = 1; bits < 0x7FF0000000000000u; bits += 0x0003D1B2C4E5F607u) {
        double value;
        std::memcpy(&value, &bits, sizeof value);
        const std::string text = common::decimalText(value);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    }
}

} // namespace
