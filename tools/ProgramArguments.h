#pragma once
// Command lines a program cannot take, answered alike by every program: one
// line "<program>: <message>" on stderr and exit status 2, nothing else;
// --help (and --version) printed on stdout with status 0.

#include <Common/PrintableText.h>

#include <CLI/CLI.hpp>

#include <charconv>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace program_arguments {

inline constexpr int kWrongArguments = 2;

// Prints the one line and gives kWrongArguments.
inline int refuse(std::string_view program, std::string_view message) {
    std::cerr << program << ": " << common::printableText(message) << '\n';
    return kWrongArguments;
}

namespace detail {

// The words after the first ": " of `message`, CLI11's list of arguments.
inline std::vector<std::string> listedArguments(const std::string& message) {
    std::vector<std::string> words;
    const std::size_t colon = message.find(": ");
    if (colon == std::string::npos) return words;
    std::istringstream list(message.substr(colon + 2));
    for (std::string word; list >> word;) words.push_back(word);
    return words;
}

inline std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
    return text;
}

} // namespace detail

// The parser's refusal in our words, on one line: arguments it did not
// expect are named as unknown options or extra arguments.
inline std::string parseErrorText(const CLI::ParseError& error) {
    const std::string message = error.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        std::vector<std::string> options, others;
        for (std::string& word : detail::listedArguments(message))
            (word.size() > 1 && word.front() == '-' ? options : others).push_back(std::move(word));
        std::string text;
        if (!options.empty())
            text = (options.size() == 1 ? "no such option: " : "no such options: ") + detail::joined(options);
        if (!others.empty())
            text += (text.empty() ? "" : "; ") + std::string(others.size() == 1 ? "one argument too many: "
                                                                                 : "arguments too many: ") +
                    detail::joined(others);
        if (!text.empty()) return text;
    }
    // "--tap: 1 required TEXT:{import,cancel,none} missing"
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && message.ends_with(" missing")) {
        const std::size_t colon = message.find(':');
        if (colon != std::string::npos) return message.substr(0, colon) + ": a value is missing";
    }
    return message;
}

// Answers the parser's exception: help or version on stdout (status 0), any
// refusal as one line (status kWrongArguments).
inline int answerParseError(std::string_view program, const CLI::App& app, const CLI::ParseError& error) {
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(error);
    return refuse(program, parseErrorText(error));
}

// A whole decimal count from `lowest` to `highest`, or why `text` is not one
// ("'abc' is not a count (a whole number from 1 to 4096)").
struct ParsedCount {
    std::optional<unsigned> value;
    std::string problem;
};

inline ParsedCount parseCount(std::string_view text, unsigned lowest, unsigned highest) {
    const std::string range = "from " + std::to_string(lowest) + " to " + std::to_string(highest);
    const std::string quoted = "'" + common::printableText(text) + "'";
    unsigned long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    if (text.empty() || stop != end || (failure != std::errc() && failure != std::errc::result_out_of_range))
        return {std::nullopt, quoted + " is not a count (a whole number " + range + ")"};
    if (failure == std::errc::result_out_of_range || value < lowest || value > highest)
        return {std::nullopt, quoted + " is not " + range};
    return {static_cast<unsigned>(value), {}};
}

} // namespace program_arguments
