#pragma once
// The peer: LibRaw's converter on a ground-truth mosaic DNG, with the settings
// of `dcraw_emu -4 -o 0 -w -q N` (16-bit linear output, no brightening, the
// camera's own colour space, the file's as-shot balance: 1 1 1 here), run in
// this process so that its interpolation stage alone can be timed, and the
// converter program itself for checking that both give the same picture.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct PeerDemosaic {
    bool ok = false;
    std::string error;
    unsigned filters = 0;  // the decoder's pattern code: 9 for X-Trans
    float multipliers[3] = {0, 0, 0};  // the as-shot ones it applies, over green's
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<float> rgb;          // linear, 1 = 65535 in the converter's output
    double interpolateSeconds = 0;   // from the hook before interpolation to the one after it
    double interpolateCpuSeconds = 0; // the same in the thread's processor time
};

// The method quality N selects for a Bayer or an X-Trans mosaic
// (for X-Trans, 0 and 1 are LibRaw's linear and VNG, 2 its X-Trans method in
// one pass and 3 and above the same in three passes).
std::string libRawMethodName(int quality, bool xtrans);

PeerDemosaic libRawDemosaic(const std::filesystem::path& dng, int quality);

// The same through the converter program `dcrawEmu`: its 16-bit output,
// or nothing with `error` set.
std::optional<std::vector<float>> dcrawEmuPicture(const std::string& dcrawEmu, const std::filesystem::path& dng,
                                                  int quality, std::uint32_t width, std::uint32_t height,
                                                  std::string& error);

}  // namespace bench
