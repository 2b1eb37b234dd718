// The companion file's bytes when the checksum does not give a forgery away:
// the reader's own checks must still refuse what the writer never writes.

#include "CatalogueContextFormat.h"
#include "CatalogueContextSample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace lenticor::detail;
using Bytes = std::vector<std::uint8_t>;

constexpr ArchiveBinding kBinding{0x0102030405060708u, 0x1112131415161718u};

// A whole file around `items`, its header right, bound to `binding`.
Bytes fileAround(const Bytes& items, const ArchiveBinding& binding = {}) {
    Bytes payload;
    for (const std::uint64_t value : {binding.bytes, binding.digest})
        for (int i = 0; i < 8; ++i) payload.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    payload.insert(payload.end(), items.begin(), items.end());
    Bytes file = {'L', 'T', 'C', 'X', 2, 0, 0, 0};
    const auto put = [&file](std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    put(payload.size(), 4);
    put(catalogueContextChecksum(payload), 8);
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

// The payload after the archive's binding.
Bytes itemsOf(const Bytes& file) {
    return Bytes(file.begin() + kCatalogueContextHeaderBytes + kArchiveBindingBytes, file.end());
}

Bytes sampleFile() {
    Bytes file;
    EXPECT_TRUE(encodeCatalogueContext(tests::lenticor::sampleCatalogueContext(), kBinding, file).written());
    return file;
}

TEST(CatalogueContextFormat, HeaderAndPayloadAreAsDocumented) {
    const Bytes file = sampleFile();
    ASSERT_GT(file.size(), kCatalogueContextHeaderBytes + kArchiveBindingBytes);
    // The binding first, little-endian, then the rest.
    EXPECT_EQ(fileAround(itemsOf(file), kBinding), file);
    const auto table = decodeCatalogueContextTable(file);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->archive, kBinding);
    // The table of texts first, each distinct name once in order of first
    // use: "Olympus" (7 bytes), then the first lens's model.
    const Bytes payload = itemsOf(file);
    const std::string model = "Olympus M.Zuiko Digital 17mm f/1.8";
    EXPECT_EQ(payload[1], 7);
    EXPECT_EQ(std::string(payload.begin() + 2, payload.begin() + 9), "Olympus");
    EXPECT_EQ(payload[9], model.size());
    EXPECT_EQ(std::string(payload.begin() + 10, payload.begin() + 10 + 34), model);

    Bytes empty;
    ASSERT_TRUE(encodeCatalogueContext({}, {}, empty).written());
    EXPECT_EQ(itemsOf(empty), (Bytes{0, 0, 0, 0}));
    const auto decoded = decodeCatalogueContext(empty);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(decoded->lenses.empty() && decoded->cameras.empty() && decoded->mounts.empty());
}

// Each repeated name is stored once: the file grows by the names' places only.
TEST(CatalogueContextFormat, RepeatedNamesAreStoredOnce) {
    LTCatalogueContext context;
    const std::string mount = "A Mount With A Long Name";
    for (int i = 0; i < 100; ++i) context.cameras.push_back({"Maker", "Model " + std::to_string(i), "", mount, 1.5f});
    Bytes file;
    ASSERT_TRUE(encodeCatalogueContext(context, {}, file).written());
    std::size_t mentions = 0;
    for (auto at = file.begin(); (at = std::search(at, file.end(), mount.begin(), mount.end())) != file.end(); ++at)
        ++mentions;
    EXPECT_EQ(mentions, 1u);
    const auto read = decodeCatalogueContext(file);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(tests::lenticor::contextText(*read), tests::lenticor::contextText(context));
}

// The payload of one lens named `maker` and `model`, no mounts, numbers 0
// and an empty type, then no cameras and no mounts: the texts maker, model
// and "" at places 0, 1 and 2. With one-byte names the lens's items start at
// kLensAt, its numbers at kNumbersAt.
Bytes oneLens(const std::string& maker = "M", const std::string& model = "N") {
    Bytes payload = {3, static_cast<std::uint8_t>(maker.size())};
    payload.insert(payload.end(), maker.begin(), maker.end());
    payload.push_back(static_cast<std::uint8_t>(model.size()));
    payload.insert(payload.end(), model.begin(), model.end());
    payload.insert(payload.end(), {0, 1, 0, 1, 0});  // "", one lens: maker 0, model 1, no mounts
    payload.insert(payload.end(), 16, 0);            // crop factor, aspect ratio, centre
    payload.insert(payload.end(), {2, 0, 0});        // type "", no cameras, no mounts
    return payload;
}
constexpr std::size_t kLensAt = 7;
constexpr std::size_t kNumbersAt = kLensAt + 3;

// `payload` with `bytes` put at `at`.
Bytes patched(Bytes payload, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), payload.begin() + static_cast<std::ptrdiff_t>(at));
    return payload;
}

