/*
 * Loads a file into memory in binary mode, so bytes arrive untranslated; an empty file gives an
 * empty vector and a failed open throws.
 */
#include "FileBytes.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tests::helpers {

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw std::runtime_error("cannot read " + file.string());
    return bytes;
}

} // namespace tests::helpers
