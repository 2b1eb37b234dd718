/*
 * Decodes the primary image of a HEIF file to tightly packed RGBA with libheif. Context, handle
 * and image are acquired in that order, each owned by a unique_ptr as soon as its call succeeds,
 * so every early return releases what exists so far, newest first.
 */
#include "ImageDecoders.h"

#include <libheif/heif.h>

#include <cstring>

namespace platform::detail {
namespace {

struct HeifContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HeifHandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct HeifImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};

} // namespace

std::shared_ptr<const Image> decodeHEIF(std::span<const std::uint8_t> bytes) {
    std::unique_ptr<heif_context, HeifContextDeleter> context(heif_context_alloc());
    if (!context) return nullptr;
    // The context refers to the caller's bytes instead of copying them, so they must stay alive
    // and unchanged until it is freed at the end of this function.
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr).code !=
        heif_error_Ok)
        return nullptr;
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) return nullptr;
    std::unique_ptr<heif_image_handle, HeifHandleDeleter> handle(rawHandle);
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    // Checked before decoding, so an oversized picture is refused before its pixels are unpacked.
    // The sign test must come before the casts, which would turn a negative size into a huge one.
    if (width <= 0 || height <= 0 || !sizeAllowed(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)))
        return nullptr;
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok)
        return nullptr;
    std::unique_ptr<heif_image, HeifImageDeleter> image(rawImage);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int decodedWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int decodedHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
    // The copy below trusts the handle's size, so the decoded plane must match it exactly and each
    // row must hold at least width * 4 bytes.
    if (!plane || decodedWidth != width || decodedHeight != height || stride < width * 4) return nullptr;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // Copied row by row because the plane may pad its rows: at width 100, 400 bytes are taken from
    // each row however long the stride is.
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * rowBytes, plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride), rowBytes);
    return std::make_shared<const Image>(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                         std::move(pixels));
}

} // namespace platform::detail
