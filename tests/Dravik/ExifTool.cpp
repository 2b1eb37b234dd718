/*
 * Runs the exiftool program on a file and gives tests its tags as numbers. exifToolTags() returns
 * the JSON object of the file, or nothing when the build found no program. The number functions
 * build on each other, from a list to one entry to a whole number. A tag that does not fit is
 * thrown as an error that names it.
 */
#include "ExifTool.h"

#include "ShellCommand.h"

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tests::dravik {

namespace {

// Set by the build: the exiftool found at configure time, or empty.
constexpr std::string_view kExifToolProgram = DRAVIK_EXIFTOOL_PROGRAM;

std::runtime_error tagError(std::string_view name, std::string_view problem) {
    return std::runtime_error("exiftool tag " + std::string(name) + ": " + std::string(problem));
}

} // namespace

std::optional<nlohmann::json> exifToolTags(const std::filesystem::path& file) {
    if (kExifToolProgram.empty()) return std::nullopt;
    // -j asks for JSON and -n for plain numbers in place of readable text; the program and the
    // path are both quoted for the shell.
    const helpers::CommandResult result =
        helpers::runCommand(helpers::shellQuoted(kExifToolProgram) + " -j -n " + helpers::shellQuoted(file.string()));
    if (result.exitStatus != 0)
        throw std::runtime_error("exiftool failed on " + file.string() + " with status " +
                                 std::to_string(result.exitStatus));
    const nlohmann::json files = nlohmann::json::parse(result.standardOutput);
    if (!files.is_array() || files.size() != 1 || !files[0].is_object())
        throw std::runtime_error("exiftool gave no single object for " + file.string());
    return files[0];
}

std::vector<double> tagNumbers(const nlohmann::json& tags, std::string_view name) {
    const auto found = tags.find(std::string(name));
    if (found == tags.end()) throw tagError(name, "missing");
    if (found->is_number()) return {found->get<double>()};
    if (!found->is_string()) throw tagError(name, "neither a number nor a list of numbers");

    std::istringstream words(found->get<std::string>());
    std::vector<double> numbers;
    double number;
    while (words >> number) numbers.push_back(number);
    // The loop ends at the end of the text or at the first word that is no number. "35 mm" stops
    // before the end and is refused, not cut to 35.
    if (!words.eof() || numbers.empty()) throw tagError(name, "not a list of numbers");
    return numbers;
}

double tagNumber(const nlohmann::json& tags, std::string_view name, std::size_t index) {
    const std::vector<double> numbers = tagNumbers(tags, name);
    if (index >= numbers.size()) throw tagError(name, "too few numbers");
    return numbers[index];
}

std::uint64_t tagWholeNumber(const nlohmann::json& tags, std::string_view name, std::size_t index) {
    const double number = tagNumber(tags, name, index);
    // 2.0 passes and 2.5 does not; NaN is refused too, as it differs from itself.
    if (number < 0 || std::floor(number) != number) throw tagError(name, "not a whole number");
    return static_cast<std::uint64_t>(number);
}

} // namespace tests::dravik
