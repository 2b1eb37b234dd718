/*
 * Judges whether a lens archive is exactly what the writer would produce, in one front-to-back
 * read, and reports the first fault with a status, a message for people and, where one lens is at
 * fault, its zero-based index. Files and memory blocks pass through the same sequential source, so
 * both get the same checks. The verifier reads the header, then the whole index, compares the
 * sizes the index states with the file's size, and lastly reads and decodes the records one at a
 * time. The order matters: the source cannot go back, and later steps rely on bounds that earlier
 * ones established.
 */
#include "ArchiveVerifier.h"

#include "LensPlausibility.h"
#include "LensRecordDecoder.h"
#include "SequentialFile.h"
#include "SpanReader.h"
#include "UnicodeText.h"

#include <Lenticor/LTLensCalibDistortionAttr.h>
#include <Lenticor/LTLensCalibTCAAttr.h>
#include <Lenticor/LTLensCalibVignettingAttr.h>

#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace lenticor::detail {

namespace {

using Status = LTArchiveVerificationStatus;

constexpr std::uint16_t kFormatVersion = 1;
constexpr std::uint64_t kHeaderSize = 6;
constexpr std::uint64_t kCountSize = 2;
constexpr std::uint64_t kEntryFixedSize = 10;
constexpr std::uint64_t kLargestFileOffset = std::numeric_limits<std::uint32_t>::max();
constexpr std::string_view kSeparator = "#;";
// Counted in bytes of UTF-8, without the "..." that is added after a cut.
constexpr std::size_t kLongestNameShown = 60;

LTArchiveVerification verdict(Status status, std::string message, std::optional<std::size_t> lensIndex = {}) {
    return {status, std::move(message), lensIndex, 0};
}

LTArchiveVerification notAnArchive(const std::string& why) {
    return verdict(Status::NotAnArchive, "not a lens archive: " + why);
}

LTArchiveVerification damaged(Status status, const std::string& why, std::optional<std::size_t> lensIndex = {}) {
    return verdict(status, "damaged lens archive: " + why, lensIndex);
}

// One alone takes the singular: "1 byte", but "0 bytes" and "2 bytes".
std::string count(std::uint64_t value, std::string_view one, std::string_view many) {
    return std::to_string(value) + " " + std::string(value == 1 ? one : many);
}

std::string bytes(std::uint64_t value) { return count(value, "byte", "bytes"); }

// Why `text` is not a maker and a model as archiveLenses writes them, so
// that the readers would give back other names than were written.
std::optional<std::string> nameProblem(std::string_view text) {
    // Tested apart from UTF-8 because a NUL is valid there, yet the index reader cuts the text at
    // it.
    if (text.find('\0') != std::string_view::npos) return "holds a NUL byte";
    if (!isValidUtf8(text)) return "is not valid UTF-8";
    const std::size_t split = text.find(kSeparator);
    if (split == std::string_view::npos) return "has no \"#;\" between maker and model";
    // The search resumes behind the first separator. "A#;B" passes; in "A#;B#;C" the reader would
    // return A and B and drop C.
    if (text.find(kSeparator, split + kSeparator.size()) != std::string_view::npos)
        return "holds \"#;\" more than once, so its maker and model cannot be told apart";
    return std::nullopt;
}

// "lens 3 (Acme Zoom 24-70mm)" for people: maker and model of a checked text,
// control characters shown as '?', a long name cut at a character boundary.
std::string lensLabel(std::size_t index, std::string_view text) {
    std::string name;
    const std::size_t split = text.find(kSeparator);
    if (split != std::string_view::npos) {
        name.append(text.substr(0, split));
        // The space goes in when both names are present, so a lens with one empty name gets no
        // stray blank.
        if (!name.empty() && split + kSeparator.size() < text.size()) name.push_back(' ');
        name.append(text.substr(split + kSeparator.size()));
    }
    if (name.size() > kLongestNameShown) {
        // Bytes of the form 10xxxxxx continue a character, so the cut steps back until it stands
        // on a first byte. With a two-byte character at bytes 59 and 60, the cut moves from 60 to
        // 59 and drops that character whole.
        std::size_t cut = kLongestNameShown;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
        name += "...";
    }
    // Bytes of multi-byte characters are 0x80 or above, so replacing these values cannot break the
    // UTF-8.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    // Labels count from 1 for people, while the verdict's lens index counts from 0.
    std::string label = "lens " + std::to_string(index + 1);
    if (!name.empty()) label += " (" + name + ")";
    return label;
}

// One index entry as it lies in the index block.
struct Entry {
    // Relative to the lens data block, not to the file.
    std::uint32_t lensStart = 0;
    std::uint32_t lensSize = 0;
    // Made while the index text is at hand, since the index block is gone by the time the records
    // are checked.
    std::string label;
};

// One verification of one source. It keeps a reference to the source, which must outlive it and
// stand at the archive's first byte. Running uses the source up and fills the entry list, so an
// object serves for a single run.
class Verifier {
public:
    Verifier(SequentialSource& source, std::uint64_t size) : source_(source), size_(size) {}

