/*
 * Encodes a cairo surface to PNG bytes in memory, then hands them to the atomic writer. The target
 * file is not involved until encoding has succeeded, and drawing failures and write failures are
 * reported under different error domains.
 */
#include <Platform/detail/CairoPNG.h>

#include <Common/AtomicFile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::detail {
namespace {

// Cairo calls this repeatedly with successive chunks, so each is appended to the vector behind
// `closure`.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

bool writeSurfacePNG(cairo_surface_t* surface, const std::filesystem::path& file, Error* error) {
    std::vector<std::uint8_t> png;
    if (const cairo_status_t status = cairo_surface_write_to_png_stream(surface, appendBytes, &png);
        status != CAIRO_STATUS_SUCCESS)
        return failToDraw(error, std::string("cannot encode a PNG for ") + file.string() + ": " +
                                     cairo_status_to_string(status));
    common::AtomicFile out(file.string());
    // Commit runs only after a complete write; a failure of either step falls through to the
    // error.
    if (out.write(png) && out.commit()) return true;
    // The writer's line names the file and the system's reason.
    if (error) *error = Error{"posix", out.errorNumber(), out.error()};
    return false;
}

bool failToDraw(Error* error, const std::string& reason) {
    if (error) *error = Error{"cairo", 0, reason};
    return false;
}

} // namespace platform::detail
