// The companion file of an archive (LTCatalogueContext.h): its bytes
// (CatalogueContextFormat.h), bound to the archive's bytes, written
// atomically as archives are, over nothing but an earlier companion, and read
// whole in one go. The matcher reads it on every cold open, so the reader
// takes the names from one table and checks eight bytes of text at a time.
#include <Lenticor/LTCatalogueContext.h>

#include "ByteWriter.h"
#include "CatalogueContextFormat.h"
#include "ContentDigest.h"
#include "LittleEndianBytes.h"
#include "WholeFileReader.h"

#include <Common/AtomicFile.h>
#include <Common/RegularFileInput.h>
#include <Common/Utf8.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lenticor::detail {

namespace {

// Also the mark by which catalogueContextPlaceProblem tells an earlier companion, which may be
// replaced, from a stranger's file.
constexpr std::uint8_t kMagic[4] = {'L', 'T', 'C', 'X'};
// The fewest payload bytes each item takes, to bound a count by the bytes
// that remain before anything is reserved.
constexpr std::size_t kSmallestText = 1;
// One byte each for the places of maker and model, one for the count of mounts, four 4-byte floats
// and one byte for the type: 20 in all.
constexpr std::size_t kSmallestLens = 2 + 1 + 16 + 1;
// Four names of at least one byte each, then the 4-byte crop factor.
constexpr std::size_t kSmallestCamera = 4 + 4;
// The place of the name and the count of compatible mounts, which may be 0.
constexpr std::size_t kSmallestMount = 1 + 1;
constexpr std::size_t kSmallestName = 1;

// ---------------------------------------------------------------------------
// Bytes and texts

constexpr std::uint64_t kEachByte = 0x0101010101010101u;
// The top bit of each byte, where the tests below leave their marks.
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// Whether each of the eight bytes is printable ASCII (0x20 to 0x7E): the
// usual name, which then needs no closer look.
bool printableAscii(std::uint64_t word) {
    // Subtracting 0x20 sets the top bit of a byte below it, and `~word` drops bytes that had that
    // bit already. A borrow can mark the next byte up wrongly, but only when a lower byte was
    // marked rightly, so the answer for the whole word holds.
    const std::uint64_t belowSpace = (word - 0x20 * kEachByte) & ~word & kHighBits;
    // XOR turns a 0x7F byte into zero, and zero is the one value below 0x80 that gains a top bit
    // when 1 is subtracted.
    const std::uint64_t delete_ = word ^ (0x7F * kEachByte);
    const std::uint64_t isDelete = (delete_ - kEachByte) & ~delete_ & kHighBits;
    return ((word & kHighBits) | belowSpace | isDelete) == 0;
}

// Why a stored name would not be one, or nullptr: readers take names as
// text to show and compare, so ill-formed UTF-8 and control characters (C0,
// DEL, C1) have no place in one.
const char* textProblem(std::string_view text) {
    // Two passes: eight bytes at a time while the text is plain ASCII, and a byte-by-byte look at
    // the whole text once a word fails. Failing the quick test is no refusal, as "é" fails it and
    // is a good name.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8)
        if (!printableAscii(littleEndianAt(bytes + at, 8))) break;
    // True only when the loop ran out of whole words; after a break at least eight bytes remain
    // and the slow checks decide.
    if (at + 8 > text.size()) {
        // The last bytes, padded with a printable one.
        std::uint64_t tail = 0x41 * kEachByte;
        // An 11-byte text leaves 3 bytes here, copied over the first three of the eight 'A's. Byte
        // order does not matter to the test. The guard keeps memcpy away from an empty view, whose
        // pointer may be null.
        if (at < text.size()) std::memcpy(&tail, bytes + at, text.size() - at);
        if (printableAscii(tail)) return nullptr;
    }
    // This has to come before the loop, whose C2 test relies on well-formed text: there C2 can
    // only be a lead byte, so C2 85 is a control character while C2 A0, a no-break space, passes.
    if (!common::isValidUtf8(text)) return "is not valid UTF-8";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte < 0x20 || byte == 0x7F) return "holds a control character";
        // C1 controls, U+0080 to U+009F, are C2 80 to C2 9F in well-formed UTF-8.
        if (byte == 0xC2 && i + 1 < text.size() && bytes[i + 1] <= 0x9F) return "holds a control character";
    }
    return nullptr;
}

