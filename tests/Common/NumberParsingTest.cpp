// Numbers from the command line: one reading for every program, and one
// short phrase for each way a value can be wrong.

#include <Common/NumberParsing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

using common::NumberSign;

TEST(NumberParsing, ReadsWholeFiniteNumbersThatFitAndNamesWhatIsWrong) {
    // Range is judged for float, whose largest value is about 3.4e38: 1e308 is too large here
    // although a double holds it. 1e-60 lies below the smallest float above zero, about 1.4e-45,
    // and is reported instead of turning silently into 0.
    const struct {
        std::string text;
        NumberSign sign;
        std::optional<float> value;
        std::string problem;  // the words after the quoted text
    } cases[] = {
        {"6500", NumberSign::kPositive, 6500.0f, ""},
        {"+1.5", NumberSign::kAny, 1.5f, ""},
        {"-3e2", NumberSign::kAny, -300.0f, ""},
        {"0", NumberSign::kNonNegative, 0.0f, ""},
        {"-0", NumberSign::kNonNegative, 0.0f, ""},
        {"0", NumberSign::kPositive, std::nullopt, "is not a positive number"},
        {"-0", NumberSign::kPositive, std::nullopt, "is not a positive number"},
        {"-5", NumberSign::kPositive, std::nullopt, "is not a positive number"},
        {"-5", NumberSign::kNonNegative, std::nullopt, "is a negative number"},
        {"1e308", NumberSign::kPositive, std::nullopt, "is too large"},
        {"-1e39", NumberSign::kAny, std::nullopt, "is too large"},
        {"1e-60", NumberSign::kPositive, std::nullopt, "is too close to 0"},
        {"inf", NumberSign::kAny, std::nullopt, "is not a finite number"},
        {"-infinity", NumberSign::kAny, std::nullopt, "is not a finite number"},
        {"nan", NumberSign::kAny, std::nullopt, "is not a finite number"},
        {"", NumberSign::kAny, std::nullopt, "is not a number"},
        {"+", NumberSign::kAny, std::nullopt, "is not a number"},
        {"+-1", NumberSign::kAny, std::nullopt, "is not a number"},
        {" 1", NumberSign::kAny, std::nullopt, "is not a number"},
        {"1 ", NumberSign::kAny, std::nullopt, "is not a number"},
        {"12K", NumberSign::kAny, std::nullopt, "is not a number"},
        {"0x10", NumberSign::kAny, std::nullopt, "is not a number"},
        {"1,5", NumberSign::kAny, std::nullopt, "is not a number"},
    };
    for (const auto& c : cases) {
        const auto parsed = common::parseFloat(c.text, c.sign);
        EXPECT_EQ(parsed.value, c.value) << "'" << c.text << "'";
        if (c.value) {
            EXPECT_TRUE(parsed.problem.empty()) << parsed.problem;
            // -0 compares equal to 0, so the comparison above cannot tell them apart; only the
            // sign bit shows that "-0" came back as plain 0.
            if (*parsed.value == 0) {
                EXPECT_FALSE(std::signbit(*parsed.value)) << "no -0 from '" << c.text << "'";
            }
        } else {
            // The problem repeats the text in quotes before the phrase, so "12K" gives "'12K' is
            // not a number".
            EXPECT_EQ(parsed.problem, "'" + c.text + "' " + c.problem);
        }
    }
}

TEST(NumberParsing, DoublesReachFurtherAndProblemsStayPrintable) {
    // A double reaches about 1.8e308, so this value fits while 1e309 does not. At the low end
    // 1e-400 is below the smallest double, about 4.9e-324.
    EXPECT_EQ(common::parseDouble("1e308").value, 1e308);
    EXPECT_EQ(common::parseDouble("1e309").problem, "'1e309' is too large");
    EXPECT_EQ(common::parseDouble("1e-400").problem, "'1e-400' is too close to 0");
    // The literal is split because "\02" would be read as a single octal escape. The length 3
    // keeps the zero byte, which the message shows as \x00 followed by the 2.
    EXPECT_EQ(common::parseFloat(std::string("1\0" "2", 3)).problem, "'1\\x002' is not a number");
    // The escape byte is spelled out as well, so printing the problem cannot send a control
    // sequence to the terminal.
    EXPECT_EQ(common::parseFloat("\x1b[2J").problem, "'\\x1B[2J' is not a number");
}

TEST(NumberParsing, InvertedBoundsAreNamedWithTheirShortestValues) {
    EXPECT_EQ(common::invertedBoundsProblem("--lowest", 9000, "--highest", 3000),
              std::optional<std::string>("--lowest 9000 is above --highest 3000"));
    // 0.7f widened to double is about 0.69999999, so the text must be the shortest that reads back
    // as the same float.
    EXPECT_EQ(common::invertedBoundsProblem("--lowest", 0.7f, "--highest", 0.1f),
              std::optional<std::string>("--lowest 0.7 is above --highest 0.1"));
    // Equal bounds are allowed; only a lowest value strictly above the highest is a problem.
    EXPECT_EQ(common::invertedBoundsProblem("--lowest", 5, "--highest", 5), std::nullopt);
    EXPECT_EQ(common::invertedBoundsProblem("--lowest", 1, "--highest", 2), std::nullopt);
}

} // namespace
