/*
 * Creates a uniquely named directory for a test, writes files into it and deletes the whole tree
 * on destruction.
 */
#include "TempDirectory.h"

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace dravik::test {

TempDirectory::TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dravik-test-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so the pattern holds the real path
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "cannot create a temporary directory");
    path_ = pattern;
}

TempDirectory::~TempDirectory() {
    // A destructor must not throw, so a failed removal is ignored.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDirectory::writeFile(std::string_view name, std::span<const std::uint8_t> bytes) const {
    const std::filesystem::path file = path_ / std::filesystem::path(name);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error is seen by the check below.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return file;
}

} // namespace dravik::test
