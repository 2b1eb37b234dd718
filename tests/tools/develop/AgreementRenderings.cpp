#include "AgreementRenderings.h"

#include "AgreementPictures.h"
#include "FileBytes.h"
#include "ShellCommand.h"

#include <libraw/libraw.h>

#include <memory>

namespace tests::tools::develop {

namespace {

using tests::helpers::shellQuoted;
namespace fs = std::filesystem;

std::optional<OrientedArea> ourArea(const nlohmann::json& unpack) {
    if (!unpack.is_object()) return std::nullopt;
    const auto number = [&unpack](const char* key) { return unpack.at(key).get<std::int64_t>(); };
    return OrientedArea{{number("marginLeft"), number("marginTop"), number("imageWidth"), number("imageHeight")},
                        flipOfOrientation(number("orientation"))};
}

// What the converter shows of the sensor: the decoder's sizes once the file is
// opened, before any inset crop.
std::optional<OrientedArea> decoderArea(const fs::path& raw) {
    const auto decoder = std::make_unique<LibRaw>(0);
    if (decoder->open_file(raw.c_str()) != LIBRAW_SUCCESS) return std::nullopt;
    const libraw_image_sizes_t& sizes = decoder->imgdata.sizes;
    return OrientedArea{{sizes.left_margin, sizes.top_margin, sizes.width, sizes.height}, sizes.flip};
}

} // namespace

OurRendering renderOurs(const fs::path& scratch, const fs::path& raw) {
    const fs::path out = scratch / "ours";
    OurRendering ours;
    // The reference rendering: bilinear, clipped highlights, the sRGB curve
    // alone, as the converter is run below.
    ours.run = runDevelop(scratch, shellQuoted(raw.string()) + " --reference --json --lenses " +
                                       shellQuoted((scratch / "no-lenses.ltarchive").string()) + " --out " +
                                       shellQuoted(out.string()));
    if (ours.run.exitStatus != 0) return ours;
    const nlohmann::json document = ours.run.document();
    ours.area = ourArea(stepNamed(document, "unpack"));
    ours.lensStep = stepNamed(document, "lens");
    ours.picture = readPngPicture(out / "developed.png");
    return ours;
}

ConverterRendering renderWithConverter(const fs::path& scratch, const fs::path& raw) {
    const fs::path picture = scratch / "converter.ppm", errors = scratch / "converter-stderr.txt";
    ConverterRendering peer;
    // -Z with a name that holds a dot writes exactly there.
    peer.exitStatus = tests::helpers::runCommand(shellQuoted(kConverterProgram.string()) +
                                                 " -w -o 1 -q 0 -g 2.4 12.92 -W -H 0 -j -Z " +
                                                 shellQuoted(picture.string()) + " " + shellQuoted(raw.string()) +
                                                 " 2>" + shellQuoted(errors.string()))
                          .exitStatus;
    const auto errorBytes = tests::helpers::readFileBytes(errors);
    peer.errors.assign(errorBytes.begin(), errorBytes.end());
    peer.area = decoderArea(raw);
    // The converter reports a file it cannot handle on stderr and still exits 0.
    if (fs::exists(picture)) peer.picture = readNetpbm(picture);
    return peer;
}

} // namespace tests::tools::develop
