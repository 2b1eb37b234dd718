// What the preview writers say and leave behind: the companion only ever
// replaces an earlier companion, a failure names its real cause and file and
// leaves every file as it was, and nothing the writers are handed (a FIFO
// above all) makes them wait.

#include "DngFixtures.h"
#include "FileBytes.h"

#include <Common/ScratchDirectory.h>
#include <Dravik/DVKRawDevelop.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace tests::helpers;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Fixture and expectations both start from this description, so previewJpeg(kPreview) gives the
// bytes a written preview must have.
const JpegPreview kPreview{64, 48, true, false};

void writeBytes(const fs::path& file, const Bytes& bytes) {
    // The stream is a temporary, so the file is flushed and closed by the end of the statement and
    // can be read or measured right away.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Ends the test program if a call blocks: a writer waiting on a FIFO would
// otherwise hang the suite instead of failing it.
class Deadline {
public:
    // SIGALRM is not handled here, so its default action ends the process. A process has only one
    // alarm: a second Deadline would replace the first, and destroying either would cancel it, so
    // only one may be alive at a time.
    explicit Deadline(unsigned seconds) { ::alarm(seconds); }
    ~Deadline() { ::alarm(0); }
    // A copy would cancel the alarm as soon as it was destroyed, while the original still counted
    // on it.
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
};

// Every entry below `root`, with its size (0 for anything but a regular file,
// whose links are not followed): what a failed write must leave as it was.
std::vector<std::pair<std::string, std::uintmax_t>> snapshot(const fs::path& root) {
    std::vector<std::pair<std::string, std::uintmax_t>> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::error_code error;
        // is_regular_file() follows links, so links are excluded separately. The error argument
        // keeps entries that cannot be resolved, such as a link loop, from throwing.
        const bool regular = entry.is_regular_file(error) && !entry.is_symlink(error);
        entries.emplace_back(entry.path().string(), regular ? entry.file_size(error) : 0);
    }
    // Directory iteration has no fixed order; sorting makes two snapshots comparable with ==.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Offers two raw files that differ only in the preview: `raw` has one embedded, `plain` has none.
class PreviewOutcome : public testing::Test {
protected:
    void SetUp() override {
        DngDescription description = bayerDng();
        description.preview = kPreview;
        raw = directory.writeFile("raw.dng", writeDng(description));
        plain = directory.writeFile("plain.dng", writeDng(bayerDng()));
    }
    fs::path at(const std::string& name) const { return directory.path() / name; }

    common::ScratchDirectory directory;
    fs::path raw, plain;
};

TEST_F(PreviewOutcome, CompanionReplacesOnlyAFreeNameOrAnEarlierCompanion) {
    // Four bytes, the length of a companion, but not the zeros a new one holds here, so a
    // replacement can be told from a file left alone.
    const Bytes earlier{6, 0, 0, 0};
    const Bytes unrelated(4096, 0x5A);
    struct Case {
        const char* name;
        // Puts something, or nothing, at the companion's path before the preview is saved.
        std::function<void(const fs::path& companion)> occupy;
        DVKCompanionStatus status;
    };
    // Only a free name and a regular file of companion length may be written. Files of three, zero
    // or 4096 bytes, links of every sort, a directory and a FIFO are skipped. The lambdas hold
    // references to the byte arrays above, which live as long as the table.
    const Case cases[] = {
        {"free name", [](const fs::path&) {}, DVKCompanionStatus::Written},
        {"earlier companion", [&](const fs::path& c) { writeBytes(c, earlier); }, DVKCompanionStatus::Written},
        // Never through a link, whatever it leads to: an archive's companion
        // or an input would be replaced as readily as an earlier companion.
        {"link to an earlier companion",
         [&](const fs::path& c) {
             writeBytes(c.string() + ".old", earlier);
             fs::create_symlink(c.filename().string() + ".old", c);
         },
         DVKCompanionStatus::Skipped},
        {"unrelated file", [&](const fs::path& c) { writeBytes(c, unrelated); }, DVKCompanionStatus::Skipped},
        {"file of three bytes", [](const fs::path& c) { writeBytes(c, Bytes{1, 2, 3}); }, DVKCompanionStatus::Skipped},
        {"empty file", [](const fs::path& c) { writeBytes(c, Bytes{}); }, DVKCompanionStatus::Skipped},
        {"link to an unrelated file",
         [&](const fs::path& c) {
             writeBytes(c.string() + ".raw", unrelated);
             fs::create_symlink(c.filename().string() + ".raw", c);
         },
         DVKCompanionStatus::Skipped},
        {"dangling link", [](const fs::path& c) { fs::create_symlink("nowhere", c); }, DVKCompanionStatus::Skipped},
        {"directory", [](const fs::path& c) { fs::create_directory(c); }, DVKCompanionStatus::Skipped},
        {"FIFO", [](const fs::path& c) { ASSERT_EQ(::mkfifo(c.c_str(), 0600), 0); }, DVKCompanionStatus::Skipped},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of its own for each case keeps the snapshots free of what earlier cases left
        // behind.
        const fs::path folder = at("case" + std::to_string(number++));
        fs::create_directory(folder);
        const fs::path companion = folder / "x";
        c.occupy(companion);
        const auto before = snapshot(folder);
        // is_regular_file() follows links, so for a link this reads the target's bytes. It is
        // false for a FIFO, which must not be opened here because reading would block.
        const Bytes occupantBefore = fs::is_regular_file(companion) ? readFileBytes(companion) : Bytes{};

        DVKRawDevelop develop;
        ASSERT_TRUE(develop.setupWithRawFile(raw.string()));
        const Deadline deadline(60);
        const DVKPreviewOutcome outcome = develop.saveEmbeddedJPEGWithOutcome((folder / "x.jpg").string());

        // A skipped companion does not make the save fail: the preview is written in every case
        // and the companion has a status of its own.
        ASSERT_TRUE(outcome.written()) << outcome.message;
        EXPECT_EQ(readFileBytes(folder / "x.jpg"), previewJpeg(kPreview));
        EXPECT_EQ(outcome.companion, c.status) << outcome.companionMessage;
        EXPECT_EQ(outcome.companionPath, companion.string());
        if (c.status == DVKCompanionStatus::Written) {
            EXPECT_TRUE(outcome.companionMessage.empty());
            EXPECT_EQ(readFileBytes(companion), (Bytes{0, 0, 0, 0}));
            // The written companion has to be a file of its own at this path, not content sent
            // through a link.
            EXPECT_FALSE(fs::is_symlink(companion));
        } else {
            EXPECT_NE(outcome.companionMessage.find(companion.string()), std::string::npos) << outcome.companionMessage;
            // Everything as it was, the new preview aside.
            auto after = snapshot(folder);
            // The first snapshot was taken before the save, so the new preview has to be removed
            // before the two can be compared.
            after.erase(std::remove_if(after.begin(), after.end(),
                                       [&](const auto& e) { return e.first == (folder / "x.jpg").string(); }),
                        after.end());
            EXPECT_EQ(after, before);
            // Snapshots hold only names and sizes; a rewrite of the same length would show only in
            // the bytes.
            if (fs::is_regular_file(companion)) {
                EXPECT_EQ(readFileBytes(companion), occupantBefore);
            }
        }
    }
}

TEST_F(PreviewOutcome, SaveFailuresNameTheirCauseAndTouchNothing) {
    fs::create_directory(at("folder.jpg"));
    ASSERT_EQ(::mkfifo(at("pipe.jpg").c_str(), 0600), 0);
    // A hard link shares nothing with the raw file's name, so comparing paths would not find it;
    // the files themselves have to be compared. Writing through either link would destroy the raw
    // file being read.
    fs::create_hard_link(raw, at("hard.jpg"));
    fs::create_symlink("raw.dng", at("soft.jpg"));
    // An older preview and its companion, which every failing call must leave alone. The preview
    // is used again below as the target of a save that succeeds.
    writeBytes(at("old.jpg"), Bytes{'o', 'l', 'd'});
    writeBytes(at("old"), Bytes{9, 9, 9, 9});

    struct Case {
        const char* name;
        // Without a raw file the object is used as constructed, and saving must report that and
        // not touch the path.
        std::optional<fs::path> rawFile;  // nothing: no setup
        std::optional<std::string> path;
        DVKPreviewStatus status;
        std::vector<std::string> words;  // in the message
    };
    const std::string missingDirectory = at("missing/x.jpg").string();
    const Case cases[] = {
        {"no path", raw, std::nullopt, DVKPreviewStatus::NoPath, {"no path"}},
        {"empty path", raw, std::string(), DVKPreviewStatus::NoPath, {"empty"}},
        {"no raw file open", std::nullopt, at("x.jpg").string(), DVKPreviewStatus::NoRawFile, {"no raw file"}},
        {"raw without a preview", plain, at("x.jpg").string(), DVKPreviewStatus::NoPreview, {plain.string(), "no preview"}},
        {"missing directory", raw, missingDirectory, DVKPreviewStatus::WriteFailed,
         {missingDirectory, "No such file or directory"}},
        {"directory at the path", raw, at("folder.jpg").string(), DVKPreviewStatus::WriteFailed,
         {at("folder.jpg").string(), "directory"}},
        {"FIFO at the path", raw, at("pipe.jpg").string(), DVKPreviewStatus::WriteFailed,
         {at("pipe.jpg").string(), "FIFO"}},
        {"the raw file itself", raw, raw.string(), DVKPreviewStatus::PathIsRawFile, {raw.string(), "raw file being read"}},
        {"a hard link to the raw file", raw, at("hard.jpg").string(), DVKPreviewStatus::PathIsRawFile, {"hard.jpg"}},
        {"a symbolic link to the raw file", raw, at("soft.jpg").string(), DVKPreviewStatus::PathIsRawFile,
         {"soft.jpg"}},
    };
    // The snapshots compare sizes only, so the raw file's content is kept to be compared after all
    // the cases.
    const Bytes rawBytes = readFileBytes(raw);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = snapshot(directory.path());
        DVKRawDevelop develop;
        if (c.rawFile) {
            ASSERT_TRUE(develop.setupWithRawFile(c.rawFile->string()));
        }
        const Deadline deadline(60);
        const DVKPreviewOutcome outcome = develop.saveEmbeddedJPEGWithOutcome(c.path);
        EXPECT_EQ(outcome.status, c.status) << outcome.message;
        // Every listed piece must occur in the message, usually the path at fault and the reason,
        // so that a failure can be understood from the message alone.
        for (const std::string& word : c.words)
            EXPECT_NE(outcome.message.find(word), std::string::npos) << "'" << word << "' in: " << outcome.message;
        // Messages stay on one line, so they fit into a log or a terminal as they are.
        EXPECT_EQ(outcome.message.find('\n'), std::string::npos);
        EXPECT_EQ(outcome.companion, DVKCompanionStatus::NotWritten);
        EXPECT_EQ(snapshot(directory.path()), before);
    }
    EXPECT_EQ(readFileBytes(raw), rawBytes);
    // This has to come before the calls below: old.jpg is written there, and this file sits at its
    // companion path.
    EXPECT_EQ(readFileBytes(at("old")), (Bytes{9, 9, 9, 9}));

    // A failed call does not use up the one extraction an opened file allows;
    // a written one does.
    DVKRawDevelop develop;
    ASSERT_TRUE(develop.setupWithRawFile(raw.string()));
    EXPECT_EQ(develop.saveEmbeddedJPEGWithOutcome(raw.string()).status, DVKPreviewStatus::PathIsRawFile);
    EXPECT_TRUE(develop.saveEmbeddedJPEGWithOutcome(at("old.jpg").string()).written());
    // The target is new and writable, so the extraction already used is the only thing left that
    // can refuse the call.
    const DVKPreviewOutcome again = develop.saveEmbeddedJPEGWithOutcome(at("again.jpg").string());
    EXPECT_EQ(again.status, DVKPreviewStatus::AlreadyExtracted) << again.message;
    EXPECT_NE(again.message.find(raw.string()), std::string::npos) << again.message;
    EXPECT_FALSE(fs::exists(at("again.jpg")));
}

