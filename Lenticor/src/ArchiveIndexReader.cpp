#include "ArchiveIndexReader.h"

#include "LensRecordDecoder.h"
#include "UnicodeText.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace lenticor::detail {

namespace {

constexpr std::uint32_t kHeaderSize = 6;
constexpr std::string_view kSeparator = "#;";

} // namespace

ArchiveIndexReader::ArchiveIndexReader(const std::optional<std::string>& path) : reader_(path) {
    if (!reader_.isOpen()) return;
    (void)reader_.readU16(); // the format version: any value is accepted
    indexLength_ = reader_.readU32();
    if (indexLength_ == 0) return;
    reader_.seek(kHeaderSize);
    remaining_ = reader_.readU16();
}

std::optional<ArchiveEntry> ArchiveIndexReader::nextEntry() {
    while (remaining_ > 0) {
        --remaining_;
        ArchiveEntry entry;
        entry.lensStart = reader_.readU32();
        entry.lensSize = reader_.readU32();
        const std::uint16_t length = reader_.readU16();
        const std::vector<char> bytes = reader_.readTerminated(length);
        const std::string_view text(bytes.data(), std::strlen(bytes.data()));
        if (!isValidUtf8(text)) continue;

        // Maker, then model; a third piece and beyond are not part of either.
        const std::size_t split = text.find(kSeparator);
        entry.maker = std::string(text.substr(0, split));
        if (split != std::string_view::npos) {
            const std::string_view rest = text.substr(split + kSeparator.size());
            entry.model = std::string(rest.substr(0, rest.find(kSeparator)));
        }
        return entry;
    }
    return std::nullopt;
}

LTLens ArchiveIndexReader::readLens(const ArchiveEntry& entry) {
    // The format addresses lens records with 32-bit offsets; the writer keeps
    // every record start within them.
    reader_.seek(kHeaderSize + indexLength_ + entry.lensStart);
    LTLens lens = decodeLensRecord(reader_);
    lens.setMaker(entry.maker);
    lens.setModel(entry.model);
    return lens;
}

} // namespace lenticor::detail
