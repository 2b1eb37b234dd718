// PFM reading and writing of the ground truth (see DemosaicGroundTruthPfm.h).

#include "DemosaicGroundTruthPfm.h"

#include <bit>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace bench {

// The float array's bytes go to and from the file without swapping, so the -1.0 scale in the
// header holds only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "PFM rows are written as the machine stores floats");

bool writeTruthPfm(const TruthPicture& truth, const std::filesystem::path& path, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "PF\n" << truth.width << ' ' << truth.height << "\n-1.0\n";
    const std::size_t rowFloats = static_cast<std::size_t>(truth.width) * 3;
    // The unsigned y is compared before it is decremented: for height 3 the body sees 2, 1, 0, and
    // the top row is written last.
    for (std::uint32_t y = truth.height; y-- > 0;)
        out.write(reinterpret_cast<const char*>(truth.rgb.data() + y * rowFloats),
                  static_cast<std::streamsize>(rowFloats * sizeof(float)));
    // Closing flushes the buffer, so a late write failure shows in the state tested next.
    out.close();
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

std::optional<TruthPicture> readTruthPfm(const std::filesystem::path& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    TruthPicture truth;
    double scale = 0;
    in >> magic >> truth.width >> truth.height >> scale;
    in.get();  // the single whitespace before the samples
    // Only the sign of the scale is used, not its size. A header that fails to parse leaves the
    // stream failed and ends here too.
    if (!in || magic != "PF" || scale >= 0 || truth.width == 0 || truth.height == 0) {
        error = path.string() + " is not a little-endian RGB PFM";
        return std::nullopt;
    }
    const std::size_t rowFloats = static_cast<std::size_t>(truth.width) * 3;
    truth.rgb.resize(rowFloats * truth.height);
    for (std::uint32_t y = truth.height; y-- > 0;)
        in.read(reinterpret_cast<char*>(truth.rgb.data() + y * rowFloats),
                static_cast<std::streamsize>(rowFloats * sizeof(float)));
    // A short read fails the stream and later reads then do nothing, so one test after the loop
    // covers every row.
    if (!in) {
        error = path.string() + " ends before its samples do";
        return std::nullopt;
    }
    return truth;
}

}  // namespace bench