// A crop factor or aspect ratio: finite and not below zero (0 is unknown).
bool isSize(float value) { return std::isfinite(value) && value >= 0; }

// Seven bits a byte, the lowest first, with the top bit set while more follow: 300 is stored as AC
// 02, and values below 128 take one byte. PayloadReader::count is the inverse.
void appendCount(std::vector<std::uint8_t>& out, std::size_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

// ---------------------------------------------------------------------------
// Writing

// The payload as it is built: the table of distinct texts apart from the
// items that name them. Texts are views of the context being written.
class PayloadWriter {
public:
    // The first refusal stands: name() and number() do nothing once it is set. The payload is then
    // incomplete, so a caller must look here before using payload().
    std::optional<LTArchiveOutcome> refusal;

    // Goes to the items even after a refusal, which does no harm because the payload is then
    // dropped.
    void count(std::size_t value) { appendCount(items_, value); }

    // `what()` names the text in a refusal: "the model of camera 3".
    template <typename What>
    void name(std::string_view text, What what, std::optional<std::size_t> lensIndex = std::nullopt) {
        if (refusal) return;
        // A text's place is the number of distinct texts seen before it, which is also its
        // position in the stored table. A second "Nikon" finds the first one's place and adds
        // nothing to the table.
        const auto [place, added] = places_.try_emplace(text, static_cast<std::uint32_t>(places_.size()));
        if (added) {
            // Checked on first sight only; a repeated text has passed already. `what()` runs only
            // on a refusal, so no message is built for good names.
            if (const char* problem = textProblem(text)) {
                refuse(what() + " " + problem, lensIndex);
                return;
            }
            appendCount(table_, text.size());
            appendBytes(table_, text);
        }
        appendCount(items_, place->second);
    }

    template <typename What>
    void number(float value, bool finiteIsEnough, What what, std::optional<std::size_t> lensIndex = std::nullopt) {
        if (refusal) return;
        // A centre may be negative and need only be finite. Crop factors and aspect ratios must
        // also be 0 or more, as PayloadReader::size() demands when they are read back.
        if (finiteIsEnough ? !std::isfinite(value) : !isSize(value)) {
            refuse(what() + (finiteIsEnough ? " is not a finite number" : " is not a finite number of 0 or more"),
                   lensIndex);
            return;
        }
        appendF32(items_, value);
    }

    std::vector<std::uint8_t> payload() const {
        std::vector<std::uint8_t> bytes;
        // Five bytes are the most a 32-bit count takes in appendCount.
        bytes.reserve(5 + table_.size() + items_.size());
        appendCount(bytes, places_.size());
        // The texts go ahead of the items, so that the reader knows how many there are before it
        // meets the first place and can refuse one out of range.
        bytes.insert(bytes.end(), table_.begin(), table_.end());
        bytes.insert(bytes.end(), items_.begin(), items_.end());
        return bytes;
    }

private:
    void refuse(std::string message, std::optional<std::size_t> lensIndex) {
        // InvalidText serves for bad numbers as well as bad names. `lensIndex` stays empty for
        // cameras and mounts, whose messages carry the index instead.
        refusal = LTArchiveOutcome{LTArchiveStatus::InvalidText, std::move(message), lensIndex};
    }

    // The keys point into the strings of the context, which must stay unchanged while the writer
    // lives.
    std::unordered_map<std::string_view, std::uint32_t> places_;
    std::vector<std::uint8_t> table_;
    std::vector<std::uint8_t> items_;
};

// The order of these calls is the stored format: readLens takes the fields in the same order, and
// nothing in the bytes marks where one ends. A change here needs the same change there, and in
// kSmallestLens if the minimum size moves.
void writeLens(PayloadWriter& out, const LTLensFit& lens, std::size_t index) {
    // Returns a callable rather than a string, so that the text is put together only if the field
    // is refused.
    const auto of = [index](const char* field) {
        return [field, index] { return std::string(field) + " of the lens at index " + std::to_string(index); };
    };
    out.name(lens.maker, of("the maker"), index);
    out.name(lens.model, of("the model"), index);
    out.count(lens.mounts.size());
    for (std::size_t i = 0; i < lens.mounts.size(); ++i)
        out.name(lens.mounts[i], [index, i] {
            return "mount " + std::to_string(i) + " of the lens at index " + std::to_string(index);
        }, index);
    out.number(lens.cropFactor, false, of("the crop factor"), index);
    out.number(lens.aspectRatio, false, of("the aspect ratio"), index);
    out.number(lens.centreX, true, of("the centre"), index);
    out.number(lens.centreY, true, of("the centre"), index);
    out.name(lens.type, of("the type"), index);
}

// Must match readCamera field for field. No lens index is passed, as the outcome can point only at
// a lens.
void writeCamera(PayloadWriter& out, const LTCameraFit& camera, std::size_t index) {
    const auto of = [index](const char* field) {
        return [field, index] { return std::string(field) + " of camera " + std::to_string(index); };
    };
    out.name(camera.maker, of("the maker"));
    out.name(camera.model, of("the model"));
    out.name(camera.variant, of("the variant"));
    out.name(camera.mount, of("the mount"));
    out.number(camera.cropFactor, false, of("the crop factor"));
}

// Must match readMount: the name, then the count and the places of the compatible mounts.
void writeMount(PayloadWriter& out, const LTMountFit& mount, std::size_t index) {
    out.name(mount.name, [index] { return "the name of mount " + std::to_string(index); });
    out.count(mount.compatible.size());
    for (std::size_t i = 0; i < mount.compatible.size(); ++i)
        out.name(mount.compatible[i], [index, i] {
            return "compatible mount " + std::to_string(i) + " of mount " + std::to_string(index);
        });
}

// ---------------------------------------------------------------------------
// Reading

class PayloadReader {
public:
    // Copies nothing: the texts it hands out are views of `bytes`, which must outlive them.
    explicit PayloadReader(std::span<const std::uint8_t> bytes) : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    bool count(std::uint32_t& value) {
        std::uint64_t result = 0;
        // At most five bytes, at shifts 0, 7, 14, 21 and 28. They hold 35 bits, so a result beyond
        // 32 is refused below, and a fifth byte that announces a sixth ends in false.
        for (int shift = 0; shift < 35; shift += 7) {
            if (at_ == end_) return false;
            const std::uint8_t byte = *at_++;
            result |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) {
                if (result > 0xFFFFFFFFu) return false;
                value = static_cast<std::uint32_t>(result);
                return true;
            }
        }
        return false;
    }
    // A count of items each at least `smallest` bytes long that can all fit.
    bool itemCount(std::uint32_t& value, std::size_t smallest) {
        // Dividing what remains avoids the overflow that multiplying the count could bring. With
        // 100 bytes left and lenses of at least 20, a count of 5 passes and 6 is refused before
        // memory is reserved for it.
        return count(value) && value <= remaining() / smallest;
    }
    bool text(std::string_view& value) {
        std::uint32_t length = 0;
        // The length is compared with what remains before the view is made, so it cannot reach
        // past the end. A length of 0 is a valid, empty text.
        if (!count(length) || length > remaining()) return false;
        value = std::string_view(reinterpret_cast<const char*>(at_), length);
        at_ += length;
        return textProblem(value) == nullptr;
    }
    // Refuses NaN and infinities, which PayloadWriter::number does not write either. The caller
    // gets false although the four bytes are already consumed, so reading has to stop there.
    bool number(float& value) {
        if (remaining() < 4) return false;
        value = std::bit_cast<float>(static_cast<std::uint32_t>(littleEndianAt(at_, 4)));
        at_ += 4;
        return std::isfinite(value);
    }
    bool size(float& value) { return number(value) && value >= 0; }
    bool atEnd() const { return at_ == end_; }

private:
    // Never negative: each read checks the end before it moves `at_`.
    std::size_t remaining() const { return static_cast<std::size_t>(end_ - at_); }

    const std::uint8_t* at_;
    const std::uint8_t* end_;
};

