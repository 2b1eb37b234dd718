#pragma once

#include <Dravik/DVKPreviewOutcome.h>

#include <libraw/libraw.h>

#include <cstdint>
#include <optional>
#include <string>

namespace dravik::detail {

// What a preview is written from and beside.
struct PreviewRequest {
    // The preview file to write.
    std::string path;
    // The raw file being read, if it came from a file: never written over.
    std::optional<std::string> rawPath;
    // The orientation for the 4-byte companion, or nothing for no companion.
    std::optional<std::int32_t> companionOrientation;
    // The preview of this opened file was unpacked before, by another decoder.
    bool unpackedBefore = false;
};

// Why the request is refused before a decoder is asked for the preview (no
// usable path, the raw file itself, a preview handed out before), or nothing.
std::optional<DVKPreviewOutcome> refusedBeforeUnpacking(const PreviewRequest& request);

// Unpacks the decoder's preview (once per opened file) and writes it, with
// its companion if asked, as one pair: both files are complete before either
// takes its name, so that a failure (a full disk) leaves neither new file.
DVKPreviewOutcome extractPreview(LibRaw& decoder, const PreviewRequest& request);

// The companion's path: `path` without the extension of its last component
// (/d/x.jpg -> /d/x), or `path` itself when that component has none.
std::string companionPathOf(const std::string& path);

} // namespace dravik::detail
