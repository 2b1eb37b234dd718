#include "StagedOutputs.h"

#include "InterruptCleanup.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

namespace develop_road {

namespace fs = std::filesystem;

namespace {

// Holds off the signals that end a program in this thread for the life of
// the object, so that the outputs land all or none.
class HeldInterrupts {
public:
    HeldInterrupts() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
        ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~HeldInterrupts() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    HeldInterrupts(const HeldInterrupts&) = delete;
    HeldInterrupts& operator=(const HeldInterrupts&) = delete;

private:
    sigset_t previous_{};
};

} // namespace

StagedOutputs::StagedOutputs(fs::path outDirectory) : outDirectory_(std::move(outDirectory)) {
    std::string pattern = (outDirectory_ / ".develop-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // Made and registered with no signal in between, so it is never left.
    const HeldInterrupts held;
    if (::mkdtemp(name.data()) == nullptr) {
        problem_ = std::string("cannot write into the directory: ") + std::strerror(errno);
        return;
    }
    directory_ = name.data();
    removeOnInterrupt(directory_);
}

StagedOutputs::~StagedOutputs() {
    outputs_.clear();  // whatever was taken and not committed goes first
    if (directory_.empty()) return;
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
    forgetOnInterrupt();
}

std::string StagedOutputs::staged(const std::string& name) const { return (fs::path(directory_) / name).string(); }

std::string StagedOutputs::final(const std::string& name) const { return (outDirectory_ / name).string(); }

std::string StagedOutputs::asOutput(std::string message) const {
    if (directory_.empty()) return message;
    const std::string from = directory_ + "/";
    const std::string to = (outDirectory_ / "").string();
    for (std::size_t at = 0; (at = message.find(from, at)) != std::string::npos; at += to.size())
        message.replace(at, from.size(), to);
    return message;
}

std::optional<std::string> StagedOutputs::claim(const std::string& name, const common::AtomicFileOptions& options) {
    common::AtomicFile output(final(name), options);
    if (!output.valid()) return output.error();
    outputs_.insert_or_assign(name, std::move(output));
    return std::nullopt;
}

std::optional<std::string> StagedOutputs::take(const std::string& name) {
    const auto output = outputs_.find(name);
    if (output == outputs_.end()) return "cannot write " + final(name) + ": not claimed";
    if (output->second.adopt(staged(name))) return std::nullopt;
    std::string error = asOutput(output->second.error());
    outputs_.erase(output);
    return error;
}

std::optional<std::string> StagedOutputs::commit() {
    // A full disk shows while completing, before anything is in place.
    for (auto& [name, output] : outputs_)
        if (!output.complete()) return asOutput(output.error());
    const HeldInterrupts held;
    for (auto& [name, output] : outputs_)
        if (!output.commit()) return asOutput(output.error());
    outputs_.clear();
    return std::nullopt;
}

} // namespace develop_road
