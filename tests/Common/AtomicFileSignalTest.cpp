// A process ended by SIGINT, SIGTERM or SIGHUP while it writes through the
// atomic writer: afterwards the directory holds the target alone, whole, and
// nothing of the file that was being written.
//
// Each child tells the parent through a pipe when it is where the signal
// should land; where exactly it lands after that changes nothing the test
// expects, so a slow or busy machine cannot make it fail.

#include "ChildProcess.h"
#include "FileBytes.h"

#include <Common/AtomicFile.h>
#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using common::AtomicFile;
using common::ScratchDirectory;
using tests::helpers::readFileBytes;
using tests::helpers::waitForChild;
using Bytes = std::vector<std::uint8_t>;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Both ends of a pipe, closed when the object goes.
class Pipe {
public:
    Pipe() {
        if (::pipe2(ends_, O_CLOEXEC) != 0) ends_[0] = ends_[1] = -1;
    }
    ~Pipe() {
        closeEnd(0);
        closeEnd(1);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool ok() const { return ends_[0] >= 0; }
    void closeEnd(int end) {
        if (ends_[end] >= 0) ::close(ends_[end]);
        ends_[end] = -1;
    }
    // In the child: one byte to say it got somewhere.
    void tell() const {
        const char note = '.';
        if (::write(ends_[1], &note, 1) != 1) ::_exit(3);
    }
    // In the parent: waits for one note; false once the child is gone.
    bool await() const {
        char note = 0;
        ssize_t got;
        while ((got = ::read(ends_[0], &note, 1)) < 0 && errno == EINTR) {
        }
        return got == 1;
    }

private:
    int ends_[2];
};

// Forks `body`, which never returns; the parent gets the pipe's read end.
pid_t forkChild(Pipe& pipe, const std::function<void()>& body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        pipe.closeEnd(0);
        body();
        ::_exit(4);
    }
    pipe.closeEnd(1);
    return pid;
}

Bytes pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

std::string signalName(int signal) { return sigabbrev_np(signal); }

TEST(AtomicFileSignal, AWriterStoppedWhileWritingLeavesTheOldFileAlone) {
    const ScratchDirectory directory("common-signal");
    const fs::path target = directory.path() / "big.bin";
    const Bytes old = pattern(1 << 20, 1);
    const Bytes chunk = pattern(1 << 20, 2);
    for (const int signal : kSignals) {
        SCOPED_TRACE(signalName(signal));
        directory.writeFile("big.bin", old);
        Pipe pipe;
        ASSERT_TRUE(pipe.ok());
        const pid_t pid = forkChild(pipe, [&] {
            AtomicFile file(target.string());
            if (!file.write(chunk)) ::_exit(1);
            pipe.tell();
            // Goes on writing, up to 16 MiB and over again, until stopped.
            for (int piece = 1;; piece = (piece + 1) % 16) {
                if (piece == 0 && ::lseek(file.descriptor(), 0, SEEK_SET) != 0) ::_exit(1);
                if (!file.write(chunk)) ::_exit(1);
            }
        });
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(pipe.await()) << "the writer ended before it wrote";
        ::kill(pid, signal);
        EXPECT_EQ(waitForChild(pid), 128 + signal);
        EXPECT_EQ(directory.fileNames(), std::vector<std::string>{"big.bin"});
        EXPECT_EQ(readFileBytes(target), old);
    }
}

// Signals landing all over a commit: before the new file is named, between
// naming and renaming, after the rename. The target is always one whole
// version, and no other name is left.
TEST(AtomicFileSignal, AWriterStoppedAroundItsCommitLeavesOneWholeVersion) {
    const ScratchDirectory directory("common-signal", common::inMemoryScratchBase());
    const fs::path target = directory.path() / "versions.bin";
    const Bytes versions[2] = {pattern(256 << 10, 3), pattern(200 << 10, 4)};
    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> delayMicroseconds(0, 400);
    for (int round = 0; round < 60; ++round) {
        const int signal = kSignals[round % 3];
        SCOPED_TRACE(signalName(signal) + " in round " + std::to_string(round));
        Pipe pipe;
        ASSERT_TRUE(pipe.ok());
        const pid_t pid = forkChild(pipe, [&] {
            for (int version = 0;; version ^= 1) {
                AtomicFile file(target.string(), {.syncToDisk = false});
                if (!file.write(versions[version]) || !file.commit()) ::_exit(1);
                pipe.tell();
            }
        });
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(pipe.await()) << "the writer ended before its first commit";
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(pid, signal);
        ASSERT_EQ(waitForChild(pid), 128 + signal);
        EXPECT_EQ(directory.fileNames(), std::vector<std::string>{"versions.bin"});
        const Bytes left = readFileBytes(target);
        EXPECT_TRUE(left == versions[0] || left == versions[1]) << left.size() << " bytes";
    }
}

} // namespace