TEST_F(PreviewOutcome, ClassMethodTellsUnopenableRawFilesFromUnwritablePreviews) {
    ASSERT_EQ(::mkfifo(at("pipe.dng").c_str(), 0600), 0);
    // The two links point at each other, so resolving either one ends in the system's error for
    // too many links.
    fs::create_symlink("loop-b.dng", at("loop-a.dng"));
    fs::create_symlink("loop-a.dng", at("loop-b.dng"));
    fs::create_directory(at("folder.dng"));
    const fs::path text = directory.writeFile("notes.txt", Bytes{'h', 'i', '\n'});
    fs::create_directory(at("folder.jpg"));

    struct Case {
        const char* name;
        std::optional<std::string> rawPath;
        std::optional<std::string> target;
        DVKPreviewStatus status;
        // True wherever the raw file opened and had a preview, even if nothing was written: the
        // plain method reports the unpacking, while the outcome reports the write as well.
        bool unpacked;  // the result of unpackThumbFromRawFile
        std::string words;
    };
    const std::string out = at("out.jpg").string();
    // Where two things are wrong, the raw file comes first: a file without a preview and no target
    // gives NoPreview, not NoPath.
    const Case cases[] = {
        {"absent raw path", std::nullopt, out, DVKPreviewStatus::CannotOpenRaw, false, "no raw file"},
        {"missing raw file", at("missing.dng").string(), out, DVKPreviewStatus::CannotOpenRaw, false, "no such file"},
        {"directory", at("folder.dng").string(), out, DVKPreviewStatus::CannotOpenRaw, false, "is a directory"},
        {"FIFO", at("pipe.dng").string(), out, DVKPreviewStatus::CannotOpenRaw, false, "not a regular file"},
        {"link loop", at("loop-a.dng").string(), out, DVKPreviewStatus::CannotOpenRaw, false,
         "Too many levels of symbolic links"},
        {"not a raw file", text.string(), out, DVKPreviewStatus::CannotOpenRaw, false, "not a raw file the decoder can open"},
        {"no preview", plain.string(), out, DVKPreviewStatus::NoPreview, false, "no preview"},
        {"no preview, no target", plain.string(), std::nullopt, DVKPreviewStatus::NoPreview, false, "no preview"},
        {"no target", raw.string(), std::nullopt, DVKPreviewStatus::NoPath, true, "no path"},
        {"target is the raw file", raw.string(), raw.string(), DVKPreviewStatus::PathIsRawFile, true, "raw file being read"},
        {"directory at the target", raw.string(), at("folder.jpg").string(), DVKPreviewStatus::WriteFailed, true,
         "is a directory"},
        {"missing directory", raw.string(), at("missing/out.jpg").string(), DVKPreviewStatus::WriteFailed, true,
         "No such file or directory"},
    };
    const Bytes rawBytes = readFileBytes(raw);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = snapshot(directory.path());
        // Covers both calls of the case, as each of them is given the FIFO.
        const Deadline deadline(60);
        const DVKPreviewOutcome outcome = DVKRawDevelop::unpackThumbFromRawFileWithOutcome(c.rawPath, c.target);
        EXPECT_EQ(outcome.status, c.status) << outcome.message;
        EXPECT_NE(outcome.message.find(c.words), std::string::npos) << outcome.message;
        // An absent path has no name to give, so only the cases with a raw path must name it.
        if (c.rawPath && c.status == DVKPreviewStatus::CannotOpenRaw) {
            EXPECT_NE(outcome.message.find(*c.rawPath), std::string::npos) << outcome.message;
        }
        // The same arguments go through the plain method too, so the snapshot below covers both
        // forms.
        EXPECT_EQ(DVKRawDevelop::unpackThumbFromRawFile(c.rawPath, c.target), c.unpacked);
        EXPECT_EQ(snapshot(directory.path()), before);
    }
    EXPECT_EQ(readFileBytes(raw), rawBytes);

    const DVKPreviewOutcome written = DVKRawDevelop::unpackThumbFromRawFileWithOutcome(raw.string(), out);
    ASSERT_TRUE(written.written()) << written.message;
    // The class method writes the preview alone, even when the write succeeds; the companion
    // belongs to saveEmbeddedJPEG.
    EXPECT_EQ(written.companion, DVKCompanionStatus::NotWritten);
    EXPECT_EQ(readFileBytes(out), previewJpeg(kPreview));
}

// Opening a FIFO for reading normally blocks until someone opens it for writing. Nobody does here,
// so setup has to find out what the path is without such an open, and through a link as well.
TEST_F(PreviewOutcome, SetupRefusesAFifoWithoutWaitingForAWriter) {
    ASSERT_EQ(::mkfifo(at("pipe.dng").c_str(), 0600), 0);
    fs::create_symlink("pipe.dng", at("pipe-link.dng"));
    for (const char* name : {"pipe.dng", "pipe-link.dng"}) {
        DVKRawDevelop develop;
        const Deadline deadline(60);
        EXPECT_FALSE(develop.setupWithRawFile(at(name).string())) << name;
        // A refused setup leaves the object without a raw file, so a later save reports NoRawFile
        // and creates nothing.
        EXPECT_EQ(develop.saveEmbeddedJPEGWithOutcome(at("x.jpg").string()).status, DVKPreviewStatus::NoRawFile);
    }
    EXPECT_FALSE(fs::exists(at("x.jpg")));
}

} // namespace
