/*
 * Support code for the fuzz targets: a failed check prints its place and aborts, scratch files
 * live in one directory per process, and InputReader consumes an input from the front. Each typed
 * read goes through take, which shortens rest_, so the order of reads fixes the input layout.
 */
#include "FuzzSupport.h"

#include <Common/ScratchDirectory.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace fuzz {

void checkFailed(const char* file, int line, const char* condition, const char* what) {
    std::fprintf(stderr, "%s:%d: check failed: %s (%s)\n", file, line, condition, what);
    std::abort();
}

const std::filesystem::path& scratchDirectory() {
    static const common::ScratchDirectory directory("dravik-fuzz", common::inMemoryScratchBase());
    return directory.path();
}

void writeScratchFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing first flushes the buffer, so a write that fails only then still trips the check.
    out.close();
    FUZZ_CHECK(out.good(), file.c_str());
}

void InputReader::take(void* out, std::size_t length) {
    // Zeroed first, so a 4-byte read with 1 byte left gets that byte and three zeros.
    std::memset(out, 0, length);
    const std::size_t available = std::min(length, rest_.size());
    std::memcpy(out, rest_.data(), available);
    rest_ = rest_.subspan(available);
}

std::uint8_t InputReader::u8() {
    std::uint8_t value;
    take(&value, sizeof value);
    return value;
}

std::uint32_t InputReader::u32() {
    std::uint8_t b[4];
    take(b, sizeof b);
    // Little-endian on any host: bytes 01 02 00 00 give 513.
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

double InputReader::f64() {
    double value;
    take(&value, sizeof value);
    return value;
}

float InputReader::f32() {
    float value;
    take(&value, sizeof value);
    return value;
}

std::string InputReader::textUntil(std::uint8_t separator) {
    const auto end = std::find(rest_.begin(), rest_.end(), separator);
    std::string text(rest_.begin(), end);
    // Skips the separator only if one was found: "ab", 0, "cd" leaves "cd", while "ab" alone
    // leaves nothing.
    rest_ = rest_.subspan(static_cast<std::size_t>(end - rest_.begin()) + (end == rest_.end() ? 0 : 1));
    return text;
}

} // namespace fuzz