// The payload's texts, checked once each, and the items naming them.
class ItemReader {
public:
    explicit ItemReader(std::span<const std::uint8_t> payload) : in_(payload) {}

    // Has to run before the items are read, because name() checks places against the number of
    // texts held here.
    bool readTexts() {
        std::uint32_t count = 0;
        if (!in_.itemCount(count, kSmallestText)) return false;
        texts_.reserve(count);
        std::string_view text;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!in_.text(text)) return false;
            texts_.push_back(text);
        }
        return true;
    }

    // A name: its place in the table of texts.
    bool name(std::uint32_t& place) { return in_.count(place) && place < texts_.size(); }
    // A list of names, appended to `places`.
    bool names(std::vector<std::uint32_t>& places, CatalogueContextTable::Run& run) {
        std::uint32_t count = 0;
        if (!in_.itemCount(count, kSmallestName)) return false;
        // Set before the places are appended, so the run starts at the present end: with 7 places
        // stored, a list of 2 becomes {7, 2}. Runs of lenses and mounts share one vector this way
        // instead of holding a vector each.
        run = {static_cast<std::uint32_t>(places.size()), count};
        std::uint32_t place = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!name(place)) return false;
            places.push_back(place);
        }
        return true;
    }

    // On false the list is left partly filled; the decoder then drops the whole table.
    template <typename Item, typename ReadItem>
    bool list(std::vector<Item>& items, std::size_t smallest, ReadItem readItem) {
        std::uint32_t count = 0;
        if (!in_.itemCount(count, smallest)) return false;
        // The count was bounded by the bytes that remain, so a damaged one cannot ask for memory
        // out of proportion to the file.
        items.resize(count);
        for (Item& item : items)
            if (!readItem(*this, item)) return false;
        return true;
    }

    // For the fields that are not names; it is the same reader, so both ways of reading move one
    // position.
    PayloadReader& in() { return in_; }
    // To be called after the last item, since name() needs the texts to check places.
    std::vector<std::string_view> takeTexts() { return std::move(texts_); }

