/*
 * Turns directories of raw files into test cases with unique names, and reads further directories
 * from an environment variable. agreementFilesIn lists each directory, cleans the file names and
 * numbers repeats; extraRawDirectories yields paths in the form it takes.
 */
#include "AgreementFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <string_view>
#include <system_error>

namespace tests::tools::develop {

namespace {

namespace fs = std::filesystem;

// The cast matters because isalnum is undefined for negative char values. Different names can meet
// here: "a-1.dng" and "a_1.dng" both become "a_1_dng".
std::string identifier(std::string_view text) {
    std::string name;
    for (const char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name.empty() ? "_" : name;
}

std::vector<fs::path> regularFilesIn(const fs::path& directory) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(directory, error))
        if (entry.is_regular_file(error)) files.push_back(entry.path());
    // Directory order is unspecified; sorting keeps the numbers given to repeated names stable
    // between runs.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

std::vector<AgreementFile> agreementFilesIn(const std::vector<fs::path>& directories, bool optional) {
    std::vector<AgreementFile> cases;
    std::set<std::string> taken;
    const auto add = [&](std::string name, const fs::path& file) {
        std::string unique = name;
        // The set spans all directories of one call, so a second "a_1_dng" becomes "a_1_dng_2"
        // wherever it lies.
        for (int n = 2; !taken.insert(unique).second; ++n) unique = name + "_" + std::to_string(n);
        cases.push_back({unique, file, optional});
    };
    for (const fs::path& directory : directories) {
        std::error_code error;
        if (!fs::is_directory(directory, error)) {
            add("missing_" + identifier(directory.filename().string()), directory);
            continue;
        }
        for (const fs::path& file : regularFilesIn(directory)) add(identifier(file.filename().string()), file);
    }
    return cases;
}

std::vector<fs::path> extraRawDirectories() {
    std::vector<fs::path> directories;
    const char* value = std::getenv(kExtraRawDirectoriesVariable);
    if (value == nullptr) return directories;
    std::string_view rest(value);
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view part = rest.substr(0, colon);
        if (!part.empty()) directories.push_back(fs::absolute(fs::path(part)));
        // The last part has no colon; going on would wrap npos + 1 to 0 and never shorten the
        // rest.
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return directories;
}

} // namespace tests::tools::develop
