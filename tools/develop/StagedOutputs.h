#pragma once

#include <Common/AtomicFile.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace develop_road {

// The road's outputs are written first into a hidden directory of their own
// inside the output directory and put in place together once all of them
// are written, so that a road that stops leaves the outputs of an earlier
// one as they were, never a mix. The directory goes with the object, and
// with the program when SIGINT, SIGTERM or SIGHUP ends it.
class StagedOutputs {
public:
    explicit StagedOutputs(std::filesystem::path outDirectory);
    ~StagedOutputs();
    StagedOutputs(const StagedOutputs&) = delete;
    StagedOutputs& operator=(const StagedOutputs&) = delete;

    // Why the directory could not be made, or nothing.
    const std::optional<std::string>& problem() const { return problem_; }

    // Where the output `name` is written first.
    std::string staged(const std::string& name) const;
    // Where it goes in the end.
    std::string final(const std::string& name) const;
    // `message` with every staged path in it named as the output it becomes.
    std::string asOutput(std::string message) const;

    // Checks that the output `name` can take its place (a directory there,
    // a dangling link, a device where `options` refuse one: the atomic
    // writer's rules) and reserves it; why not, naming the output.
    std::optional<std::string> claim(const std::string& name, const common::AtomicFileOptions& options);
    // Takes the staged file of a claimed output as what goes in place.
    std::optional<std::string> take(const std::string& name);
    // Puts every taken output in place, uninterrupted by the signals that
    // end a program; why not when one cannot be.
    std::optional<std::string> commit();

private:
    std::filesystem::path outDirectory_;
    std::string directory_;  // empty when it could not be made
    std::optional<std::string> problem_;
    std::map<std::string, common::AtomicFile> outputs_;
};

} // namespace develop_road