private:
    PayloadReader in_;
    std::vector<std::string_view> texts_;
};

// The && chain fixes the order, left to right as writeLens writes it, and stops at the first bad
// field.
bool readLens(ItemReader& items, std::vector<std::uint32_t>& places, CatalogueContextTable::Lens& lens) {
    PayloadReader& in = items.in();
    return items.name(lens.maker) && items.name(lens.model) && items.names(places, lens.mounts) &&
           in.size(lens.cropFactor) && in.size(lens.aspectRatio) && in.number(lens.centreX) &&
           in.number(lens.centreY) && items.name(lens.type);
}

// Takes no `places`, as a camera names one mount and has no list.
bool readCamera(ItemReader& items, CatalogueContextTable::Camera& camera) {
    return items.name(camera.maker) && items.name(camera.model) && items.name(camera.variant) &&
           items.name(camera.mount) && items.in().size(camera.cropFactor);
}

bool readMount(ItemReader& items, std::vector<std::uint32_t>& places, CatalogueContextTable::Mount& mount) {
    return items.name(mount.name) && items.names(places, mount.compatible);
}

// Copies the texts, so the result does not depend on the file's bytes as the table does.
std::vector<std::string> textsOf(const CatalogueContextTable& table, CatalogueContextTable::Run run) {
    std::vector<std::string> texts;
    texts.reserve(run.count);
    for (const std::uint32_t place : table.run(run)) texts.emplace_back(table.texts[place]);
    return texts;
}

} // namespace

// Covers the payload, archive binding included, but not the header, whose own fields the decoder
// checks one by one.
std::uint64_t catalogueContextChecksum(std::span<const std::uint8_t> payload) { return contentDigest(payload); }

