#include <Dravik/DVKRawDevelop.h>

#include "LibRawExt.h"
#include "PreviewWriter.h"
#include "RawFileCheck.h"

#include <memory>
#include <new>

namespace {

using dravik::detail::extractPreview;

DVKPreviewOutcome failed(DVKPreviewStatus status, std::string message) {
    DVKPreviewOutcome outcome;
    outcome.status = status;
    outcome.message = std::move(message);
    return outcome;
}

// The decoder throws on allocation failures and on data it gives up on.
DVKPreviewOutcome failedOnException() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return failed(DVKPreviewStatus::NoPreview, "not enough memory to unpack the preview");
    } catch (...) {
        return failed(DVKPreviewStatus::NoPreview, "the decoder gave up reading the preview");
    }
}

// Whether the class method's decoder unpacked the preview, for statuses
// decided before the unpack was tried.
bool decidedBeforeUnpacking(DVKPreviewStatus status) {
    return status == DVKPreviewStatus::NoPath || status == DVKPreviewStatus::PathIsRawFile;
}

// Whether the preview was unpacked, for the statuses that follow the unpack.
bool unpackedThePreview(DVKPreviewStatus status) {
    return status == DVKPreviewStatus::Written || status == DVKPreviewStatus::UnwritableKind ||
           status == DVKPreviewStatus::WriteFailed;
}

} // namespace

DVKPreviewOutcome DVKRawDevelop::saveEmbeddedJPEGWithOutcome(const std::optional<std::string>& path) {
    if (!path) return failed(DVKPreviewStatus::NoPath, "no path to write the preview to");
    if (!rawProcessor_)
        return failed(DVKPreviewStatus::NoRawFile, "no raw file is open: setup failed or never ran, or cleanup() ran");
    const dravik::detail::PreviewRequest request{*path, rawFilePath_, orientation_, previewUnpacked_};
    if (auto refused = dravik::detail::refusedBeforeUnpacking(request)) return *refused;
    try {
        // A decoder of its own, over the same bytes: a decoder that fails on a
        // preview frees everything it holds, and the sensor buffer that
        // unpack() handed out must live until cleanup().
        auto decoder = std::make_unique<LibRaw>(0);
        decoder->set_dataerror_handler(nullptr, nullptr);  // stay silent on damaged data
        LibRaw_abstract_datastream* input = rawProcessor_->counted_input();
        input->seek(0, SEEK_SET);  // the decoder reads a file's header from where the input stands
        const int opened = decoder->open_datastream(input);
        if (opened != LIBRAW_SUCCESS)
            return failed(DVKPreviewStatus::NoPreview, (rawFilePath_ ? *rawFilePath_ : std::string("the raw data in memory")) +
                                                           " cannot be read again for its preview (" +
                                                           std::string(libraw_strerror(opened)) + ")");
        DVKPreviewOutcome outcome = extractPreview(*decoder, request);
        decoder->recycle();
        if (unpackedThePreview(outcome.status)) previewUnpacked_ = true;
        return outcome;
    } catch (...) {
        return failedOnException();
    }
}

void DVKRawDevelop::saveEmbeddedJPEG(const std::optional<std::string>& path) { (void)saveEmbeddedJPEGWithOutcome(path); }

DVKPreviewOutcome DVKRawDevelop::unpackThumbFromRawFileWithOutcome(const std::optional<std::string>& rawPath,
                                                                  const std::optional<std::string>& targetThumbJpegFile) {
    if (!rawPath) return failed(DVKPreviewStatus::CannotOpenRaw, "no raw file given");
    if (rawPath->find('\0') != std::string::npos)
        return failed(DVKPreviewStatus::CannotOpenRaw, "the raw file's path holds a NUL character");
    // Judged before the decoder opens it: a FIFO would block the open.
    if (auto problem = dravik::detail::rawFileProblem(*rawPath)) return failed(DVKPreviewStatus::CannotOpenRaw, *problem);
    try {
        auto decoder = std::make_unique<LibRaw>(0);
        decoder->set_dataerror_handler(nullptr, nullptr);  // stay silent on damaged data
        const int opened = decoder->open_file(rawPath->c_str());
        if (opened != LIBRAW_SUCCESS) {
            decoder->recycle();
            return failed(DVKPreviewStatus::CannotOpenRaw, *rawPath + " is not a raw file the decoder can open (" +
                                                               std::string(libraw_strerror(opened)) + ")");
        }
        DVKPreviewOutcome outcome =
            targetThumbJpegFile ? extractPreview(*decoder, {*targetThumbJpegFile, rawPath, std::nullopt})
                                : failed(DVKPreviewStatus::NoPath, "no path to write the preview to");
        // Whether there is a preview at all still decides the result.
        if (decidedBeforeUnpacking(outcome.status) && decoder->unpack_thumb() != LIBRAW_SUCCESS)
            outcome = failed(DVKPreviewStatus::NoPreview, *rawPath + " has no preview the decoder can unpack");
        decoder->recycle();
        return outcome;
    } catch (...) {
        return failedOnException();
    }
}

bool DVKRawDevelop::unpackThumbFromRawFile(const std::optional<std::string>& rawPath,
                                           const std::optional<std::string>& targetThumbJpegFile) {
    const DVKPreviewStatus status = unpackThumbFromRawFileWithOutcome(rawPath, targetThumbJpegFile).status;
    // True once the preview was unpacked, whether or not it could be written.
    return status != DVKPreviewStatus::CannotOpenRaw && status != DVKPreviewStatus::NoPreview;
}
