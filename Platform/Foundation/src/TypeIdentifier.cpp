#include <Platform/TypeIdentifier.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

namespace platform::types {
namespace {

constexpr std::array imageTypes{image, jpeg, png, heic, gif, tiff, bmp, webp};

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

bool startsWith(const std::array<unsigned char, 16>& head, std::size_t length, std::string_view signature,
                std::size_t offset = 0) {
    return length >= offset + signature.size() &&
           std::memcmp(head.data() + offset, signature.data(), signature.size()) == 0;
}

// The type named by a file's first bytes, or "" when none is known.
std::string typeOfContent(const std::array<unsigned char, 16>& head, std::size_t length) {
    if (startsWith(head, length, "\xFF\xD8\xFF")) return std::string(jpeg);
    if (startsWith(head, length, "\x89PNG\r\n\x1A\n")) return std::string(png);
    if (startsWith(head, length, "GIF87a") || startsWith(head, length, "GIF89a")) return std::string(gif);
    if (startsWith(head, length, std::string_view("II*\0", 4)) || startsWith(head, length, std::string_view("MM\0*", 4)))
        return std::string(tiff);
    if (startsWith(head, length, "BM")) return std::string(bmp);
    if (startsWith(head, length, "RIFF") && startsWith(head, length, "WEBP", 8)) return std::string(webp);
    if (startsWith(head, length, "ftyp", 4)) {
        for (const std::string_view brand : {"heic", "heix", "hevc", "heim", "heis", "mif1", "msf1", "avif"})
            if (startsWith(head, length, brand, 8)) return std::string(heic);
    }
    return {};
}

} // namespace

bool conformsTo(std::string_view type, std::string_view parent) {
    if (type == parent) return true;
    if (parent == image) return std::find(imageTypes.begin(), imageTypes.end(), type) != imageTypes.end();
    if (parent == data) return type != url && type != fileURL;
    if (parent == url) return type == fileURL;
    return false;
}

std::string typeForExtension(const std::filesystem::path& file) {
    const std::string extension = lowerCase(file.extension().string());
    if (extension == ".jpg" || extension == ".jpeg" || extension == ".jpe") return std::string(jpeg);
    if (extension == ".png") return std::string(png);
    if (extension == ".heic" || extension == ".heif") return std::string(heic);
    if (extension == ".gif") return std::string(gif);
    if (extension == ".tif" || extension == ".tiff") return std::string(tiff);
    if (extension == ".bmp") return std::string(bmp);
    if (extension == ".webp") return std::string(webp);
    if (extension == ".txt" || extension == ".text") return std::string(plainText);
    return std::string(data);
}

std::string typeOfFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return typeForExtension(file);
    std::array<unsigned char, 16> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    if (in.bad()) return typeForExtension(file);
    const auto length = static_cast<std::size_t>(in.gcount());
    std::string byContent = typeOfContent(head, length);
    if (!byContent.empty()) return byContent;
    // Readable but of no known signature: the name may still say it is text.
    const std::string byName = typeForExtension(file);
    return conformsTo(byName, image) ? std::string(data) : byName;
}

} // namespace platform::types
