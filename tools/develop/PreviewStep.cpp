#include "PreviewStep.h"

#include "OutputDirectory.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include <sys/stat.h>

namespace develop_road {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

std::optional<std::int32_t> readCompanion(const fs::path& path) {
    std::error_code error;
    if (fs::file_size(path, error) != 4 || error) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 4> bytes{};
    if (!in.read(reinterpret_cast<char*>(bytes.data()), 4)) return std::nullopt;
    const std::uint32_t value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    return static_cast<std::int32_t>(value);
}

// What the decoder wrote and the name it goes by: the develop object says
// only that it wrote a preview, so its first bytes tell.
struct PreviewKind {
    const char* label;
    const char* name;
};

PreviewKind previewKind(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 2> head{};
    in.read(reinterpret_cast<char*>(head.data()), 2);
    if (head[0] == 0xFF && head[1] == 0xD8) return {"JPEG", kJpegPreviewName};
    if (head[0] == 'P' && head[1] == '6') return {"PPM bitmap", kBitmapPreviewName};
    if (head[0] == 'P' && head[1] == '5') return {"PGM bitmap", kGreyBitmapPreviewName};
    return {"other", kJpegPreviewName};  // what the decoder handed out as its JPEG
}

// Why the companion must not take `path`, or nothing when it is free or an
// earlier companion: never through a symbolic link, never over anything but
// a file of a companion's 4 bytes.
std::optional<std::string> companionPlaceProblem(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;  // free, or the writer says why not
    if (S_ISLNK(info.st_mode)) return path + " is a symbolic link: a companion is never written through one";
    if (S_ISREG(info.st_mode) && info.st_size == 4) return std::nullopt;
    if (S_ISREG(info.st_mode))
        return path + " is a file of " + std::to_string(info.st_size) + " bytes, not an earlier companion of 4";
    if (S_ISDIR(info.st_mode)) return path + " is a directory";
    return path + " is not a regular file";
}

// The staged companion taken as OUT/preview, or why it is left out.
ordered_json companionFields(const DVKPreviewOutcome& outcome, StagedOutputs& outputs) {
    const std::string companion = outputs.final(kCompanionName);
    switch (outcome.companion) {
    case DVKCompanionStatus::Written: {
        constexpr common::AtomicFileOptions kCompanionWrite{.syncToDisk = false, .writeThroughDevices = false};
        std::optional<std::string> skipped = companionPlaceProblem(companion);
        if (!skipped) skipped = outputs.claim(kCompanionName, kCompanionWrite);
        const std::string staged = outputs.staged(kCompanionName);
        std::error_code error;
        const auto bytes = fs::file_size(staged, error);
        const auto orientation = readCompanion(staged);
        if (!skipped) skipped = outputs.take(kCompanionName);
        if (skipped) return {{"path", companion}, {"skipped", *skipped}};
        return {{"path", companion},
                {"bytes", bytes},
                {"orientation", orientation ? ordered_json(*orientation) : ordered_json()}};
    }
    case DVKCompanionStatus::Skipped:
    case DVKCompanionStatus::WriteFailed:
        return {{"path", companion}, {"skipped", outputs.asOutput(outcome.companionMessage)}};
    case DVKCompanionStatus::NotWritten:
        break;
    }
    return nullptr;
}

} // namespace

PreviewResult writePreview(DVKRawDevelop& develop, StagedOutputs& outputs) {
    // Written as the JPEG most previews are, and renamed when it is a bitmap;
    // the companion's name is the same either way.
    const std::string written = outputs.staged(kJpegPreviewName);
    const DVKPreviewOutcome outcome = develop.saveEmbeddedJPEGWithOutcome(written);

    PreviewResult result;
    ordered_json& fields = result.fields;
    switch (outcome.status) {
    case DVKPreviewStatus::Written:
        break;
    case DVKPreviewStatus::NoPreview:
        fields["written"] = false;
        fields["note"] = "the raw file has no preview the decoder can write";
        return result;
    case DVKPreviewStatus::UnwritableKind:
        fields["written"] = false;
        fields["note"] = outputs.asOutput(outcome.message);
        return result;
    default:
        result.failure = outputs.asOutput(outcome.message);
        return result;
    }
    // The same rules as any preview written in place: never through a link
    // to nothing, never into a device or FIFO.
    constexpr common::AtomicFileOptions kPreviewWrite{.syncToDisk = false, .writeThroughDevices = false};
    const PreviewKind kind = previewKind(written);
    const std::string preview = outputs.staged(kind.name);
    std::error_code error;
    if (preview != written) {
        fs::rename(written, preview, error);
        if (error) {
            result.failure = "cannot write " + outputs.final(kind.name) + ": " + error.message();
            return result;
        }
    }
    fields["written"] = true;
    fields["path"] = outputs.final(kind.name);
    fields["kind"] = kind.label;
    fields["bytes"] = fs::file_size(preview, error);
    result.failure = outputs.claim(kind.name, kPreviewWrite);
    if (!result.failure) result.failure = outputs.take(kind.name);
    if (result.failure) return result;
    fields["companion"] = companionFields(outcome, outputs);
    result.staged = preview;
    return result;
}

} // namespace develop_road
