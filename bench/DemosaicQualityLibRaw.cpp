// LibRaw's demosaic on the ground-truth mosaics (see DemosaicQualityLibRaw.h).

#include "DemosaicQualityLibRaw.h"

#include "DemosaicQualityOurs.h"
#include "ShellCommand.h"

#include <libraw/libraw.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <sstream>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// LibRaw's hooks right before and right after its interpolation stage stamp
// the clock; nothing else runs between them (no noise reduction asked for).
class TimedLibRaw : public LibRaw {
public:
    // The hooks must be set before dcraw_process runs. Until then both interval getters return 0,
    // since their start and stop values are equal.
    TimedLibRaw() : LibRaw(0) {
        callbacks.pre_interpolate_cb = &TimedLibRaw::before;
        callbacks.post_interpolate_cb = &TimedLibRaw::after;
    }
    double interpolateSeconds() const { return std::chrono::duration<double>(stop_ - start_).count(); }
    double interpolateCpuSeconds() const { return cpuStop_ - cpuStart_; }

private:
    // The pointer is first cast back to LibRaw, the type the library hands over, and only then
    // down to the derived class; going straight from void* would be wrong if the two addresses
    // differed.
    static TimedLibRaw& self(void* context) { return *static_cast<TimedLibRaw*>(static_cast<LibRaw*>(context)); }
    // The wall clock is read last here and first in after, so the wall interval leaves out the
    // cost of reading the processor clock.
    static void before(void* context) {
        self(context).cpuStart_ = threadCpuSeconds();
        self(context).start_ = Clock::now();
    }
    static void after(void* context) {
        self(context).stop_ = Clock::now();
        self(context).cpuStop_ = threadCpuSeconds();
    }

    Clock::time_point start_{};
    Clock::time_point stop_{};
    double cpuStart_ = 0;
    double cpuStop_ = 0;
};

// The picture is allocated by LibRaw and has to be released by its own function, not by delete.
struct MemImageFree {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};

PeerDemosaic failed(std::string error) {
    PeerDemosaic peer;
    peer.error = std::move(error);
    return peer;
}

}  // namespace

// Qualities 0 and 1 are named before the pattern is looked at, because they have the same names
// for both. MosaicScores::peerReference searches for "AHD" and "X-Trans 3 passes" by text, so a
// change here must be made there too.
std::string libRawMethodName(int quality, bool xtrans) {
    if (quality == 0) return "linear";
    if (quality == 1) return "VNG";
    if (xtrans) return quality == 2 ? "X-Trans 1 pass" : "X-Trans 3 passes";
    switch (quality) {
    case 2: return "PPG";
    case 3: return "AHD";
    case 4: return "DCB";
    case 11: return "DHT";
    case 12: return "AAHD";
    default: return "AHD (fallback)";
    }
}