// `bytes` holds a complete file only when the outcome is a success; on a refusal it is left empty,
// not with its former contents.
LTArchiveOutcome encodeCatalogueContext(const LTCatalogueContext& context, const ArchiveBinding& archive,
                                        std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    PayloadWriter writer;
    writer.count(context.lenses.size());
    for (std::size_t i = 0; i < context.lenses.size() && !writer.refusal; ++i) writeLens(writer, context.lenses[i], i);
    writer.count(context.cameras.size());
    for (std::size_t i = 0; i < context.cameras.size() && !writer.refusal; ++i)
        writeCamera(writer, context.cameras[i], i);
    writer.count(context.mounts.size());
    for (std::size_t i = 0; i < context.mounts.size() && !writer.refusal; ++i) writeMount(writer, context.mounts[i], i);
    // Before payload() is asked for, because a refused writer has skipped fields.
    if (writer.refusal) return *writer.refusal;

    std::vector<std::uint8_t> payload;
    // The binding stands ahead of the text table at a fixed offset: the archive's size at 0 and
    // its digest at 8 of the payload.
    appendU64(payload, archive.bytes);
    appendU64(payload, archive.digest);
    const std::vector<std::uint8_t> items = writer.payload();
    payload.insert(payload.end(), items.begin(), items.end());
    // The header counts too. LTReadCatalogueContext reads with the same limit, so a file it would
    // turn away for its size is not written.
    if (payload.size() + kCatalogueContextHeaderBytes > kLargestCatalogueContext)
        return {LTArchiveStatus::WriteFailed,
                "the catalogue's context would exceed " + std::to_string(kLargestCatalogueContext >> 20) + " MiB",
                std::nullopt};
    bytes = catalogueContextFile(payload);
    return {};
}

