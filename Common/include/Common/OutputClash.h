#pragma once
// A program never writes over one of its own inputs, whatever names lead to
// them: the same file is told by its device and inode, through symbolic links
// and hard links alike.

#include <optional>
#include <span>
#include <string>

namespace common {

// Why `output` must not be written: it is the same file as one of `inputs`
// ("OUT is the same file as the input IN"). Nothing when `output` does not
// exist yet or is none of them; an input that cannot be looked at clashes
// with nothing.
std::optional<std::string> outputClashProblem(const std::string& output, std::span<const std::string> inputs);

} // namespace common
