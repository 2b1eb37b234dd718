#pragma once

#include <libraw/libraw.h>

#include <cstdint>
#include <memory>

namespace dravik::detail {

// Bytes the decoder asked of its input and the bytes the input had.
struct ReadTally {
    std::uint64_t asked = 0;
    std::uint64_t delivered = 0;

    std::uint64_t missing() const { return asked - delivered; }
};

// The decoder's input with a tally of every read. The loaders of many raw
// formats read on past the end of a file without checking what came back, and
// fill the sensor buffer with whatever the read left there: a file that claims
// more sensor data than it holds unpacks "successfully". The tally tells.
class CountingDatastream final : public LibRaw_abstract_datastream {
public:
    explicit CountingDatastream(std::unique_ptr<LibRaw_abstract_datastream> source);

    const ReadTally& tally() const { return tally_; }

    int valid() override;
    int read(void* buffer, size_t size, size_t count) override;
    int seek(INT64 offset, int whence) override;
    INT64 tell() override;
    INT64 size() override;
    int get_char() override;
    char* gets(char* buffer, int size) override;
    int scanf_one(const char* format, void* value) override;
    int eof() override;
    void buffering_off() override;
    const char* fname() override;
    // jpeg_src() is left to the base class, which reads through read() above,
    // so JPEG-compressed data is tallied too.

private:
    std::unique_ptr<LibRaw_abstract_datastream> source_;
    ReadTally tally_;
};

} // namespace dravik::detail
