#pragma once

// Shared by the fuzz targets: checks that abort with a message (a crash to the
// fuzzer, a failed test to the replay driver), a scratch directory per process
// and a reader that takes typed values from the front of an input.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#define FUZZ_CHECK(condition, what)                                                                    \
    do {                                                                                               \
        if (!(condition)) ::fuzz::checkFailed(__FILE__, __LINE__, #condition, what);           \
    } while (false)

namespace fuzz {

// The entry point every target defines, as libFuzzer calls it.
using TestOneInput = int (*)(const std::uint8_t*, std::size_t);

[[noreturn]] void checkFailed(const char* file, int line, const char* condition, const char* what);

// A directory of this process, removed at exit. On tmpfs (/dev/shm) when it is
// there, so that the flushes of atomic writes cost nothing.
const std::filesystem::path& scratchDirectory();

// Writes `bytes` to `file`, replacing it; aborts when that fails.
void writeScratchFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

// Takes fixed-size values from the front of an input; missing bytes read as 0.
class InputReader {
public:
    explicit InputReader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

    std::uint8_t u8();
    std::uint32_t u32();
    double f64();
    float f32();
    // Everything up to the next `separator` byte (dropped), or the rest.
    std::string textUntil(std::uint8_t separator);
    std::span<const std::uint8_t> rest() const { return rest_; }

private:
    void take(void* out, std::size_t length);
    std::span<const std::uint8_t> rest_;
};

} // namespace fuzz
