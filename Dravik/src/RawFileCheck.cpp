#include "RawFileCheck.h"

#include <Common/InputFile.h>

namespace dravik::detail {

std::optional<std::string> rawFileProblem(const std::string& rawPath) {
    if (auto problem = common::inputFileProblem(rawPath)) return "cannot open the raw file " + rawPath + ": " + *problem;
    return std::nullopt;
}

} // namespace dravik::detail
