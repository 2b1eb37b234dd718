/*
 * Has the library verify the whole archive and hands on its message, or nothing when it is valid.
 */
#include "ArchiveFile.h"

#include <Lenticor/LTLenticor.h>

namespace lenticor::cli {

std::optional<std::string> archiveProblem(const std::string& path) {
    LTArchiveVerification verification = LTLenticor(path).verifyArchive();
    if (verification.valid()) return std::nullopt;
    return std::move(verification.message);
}

} // namespace lenticor::cli
