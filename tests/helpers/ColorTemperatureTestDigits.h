#pragma once

// "Matches to the digits given": a result matches a decimal figure such as
// "0.9549" when it rounds to it, that is when it lies within half a unit of the
// figure's last digit.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tests::helpers {

inline testing::AssertionResult MatchesDigits(const char* actualExpression, const char*, double actual,
                                              const char* figure) {
    const std::string text(figure);
    const std::size_t point = text.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
    const double halfUnit = 0.5 * std::pow(10.0, -decimals);
    const double expected = std::stod(text);
    // The tiny allowance covers the binary representation of the figure itself.
    if (std::fabs(actual - expected) <= halfUnit * (1 + 1e-9)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << actualExpression << " is " << testing::PrintToString(actual)
                                       << ", which does not round to " << figure;
}

} // namespace tests::helpers

#define EXPECT_DIGITS(actual, figure) EXPECT_PRED_FORMAT2(::tests::helpers::MatchesDigits, actual, figure)
