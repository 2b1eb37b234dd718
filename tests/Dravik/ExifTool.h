#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tests::dravik {

// What exiftool reads from `file`, values in numeric form (exiftool -j -n), as
// one JSON object of tags. Nothing when exiftool is not installed; throws when
// exiftool fails on the file.
std::optional<nlohmann::json> exifToolTags(const std::filesystem::path& file);

// The numbers of a tag: exiftool writes one value as a JSON number and several
// as one string of space-separated numbers. Throws when the tag is missing or
// holds anything else.
std::vector<double> tagNumbers(const nlohmann::json& tags, std::string_view name);

// One number of a tag, by its position among the tag's numbers.
double tagNumber(const nlohmann::json& tags, std::string_view name, std::size_t index = 0);

// As tagNumber(), for counts and pixel positions: throws unless the number is a
// whole number that is not negative.
std::uint64_t tagWholeNumber(const nlohmann::json& tags, std::string_view name, std::size_t index = 0);

} // namespace tests::dravik