    LTArchiveVerification run() {
        if (size_ < kHeaderSize) return notAnArchive("shorter than the 6-byte header");
        std::array<std::uint8_t, kHeaderSize> header{};
        if (!source_.read(header)) return readFailure();
        SpanReader fields(header);
        const std::uint16_t version = fields.readU16();
        indexLength_ = fields.readU32();
        if (version != kFormatVersion)
            return notAnArchive("format version " + std::to_string(version) + ", where this catalogue reads version " +
                                std::to_string(kFormatVersion));

        // Cannot wrap below zero: sizes under 6 were refused above.
        const std::uint64_t afterHeader = size_ - kHeaderSize;
        if (indexLength_ == 0) {
            if (afterHeader != 0)
                return damaged(Status::TrailingData,
                               bytes(afterHeader) + " follow the header of an archive that holds no lenses");
            return {};
        }
        // Comes before the index is read, so the memory taken for the index block is bounded by
        // the file's size rather than by whatever the header claims.
        if (indexLength_ > afterHeader)
            return damaged(Status::Truncated, "the index of " + bytes(indexLength_) +
                                                  " runs past the end of the file (" + bytes(size_) + ")");
        if (indexLength_ < kCountSize)
            return damaged(Status::DamagedIndex, "an index of " + bytes(indexLength_) + " cannot hold its entry count");

        if (auto failed = readIndex()) return *failed;
        if (auto failed = checkDataLength()) return *failed;
        if (auto failed = readRecords()) return *failed;
        // A default-built verdict stands for a valid archive, as in the case without lenses above;
        // the count is set once all checks have passed.
        LTArchiveVerification valid;
        valid.lensCount = entries_.size();
        return valid;
    }

private:
    LTArchiveVerification readFailure() const { return verdict(Status::Unreadable, source_.failure()); }

    std::optional<LTArchiveVerification> readIndex() {
        std::vector<std::uint8_t> block(indexLength_);
        if (!source_.read(block)) return readFailure();
        SpanReader index(block);
        const std::uint16_t claimed = index.readU16();
        // An archive without lenses is written with index length 0, so an index that is present
        // but counts none is refused.
        if (claimed == 0)
            return damaged(Status::DamagedIndex, "the index of " + bytes(indexLength_) + " holds no entries");

        entries_.reserve(claimed);
        // Where the next record must start, kept in 64 bits so that up to 65535 sizes of 32 bits
        // add up without wrapping.
        std::uint64_t expectedStart = 0;
        std::string text;
        for (std::size_t k = 0; k < claimed; ++k) {
            // Both length tests come before the bytes are taken. Here k is also the number of
            // entries read whole: if three are claimed and two fit, the loop stops at k = 2.
            if (index.remaining() < kEntryFixedSize)
                return shortIndex(claimed, k);
            Entry entry;
            entry.lensStart = index.readU32();
            entry.lensSize = index.readU32();
            const std::uint16_t textLength = index.readU16();
            if (index.remaining() < textLength) return shortIndex(claimed, k);
            text.assign(textLength, '\0');
            index.read(reinterpret_cast<unsigned char*>(text.data()), textLength);

            if (auto problem = nameProblem(text))
                return damaged(Status::InvalidName, "the name of lens " + std::to_string(k + 1) + " " + *problem, k);
            entry.label = lensLabel(k, text);
            // Records must follow one another without gap or overlap: sizes 100 and 140 demand
            // starts 0 and 100, and 240 for a third lens.
            if (entry.lensStart != expectedStart)
                return damaged(Status::DamagedRecord,
                               entry.label + " starts at byte " + std::to_string(entry.lensStart) +
                                   " of the lens data, where " +
                                   (k == 0 ? std::string("the first lens starts at byte 0")
                                           : "lens " + std::to_string(k) + " ends at byte " +
                                                 std::to_string(expectedStart)),
                               k);
            // The record pass reads a full lens header before anything else, so a smaller size
            // would make it run into the next record.
            if (entry.lensSize < LTLens::headerSize)
                return damaged(Status::DamagedRecord,
                               entry.label + " is " + bytes(entry.lensSize) + ", shorter than the " +
                                   std::to_string(LTLens::headerSize) + "-byte lens header",
                               k);
            // Readers seek to 6 + index length + start in 32-bit arithmetic.
            if (kHeaderSize + indexLength_ + entry.lensStart > kLargestFileOffset)
                return damaged(Status::DamagedRecord, entry.label + " starts beyond the 32-bit file offsets readers use", k);
            expectedStart += entry.lensSize;
            entries_.push_back(std::move(entry));
        }
        // The entries must use up the index exactly, because the first record begins right behind
        // its stated length.
        if (index.remaining() > 0)
            return damaged(Status::DamagedIndex, bytes(index.remaining()) + " follow the last of the index's " +
                                                     count(claimed, "entry", "entries"));
        return std::nullopt;
    }

    LTArchiveVerification shortIndex(std::size_t claimed, std::size_t held) const {
        return damaged(Status::DamagedIndex, "the index claims " + count(claimed, "lens", "lenses") + " but its " +
                                                 bytes(indexLength_) + " hold only " + std::to_string(held));
    }

