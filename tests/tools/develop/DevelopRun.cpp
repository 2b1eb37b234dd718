#include "DevelopRun.h"

#include "FileBytes.h"
#include "ShellCommand.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace tests::tools::develop {

using tests::helpers::shellQuoted;

DevelopRun runDevelop(const std::filesystem::path& scratch, const std::string& arguments) {
    const std::filesystem::path errors = scratch / "develop-stderr.txt";
    const auto result = tests::helpers::runCommand(shellQuoted(DEVELOP_PROGRAM) + " " + arguments + " 2>" +
                                                 shellQuoted(errors.string()));
    const auto errorBytes = tests::helpers::readFileBytes(errors);
    return {result.exitStatus, result.standardOutput, std::string(errorBytes.begin(), errorBytes.end())};
}

nlohmann::json stepNamed(const nlohmann::json& document, const std::string& name) {
    for (const auto& step : document.at("steps"))
        if (step.at("name") == name) return step;
    return nullptr;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> pngSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 24> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return std::nullopt;
    constexpr std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!std::equal(signature.begin(), signature.end(), head.begin())) return std::nullopt;
    const auto bigEndian = [&head](std::size_t at) {
        return static_cast<std::uint32_t>(head[at]) << 24 | static_cast<std::uint32_t>(head[at + 1]) << 16 |
               static_cast<std::uint32_t>(head[at + 2]) << 8 | static_cast<std::uint32_t>(head[at + 3]);
    };
    // The IHDR chunk comes first: length, "IHDR", width, height.
    return std::make_pair(bigEndian(16), bigEndian(20));
}

} // namespace tests::tools::develop
