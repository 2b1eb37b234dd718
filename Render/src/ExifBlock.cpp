#include "ExifBlock.h"

#include <libexif/exif-data.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>

namespace render {
namespace {

constexpr ExifByteOrder kOrder = EXIF_BYTE_ORDER_INTEL;
// Camera strings are short; a longer one is more likely garbage than a name.
constexpr std::size_t kLongestText = 255;

struct ExifDataReleaser {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};
struct ExifEntryReleaser {
    void operator()(ExifEntry* entry) const { exif_entry_unref(entry); }
};
struct ExifMemReleaser {
    void operator()(ExifMem* mem) const { exif_mem_unref(mem); }
};

// An entry of `format` with room for `components`, added to `ifd`; its bytes
// are for the caller to fill. Null when out of memory.
unsigned char* addEntry(ExifData* data, ExifIfd ifd, ExifTag tag, ExifFormat format, unsigned components) {
    const std::unique_ptr<ExifMem, ExifMemReleaser> mem(exif_mem_new_default());
    if (!mem) return nullptr;
    const std::unique_ptr<ExifEntry, ExifEntryReleaser> entry(exif_entry_new_mem(mem.get()));
    if (!entry) return nullptr;
    const unsigned size = exif_format_get_size(format) * components;
    auto* bytes = static_cast<unsigned char*>(exif_mem_alloc(mem.get(), size));
    if (bytes == nullptr) return nullptr;
    entry->tag = tag;
    entry->format = format;
    entry->components = components;
    entry->size = size;
    entry->data = bytes;
    exif_content_add_entry(data->ifd[ifd], entry.get());  // takes its own reference
    return bytes;
}

// Printable ASCII without trailing blanks (cameras pad their names), or
// nothing: bytes of unknown encoding are not guessed at.
std::optional<std::string> printableText(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string s = *text;
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    if (s.empty() || s.size() > kLongestText) return std::nullopt;
    for (const char c : s)
        if (c < 0x20 || c > 0x7E) return std::nullopt;
    return s;
}

bool addText(ExifData* data, ExifIfd ifd, ExifTag tag, const std::optional<std::string>& text) {
    const auto s = printableText(text);
    if (!s) return true;
    unsigned char* bytes = addEntry(data, ifd, tag, EXIF_FORMAT_ASCII, static_cast<unsigned>(s->size() + 1));
    if (bytes == nullptr) return false;
    std::memcpy(bytes, s->c_str(), s->size() + 1);
    return true;
}

// "YYYY:MM:DD HH:MM:SS", digits where digits belong.
bool isExifDateTime(const std::string& s) {
    static constexpr char kPattern[] = "dddd:dd:dd dd:dd:dd";
    if (s.size() != sizeof kPattern - 1) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool digit = s[i] >= '0' && s[i] <= '9';
        if (kPattern[i] == 'd' ? !digit : s[i] != kPattern[i]) return false;
    }
    return true;
}

bool addShort(ExifData* data, ExifIfd ifd, ExifTag tag, ExifShort value) {
    unsigned char* bytes = addEntry(data, ifd, tag, EXIF_FORMAT_SHORT, 1);
    if (bytes == nullptr) return false;
    exif_set_short(bytes, kOrder, value);
    return true;
}

bool addUndefined(ExifData* data, ExifIfd ifd, ExifTag tag, const char* value, unsigned size) {
    unsigned char* bytes = addEntry(data, ifd, tag, EXIF_FORMAT_UNDEFINED, size);
    if (bytes == nullptr) return false;
    std::memcpy(bytes, value, size);
    return true;
}

bool addRational(ExifData* data, ExifIfd ifd, ExifTag tag, ExifRational value) {
    unsigned char* bytes = addEntry(data, ifd, tag, EXIF_FORMAT_RATIONAL, 1);
    if (bytes == nullptr) return false;
    exif_set_rational(bytes, kOrder, value);
    return true;
}

// value as numerator / denominator, reduced; nothing for what a rational of
// 32-bit parts cannot hold.
std::optional<ExifRational> rational(const std::optional<double>& value, std::uint32_t denominator) {
    if (!value || !std::isfinite(*value) || *value <= 0) return std::nullopt;
    const double numerator = std::round(*value * denominator);
    if (numerator < 1 || numerator > 4294967295.0) return std::nullopt;
    const auto n = static_cast<std::uint32_t>(numerator);
    const std::uint32_t common = std::gcd(n, denominator);
    return ExifRational{n / common, denominator / common};
}

// Exposure times as photographers write them: 1/250 rather than 4/1000,
// when the time is the reciprocal of a whole number to within a per cent.
std::optional<ExifRational> exposureRational(const std::optional<double>& seconds) {
    if (!seconds || !std::isfinite(*seconds) || *seconds <= 0) return std::nullopt;
    if (*seconds < 1) {
        const double reciprocal = std::round(1 / *seconds);
        if (reciprocal <= 4294967295.0 && std::abs(reciprocal * *seconds - 1) < 0.01)
            return ExifRational{1, static_cast<std::uint32_t>(reciprocal)};
        return rational(seconds, 1000000);
    }
    return rational(seconds, 10);
}

bool addRationalIfAny(ExifData* data, ExifIfd ifd, ExifTag tag, const std::optional<ExifRational>& value) {
    return !value || addRational(data, ifd, tag, *value);
}

bool fill(ExifData* data, const ShotMetadata& m, OutputColourSpace space) {
    bool ok = addText(data, EXIF_IFD_0, EXIF_TAG_MAKE, m.make) && addText(data, EXIF_IFD_0, EXIF_TAG_MODEL, m.model) &&
              addShort(data, EXIF_IFD_0, EXIF_TAG_ORIENTATION, 1);
    const std::optional<std::string> dateTime = m.dateTime && isExifDateTime(*m.dateTime) ? m.dateTime : std::nullopt;
    ok = ok && addText(data, EXIF_IFD_0, EXIF_TAG_DATE_TIME, dateTime);
    ok = ok && addRationalIfAny(data, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME, exposureRational(m.exposureTime)) &&
         addRationalIfAny(data, EXIF_IFD_EXIF, EXIF_TAG_FNUMBER, rational(m.fNumber, 10));
    if (m.isoSpeed && std::isfinite(*m.isoSpeed) && *m.isoSpeed >= 1)
        // PhotographicSensitivity (the tag once named ISOSpeedRatings) is a
        // SHORT: higher speeds are written as 65535.
        ok = ok && addShort(data, EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS,
                            static_cast<ExifShort>(std::min(std::round(*m.isoSpeed), 65535.0)));
    ok = ok && addUndefined(data, EXIF_IFD_EXIF, EXIF_TAG_EXIF_VERSION, "0230", 4) &&
         addText(data, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, dateTime) &&
         addRationalIfAny(data, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH, rational(m.focalLength, 100)) &&
         addShort(data, EXIF_IFD_EXIF, EXIF_TAG_COLOR_SPACE, space == OutputColourSpace::srgb ? 1 : 0xFFFF) &&
         addText(data, EXIF_IFD_EXIF, EXIF_TAG_LENS_MAKE, m.lensMake) &&
         addText(data, EXIF_IFD_EXIF, EXIF_TAG_LENS_MODEL, m.lensModel);
    return ok;
}

}  // namespace

std::vector<std::uint8_t> exifBlock(const ShotMetadata& metadata, OutputColourSpace space) {
    const std::unique_ptr<ExifData, ExifDataReleaser> data(exif_data_new());
    if (!data) return {};
    // Following the standard to the letter would add tags we do not know the
    // values of (a resolution of 72 dpi, pixel dimensions, flash): only what
    // is set here goes in.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_data_type(data.get(), EXIF_DATA_TYPE_UNCOMPRESSED_CHUNKY);
    exif_data_set_byte_order(data.get(), kOrder);
    if (!fill(data.get(), metadata, space)) return {};

    unsigned char* saved = nullptr;
    unsigned int size = 0;
    exif_data_save_data(data.get(), &saved, &size);
    const std::unique_ptr<unsigned char, decltype(&std::free)> owned(saved, &std::free);
    // libexif writes the JPEG segment's "Exif\0\0" first: the block is what follows.
    constexpr unsigned kHeader = 6;
    if (saved == nullptr || size <= kHeader || std::memcmp(saved, "Exif\0\0", kHeader) != 0) return {};
    return {saved + kHeader, saved + size};
}

}  // namespace render
