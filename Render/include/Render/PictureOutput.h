#pragma once
// How a rendered picture is stored: the file format, the depth of its
// samples, the colour space its pixels are in (whose ICC profile the file
// carries), and how hard it is compressed.

#include <Render/Export.h>

#include <string_view>

namespace render {

enum class PictureFormat { png, tiff, jpeg };

// The RGB spaces a picture can be written in. Their pixels are encoded with
// the space's own transfer curve; the file embeds the matching ICC profile.
enum class OutputColourSpace { srgb, displayP3, adobeRgb, prophoto };

// How a PNG is compressed. Measured on a camera picture of 3504 x 2335:
// `none` writes the pixels as they are (stored deflate blocks, 24.5 MB, the
// size of an uncompressed bitmap) at the speed of a copy; `fast` filters each
// row with Sub and Huffman-codes it, which gave the smallest files of zlib's
// fast settings (11.0 MB, 45 %; level 1: 13.1 MB) at the highest speed (about
// 100 MB/s a core against 60-75 MB/s for levels 1 and 2), compressed on every
// core.
enum class PngCompression { none, fast };

struct PictureOutput {
    PictureFormat format = PictureFormat::jpeg;
    unsigned bits = 8;  // 8 or 16; JPEG takes 8 only
    OutputColourSpace colourSpace = OutputColourSpace::srgb;
    int quality = 92;   // JPEG, 1..100
    PngCompression pngCompression = PngCompression::fast;
};

// The names the programs use: "png", "tiff", "jpeg"; "srgb", "display-p3",
// "adobe-rgb", "prophoto"; and the extension a file of the format takes.
RENDER_EXPORT std::string_view formatName(PictureFormat format);
RENDER_EXPORT std::string_view colourSpaceName(OutputColourSpace space);
RENDER_EXPORT std::string_view formatExtension(PictureFormat format);  // "png", "tif", "jpg"

}  // namespace render
