// bench_write_dng WIDTH HEIGHT FILE: writes the develop benchmarks' synthetic
// Bayer DNG to FILE, for benchmarks that run whole programs on it
// (bench/develop_road.sh).

#include "SyntheticDng.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

namespace {

// A side of 1 to 65535 samples, the whole argument one decimal number.
std::optional<std::uint32_t> side(const char* text) {
    std::uint32_t value = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc{} || stop != end || value == 0 || value > 65535) return std::nullopt;
    return value;
}

} // namespace

int main(int argc, char** argv) {
    const auto width = argc == 4 ? side(argv[1]) : std::nullopt, height = argc == 4 ? side(argv[2]) : std::nullopt;
    if (!width || !height) {
        std::fprintf(stderr, "usage: bench_write_dng WIDTH HEIGHT FILE (sides from 1 to 65535)\n");
        return 2;
    }
    try {
        tests::helpers::writeDngFile(bench::syntheticBayerDng(*width, *height), argv[3]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_write_dng: %s\n", error.what());
        return 1;
    }
    return 0;
}
