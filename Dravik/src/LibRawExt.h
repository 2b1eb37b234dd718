#pragma once

#include <libraw/libraw.h>

#include "CountingDatastream.h"
#include "SensorDataJudgement.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// The library's own decoder: LibRaw plus the adjustments that settle black
// levels, the output colour matrix, white-balance scale factors, the size record
// and missing DNG camera matrices, working on the decoder's records only.
class LibRawExt : public LibRaw {
public:
    // The decoder would report damaged data on stderr; the library stays silent.
    LibRawExt() : LibRaw(0) { set_dataerror_handler(nullptr, nullptr); }
    ~LibRawExt() override;

    // The decoder's state is allocated zero-filled before construction.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory) noexcept;

    // Per-channel factor from a black-subtracted raw value to the 16-bit range,
    // daylight-balanced.
    float scale_mul[4] = {};
    // Complete black level of each colour channel, or all 0.
    std::uint16_t black_levels[4] = {};
    // Camera-to-output colour matrix: rows R, G, B; columns camera channels.
    float out_cam[3][4] = {};

    // open_file() and open_buffer() as the decoder does them, but reading
    // through a tally of the bytes asked and delivered. The input belongs to
    // this object, not to the decoder, and outlives every recycle().
    int open_counted_file(const char* path);
    int open_counted_buffer(const void* bytes, std::size_t size);
    // The opened input, for a second decoder that reads the same bytes; null
    // before a successful open.
    LibRaw_abstract_datastream* counted_input() const { return input_.get(); }
    // unpack(), with what it read and what the decoder complained of meanwhile.
    int unpack_tallied(dravik::detail::UnpackTally& tally);

    // Run in this order once, right after unpack().
    void adjust_black_levels();
    void adjust_rgb_cam();
    void update_scale_mul();
    void adjust_sizes();
    void fixDngCamXYZ();

    // Scales the working image when a four-channel image is present. Does
    // nothing when the decoder has no working image to scale.
    void scale_colors_for_image();

    // Double-precision pseudoinverse of an n x 3 matrix (n = size for 1..3,
    // otherwise 4); `out` holds the transpose of the 3 x n pseudoinverse.
    static void pseudoinverse(double (*in)[3], double (*out)[3], int size);

private:
    int open_counted(std::unique_ptr<dravik::detail::TallyingDatastream> input);

    std::unique_ptr<dravik::detail::TallyingDatastream> input_;
};
