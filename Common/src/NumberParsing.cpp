/*
 * Turns text typed by a user into a float or double, or into a sentence that says why it was
 * refused. Both public parsers run one template, which checks syntax, then range, finiteness and
 * sign; the first check that fails supplies the problem. A separate helper words the complaint
 * about two bounds in the wrong order.
 */
#include <Common/NumberParsing.h>

#include <Common/NumberText.h>
#include <Common/PrintableText.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace common {

namespace {

std::string quoted(std::string_view text) { return "'" + printableText(text) + "'"; }

template <typename Number>
ParsedNumber<Number> parse(std::string_view text, NumberSign sign) {
    ParsedNumber<Number> parsed;
    std::string_view digits = text;
    // from_chars takes no plus sign; a user may well write one.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        // A second sign is refused here, because "+-5" would otherwise leave "-5" and parse. Empty
        // digits make from_chars report invalid_argument, and that error rejects the text, since
        // stop equals end.
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits = {};
    }
    Number value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    // Syntax comes before range: "1e999x" stops at the x and is not a number, while "1e999" is
    // consumed whole and goes on to the range check.
    if (stop != end || (error != std::errc() && error != std::errc::result_out_of_range)) {
        parsed.problem = quoted(text) + " is not a number";
        return parsed;
    }
    if (error == std::errc::result_out_of_range) {
        // strtod saturates to infinity or to (nearly) 0: which of the two it is.
        const double saturated = std::strtod(std::string(digits).c_str(), nullptr);
        // As a float, "1e50" reads back here as 1e50 and is too large; "1e-50" is below 1, so too
        // close to 0.
        parsed.problem = quoted(text) + (std::fabs(saturated) >= 1 ? " is too large" : " is too close to 0");
        return parsed;
    }
    // from_chars accepts "inf" and "nan" as valid text.
    if (!std::isfinite(value)) {
        parsed.problem = quoted(text) + " is not a finite number";
        return parsed;
    }
    if (sign == NumberSign::kPositive && !(value > 0)) {
        parsed.problem = quoted(text) + " is not a positive number";
        return parsed;
    }
    // "-0" passes, as it is not below 0, and is stored as plain 0.
    if (sign == NumberSign::kNonNegative && value < 0) {
        parsed.problem = quoted(text) + " is a negative number";
        return parsed;
    }
    parsed.value = value == 0 ? Number{0} : value;  // no -0
    return parsed;
}

} // namespace

ParsedNumber<float> parseFloat(std::string_view text, NumberSign sign) { return parse<float>(text, sign); }

ParsedNumber<double> parseDouble(std::string_view text, NumberSign sign) { return parse<double>(text, sign); }

std::optional<std::string> invertedBoundsProblem(std::string_view lowestName, float lowest, std::string_view highestName,
                                                 float highest) {
    // Equal bounds are in order, and a NaN bound compares false, so neither gives a problem.
    if (!(lowest > highest)) return std::nullopt;
    return std::string(lowestName) + " " + decimalText(shortestDecimal(lowest)) + " is above " +
           std::string(highestName) + " " + decimalText(shortestDecimal(highest));
}

} // namespace common
