#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tests::helpers {

struct Rational {
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 1;
};

struct SignedRational {
    std::int32_t numerator = 0;
    std::int32_t denominator = 1;
};

enum class TiffType : std::uint16_t {
    Byte = 1,
    Ascii = 2,
    Short = 3,
    Long = 4,
    Rational = 5,
    Undefined = 7,
    SignedRational = 10,
};

// One image file directory of a little-endian TIFF file: plain entries, pointers
// to child directories (EXIF, GPS, SubIFDs) and at most one strip of image data.
// The serializer sorts the entries by tag and works out every offset.
class TiffIfd {
public:
    void addBytes(std::uint16_t tag, TiffType type, const std::vector<std::uint8_t>& values);
    void addAscii(std::uint16_t tag, const std::string& text);
    void addShorts(std::uint16_t tag, const std::vector<std::uint16_t>& values);
    void addLongs(std::uint16_t tag, const std::vector<std::uint32_t>& values);
    void addRationals(std::uint16_t tag, const std::vector<Rational>& values);
    void addSignedRationals(std::uint16_t tag, const std::vector<SignedRational>& values);

    // Writes `child` elsewhere in the file and stores its offset under `tag` (one LONG).
    void addChild(std::uint16_t tag, TiffIfd child);

    // The image data of this directory, stored as one strip: StripOffsets and
    // StripByteCounts are generated.
    void setStrip(std::vector<std::uint8_t> bytes);

private:
    friend class TiffSerializer;

    struct Entry {
        TiffType type;
        std::uint32_t count;
        std::vector<std::uint8_t> payload; // little-endian values
    };

    void addEntry(std::uint16_t tag, Entry entry);

    std::map<std::uint16_t, Entry> entries_;
    std::map<std::uint16_t, TiffIfd> children_;
    std::vector<std::uint8_t> strip_;
    bool hasStrip_ = false;
};

// The bytes of a little-endian TIFF file whose only top-level directory is `ifd0`.
std::vector<std::uint8_t> serializeTiff(const TiffIfd& ifd0);

} // namespace tests::helpers