// The header is the magic at 0, the version at 4, a zero at 6, the payload's size at 8 and its
// checksum at 12, 20 bytes in all; the payload follows. decodeCatalogueContextTable reads from
// these offsets.
std::vector<std::uint8_t> catalogueContextFile(std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> bytes(std::begin(kMagic), std::end(kMagic));
    bytes.reserve(kCatalogueContextHeaderBytes + payload.size());
    appendU16(bytes, kCatalogueContextVersion);
    // The decoder refuses a file in which these two bytes are not zero.
    appendU16(bytes, 0);
    appendU32(bytes, static_cast<std::uint32_t>(payload.size()));
    const std::uint64_t checksum = catalogueContextChecksum(payload);
    // Low half first, which gives the same bytes as one little-endian 64-bit value; the decoder
    // reads it as such.
    appendU32(bytes, static_cast<std::uint32_t>(checksum));
    appendU32(bytes, static_cast<std::uint32_t>(checksum >> 32));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

bool beginsAsCatalogueContext(std::span<const std::uint8_t> bytes) {
    // The size is tested first, so that memcmp does not read past a shorter file.
    return bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
}

// The table's texts are views of `bytes`: the caller must keep those bytes alive and in place as
// long as it uses the table. `problem` may be null, and is written only on a refusal.
std::optional<CatalogueContextTable> decodeCatalogueContextTable(std::span<const std::uint8_t> bytes,
                                                                 std::string* problem) {
    const auto refuse = [problem](std::string why) -> std::optional<CatalogueContextTable> {
        if (problem) *problem = std::move(why);
        return std::nullopt;
    };
    // A file with the right first four bytes but less than a header is called damaged; one without
    // them, or too short to have them, is called no companion at all.
    if (bytes.size() < kCatalogueContextHeaderBytes || !beginsAsCatalogueContext(bytes))
        return refuse(beginsAsCatalogueContext(bytes) ? "is damaged: cut short inside its header"
                                                      : "is not a companion file of a lens archive");
    // The version is judged before the other header fields, so a file of another version is
    // reported as that and not as damaged.
    const auto version = littleEndianAt(bytes.data() + 4, 2);
    if (version == 1)
        return refuse("is of format version 1, which does not say what archive it describes: stale, import the "
                      "archive again");
    if (version != kCatalogueContextVersion)
        return refuse("is of format version " + std::to_string(version) + ", where this catalogue reads version " +
                      std::to_string(kCatalogueContextVersion));
    const std::span<const std::uint8_t> payload = bytes.subspan(kCatalogueContextHeaderBytes);
    // The size must match exactly, so added bytes are refused like missing ones. It is compared
    // first, which spares a cut file the pass over its payload for the checksum.
    if (littleEndianAt(bytes.data() + 6, 2) != 0 || littleEndianAt(bytes.data() + 8, 4) != payload.size() ||
        littleEndianAt(bytes.data() + 12, 8) != catalogueContextChecksum(payload))
        return refuse("is damaged: cut short, grown or changed since it was written");

    CatalogueContextTable table;
    // A payload can match its checksum and still be too short for the binding read below.
    if (payload.size() < kArchiveBindingBytes) return refuse("is damaged: its contents are malformed");
    table.archive = {littleEndianAt(payload.data(), 8), littleEndianAt(payload.data() + 8, 8)};
    ItemReader items(payload.subspan(kArchiveBindingBytes));
    // Binds the table's shared `places`, to which the mounts of each lens are appended. Cameras
    // need no such wrapper.
    const auto lens = [&table](ItemReader& reader, CatalogueContextTable::Lens& item) {
        return readLens(reader, table.places, item);
    };
    const auto mount = [&table](ItemReader& reader, CatalogueContextTable::Mount& item) {
        return readMount(reader, table.places, item);
    };
    // Texts, lenses, cameras, mounts: the order in which the encoder stores them. Bytes left over
    // after the last mount mean the counts do not describe the payload, so they are refused too.
    if (!items.readTexts() || !items.list(table.lenses, kSmallestLens, lens) ||
        !items.list(table.cameras, kSmallestCamera, readCamera) || !items.list(table.mounts, kSmallestMount, mount) ||
        !items.in().atEnd())
        return refuse("is damaged: its contents are malformed");
    table.texts = items.takeTexts();
    return table;
}

// The strings are copies and may outlive the file's bytes. The index is not checked; the places in
// the lens were, when it was read.
LTLensFit CatalogueContextTable::lensFit(std::size_t index) const {
    const Lens& lens = lenses[index];
    return {std::string(texts[lens.maker]), std::string(texts[lens.model]), textsOf(*this, lens.mounts),
            lens.cropFactor, lens.aspectRatio, lens.centreX, lens.centreY, std::string(texts[lens.type])};
}

LTCameraFit CatalogueContextTable::cameraFit(std::size_t index) const {
    const Camera& camera = cameras[index];
    return {std::string(texts[camera.maker]), std::string(texts[camera.model]), std::string(texts[camera.variant]),
            std::string(texts[camera.mount]), camera.cropFactor};
}

LTMountFit CatalogueContextTable::mountFit(std::size_t index) const {
    return {std::string(texts[mounts[index].name]), textsOf(*this, mounts[index].compatible)};
}

// The table and its views live only until the return, so all texts are copied out. The result
// carries no archive binding; a caller that needs it takes `archive` from
// decodeCatalogueContextTable.
std::optional<LTCatalogueContext> decodeCatalogueContext(std::span<const std::uint8_t> bytes) {
    const auto table = decodeCatalogueContextTable(bytes);
    if (!table) return std::nullopt;
    LTCatalogueContext context;
    context.lenses.reserve(table->lenses.size());
    for (std::size_t i = 0; i < table->lenses.size(); ++i) context.lenses.push_back(table->lensFit(i));
    context.cameras.reserve(table->cameras.size());
    for (std::size_t i = 0; i < table->cameras.size(); ++i) context.cameras.push_back(table->cameraFit(i));
    context.mounts.reserve(table->mounts.size());
    for (std::size_t i = 0; i < table->mounts.size(); ++i) context.mounts.push_back(table->mountFit(i));
    return context;
}

// Returns nothing when the writer may go on, else a sentence to show. Only the first four bytes of
// an existing file count, so a damaged companion, or one of another format version, can still be
// replaced.
std::optional<std::string> catalogueContextPlaceProblem(const std::string& path) {
    const std::string refusal = "; a companion file is written only over a free name or an earlier companion file";
    struct stat own {};
    // lstat looks at the name itself, so a link is refused even when it points at a companion
    // file.
    if (::lstat(path.c_str(), &own) != 0) return std::nullopt;  // free, or the writer says why not
    if (S_ISLNK(own.st_mode)) return path + " is a symbolic link" + refusal;
    if (S_ISDIR(own.st_mode)) return path + " is a directory" + refusal;
    if (S_ISFIFO(own.st_mode)) return path + " is a FIFO" + refusal;
    if (S_ISCHR(own.st_mode) || S_ISBLK(own.st_mode)) return path + " is a device" + refusal;
    if (!S_ISREG(own.st_mode)) return path + " is not a regular file" + refusal;
    // Not following a link that took the name since, nor waiting on a FIFO.
    const common::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid())
        return path + " cannot be read to tell whether it is a companion file: " +
               std::system_category().message(errno);
    std::uint8_t start[sizeof kMagic] = {};
    ssize_t got = 0;
    // A signal can interrupt the read before it delivers anything; it is then repeated. Other
    // errors are reported below.
    do got = ::read(file.get(), start, sizeof start);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return path + " cannot be read to tell whether it is a companion file: " +
               std::system_category().message(errno);
    // A file of fewer than four bytes, an empty one included, is refused as well: `got` limits the
    // comparison to what was read.
    if (!beginsAsCatalogueContext({start, static_cast<std::size_t>(got)}))
        return path + " is a file of " + std::to_string(own.st_size) + " bytes that is no companion file" + refusal;
    return std::nullopt;
}

} // namespace lenticor::detail

