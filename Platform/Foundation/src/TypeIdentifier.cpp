/*
 * Names the type of a file or extension and answers whether one type counts as a kind of another.
 * typeOfFile drives the rest: it reads up to 16 bytes, matches them against known signatures, and
 * turns to the extension only when the bytes cannot be read or match nothing. Content therefore
 * wins over the name, and a picture extension is not believed when readable content fails to back
 * it up.
 */
#include <Platform/TypeIdentifier.h>

#include <Platform/detail/FileReading.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include <unistd.h>

namespace platform::types {
namespace {

// The types that conform to image. A picture type left out would also slip past the check in
// typeOfFile that stops an extension alone from naming a picture.
constexpr std::array imageTypes{image, jpeg, png, heic, gif, tiff, bmp, webp};

std::string lowerCase(std::string text) {
    // Folds only A to Z, so 'J' (74) becomes 'j' (106) whatever the locale, and the bytes of
    // non-ASCII characters pass through unchanged.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

bool startsWith(const std::array<unsigned char, 16>& head, std::size_t length, std::string_view signature,
                std::size_t offset = 0) {
    // The length test comes first because the bytes past `length` are zero filler rather than file
    // content. "WEBP" at offset 8, for example, needs at least 12 bytes read.
    return length >= offset + signature.size() &&
           std::memcmp(head.data() + offset, signature.data(), signature.size()) == 0;
}

// The type named by a file's first bytes, or "" when none is known.
std::string typeOfContent(const std::array<unsigned char, 16>& head, std::size_t length) {
    if (startsWith(head, length, "\xFF\xD8\xFF")) return std::string(jpeg);
    if (startsWith(head, length, "\x89PNG\r\n\x1A\n")) return std::string(png);
    if (startsWith(head, length, "GIF87a") || startsWith(head, length, "GIF89a")) return std::string(gif);
    // The lengths are spelled out because these signatures contain a zero byte; built from the
    // plain literal, the views would end at "II*" and "MM" and match far more files.
    if (startsWith(head, length, std::string_view("II*\0", 4)) || startsWith(head, length, std::string_view("MM\0*", 4)))
        return std::string(tiff);
    if (startsWith(head, length, "BM")) return std::string(bmp);
    // RIFF is a container shared with other formats, so the form name at offset 8 decides; bytes 4
    // to 7 hold a size and are skipped.
    if (startsWith(head, length, "RIFF") && startsWith(head, length, "WEBP", 8)) return std::string(webp);
    // The first four bytes hold the box size, so the marker sits at offset 4 and the major brand
    // at 8. A brand outside the list, such as an MP4 one, falls through to the empty result.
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
    // Everything but the two URL types counts as data, including type names this code has never
    // heard of.
    if (parent == data) return type != url && type != fileURL;
    if (parent == url) return type == fileURL;
    return false;
}

// Looks at the name only and never touches the file. "A.JPG" gives jpeg; a name without an
// extension, or one that is just ".png", gives data.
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

namespace {

// Up to the first 16 bytes of a regular file; nothing when it cannot be read
// (a FIFO or device is never opened, so it cannot block).
std::optional<std::size_t> readHead(const std::filesystem::path& file, std::array<unsigned char, 16>& head) {
    const detail::OpenedFile opened = detail::openRegularFile(file);
    if (!opened.descriptor.valid()) return std::nullopt;
    std::size_t length = 0;
    // A single read may return fewer bytes than asked, so this repeats until the buffer is full or
    // the file ends. An interrupted read is retried; another error discards what was read so far.
    while (length < head.size()) {
        const ssize_t got = ::read(opened.descriptor.get(), head.data() + length, head.size() - length);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        length += static_cast<std::size_t>(got);
    }
    return length;
}

} // namespace

std::string typeOfFile(const std::filesystem::path& file) {
    std::array<unsigned char, 16> head{};
    const auto read = readHead(file, head);
    if (!read) return typeForExtension(file);
    const std::size_t length = *read;
    std::string byContent = typeOfContent(head, length);
    if (!byContent.empty()) return byContent;
    // Readable but of no known signature: the name may still say it is text.
    const std::string byName = typeForExtension(file);
    // A readable "a.png" with unknown content, or none at all, becomes data, while "a.txt" stays
    // plain text.
    return conformsTo(byName, image) ? std::string(data) : byName;
}

} // namespace platform::types
