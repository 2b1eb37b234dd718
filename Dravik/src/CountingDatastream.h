#pragma once

#include <libraw/libraw.h>

#include <cstdint>
#include <utility>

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
class TallyingDatastream : public LibRaw_abstract_datastream {
public:
    const ReadTally& tally() const { return tally_; }

protected:
    ReadTally tally_;
};

// One of the decoder's own inputs (its file or its memory reader), tallied.
// The source's reads are called by name, not through the table of virtual
// functions, so the byte-by-byte reads of lossless decoders cost no more than
// the source's own. jpeg_src() is left to the base class, which reads through
// read() below, so JPEG-compressed data is tallied too.
template <typename Source>
class CountingDatastream final : public TallyingDatastream {
public:
    template <typename... Arguments>
    explicit CountingDatastream(Arguments&&... arguments) : source_(std::forward<Arguments>(arguments)...) {}

    int valid() override { return source_.Source::valid(); }

    int read(void* buffer, size_t size, size_t count) override {
        const int got = source_.Source::read(buffer, size, count);
        const std::uint64_t items = got > 0 ? static_cast<std::uint64_t>(got) : 0;
        tally_.asked += static_cast<std::uint64_t>(size) * count;
        tally_.delivered += static_cast<std::uint64_t>(size) * (items < count ? items : count);
        return got;
    }

    int get_char() override {
        const int c = source_.Source::get_char();
        ++tally_.asked;
        if (c >= 0) ++tally_.delivered;
        return c;
    }

    int seek(INT64 offset, int whence) override { return source_.Source::seek(offset, whence); }
    INT64 tell() override { return source_.Source::tell(); }
    INT64 size() override { return source_.Source::size(); }
    char* gets(char* buffer, int size) override { return source_.Source::gets(buffer, size); }
    int scanf_one(const char* format, void* value) override { return source_.Source::scanf_one(format, value); }
    int eof() override { return source_.Source::eof(); }
    void buffering_off() override { source_.Source::buffering_off(); }
    const char* fname() override { return source_.Source::fname(); }

private:
    Source source_;
};

} // namespace dravik::detail
