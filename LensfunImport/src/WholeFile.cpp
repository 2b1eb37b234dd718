/*
 * Reads a regular file whole into a string: the path is checked first, the opened descriptor is
 * judged again, and a loop then reads to end of file, turning a failed call's errno into text.
 */
#include "WholeFile.h"

#include <Common/InputFile.h>
#include <Common/RegularFileInput.h>

#include <cerrno>
#include <system_error>

#include <unistd.h>

namespace lenticor::import {

namespace {

std::string systemMessage(int errorNumber) { return std::system_category().message(errorNumber); }

} // namespace

std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::string& text) {
    text.clear();
    if (auto problem = common::inputFileProblem(file.string())) return problem;
    // The check above and the open below may see different files; the
    // descriptor's own type decides.
    const common::RegularFileInput input = common::openRegularFileForReading(file.string());
    if (!input.opened()) return input.errorNumber != 0 ? systemMessage(input.errorNumber) : "not a regular file";
    // Only a hint for the allocation: the loop ends when read() returns 0, so a file that changes
    // length meanwhile is still taken to its end.
    text.reserve(static_cast<std::size_t>(input.size));

    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(input.descriptor.get(), buffer, sizeof buffer);
        if (got == 0) return std::nullopt;
        if (got < 0) {
            if (errno == EINTR) continue;
            // Kept before other calls can overwrite errno.
            const int error = errno;
            text.clear();
            return systemMessage(error);
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace lenticor::import
