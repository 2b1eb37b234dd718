/*
 * Passes stream calls on to an owned source and tallies the bytes that read() and get_char() asked
 * for and received. Seeks, gets() and scanf_one() go through uncounted.
 */
#include "CountingDatastream.h"

#include <cstring>

namespace dravik::detail {

CountingDatastream::CountingDatastream(std::unique_ptr<LibRaw_abstract_datastream> source)
    : source_(std::move(source)) {}

int CountingDatastream::valid() { return source_->valid(); }

int CountingDatastream::read(void* buffer, size_t size, size_t count) {
    const int got = source_->read(buffer, size, count);
    // A negative result counts as no items, and the cap at count keeps delivered from passing
    // asked, so missing() cannot wrap. With size 2, count 100 and 60 items back, asked grows by
    // 200 and delivered by 120.
    const std::uint64_t items = got > 0 ? static_cast<std::uint64_t>(got) : 0;
    tally_.asked += static_cast<std::uint64_t>(size) * count;
    tally_.delivered += static_cast<std::uint64_t>(size) * (items < count ? items : count);
    return got;
}

int CountingDatastream::seek(INT64 offset, int whence) { return source_->seek(offset, whence); }

INT64 CountingDatastream::tell() { return source_->tell(); }

INT64 CountingDatastream::size() { return source_->size(); }

int CountingDatastream::get_char() {
    const int c = source_->get_char();
    ++tally_.asked;
    if (c >= 0) ++tally_.delivered;
    return c;
}

char* CountingDatastream::gets(char* buffer, int size) { return source_->gets(buffer, size); }

int CountingDatastream::scanf_one(const char* format, void* value) { return source_->scanf_one(format, value); }

int CountingDatastream::eof() { return source_->eof(); }

void CountingDatastream::buffering_off() { source_->buffering_off(); }

const char* CountingDatastream::fname() { return source_->fname(); }

} // namespace dravik::detail
