/*
 * Builds lenses and archive files for tests, down to single bytes. The put functions append
 * little-endian values to a growing buffer, and rawArchive uses them to lay out header, index and
 * lens data. It writes each entry's start and size as given, without checking them against the
 * data, so a test can describe archives that contradict themselves.
 */
#include "TestArchive.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tests::lenticor {

// Characters that are not hex digits are skipped, so spaces may group the bytes. A "0x" prefix
// would still add its zero, and an odd last digit is dropped: "01 0a f" gives 01 0a.
Bytes hexBytes(std::string_view hex) {
    Bytes bytes;
    std::string digits;
    for (char c : hex)
        if (std::isxdigit(static_cast<unsigned char>(c))) digits.push_back(c);
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

// A file that cannot be opened reads as empty bytes.
Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void putU16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xff));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first, each half low byte first: 0x12345678 becomes 78 56 34 12.
void putU32(Bytes& out, std::uint32_t value) {
    putU16(out, static_cast<std::uint16_t>(value & 0xffff));
    putU16(out, static_cast<std::uint16_t>(value >> 16));
}

// Stores the float's bit pattern, not a rounded integer: 1.0f is 0x3f800000 and becomes 00 00 80
// 3f.
void putF32(Bytes& out, float value) { putU32(out, std::bit_cast<std::uint32_t>(value)); }

LTLens makeLens(std::string maker, std::string model, float minFocal, float maxFocal, float minAperture,
                float maxAperture) {
    LTLens lens;
    lens.setMaker(std::move(maker));
    lens.setModel(std::move(model));
    lens.setMinFocal(minFocal);
    lens.setMaxFocal(maxFocal);
    lens.setMinAperture(minAperture);
    lens.setMaxAperture(maxAperture);
    return lens;
}

// The index is built apart because the header states its length. One entry with five bytes of text
// takes 2 + 4 + 4 + 2 + 5 = 17 bytes, so after the 6-byte header the data begins at offset 23.
// Without entries even the count is left out and the length is 0.
Bytes rawArchive(const std::vector<RawEntry>& entries, const Bytes& data) {
    Bytes index;
    if (!entries.empty()) putU16(index, static_cast<std::uint16_t>(entries.size()));
    for (const RawEntry& entry : entries) {
        putU32(index, entry.lensStart);
        putU32(index, entry.lensSize);
        putU16(index, static_cast<std::uint16_t>(entry.text.size()));
        index.insert(index.end(), entry.text.begin(), entry.text.end());
    }
    Bytes file;
    putU16(file, 1);
    putU32(file, static_cast<std::uint32_t>(index.size()));
    file.insert(file.end(), index.begin(), index.end());
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

} // namespace tests::lenticor
