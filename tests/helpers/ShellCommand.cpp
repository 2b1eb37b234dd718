#include "ShellCommand.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include <sys/wait.h>

namespace tests::helpers {

namespace {

// The read end of a command's output; the command is waited for exactly once,
// by close() or, when a read throws first, by the destructor.
class CommandPipe {
public:
    explicit CommandPipe(const std::string& commandLine) : stream_(::popen(commandLine.c_str(), "r")) {
        if (stream_ == nullptr) throw std::system_error(errno, std::generic_category(), "popen");
    }
    ~CommandPipe() {
        if (stream_ != nullptr) ::pclose(stream_);
    }
    CommandPipe(const CommandPipe&) = delete;
    CommandPipe& operator=(const CommandPipe&) = delete;

    std::FILE* stream() const { return stream_; }

    // The wait status of the finished command.
    int close() {
        const int status = ::pclose(stream_);
        stream_ = nullptr;
        return status;
    }

private:
    std::FILE* stream_;
};

int exitStatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

} // namespace

std::string shellQuoted(std::string_view argument) {
    std::string quoted = "'";
    for (char c : argument) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    quoted += '\'';
    return quoted;
}

CommandResult runCommand(const std::string& commandLine) {
    CommandPipe pipe(commandLine);
    CommandResult result;
    std::array<char, 4096> chunk;
    std::size_t count;
    while ((count = std::fread(chunk.data(), 1, chunk.size(), pipe.stream())) > 0)
        result.standardOutput.append(chunk.data(), count);
    const int status = pipe.close();
    if (status == -1) throw std::system_error(errno, std::generic_category(), "pclose");
    result.exitStatus = exitStatusOf(status);
    return result;
}

} // namespace tests::helpers
