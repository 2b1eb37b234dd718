#include "PreviewStep.h"

#include "OutputDirectory.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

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

std::string previewKind(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 2> head{};
    in.read(reinterpret_cast<char*>(head.data()), 2);
    if (head[0] == 0xFF && head[1] == 0xD8) return "JPEG";
    if (head[0] == 'P' && (head[1] == '5' || head[1] == '6')) return "PPM bitmap";
    return "other";
}

ordered_json companionFields(const DVKPreviewOutcome& outcome) {
    const fs::path companion = outcome.companionPath;
    switch (outcome.companion) {
    case DVKCompanionStatus::Written: {
        std::error_code error;
        const auto orientation = readCompanion(companion);
        return {{"path", companion.string()},
                {"bytes", fs::file_size(companion, error)},
                {"orientation", orientation ? ordered_json(*orientation) : ordered_json()}};
    }
    case DVKCompanionStatus::Skipped:
    case DVKCompanionStatus::WriteFailed:
        return {{"path", companion.string()}, {"skipped", outcome.companionMessage}};
    case DVKCompanionStatus::NotWritten:
        break;
    }
    return nullptr;
}

} // namespace

PreviewResult writePreview(DVKRawDevelop& develop, const fs::path& outDirectory) {
    const fs::path preview = outDirectory / kPreviewName;
    const DVKPreviewOutcome outcome = develop.saveEmbeddedJPEGWithOutcome(preview.string());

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
        fields["note"] = outcome.message;
        return result;
    default:
        result.failure = outcome.message;
        return result;
    }
    fields["written"] = true;
    fields["path"] = preview.string();
    fields["kind"] = previewKind(preview);
    std::error_code error;
    fields["bytes"] = fs::file_size(preview, error);
    fields["companion"] = companionFields(outcome);
    return result;
}

} // namespace develop_road
