#include "DefaultArchive.h"

#include <filesystem>
#include <system_error>

namespace develop_road {

std::string defaultLensArchive() {
    const std::filesystem::path fromProgram = DEVELOP_ARCHIVE_FROM_PROGRAM;
    std::error_code error;
    // The link names the program itself, whatever it was started as (a link,
    // a relative path, through PATH).
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) return fromProgram.string();
    return (program.parent_path() / fromProgram).lexically_normal().string();
}

} // namespace develop_road