PeerDemosaic libRawDemosaic(const std::filesystem::path& dng, int quality) {
    // A LibRaw object is large, so it is kept on the heap. It also owns the decoded data and frees
    // it on every return.
    auto decoder = std::make_unique<TimedLibRaw>();
    // A reference into the decoder: the settings below take effect when dcraw_process reads them,
    // and must match the options in dcrawEmuPicture for the two pictures to be equal.
    libraw_output_params_t& out = decoder->imgdata.params;
    out.output_bps = 16;
    out.gamm[0] = out.gamm[1] = 1;
    out.no_auto_bright = 1;
    out.output_color = 0;
    out.use_camera_wb = 1;
    out.user_qual = quality;
    if (decoder->open_file(dng.c_str()) != LIBRAW_SUCCESS) return failed("LibRaw does not open " + dng.string());
    if (decoder->unpack() != LIBRAW_SUCCESS) return failed("LibRaw does not unpack " + dng.string());
    PeerDemosaic peer;
    peer.filters = decoder->imgdata.idata.filters;
    const float* asShot = decoder->imgdata.color.cam_mul;
    // Scaled so that green is 1: stored values 512, 256, 384 become 2, 1, 1.5. A green of zero
    // gives all zeros instead of a division by zero, which the caller then reports as not 1 1 1.
    for (int c = 0; c < 3; ++c) peer.multipliers[c] = asShot[1] > 0 ? asShot[c] / asShot[1] : 0;
    if (decoder->dcraw_process() != LIBRAW_SUCCESS) return failed("LibRaw does not process " + dng.string());
    peer.interpolateSeconds = decoder->interpolateSeconds();
    peer.interpolateCpuSeconds = decoder->interpolateCpuSeconds();
    int status = 0;
    std::unique_ptr<libraw_processed_image_t, MemImageFree> image(decoder->dcraw_make_mem_image(&status));
    // The samples are read as 16-bit RGB below, so any other layout must be turned away first.
    if (!image || image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 || image->bits != 16)
        return failed("LibRaw makes no 16-bit RGB picture of " + dng.string());
    peer.width = image->width;
    peer.height = image->height;
    // These samples are in the machine's byte order, unlike those of the PPM in dcrawEmuPicture.
    const auto* samples = reinterpret_cast<const std::uint16_t*>(image->data);
    peer.rgb.resize(static_cast<std::size_t>(peer.width) * peer.height * 3);
    for (std::size_t i = 0; i < peer.rgb.size(); ++i) peer.rgb[i] = samples[i] / 65535.0f;
    peer.ok = true;
    return peer;
}

std::optional<std::vector<float>> dcrawEmuPicture(const std::string& dcrawEmu, const std::filesystem::path& dng,
                                                  int quality, std::uint32_t width, std::uint32_t height,
                                                  std::string& error) {
    using tests::helpers::shellQuoted;
    // Both paths are quoted, so spaces in them survive the shell. "-Z -" sends the picture to
    // standard output, and error output is dropped.
    const std::string command = shellQuoted(dcrawEmu) + " -4 -o 0 -w -q " + std::to_string(quality) + " -Z - " +
                                shellQuoted(dng.string()) + " 2>/dev/null";
    tests::helpers::CommandResult result;
    try {
        result = tests::helpers::runCommand(command);
    } catch (const std::exception& e) {
        error = e.what();
        return std::nullopt;
    }
    if (result.exitStatus != 0) {
        error = "dcraw_emu exited with " + std::to_string(result.exitStatus);
        return std::nullopt;
    }
    // A binary PPM: "P6 width height maxval" and one whitespace, then big-endian samples.
    std::istringstream header(result.standardOutput);
    std::string magic;
    std::uint32_t w = 0, h = 0, maxval = 0;
    header >> magic >> w >> h >> maxval;
    // After maxval the read position is on the whitespace, and one more is the first sample. For
    // "P6\n600 400\n65535\n" that is 16 + 1 = 17. If the header did not parse, tellg gives -1 and
    // the stream test below rejects the output.
    const auto start = static_cast<std::size_t>(header.tellg()) + 1;
    const std::size_t count = static_cast<std::size_t>(width) * height * 3;
    // The length test keeps the loop below inside the output, at two bytes per sample.
    if (!header || magic != "P6" || w != width || h != height || maxval != 65535 ||
        result.standardOutput.size() < start + count * 2) {
        error = "dcraw_emu wrote no 16-bit picture of " + std::to_string(width) + "x" + std::to_string(height);
        return std::nullopt;
    }
    std::vector<float> rgb(count);
    const auto* bytes = reinterpret_cast<const unsigned char*>(result.standardOutput.data() + start);
    // The high byte comes first: 0x12 0x34 gives 4660, or about 0.0711. Dividing by the same
    // 65535.0f as libRawDemosaic is what allows an exact comparison.
    for (std::size_t i = 0; i < count; ++i) rgb[i] = static_cast<float>(bytes[2 * i] << 8 | bytes[2 * i + 1]) / 65535.0f;
    return rgb;
}

}  // namespace bench
