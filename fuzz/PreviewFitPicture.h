#pragma once
// The small linear picture of the preview_fit target, chosen by the first
// bytes of an input. Shared with the seed writer, which draws a preview of
// the same scene so that seeds reach the look's fit and not only the decoder.
//
// Header (kHeaderBytes): width - 1 and height - 1 (1 to 64 a side), the
// orientation code (0 to 8), the pattern, the specials (bits: negative, NaN,
// infinite and huge channels on a sixteenth of the pixels), the exposure
// (signed, in sixteenths of a stop), then a 32-bit seed for the noise
// (little-endian). The preview's bytes follow.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace fuzz {

struct PreviewFitHeader {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::int32_t orientation = 0;
    std::uint8_t pattern = 0;
    std::uint8_t specials = 0;
    float gain = 1.0f;
    std::uint32_t seed = 0;
};

inline constexpr std::size_t kPreviewFitHeaderBytes = 10;

enum PreviewFitSpecial : std::uint8_t {
    kNegative = 1,
    kNotANumber = 2,
    kInfinite = 4,
    kHuge = 8,
};

// Missing bytes read as 0.
inline PreviewFitHeader readPreviewFitHeader(std::span<const std::uint8_t> bytes) {
    const auto at = [&](std::size_t i) -> std::uint8_t { return i < bytes.size() ? bytes[i] : 0; };
    PreviewFitHeader header;
    header.width = 1 + at(0) % 64;
    header.height = 1 + at(1) % 64;
    header.orientation = at(2) % 9;
    header.pattern = at(3);
    header.specials = at(4);
    header.gain = std::exp2(static_cast<float>(static_cast<std::int8_t>(at(5))) / 16.0f);
    header.seed = at(6) | at(7) << 8 | at(8) << 16 | static_cast<std::uint32_t>(at(9)) << 24;
    return header;
}

inline std::vector<std::uint8_t> writePreviewFitHeader(const PreviewFitHeader& header) {
    const auto stops = static_cast<std::int8_t>(std::lround(std::log2(header.gain) * 16.0f));
    return {static_cast<std::uint8_t>(header.width - 1), static_cast<std::uint8_t>(header.height - 1),
            static_cast<std::uint8_t>(header.orientation), header.pattern, header.specials,
            static_cast<std::uint8_t>(stops), static_cast<std::uint8_t>(header.seed),
            static_cast<std::uint8_t>(header.seed >> 8), static_cast<std::uint8_t>(header.seed >> 16),
            static_cast<std::uint8_t>(header.seed >> 24)};
}

// A well-mixed 32-bit hash of the seed and a position.
inline std::uint32_t previewFitHash(std::uint32_t seed, std::uint32_t x, std::uint32_t y, std::uint32_t c) {
    std::uint32_t h = seed ^ (x * 0x9E3779B1u) ^ (y * 0x85EBCA77u) ^ (c * 0xC2B2AE3Du);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Scene-linear RGB, row by row: patterns 0 a textured diagonal ramp over
// eight stops, 1 noise over ten stops, 2 flat, 3 a ramp along x only, 4 rings
// about an off-centre point, 5 independent noise per channel.
inline std::vector<float> previewFitPicture(const PreviewFitHeader& h) {
    std::vector<float> rgb(static_cast<std::size_t>(h.width) * h.height * 3);
    const float w = static_cast<float>(h.width), ht = static_cast<float>(h.height);
    for (std::uint32_t y = 0; y < h.height; ++y)
        for (std::uint32_t x = 0; x < h.width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / w, v = (static_cast<float>(y) + 0.5f) / ht;
            const float noise = static_cast<float>(previewFitHash(h.seed, x, y, 0) >> 8) / 16777216.0f;
            float light = 0, tint[3] = {1.0f, 1.0f, 1.0f};
            switch (h.pattern % 6) {
            case 0:
                light = std::exp2(-8.0f * (0.6f * u + 0.4f * v)) *
                        (1.0f + 0.4f * std::sin(11.0f * u) * std::cos(7.0f * v));
                tint[1] = 0.9f + 0.2f * u;
                tint[2] = 0.8f + 0.3f * v;
                break;
            case 1: light = std::exp2(-10.0f * noise); break;
            case 2: light = 0.18f; break;
            case 3: light = std::exp2(-8.0f * u); break;
            case 4: light = std::exp2(-6.0f * std::fabs(std::sin(9.0f * std::hypot(u - 0.3f, v - 0.6f)))); break;
            default:
                for (std::uint32_t c = 0; c < 3; ++c)
                    tint[c] = std::exp2(-6.0f * static_cast<float>(previewFitHash(h.seed, x, y, c + 1) >> 8) / 16777216.0f);
                light = 1.0f;
                break;
            }
            float* pixel = &rgb[(static_cast<std::size_t>(y) * h.width + x) * 3];
            for (int c = 0; c < 3; ++c) pixel[c] = light * tint[c] * h.gain;
            // A sixteenth of the pixels get one odd channel of each kind asked for.
            const std::uint32_t odd = previewFitHash(h.seed, x, y, 7);
            if (odd % 16 != 0) continue;
            const std::uint32_t channel = (odd >> 4) % 3;
            const std::uint32_t kinds = h.specials & 0x0F;
            if (kinds == 0) continue;
            std::uint32_t kind = (odd >> 8) % 4;
            while (!(kinds & (1u << kind))) kind = (kind + 1) % 4;
            switch (1u << kind) {
            case kNegative: pixel[channel] = -pixel[channel] - 0.01f; break;
            case kNotANumber: pixel[channel] = std::numeric_limits<float>::quiet_NaN(); break;
            case kInfinite: pixel[channel] = (odd & 0x1000) ? -INFINITY : INFINITY; break;
            default: pixel[channel] = 3e38f; break;
            }
        }
    return rgb;
}

}  // namespace fuzz
