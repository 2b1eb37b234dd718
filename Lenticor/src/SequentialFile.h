#pragma once

#include "ArchiveVerifier.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lenticor::detail {

// A regular file read front to back through one buffer, opened without
// blocking so that a FIFO at the path is refused instead of waited on.
class SequentialFile final : public SequentialSource {
public:
    // Opens `path` (not empty, no NUL byte). When that fails, or the path
    // names anything but a regular file, problem() says why in the words
    // the programs print after the path: "no such file", "is a directory",
    // "not a regular file", or the system's reason.
    explicit SequentialFile(const std::string& path);
    ~SequentialFile() override;
    SequentialFile(const SequentialFile&) = delete;
    SequentialFile& operator=(const SequentialFile&) = delete;

    const std::optional<std::string>& problem() const { return problem_; }
    // The size the file had when it was opened.
    std::uint64_t size() const { return size_; }

    bool read(std::span<std::uint8_t> bytes) override;
    std::string failure() const override { return failure_; }

private:
    // Reads what the system gives into `bytes`: 0 at the end, -1 on failure.
    long readSome(std::span<std::uint8_t> bytes);

    int descriptor_ = -1;
    std::optional<std::string> problem_;
    std::uint64_t size_ = 0;
    std::vector<std::uint8_t> buffer_;
    std::size_t bufferAt_ = 0;
    std::size_t bufferEnd_ = 0;
    std::string failure_;
};

} // namespace lenticor::detail
