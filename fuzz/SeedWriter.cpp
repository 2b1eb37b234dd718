// Writes the seed corpus of every fuzz target into DIR/<target>/ from the
// fixture writers of the test suites: DNG files of our own, archives written
// by the catalogue itself and their companion files, lensfun-style XML and
// scorer inputs.
//
// Usage: fuzz_seed_writer DIR

#include "BytePatch.h"
#include "DngFixtures.h"
#include "LensfunFixture.h"
#include "PreviewSeeds.h"

#include <Lenticor/Lenticor.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tests::helpers;
using Bytes = std::vector<std::uint8_t>;

// Closes the stream before testing it, because a write that fails while the last buffered bytes
// are flushed only shows once close() has run. The exception ends the whole run, through the
// handler in main(), with status 1.
void writeBytes(const fs::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// Every kind of raw data the fixture writer makes, with the metadata and
// previews the develop object reads.
void writeRawSeeds(const fs::path& dir) {
    // One description with nearly every optional field set, so that a single seed reaches many of
    // the metadata readers at once. The other seeds stay close to the plain fixtures.
    DngDescription full = bayerDng();
    full.samples = rampSamples(64 * 48);
    // Four different values for the 2 by 2 cells, so that mixing up two cells changes the result.
    full.blackLevel = BlackLevel{std::pair<std::uint16_t, std::uint16_t>{2, 2}, {256, 257, 258, 259}};
    // Read as top, left, bottom, right, this keeps 44 rows of 60 columns out of 48 by 64. The crop
    // below, 56 by 40 from (1, 1), still fits inside: 1 + 56 is at most 60 and 1 + 40 at most 44.
    full.activeArea = ActiveArea{2, 2, 46, 62};
    full.defaultCrop = DefaultCrop{1, 1, 56, 40};
    full.orientation = 6;
    // Neutral values are the reciprocals of the white balance multipliers: 1/2, 1 and 2/3 give 2,
    // 1 and 1.5.
    full.asShotNeutral = std::vector<Rational>{{1, 2}, {1, 1}, {2, 3}};
    full.baselineExposure = SignedRational{-1, 2};
    // Nine signed fractions, a 3 by 3 matrix row by row; the first row is 0.8, -0.2, -0.1. The
    // negative entries need the signed type.
    full.colorMatrix1 = std::vector<SignedRational>{{8, 10}, {-2, 10}, {-1, 10}, {-4, 10}, {12, 10},
                                                    {2, 10},  {-1, 10}, {2, 10},  {6, 10}};
    full.calibrationIlluminant1 = 21;
    full.exif = ExifRecord{200, Rational{1, 250}, Rational{28, 10}, Rational{50, 1}, "Acme", "Zoom 24-70mm f/2.8"};
    full.gps = GpsPosition{{'S', {33, 1}, {52, 1}, {1234, 100}}, {'E', {151, 1}, {12, 1}, {3, 1}}};
    full.preview = JpegPreview{64, 48, false, false};

    // The two flags of the preview are both off in the full seed and then set one at a time, here
    // and in the next description, so each way of storing a preview has a seed of its own.
    DngDescription exifPreview = bayerDng();
    exifPreview.preview = JpegPreview{32, 24, true, false};
    DngDescription bitmapPreview = bayerDng();
    bitmapPreview.preview = JpegPreview{16, 12, false, true};

    const std::pair<const char*, DngDescription> seeds[] = {
        {"bayer-full.dng", full},          {"bayer-exif-preview.dng", exifPreview},
        {"bayer-bitmap-preview.dng", bitmapPreview}, {"xtrans.dng", xtransDng()},
        {"monochrome.dng", monochromeDng()},         {"linear-rgb.dng", linearRgbDng()},
    };
    // The names must stay distinct, since writeBytes() truncates whatever already has the name.
    for (const auto& [name, description] : seeds) writeBytes(dir / name, writeDng(description));
}

// The raw seeds, and files whose preview or sensor data lies past their end.
void writeUnpackPreviewSeeds(const fs::path& dir) {
    // This target gets its own copy of the raw seeds, because main() gives each target a separate
    // directory.
    writeRawSeeds(dir);
    DngDescription picture = bayerDng();
    picture.samples = rampSamples(64 * 48);
    picture.preview = JpegPreview{64, 48, false, false};
    Bytes previewPastEnd = writeDng(picture);
    // Sets the length of the first directory's strip to 16 MiB. The unpack-preview target turns
    // away inputs above 10 MiB, so no input it accepts can hold a strip that long.
    patchU32(previewPastEnd, ifd0ValueOffset(previewPastEnd, 279), 1u << 24);  // StripByteCounts
    writeBytes(dir / "preview-past-end.dng", previewPastEnd);
    Bytes cut = writeDng(picture);
    // Keeps the first three quarters, multiplying before dividing so that the integer division
    // loses less than one byte: 10001 bytes become 7500. The headers at the front survive while
    // data towards the end is missing.
    cut.resize(cut.size() * 3 / 4);
    writeBytes(dir / "cut.dng", cut);
}

// A lens with at least one calibration of each kind. Other seeds patch its encoded form at fixed
// offsets: three 16-bit counts at bytes 16, 18 and 20 of the record, and a float term at byte 34.
// Changing which calibrations are set here can therefore move what those patches hit.
LTLens lensWithEveryModel(std::string maker, std::string model) {
    LTLens lens;
    lens.setMaker(std::move(maker));
    lens.setModel(std::move(model));
    lens.setMinFocal(24);
    lens.setMaxFocal(70);
    lens.setMinAperture(2.8f);
    lens.setMaxAperture(22);
    LTLensCalibDistortionAttr distortion;
    distortion.setModel(3);
    distortion.setFocal(24);
    distortion.setRealFocal(24.6f);
    distortion.setTerms(std::vector{0.01f, -0.02f, 0.03f});
    LTLensCalibTCAAttr tca;
    tca.setModel(2);
    tca.setFocal(24);
    tca.setTerms(std::vector{1.0002f, 0.9998f, 0.001f, -0.001f});
    LTLensCalibVignettingAttr vignetting;
    vignetting.setModel(1);
    vignetting.setFocal(24);
    vignetting.setAperture(2.8f);
    vignetting.setDistance(10);
    vignetting.setTerms(std::vector{-0.5f, 0.2f, -0.1f});
    // The same distortion twice, so that this list has more than one element to step over while
    // the other two have a single one.
    lens.setDistortionCorr(std::vector{distortion, distortion});
    lens.setTcaCorr(std::vector{tca});
    lens.setVignettingCorr(std::vector{vignetting});
    return lens;
}

// A lens with a name and no calibration at all, for records whose calibration lists are empty.
LTLens namedLens(std::string maker, std::string model) {
    LTLens lens;
    lens.setMaker(std::move(maker));
    lens.setModel(std::move(model));
    return lens;
}

// Archives as the catalogue writes them.
void writeArchiveSeeds(const fs::path& dir) {
    // The last archive mixes the awkward names: one maker and model pair given twice, once with
    // calibrations and once without, names outside ASCII, and a lens whose maker and model are
    // both empty. The lenses are also not handed over in name order.
    const std::pair<const char*, std::vector<LTLens>> seeds[] = {
        {"empty.lcp", {}},
        {"one-lens.lcp", {lensWithEveryModel("Acme", "Zoom 24-70mm f/2.8")}},
        {"several.lcp",
         {lensWithEveryModel("Acme", "Prime 50mm f/1.8 II"), namedLens("Acme", "Prime 50mm f/1.4 Pro"),
          namedLens("Bolt", "Wide 14mm"), namedLens("Ölfabrik", "Éclair 85mm"), namedLens("Acme", "Prime 50mm f/1.8 II"),
          namedLens("", "")}},
    };
    for (const auto& [name, lenses] : seeds) {
        // Written by the catalogue's own code, so these seeds follow the current format without
        // any offsets kept here. An archive that can't be written stops the run with the
        // catalogue's message.
        const LTArchiveOutcome outcome = LTLenticor((dir / name).string()).archiveLensesWithOutcome(lenses);
        if (!outcome.written()) throw std::runtime_error(outcome.message);
    }
}

// Each kind of damage found in archives once, on a whole two-lens archive:
// cut short, counts of 0xFFFF, offsets past the end or wrapping 32 bits,
// numbers no lens has, names that do not split once, bytes after the end.
void writeDamagedArchiveSeeds(const fs::path& dir) {
    // The undamaged archive stays in the directory as a seed of its own, and its bytes are the
    // source of each damaged one.
    const fs::path whole = dir / "two-lenses.lcp";
    const LTArchiveOutcome outcome = LTLenticor(whole.string())
                                         .archiveLensesWithOutcome({lensWithEveryModel("Acme", "Zoom 24-70mm f/2.8"),
                                                                    namedLens("Bolt", "Wide 14mm")});
    if (!outcome.written()) throw std::runtime_error(outcome.message);
    std::ifstream in(whole, std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A 16-bit little-endian number: bytes 0x2C 0x01 give 44 + 256 = 300. Using at() turns an
    // archive too short to hold it into an exception instead of a stray read.
    const std::size_t indexLength = bytes.at(2) | bytes.at(3) << 8;
    // Index entries start at byte 8, after the 16-bit count at byte 6, and each has 10 bytes
    // before its name. The first name is 24 bytes long, so the second entry starts at 8 + 10 + 24
    // = 42. The text must match the first lens written above, and that lens must come first in the
    // index.
    const std::size_t secondEntry = 8 + 10 + std::string_view("Acme#;Zoom 24-70mm f/2.8").size();
    // The index length counts from byte 6, so the records follow directly after it.
    const std::size_t firstRecord = 6 + indexLength;
    // Skips the 22 fixed bytes of the record, then the 12 bytes that stand before the terms of its
    // first calibration.
    const std::size_t firstTerm = firstRecord + 22 + 12;

    // The lambdas capture nothing, which lets them convert to plain function pointers; that is why
    // the offsets come as parameters even where one goes unused. Cutting at entry + 3 leaves 45
    // bytes and splits the second entry's 32-bit offset. The offset 0xFFFFFFF0 wraps to 0 once 16
    // is added in 32 bits. The two-separators damage turns the maker "Acme" into "A#;e", so the
    // name holds "#;" twice.
    const std::pair<const char*, void (*)(Bytes&, std::size_t, std::size_t, std::size_t)> damages[] = {
        {"truncated-record.lcp", [](Bytes& b, std::size_t, std::size_t, std::size_t) { b.pop_back(); }},
        {"truncated-index.lcp", [](Bytes& b, std::size_t entry, std::size_t, std::size_t) { b.resize(entry + 3); }},
        {"index-count-ffff.lcp", [](Bytes& b, std::size_t, std::size_t, std::size_t) { patchU16(b, 6, 0xFFFF); }},
        {"offset-past-end.lcp",
         [](Bytes& b, std::size_t entry, std::size_t, std::size_t) { patchU32(b, entry, 100000); }},
        {"offset-wrapping.lcp",
         [](Bytes& b, std::size_t entry, std::size_t, std::size_t) { patchU32(b, entry, 0xFFFFFFF0u); }},
        {"record-counts-ffff.lcp",
         [](Bytes& b, std::size_t, std::size_t record, std::size_t) {
             // The three 16-bit counts at bytes 16, 18 and 20 all become 65535, far more entries
             // than the bytes that follow can hold.
             for (std::size_t field = 16; field < 22; field += 2) patchU16(b, record + field, 0xFFFF);
         }},
        {"nan-focal.lcp",
         [](Bytes& b, std::size_t, std::size_t record, std::size_t) { patchF32(b, record, std::nanf("")); }},
        {"absurd-focal.lcp", [](Bytes& b, std::size_t, std::size_t record, std::size_t) { patchF32(b, record + 4, 1.66e35f); }},
        {"infinite-term.lcp",
         [](Bytes& b, std::size_t, std::size_t, std::size_t term) { patchF32(b, term, std::numeric_limits<float>::infinity()); }},
        {"two-separators.lcp", [](Bytes& b, std::size_t, std::size_t, std::size_t) { b.at(8 + 10 + 1) = '#', b.at(8 + 10 + 2) = ';'; }},
        {"trailing-garbage.lcp", [](Bytes& b, std::size_t, std::size_t, std::size_t) { b.insert(b.end(), {1, 2, 3}); }},
    };
    // Each damage works on a fresh copy of the whole archive, so a seed carries one kind of damage
    // and the offsets, computed on the undamaged bytes, stay right.
    for (const auto& [name, damage] : damages) {
        Bytes damaged = bytes;
        damage(damaged, secondEntry, firstRecord, firstTerm);
        writeBytes(dir / name, damaged);
    }
}

// Whole archives, as written and damaged, for the queries and the index walk.
void writeAllArchiveSeeds(const fs::path& dir) {
    // Both writers share this directory, which works because none of their file names coincide.
    writeArchiveSeeds(dir);
    writeDamagedArchiveSeeds(dir);
}

// Lens records on their own: as encoded, cut short, with counts of 0xFFFF
// and with numbers no lens has.
void writeRecordSeeds(const fs::path& dir) {
    // A record on its own starts at byte 0, so the offsets below are those of the archive damages
    // without the position of the record in its file.
    const Bytes full = *lensWithEveryModel("Acme", "Zoom").representData();
    writeBytes(dir / "every-model.rec", full);
    writeBytes(dir / "no-models.rec", *namedLens("Bolt", "Wide").representData());
    // The first term starts at byte 34 and takes four bytes, so a cut at 40 falls two bytes into
    // what comes after it. The encoded lens must be at least 40 bytes long for this copy to be
    // valid.
    writeBytes(dir / "cut-short.rec", Bytes(full.begin(), full.begin() + 40));
    Bytes counts = full;
    for (std::size_t field = 16; field < 22; field += 2) patchU16(counts, field, 0xFFFF);
    writeBytes(dir / "counts-ffff.rec", counts);
    Bytes nan = full;
    patchF32(nan, 0, std::nanf(""));
    writeBytes(dir / "nan-focal.rec", nan);
    Bytes huge = full;
    // The first term again, 22 + 12 = 34 bytes in. The value is finite, so a check that only looks
    // for NaN or infinity lets it through.
    patchF32(huge, 22 + 12, -1e30f);
    writeBytes(dir / "absurd-term.rec", huge);
}

// Companion files as written, cut short and damaged, and their payloads
// alone (the target also reads its input as a payload under a right header).
void writeContextSeeds(const fs::path& dir) {
    // The first lens has every field filled and shares the mount name "Acme X" with the camera and
    // the mount entry. The second has an empty list, zeros and an empty string, with a name
    // outside ASCII.
    LTCatalogueContext context;
    context.lenses.push_back({"Acme", "Acme Zoom 24-70mm f/2.8", {"Acme X", "M42"}, 1.534f, 1.5f, -0.02f, 0.01f,
                              "rectilinear"});
    context.lenses.push_back({"\xc3\x96l", "\xc3\x96l 8mm", {}, 0, 0, 0, 0, ""});
    context.cameras.push_back({"Acme Imaging Corp.", "A-1", "4:3", "Acme X", 2});
    context.mounts.push_back({"Acme X", {"M42", "Generic"}});
    // Companions are written beside an archive, which is no seed of this target.
    const fs::path archive = dir / "seed";
    const fs::path whole = dir / "whole.context";
    // Writes an empty archive, then its companion, then moves the companion to the seed's name and
    // removes the archive. The move has to come before the next call, which writes its companion
    // to the same path again. If the archive can't be written, the companion isn't tried.
    const auto writeCompanion = [&archive](const LTCatalogueContext& written, const fs::path& seed) {
        if (!LTLenticor(archive.string()).archiveLensesWithOutcome({}).written() ||
            !LTWriteCatalogueContextFor(archive.string(), written).written())
            throw std::runtime_error("cannot write seed");
        fs::rename(LTCatalogueContextPath(archive.string()), seed);
        fs::remove(archive);
    };
    // This one comes first because its bytes are read back below to build the remaining seeds.
    writeCompanion(context, whole);
    writeCompanion({}, dir / "empty.context");

    std::ifstream in(whole, std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Bytes in front of the payload. It has to follow the companion format: another value would
    // make the payload seed start in the wrong place.
    constexpr std::ptrdiff_t kHeader = 20;
    writeBytes(dir / "payload.context", Bytes(file.begin() + kHeader, file.end()));
    // Loses the last seven bytes while the header stays as it was written for the full file.
    writeBytes(dir / "cut-short.context", Bytes(file.begin(), file.end() - 7));
    Bytes damaged = file;
    // Flips a single bit in the fourth byte of the payload, at offset 23. An exclusive or with a
    // non-zero mask is certain to change the byte, whatever it held; the header is left untouched.
    damaged[static_cast<std::size_t>(kHeader) + 3] ^= 0x40;
    writeBytes(dir / "damaged.context", damaged);
}

// uint32 options, float64 fuzziness, candidate, 0x00, query.
Bytes scorerInput(std::uint32_t options, double fuzziness, std::string_view candidate, std::string_view query) {
    // Room for the fixed part, four bytes of options and eight of fuzziness; the texts are
    // appended behind it.
    Bytes bytes(12);
    // Lowest byte first, whatever the machine's own order: options 6 becomes 06 00 00 00. The
    // double below is copied in the machine's order instead.
    for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(options >> (8 * i));
    std::memcpy(bytes.data() + 4, &fuzziness, sizeof fuzziness);
    bytes.insert(bytes.end(), candidate.begin(), candidate.end());
    // The zero byte is the only mark between the two texts, so a candidate must not contain one.
    // The query needs no end mark, as it runs to the end of the input.
    bytes.push_back(0);
    bytes.insert(bytes.end(), query.begin(), query.end());
    return bytes;
}

void writeScorerSeeds(const fs::path& dir) {
    // Options 6 sets the bits of 2 and 4 together. The accents seed sets a precomposed letter
    // against a plain "e" followed by a combining accent. Its literals are split because "c" is a
    // hexadecimal digit and would otherwise be taken into the escape before it. The last seed has
    // a fuzziness above 1 and a query longer than its candidate.
    const struct {
        const char* name;
        Bytes input;
    } seeds[] = {
        {"words", scorerInput(1, 0.0, "hello world", "hw")},
        {"whole-ratio", scorerInput(4, 0.0, "hello world", "hw")},
        {"missing-letters", scorerInput(1, 0.5, "melon", "mellow")},
        {"per-length", scorerInput(6, 0.0, "melon", "mellow")},
        {"accents", scorerInput(1, 0.0, "\xc3\x89" "clair", "e\xcc\x81" "clair")},
        {"other-case", scorerInput(1, 0.0, "\xc3\x96lfarbe", "olfarbe")},
        {"digits-only", scorerInput(2, 1.5, "50", "Prime 85mm")},
    };
    for (const auto& seed : seeds) writeBytes(dir / seed.name, seed.input);
}

// Beside the regular fixture, one file that isn't well-formed XML and one that is, but whose
// distortion names a model "poly9". The latter gets past the XML parser and reaches the code that
// interprets model names.
void writeLensfunSeeds(const fs::path& dir) {
    tests::helpers::writeLensfunFixture(dir);
    tests::helpers::writeText(dir / "malformed.xml", tests::helpers::kMalformedXml);
    tests::helpers::writeText(dir / "unknown-model.xml",
                                  tests::helpers::lensFileWithLine(
                                      "<calibration><distortion model=\"poly9\" focal=\"35\"/></calibration>"));
}

// One table of the localized-string format as UTF-8, UTF-8 with a byte-order
// mark, and UTF-16 in both byte orders.
void writeStringsSeeds(const fs::path& dir) {
    // Holds both comment styles, quoted and bare keys, a key without a value, and characters of
    // two and three UTF-8 bytes. The doubled backslashes leave the escapes for the parser to
    // decode: newline, quote, both Unicode forms and an octal one.
    const std::string table = "/* Share sheet */\n"
                              "\"Save\" = \"Sichern\";\n"
                              "// bare words and escapes\n"
                              "title = \"Line one\\nLine \\\"two\\\" \\u00e9 \\U00C4 \\101\";\n"
                              "\"Only key\";\n"
                              "\"\xc3\x96l\" = \"Fototapete \xe5\x86\x99\xe7\x9c\x9f\";\n";
    writeBytes(dir / "utf8.strings", Bytes(table.begin(), table.end()));
    // The byte-order mark in front is the only difference from the previous seed.
    Bytes bom{0xEF, 0xBB, 0xBF};
    bom.insert(bom.end(), table.begin(), table.end());
    writeBytes(dir / "utf8-bom.strings", bom);

    // The ASCII subset widened to UTF-16 is enough to reach the other decoder.
    Bytes little{0xFF, 0xFE}, big{0xFE, 0xFF};
    // Each character becomes one 16-bit unit with a zero high byte: "S" is 53 00 in the
    // little-endian file and 00 53 in the other. This holds for ASCII only, so the text must not
    // gain other characters.
    for (const char c : std::string_view("\"Save\" = \"Sichern\";\ntitle = \"a\\tb\";\n")) {
        const auto unit = static_cast<std::uint8_t>(c);
        little.insert(little.end(), {unit, 0});
        big.insert(big.end(), {0, unit});
    }
    writeBytes(dir / "utf16le.strings", little);
    writeBytes(dir / "utf16be.strings", big);
}

// Mosaics for every pattern and method: width, height (two bytes), pattern,
// method, highlights, three multipliers, then samples from dark to beyond
// white, so that each seed holds clipped highlights.
void writeRenderSeeds(const fs::path& dir) {
    // Runs on across both loops, which gives mosaic-0 to mosaic-23: six patterns times four
    // methods.
    int index = 0;
    for (std::uint8_t pattern = 0; pattern < 6; ++pattern) {
        for (std::uint8_t method = 0; method < 4; ++method) {
            // Nine bytes in the order the render target reads them. It maps 47 to a width of 1 +
            // 47 = 48, and 44 with 1 as the high byte to 1 + 300 = 301 rows. Even methods
            // reconstruct highlights and odd ones clip. The multipliers are (64 + byte) / 64, so
            // 70, 0 and 40 give about 2.09, 1 and 1.625.
            Bytes seed{47, 44, 1, pattern, method, static_cast<std::uint8_t>(method % 2), 70, 0, 40};
            // The target repeats these samples to fill 48 by 301 pixels. As 997 isn't a multiple
            // of 48, each repeat starts at another column and the rows don't line up.
            for (std::uint32_t i = 0; i < 997; ++i) {
                // Steps through 0 to 4999 in scattered order: 0, 2919, 838 and so on. The target
                // limits samples to its white level of 4095, so the larger ones arrive there as
                // clipped.
                const auto sample = static_cast<std::uint16_t>((i * 7919u) % 5000u);
                // Low byte first, as the target puts them together: 2919 is written as 67 0B.
                seed.push_back(static_cast<std::uint8_t>(sample & 0xff));
                seed.push_back(static_cast<std::uint8_t>(sample >> 8));
            }
            writeBytes(dir / ("mosaic-" + std::to_string(index++)), seed);
        }
    }
}

} // namespace

// Returns 2 for a wrong command line, 1 when a seed can't be written and 0 once every target has
// its seeds.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    try {
        const fs::path root = argv[1];
        // The directory name of each target with the function that fills it. The archive writer
        // serves two targets, each with its own copy.
        const std::pair<const char*, void (*)(const fs::path&)> targets[] = {
            {"raw_develop", writeRawSeeds},
            {"raw_unpack_preview", writeUnpackPreviewSeeds},
            {"render_mosaic", writeRenderSeeds},
            {"preview_fit", fuzz::writePreviewFitSeeds},
            {"lens_archive", writeAllArchiveSeeds},
            {"archive_index", writeAllArchiveSeeds},
            {"lens_record", writeRecordSeeds},
            {"catalogue_context", writeContextSeeds},
            {"fuzzy_string", writeScorerSeeds},
            {"lensfun_import", writeLensfunSeeds},
            {"strings_file", writeStringsSeeds},
        };
        // Empties each target's directory before filling it, so seeds that are no longer written
        // don't linger. Anything else kept there is deleted too, so inputs worth keeping belong
        // elsewhere. A failure stops at that target: the earlier ones are complete, the later ones
        // untouched.
        for (const auto& [name, write] : targets) {
            const fs::path dir = root / name;
            fs::remove_all(dir);
            fs::create_directories(dir);
            write(dir);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fuzz_seed_writer: %s\n", error.what());
        return 1;
    }
    return 0;
}
