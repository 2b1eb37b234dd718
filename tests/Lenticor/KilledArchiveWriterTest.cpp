// A process killed with SIGKILL at any moment while it rewrites the lens
// archive: afterwards the archive is the whole of the last version the process
// finished or the whole of the one it was writing, never a mix or a part.
//
// The writer reports each finished write through a pipe, with the moments it
// began and ended. The parent kills it only after a report, so the archive is
// known to be the writer's own, at a moment spread over the time the writes
// take, counted from the end of the last one, so that kills fall in every
// phase of the next: before its first byte, while the bytes go out, around the
// rename and after it. How long a write takes, or how late the parent gets to
// run, changes what the kills hit, never what the test expects.
//
// The new archive has no name while it is written, so a kill leaves nothing of
// it, except in the moment between naming it and renaming it over the archive,
// which SIGKILL alone can fall into: what it leaves there is a whole version.

#include "ChildProcess.h"
#include "FileBytes.h"

#include <Common/ScratchDirectory.h>
#include <Lenticor/Lenticor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using common::ScratchDirectory;
using tests::helpers::readFileBytes;
using tests::helpers::waitForChild;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Versions are written in turn. With three, the archive also tells a finished
// write from one that came before it, so a write reported but lost would show.
constexpr int kVersions = 3;

// Enough lenses and models that the bytes take a good share of each write, so
// that a writer replacing the file in place would be caught part-way.
std::vector<LTLens> lensList(const std::string& maker, int count) {
    std::vector<LTLens> lenses;
    for (int i = 0; i < count; ++i) {
        LTLens lens;
        lens.setMaker(maker);
        lens.setModel("Model " + std::to_string(i));
        lens.setMinFocal(static_cast<float>(10 + i));
        LTLensCalibTCAAttr tca;
        tca.setFocal(static_cast<float>(i));
        tca.setTerms(std::vector{0.5f, 1.5f, static_cast<float>(i)});
        lens.setTcaCorr(std::vector<LTLensCalibTCAAttr>(static_cast<std::size_t>(100 + 10 * i), tca));
        lenses.push_back(std::move(lens));
    }
    return lenses;
}

// One finished write, as the writer saw it on the monotonic clock, which all
// processes share.
struct WriteReport {
    Clock::rep began;
    Clock::rep ended;
};