TEST(CatalogueContextFormat, ForgedPayloadsWithTheRightChecksumAreRefused) {
    // The well-formed ones first, so that each case below differs in its fault only.
    const auto bare = decodeCatalogueContext(fileAround(oneLens()));
    ASSERT_TRUE(bare.has_value());
    ASSERT_EQ(bare->lenses.size(), 1u);
    EXPECT_EQ(bare->lenses[0].maker, "M");
    EXPECT_EQ(bare->lenses[0].model, "N");
    ASSERT_TRUE(decodeCatalogueContext(fileAround({0, 0, 0, 0})).has_value());

    const struct {
        std::string what;
        Bytes payload;
    } cases[] = {
        {"empty payload", {}},
        {"list counts missing", {0, 0}},
        {"a trailing byte", {0, 0, 0, 0, 0}},
        {"a count beyond the bytes", {0, 0xff, 0xff, 0xff, 0xff, 0x0f, 0, 0}},
        {"a count beyond 32 bits", {0, 0xff, 0xff, 0xff, 0xff, 0x7f, 0, 0}},
        {"a count that never ends", {0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0}},
        {"a camera count beyond the bytes", {0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"more texts than bytes", patched(oneLens(), 0, {0x7f})},
        {"a text longer than the payload", patched(oneLens(), 1, {0x7f})},
        {"a name beyond the texts", patched(oneLens(), kLensAt + 1, {3})},
        {"more mounts than bytes", patched(oneLens(), kLensAt + 2, {0x7f})},
        {"a maker not UTF-8", oneLens("\xff")},
        {"a maker cut inside a character", oneLens("\xc3")},
        {"a model holding a control character", oneLens("M", "\x1b[0m")},
        {"a model holding DEL", oneLens("M", "Zoom 24-70mm\x7f")},
        {"a model holding a C1 control", oneLens("M", "A\xc2\x9b")},
        {"a crop factor that is NaN", patched(oneLens(), kNumbersAt, {0x00, 0x00, 0xc0, 0x7f})},
        {"an aspect ratio below 0", patched(oneLens(), kNumbersAt + 4, {0x00, 0x00, 0xc0, 0xbf})},
        {"a centre that is infinite", patched(oneLens(), kNumbersAt + 8, {0x00, 0x00, 0x80, 0x7f})},
    };
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_FALSE(decodeCatalogueContextTable(fileAround(c.payload), &problem).has_value()) << c.what;
        EXPECT_EQ(problem, "is damaged: its contents are malformed") << c.what;
    }
    // A payload too short to hold the binding.
    EXPECT_FALSE(decodeCatalogueContext(catalogueContextFile(Bytes(kArchiveBindingBytes - 1, 0))).has_value());
}

// What a file that is not this version's companion is, in the words that
// follow its path.
TEST(CatalogueContextFormat, RefusalsSayWhatTheFileIs) {
    const auto version = [](std::uint8_t number) {
        Bytes file = sampleFile();
        file[4] = number;
        return file;
    };
    Bytes spare = sampleFile();
    spare[7] = 1;
    Bytes changed = sampleFile();
    changed.back() ^= 1;
    const Bytes whole = sampleFile();
    const struct {
        std::string what;
        Bytes file;
        std::string problem;
    } cases[] = {
        {"the first format", version(1), "is of format version 1, which does not say what archive it describes: stale"},
        {"a later format", version(3), "is of format version 3, where this catalogue reads version 2"},
        {"spare bytes set", spare, "is damaged: cut short, grown or changed since it was written"},
        {"a byte changed", changed, "is damaged: cut short, grown or changed since it was written"},
        {"cut inside the header", Bytes(whole.begin(), whole.begin() + 10), "is damaged: cut short inside its header"},
        {"an archive", Bytes{1, 0, 0, 0, 0, 0}, "is not a companion file of a lens archive"},
        {"nothing", Bytes{}, "is not a companion file of a lens archive"},
    };
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_FALSE(decodeCatalogueContextTable(c.file, &problem).has_value()) << c.what;
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.what << ": " << problem;
    }
}

// Names of every length through the eight-bytes-at-a-time check: a fault in
// any place, of the word checked whole or of the bytes after it, is found.
TEST(CatalogueContextFormat, EveryByteOfANameIsChecked) {
    for (std::size_t length = 1; length <= 20; ++length)
        for (std::size_t at = 0; at < length; ++at)
            for (const char fault : {'\x01', '\x1f', '\x7f', '\x80', '\xff'}) {
                std::string model(length, 'x');
                model[at] = fault;
                LTCatalogueContext context;
                context.lenses.push_back({"M", model, {}, 0, 0, 0, 0, ""});
                Bytes file;
                EXPECT_EQ(encodeCatalogueContext(context, {}, file).status, LTArchiveStatus::InvalidText)
                    << length << " " << at << " " << int(fault);
                EXPECT_FALSE(decodeCatalogueContext(fileAround(oneLens("M", model))).has_value())
                    << length << " " << at << " " << int(fault);
            }
    // Printable ASCII at its edges and well-formed text beyond ASCII pass.
    for (const std::string model : {" ~ ", "0123456789abcdef~", "\xc2\xa0" "17mm", "Zoom \xf0\x9f\x93\xb7 24-70mm"}) {
        const auto read = decodeCatalogueContext(fileAround(oneLens("M", model)));
        ASSERT_TRUE(read.has_value()) << model;
        EXPECT_EQ(read->lenses[0].model, model);
    }
}

} // namespace
