#pragma once

// Helpers of the catalogue tests: byte buffers written out by hand and lenses
// built in one line.

#include <Lenticor/LTLens.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tests::lenticor {

using Bytes = std::vector<std::uint8_t>;

// "01 00 ff" → {0x01, 0x00, 0xff}; spaces are ignored.
Bytes hexBytes(std::string_view hex);

Bytes readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const Bytes& bytes);

// Little-endian appenders for archives built by hand.
void putU16(Bytes& out, std::uint16_t value);
void putU32(Bytes& out, std::uint32_t value);
void putF32(Bytes& out, float value);

// A lens with names, focal range and apertures and no correction models.
LTLens makeLens(std::string maker, std::string model, float minFocal = 24, float maxFocal = 70,
                float minAperture = 2.8f, float maxAperture = 22);

// One index entry of a hand-built archive; `text` is stored byte for byte.
struct RawEntry {
    std::uint32_t lensStart;
    std::uint32_t lensSize;
    std::string text;
};

// A whole archive file: header, index of `entries`, then `data` as the lens block.
Bytes rawArchive(const std::vector<RawEntry>& entries, const Bytes& data);

} // namespace tests::lenticor
