#pragma once
// The raw files the agreement test runs on.

#include <filesystem>
#include <string>
#include <vector>

namespace tests::tools::develop {

// Colon-separated directories of more raw files to run the same way.
inline constexpr const char* kExtraRawDirectoriesVariable = "DEVELOP_AGREEMENT_RAWS";

// One test case: a name GoogleTest accepts and the file, or a directory that
// is missing. `optional`: a missing file or directory skips the case rather
// than failing it.
struct AgreementFile {
    std::string name;
    std::filesystem::path file;
    bool optional = false;
};

// Every regular file directly inside each directory, sorted by path, with
// unique names made of the file names' letters and digits. A directory that
// does not exist gives one case naming it.
std::vector<AgreementFile> agreementFilesIn(const std::vector<std::filesystem::path>& directories, bool optional);

// The directories of kExtraRawDirectoriesVariable, empty parts left out.
std::vector<std::filesystem::path> extraRawDirectories();

} // namespace tests::tools::develop
