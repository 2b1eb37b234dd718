#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::types {

// Type identifiers: the generic image type and a few concrete ones.
inline constexpr std::string_view image = "public.image";
inline constexpr std::string_view jpeg = "public.jpeg";
inline constexpr std::string_view png = "public.png";
inline constexpr std::string_view heic = "public.heic";
inline constexpr std::string_view gif = "com.compuserve.gif";
inline constexpr std::string_view tiff = "public.tiff";
inline constexpr std::string_view bmp = "com.microsoft.bmp";
inline constexpr std::string_view webp = "org.webmproject.webp";
inline constexpr std::string_view plainText = "public.plain-text";
inline constexpr std::string_view url = "public.url";
inline constexpr std::string_view fileURL = "public.file-url";
inline constexpr std::string_view data = "public.data";

// Whether `type` is `parent` or one of its kinds (every image format is an image).
bool conformsTo(std::string_view type, std::string_view parent);

// The type of a file: its content decides where it has a known signature;
// the name's extension is used only when the content cannot be read (missing,
// unreadable, or not a regular file: a FIFO or device is never opened). A
// readable file of unknown content is plain data.
std::string typeOfFile(const std::filesystem::path& file);

// The type a file name's extension stands for, or plain data.
std::string typeForExtension(const std::filesystem::path& file);

} // namespace platform::types
