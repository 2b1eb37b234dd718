#include "PreviewStep.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace develop_road {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

std::optional<std::pair<dev_t, ino_t>> fileIdentity(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return std::make_pair(info.st_dev, info.st_ino);
}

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


} // namespace

ordered_json writePreview(DVKRawDevelop& develop, const fs::path& outDirectory) {
    const fs::path preview = outDirectory / "preview.jpg";
    const fs::path companion = outDirectory / "preview";
    const auto previewBefore = fileIdentity(preview);
    const auto companionBefore = fileIdentity(companion);
    develop.saveEmbeddedJPEG(preview.string());
    const auto previewAfter = fileIdentity(preview);
    const auto companionAfter = fileIdentity(companion);

    ordered_json fields;
    if (!previewAfter || previewAfter == previewBefore) {
        fields["written"] = false;
        fields["note"] = "the raw file has no preview the decoder can write";
        return fields;
    }
    fields["written"] = true;
    fields["path"] = preview.string();
    fields["kind"] = previewKind(preview);
    std::error_code error;
    fields["bytes"] = fs::file_size(preview, error);
    if (companionAfter && companionAfter != companionBefore) {
        const auto orientation = readCompanion(companion);
        fields["companion"] = {{"path", companion.string()},
                               {"bytes", fs::file_size(companion, error)},
                               {"orientation", orientation ? ordered_json(*orientation) : ordered_json()}};
    } else {
        fields["companion"] = nullptr;
    }
    return fields;
}

} // namespace develop_road
