#include "StdioReader.h"

#include <Common/RegularFileInput.h>

#include <bit>

namespace lenticor::detail {

StdioReader::StdioReader(const std::optional<std::string>& path) {
    if (!path || path->empty() || path->find('\0') != std::string::npos) return;
    // Opened without blocking and kept only when it is a regular file: a FIFO
    // would wait for a writer and a device is no archive.
    common::RegularFileInput input = common::openRegularFileForReading(*path);
    if (!input.opened()) return;
    file_.reset(::fdopen(input.descriptor.get(), "rb"));
    if (!file_) return;
    input.descriptor.release();  // the stream closes it now
    fileSize_ = input.size;
}

void StdioReader::read(unsigned char* bytes, std::size_t length) {
    if (exhausted_) return;
    exhausted_ = std::fread(bytes, 1, length, file_.get()) < length;
}

std::uint16_t StdioReader::readU16() {
    unsigned char bytes[2] = {};
    read(bytes, sizeof bytes);
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::uint32_t StdioReader::readU32() {
    unsigned char bytes[4] = {};
    read(bytes, sizeof bytes);
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::int32_t StdioReader::readI32() { return static_cast<std::int32_t>(readU32()); }

float StdioReader::readF32() { return std::bit_cast<float>(readU32()); }

void StdioReader::seek(std::uint32_t offset) {
    exhausted_ = std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0;
}

} // namespace lenticor::detail