    // Relies on the index pass having shown that records lie back to back, so the running sum of
    // sizes is where each one ends. With sizes 100 and 80, a data block of 150 bytes blames the
    // second lens, which ends at 180; one of 200 bytes has 20 trailing.
    std::optional<LTArchiveVerification> checkDataLength() const {
        const std::uint64_t dataLength = size_ - kHeaderSize - indexLength_;
        std::uint64_t end = 0;
        for (std::size_t k = 0; k < entries_.size(); ++k) {
            end += entries_[k].lensSize;
            if (end > dataLength)
                return damaged(Status::Truncated,
                               entries_[k].label + " ends at byte " + std::to_string(end) +
                                   " of the lens data, but the file holds only " + bytes(dataLength) + " of it",
                               k);
        }
        if (end < dataLength)
            return damaged(Status::TrailingData, bytes(dataLength - end) + " follow the last lens record");
        return std::nullopt;
    }

    // Reads record by record into one reused buffer, so memory follows the largest record rather
    // than the file.
    std::optional<LTArchiveVerification> readRecords() {
        std::vector<std::uint8_t> record;
        for (std::size_t k = 0; k < entries_.size(); ++k) {
            const Entry& entry = entries_[k];
            // The header first, so that a size its counts do not give is
            // refused before any memory is taken for it.
            record.resize(LTLens::headerSize);
            if (!source_.read(record)) return readFailure();
            // The three model counts are the last six bytes of the lens header.
            SpanReader counts{std::span<const std::uint8_t>(record).subspan(LTLens::headerSize - 6)};
            // Widened to 64 bits so that the size worked out from the counts cannot wrap and match
            // by accident.
            const std::uint64_t distortion = counts.readU16();
            const std::uint64_t tca = counts.readU16();
            const std::uint64_t vignetting = counts.readU16();
            const std::uint64_t expected = LTLens::headerSize + distortion * LTLensCalibDistortionAttr::byteSize +
                                           tca * LTLensCalibTCAAttr::byteSize +
                                           vignetting * LTLensCalibVignettingAttr::byteSize;
            if (expected != entry.lensSize)
                return damaged(Status::DamagedRecord,
                               entry.label + " is " + bytes(entry.lensSize) + " in the index, but its record's counts (" +
                                   std::to_string(distortion) + " distortion, " + std::to_string(tca) + " TCA, " +
                                   std::to_string(vignetting) + " vignetting models) make " + bytes(expected),
                               k);
            // Growing the buffer keeps the header already read at its front; the rest is read in
            // behind it, giving the decoder one whole record. A lens without models asks for zero
            // bytes here.
            record.resize(entry.lensSize);
            if (!source_.read(std::span(record).subspan(LTLens::headerSize))) return readFailure();
            SpanReader reader(record);
            if (auto problem = implausibleValue(decodeLensRecord(reader)))
                return damaged(Status::ImplausibleValue, entry.label + ": " + *problem, k);
        }
        return std::nullopt;
    }

    SequentialSource& source_;
    std::uint64_t size_;
    std::uint32_t indexLength_ = 0;
    std::vector<Entry> entries_;
};

// Serves bytes borrowed from the caller, which must stay alive while it is read. A read is all or
// nothing: when too few bytes are left it fails and takes none.
class MemorySource final : public SequentialSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : rest_(bytes) {}
    bool read(std::span<std::uint8_t> bytes) override {
        if (bytes.size() > rest_.size()) return false;
        // An empty span may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!bytes.empty()) std::memcpy(bytes.data(), rest_.data(), bytes.size());
        rest_ = rest_.subspan(bytes.size());
        return true;
    }
    std::string failure() const override { return "ended early"; }

private:
    std::span<const std::uint8_t> rest_;
};

} // namespace

LTArchiveVerification verifyArchiveFrom(SequentialSource& source, std::uint64_t size) {
    // The index block and the records can be as large as the file allows, so running out of memory
    // becomes a verdict instead of an exception for the caller.
    try {
        return Verifier(source, size).run();
    } catch (const std::bad_alloc&) {
        return verdict(Status::Unreadable, "not enough memory to verify the archive");
    }
}

LTArchiveVerification verifyArchiveBytes(std::span<const std::uint8_t> bytes) {
    MemorySource source(bytes);
    // Passing the span's own length means the size checks refuse a short archive before a read
    // could come up short.
    return verifyArchiveFrom(source, bytes.size());
}

LTArchiveVerification verifyArchiveFile(const std::optional<std::string>& path) {
    if (!path || path->empty()) return verdict(Status::NoPath, "no archive path is set");
    // System calls end a path at its first NUL, so such a path would name a different file from
    // the one asked for.
    if (path->find('\0') != std::string::npos) return verdict(Status::Unreadable, "the path holds a NUL character");
    SequentialFile file(*path);
    if (file.problem()) return verdict(Status::Unreadable, *file.problem());
    return verifyArchiveFrom(file, file.size());
}

} // namespace lenticor::detail