// Both ends of a pipe, closed when the object goes.
class Pipe {
public:
    Pipe() {
        if (::pipe2(ends_, O_CLOEXEC) != 0) ends_[0] = ends_[1] = -1;
    }
    ~Pipe() {
        closeReadEnd();
        closeWriteEnd();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool ok() const { return ends_[0] >= 0; }
    int readEnd() const { return ends_[0]; }
    int writeEnd() const { return ends_[1]; }
    void closeReadEnd() { closeEnd(0); }
    void closeWriteEnd() { closeEnd(1); }

    // Waits for one report; false at the end of the stream. Reports are
    // smaller than PIPE_BUF, so each arrives whole.
    bool readReport(WriteReport& report) const {
        ssize_t got;
        while ((got = ::read(ends_[0], &report, sizeof report)) < 0 && errno == EINTR) {
        }
        return got == static_cast<ssize_t>(sizeof report);
    }

private:
    void closeEnd(int end) {
        if (ends_[end] >= 0) ::close(ends_[end]);
        ends_[end] = -1;
    }
    int ends_[2];
};

// The child's whole life: write the versions in turn from `first` on and
// report each finished write.
[[noreturn]] void keepWriting(const std::string& path, const std::vector<LTLens> (&lists)[kVersions], int first,
                              int reportEnd) {
    const LTLenticor catalogue(path);
    for (int version = first;; version = (version + 1) % kVersions) {
        WriteReport report{Clock::now().time_since_epoch().count(), 0};
        if (!catalogue.archiveLensesWithOutcome(lists[version]).written()) ::_exit(1);
        report.ended = Clock::now().time_since_epoch().count();
        if (::write(reportEnd, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) ::_exit(1);
    }
}

// A forked child, killed and reaped when the object goes if the test has not
// done so, so that a failed assertion leaves no writer running.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child() {
        if (pid_ > 0) killAndWait();
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // How the child ended (see waitForChild).
    int killAndWait() {
        ::kill(pid_, SIGKILL);
        const int status = waitForChild(pid_);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_;
};

// The middle of the last few write times: one slow write does not stretch
// the delays of the kills after it.
class WriteTime {
public:
    void add(Clock::duration time) {
        recent_.push_back(time);
        if (recent_.size() > 15) recent_.erase(recent_.begin());
    }
    Clock::duration median() const {
        std::vector<Clock::duration> sorted = recent_;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }

private:
    std::vector<Clock::duration> recent_;
};

TEST(KilledArchiveWriter, LeavesTheWholeLastOrTheWholeNextArchive) {
    // On tmpfs where there is one: flushes cost nothing there, so the bytes
    // themselves fill most of each write. A kill is not a power loss, so the
    // file system's own durability does not matter here.
    const ScratchDirectory directory("lenticor-kill", common::inMemoryScratchBase());
    const std::string path = (directory.path() / "lenses.lcp").string();
    const std::vector<LTLens> lists[kVersions] = {lensList("Acme", 8), lensList("Bolt", 9), lensList("Crux", 10)};
    Bytes versions[kVersions];
    for (int v = 0; v < kVersions; ++v) {
        ASSERT_TRUE(LTLenticor(path).archiveLensesWithOutcome(lists[v]).written());
        versions[v] = readFileBytes(path);
    }
    ASSERT_NE(versions[0], versions[1]);
    ASSERT_NE(versions[1], versions[2]);
    ASSERT_NE(versions[2], versions[0]);

    constexpr int kKills = 300;
    std::mt19937 random(20240601);
    // Up to a quarter beyond one write, so that kills also land after the
    // rename, before the report or in the write after.
    std::uniform_real_distribution<double> share(0.0, 1.25);
    WriteTime writeTime;
    int beforeRename = 0, betweenRenameAndReport = 0, afterReport = 0, leftNamed = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        Pipe reports;
        ASSERT_TRUE(reports.ok());
        const int first = kill % kVersions;
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            reports.closeReadEnd();
            keepWriting(path, lists, first, reports.writeEnd());
        }
        Child writer(pid);
        reports.closeWriteEnd();

        // Once the first write is reported the archive is the writer's own;
        // the second tells how long a write takes now.
        WriteReport report{};
        ASSERT_TRUE(reports.readReport(report)) << "the writer ended before its first write (kill " << kill << ")";
        ASSERT_TRUE(reports.readReport(report)) << "the writer ended before its second write (kill " << kill << ")";
        writeTime.add(Clock::duration(report.ended - report.began));
        const Clock::time_point thirdBegan{Clock::duration(report.ended)};
        std::this_thread::sleep_until(
            thirdBegan + std::chrono::duration_cast<Clock::duration>(writeTime.median() * share(random)));
        ASSERT_EQ(writer.killAndWait(), 128 + SIGKILL) << "kill " << kill;

        int finished = 2;
        while (reports.readReport(report)) ++finished;
        const int last = (first + finished - 1) % kVersions;
        const int next = (last + 1) % kVersions;
        const Bytes archive = readFileBytes(path);
        if (archive == versions[last]) ++(finished == 2 ? beforeRename : afterReport);
        else if (archive == versions[next]) ++betweenRenameAndReport;
        else FAIL() << "after kill " << kill << " and " << finished << " finished writes the archive is neither "
                    << "the last nor the next version (" << archive.size() << " bytes)";
        for (const std::string& name : directory.fileNames()) {
            if (name == "lenses.lcp") continue;
            const Bytes left = readFileBytes(directory.path() / name);
            EXPECT_TRUE(name.front() == '.' && std::find(std::begin(versions), std::end(versions), left) != std::end(versions))
                << "kill " << kill << " left " << name << " of " << left.size() << " bytes";
            ++leftNamed;
            std::filesystem::remove(directory.path() / name);
        }
    }
    // Where the kills fell, for whoever reads the log: not checked, as it
    // depends on the machine.
    std::printf("kills in the third write before its rename: %d, between a rename and its report: %d, after "
                "the third write: %d, between naming the new archive and its rename: %d; a write took %lld us\n",
                beforeRename, betweenRenameAndReport, afterReport, leftNamed,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(writeTime.median()).count()));
    // Every query still reads one whole archive.
    const auto makers = LTLenticor(path).allMakers();
    ASSERT_TRUE(makers.has_value());
    EXPECT_EQ(makers->size(), 1u);
}

} // namespace
