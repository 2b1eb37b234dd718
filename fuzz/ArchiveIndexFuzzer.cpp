// Archive file bytes through the index walk every query shares, held against
// a plain model of it on the bytes in memory: entries read in order, zeros
// past the end, the text cut at its first NUL, entries that are not UTF-8
// passed over, maker and model split at the first two "#;", and once the file
// is used up one zero entry for all the rest. For an archive the verification
// passes, the entries encode back to the index block byte for byte.

#include "FuzzSupport.h"

#include "ArchiveIndexReader.h"
#include "ArchiveVerifier.h"
#include "SpanReader.h"

#include <Common/Utf8.h>
#include <Lenticor/LTArchiveIndex.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace lenticor::detail;

struct Entry {
    std::uint32_t lensStart = 0;
    std::uint32_t lensSize = 0;
    std::string maker;
    std::string model;
    friend bool operator==(const Entry&, const Entry&) = default;
};

std::vector<Entry> modelWalk(std::span<const std::uint8_t> bytes) {
    SpanReader header(bytes);
    (void)header.readU16();
    if (header.readU32() == 0) return {};
    SpanReader index(bytes.size() > 6 ? bytes.subspan(6) : std::span<const std::uint8_t>());
    const std::uint16_t count = index.readU16();
    std::vector<Entry> entries;
    for (std::uint32_t k = 0; k < count; ++k) {
        if (index.exhausted()) {
            entries.push_back({});
            break;
        }
        Entry entry;
        entry.lensStart = index.readU32();
        entry.lensSize = index.readU32();
        std::string text(index.readU16(), '\0');
        index.read(reinterpret_cast<unsigned char*>(text.data()), text.size());
        text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
        if (!common::isValidUtf8(text)) continue;
        const std::size_t split = text.find("#;");
        entry.maker = text.substr(0, split);
        if (split != std::string::npos) {
            const std::string rest = text.substr(split + 2);
            entry.model = rest.substr(0, rest.find("#;"));
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path archive = fuzz::scratchDirectory() / "index.lcp";
    const std::span<const std::uint8_t> bytes(data, size);
    fuzz::writeScratchFile(archive, bytes);

    ArchiveIndexReader reader(archive.string());
    FUZZ_CHECK(reader.isOpen(), "an existing file opens");
    std::vector<Entry> walked;
    ArchiveEntryView view;
    while (reader.nextEntry(view))
        walked.push_back({view.lensStart, view.lensSize, std::string(view.maker), std::string(view.model)});
    FUZZ_CHECK(walked == modelWalk(bytes), "the index walk reads what the bytes say");
    for (const Entry& entry : walked)
        FUZZ_CHECK(entry.maker.find("#;") == std::string::npos && entry.model.find("#;") == std::string::npos,
                   "names never hold the separator");

    const LTArchiveVerification verification = verifyArchiveBytes(bytes);
    if (!verification.valid() || verification.lensCount == 0) return 0;
    std::vector<std::uint8_t> index{static_cast<std::uint8_t>(walked.size()),
                                    static_cast<std::uint8_t>(walked.size() >> 8)};
    for (const Entry& entry : walked) {
        LTArchiveIndex encoded;
        encoded.setLensStart(entry.lensStart);
        encoded.setLensSize(entry.lensSize);
        encoded.setReadableContent(entry.maker + "#;" + entry.model);
        const auto entryBytes = encoded.representData();
        FUZZ_CHECK(entryBytes.has_value(), "a verified entry encodes");
        index.insert(index.end(), entryBytes->begin(), entryBytes->end());
    }
    FUZZ_CHECK(bytes.size() >= 6 + index.size() && std::equal(index.begin(), index.end(), bytes.begin() + 6),
               "a verified index encodes back byte for byte");
    return 0;
}