// Added to the whole name, extension included: "lenses.bin" gives "lenses.bin.context".
std::string LTCatalogueContextPath(const std::string& archivePath) { return archivePath + ".context"; }

std::optional<std::string> LTCatalogueContextPlaceProblem(const std::string& archivePath) {
    try {
        return lenticor::detail::catalogueContextPlaceProblem(LTCatalogueContextPath(archivePath));
    } catch (const std::exception&) {
        // The exception becomes a problem and not an empty result, which would say that the place
        // is free.
        return "not enough memory to look at the place of the catalogue's context";
    }
}

// The archive must already be at its path with its final bytes, since they are read here to make
// the binding; an archive changed later no longer matches its companion.
LTArchiveOutcome LTWriteCatalogueContextFor(const std::string& archivePath, const LTCatalogueContext& context) {
    if (archivePath.empty()) return {LTArchiveStatus::NoPath, "no archive path is set", std::nullopt};
    try {
        const std::string path = LTCatalogueContextPath(archivePath);
        // Asked first, so that an archive is not read whole only to find its companion's place
        // taken.
        if (auto problem = lenticor::detail::catalogueContextPlaceProblem(path))
            return {LTArchiveStatus::WriteFailed, std::move(*problem), std::nullopt};
        const lenticor::detail::WholeFile archive =
            lenticor::detail::readWholeRegularFile(archivePath, std::numeric_limits<std::uint64_t>::max());
        if (!archive.bytes)
            return {LTArchiveStatus::WriteFailed,
                    "the archive " + archivePath + " " + archive.problem + ": its companion cannot be bound to it",
                    std::nullopt};
        const auto binding = lenticor::detail::bindingOfArchiveFile(*archive.bytes);
        std::vector<std::uint8_t> bytes;
        LTArchiveOutcome outcome = lenticor::detail::encodeCatalogueContext(context, binding, bytes);
        // Passes the encoder's outcome on as it is, with the index of the lens at fault if there
        // is one.
        if (!outcome.written()) return outcome;
        std::string error;
        if (!common::replaceFileAtomically(path, bytes, error))
            return {LTArchiveStatus::WriteFailed, std::move(error), std::nullopt};
        return outcome;
    } catch (const std::exception&) {
        // Only allocation can throw, before the file is touched.
        return {LTArchiveStatus::WriteFailed, "not enough memory to write the catalogue's context", std::nullopt};
    }
}

// Gives nothing alike for a file that is absent, too large, damaged or of another version. A
// caller that wants the reason uses decodeCatalogueContextTable with `problem`.
std::optional<LTCatalogueContext> LTReadCatalogueContext(const std::string& path) {
    try {
        const auto file = lenticor::detail::readWholeRegularFile(path, lenticor::detail::kLargestCatalogueContext);
        if (!file.bytes) return std::nullopt;
        return lenticor::detail::decodeCatalogueContext(*file.bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
