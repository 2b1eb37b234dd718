// sharebridge: starts the photo import extension on the given files the way
// the system would, drives its main queue, prints the screen, taps a button
// and prints what was copied (or why not), the link it asked to open and its
// log lines.

#include "ImportReport.h"
#include "ScreenReport.h"

#include <Common/InputFile.h>
#include <Common/OutputClash.h>
#include <Common/PrintableText.h>
#include <Platform/Bundle.h>
#include <Platform/DispatchQueue.h>
#include <Platform/ExtensionContext.h>
#include <Platform/ExtensionHost.h>
#include <Platform/FileManager.h>
#include <Platform/Image.h>
#include <Platform/Snapshot.h>
#include <Platform/SystemLog.h>
#include <Platform/TypeIdentifier.h>
#include <Platform/View.h>
#include <Sharebridge/ActionViewController.h>

#include <CLI/CLI.hpp>
#include <ProgramArguments.h>

#include <chrono>
#include <exception>
#include <iostream>
#include <mutex>

using namespace platform;
using namespace std::chrono_literals;
using common::printableText;

namespace {

// Exit statuses (docs/sharebridge.md).
constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

// The command line's values. main() binds the fields to the parser by reference, so an initializer
// here is the default when its option is left out. An empty container, snapshot or language counts
// as not given.
struct Options {
    std::vector<std::string> files;
    std::vector<std::string> memoryImages;
    std::vector<std::string> texts;
    std::vector<std::string> urls;
    std::string container;
    std::string tap = "import";
    std::string snapshot;
    std::string language;
    std::string bundle = SHAREBRIDGE_BUNDLE_DIR;
    bool refuseOpen = false;
};

// Log lines, collected from whichever thread writes them.
class LogCollector {
public:
    // The sink captures this, so the collector has to stay at one address while it is installed;
    // that is why copying is deleted below.
    LogCollector() {
        setSystemLogSink([this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        });
    }
    // Uninstalls the sink before the members go, so that no later log line is sent to a dead
    // collector.
    ~LogCollector() { setSystemLogSink(nullptr); }
    LogCollector(const LogCollector&) = delete;
    LogCollector& operator=(const LogCollector&) = delete;

    // Returns a copy made under the lock, so a caller can count or walk the lines while other
    // threads add more.
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// One attachment per file, then the in-memory images, texts and URLs, each
// as an item of its own. A file that cannot be read is shared anyway, as a
// share sheet may hand over anything; the import then says what became of it.
std::vector<std::shared_ptr<ExtensionItem>> buildItems(const Options& options,
                                                       std::vector<std::shared_ptr<const Image>> memoryImages) {
    std::vector<std::shared_ptr<ItemProvider>> attachments;
    for (const auto& file : options.files) {
        if (const auto problem = common::inputFileProblem(file))
            std::cerr << "sharebridge: " << printableText(file) << ": " << *problem << " (shared anyway)\n";
        attachments.push_back(ItemProvider::forFile(file));
    }
    // The pictures are moved out of the by-value parameter, which holds only null pointers
    // afterwards.
    for (auto& image : memoryImages) attachments.push_back(ItemProvider::forImage(std::move(image)));
    for (const auto& text : options.texts)
        attachments.push_back(ItemProvider::forData({text.begin(), text.end()}, std::string(types::plainText)));
    // The dereference relies on argumentProblem() having accepted every URL, so main() calls it
    // before run(). The attachment is declared as an image although it holds a URL.
    for (const auto& text : options.urls)
        attachments.push_back(ItemProvider::forURL(*URL::URLWithString(text), std::string(types::image)));
    // All attachments travel in one extension item, in the order files, pictures, texts, URLs.
    return std::vector{std::make_shared<ExtensionItem>(std::move(attachments))};
}

// A URL on the command line that is not absolute.
std::optional<std::string> argumentProblem(const Options& options) {
    // Stops at the first bad URL, so one message is given even when several are wrong.
    for (const auto& text : options.urls)
        if (!URL::URLWithString(text)) return "--url " + printableText(text) + ": not an absolute URL";
    return std::nullopt;
}

// The snapshot is never written over one of the program's inputs (the shared
// files, the in-memory images' files, the bundle's files), by any name.
std::optional<std::string> snapshotOverInput(const Options& options) {
    if (options.snapshot.empty()) return std::nullopt;
    std::vector<std::string> inputs = options.files;
    inputs.insert(inputs.end(), options.memoryImages.begin(), options.memoryImages.end());
    // The bundle's files count as inputs because run() loads the extension from the same
    // directory.
    for (const auto& file : Bundle(options.bundle, {}).resourceFiles()) inputs.push_back(file.string());
    if (auto clash = common::outputClashProblem(options.snapshot, inputs))
        return "--snapshot: " + printableText(*clash) + ": not written over";
    return std::nullopt;
}

// Why nothing at all was copied, for the one line that says so.
std::string whyNothingCopied(const std::vector<URL>& received, bool hasContainer) {
    // The order of the tests decides the reason: with no file received and no container either,
    // the missing file is named. With three files and a container the result is "none of the 3
    // image files could be copied".
    if (received.empty()) return "no image file was received";
    if (!hasContainer) return "no shared container";
    return received.size() == 1 ? "the image file could not be copied"
                                : "none of the " + std::to_string(received.size()) + " image files could be copied";
}

// Sets up the bundle and container, presents the extension, waits for its attachments, prints the
// screen, then taps. Returns 0 or kFailed. A failure up to the end of loading returns at once; a
// later one is kept in status so that the rest of the output still appears.
int run(const Options& options) {
    std::vector<std::string> languages = Bundle::languagesFromEnvironment();
    // The option goes in front of the environment's languages: "de" before an environment of "en"
    // gives de, en.
    if (!options.language.empty()) languages.insert(languages.begin(), options.language);
    Bundle::setMainBundle(options.bundle, languages);
    if (!options.container.empty())
        FileManager::defaultManager().setContainerDirectory(ActionViewController::appGroupIdentifier, options.container);

    std::vector<std::shared_ptr<const Image>> memoryImages;
    for (const auto& file : options.memoryImages) {
        // Unlike a shared file, an unreadable picture ends the run here, since it has to be
        // decoded before it can be shared in memory.
        if (const auto problem = common::inputFileProblem(file)) {
            std::cerr << "sharebridge: --memory-image " << printableText(file) << ": " << *problem << '\n';
            return kFailed;
        }
        auto image = Image::imageWithContentsOfFile(file);
        if (!image) {
            std::cerr << "sharebridge: --memory-image " << printableText(file) << ": cannot be decoded as a JPEG, PNG or HEIF picture\n";
            return kFailed;
        }
        memoryImages.push_back(std::move(image));
    }
    // Copied into a local so that the handler below captures a plain bool and does not depend on
    // the lifetime of options.
    const bool refuse = options.refuseOpen;
    auto context = std::make_shared<ExtensionContext>(buildItems(options, std::move(memoryImages)),
                                                      [refuse](const URL&) { return !refuse; });

    // Made before the controller, so that lines logged while the extension is created and loaded
    // are collected too.
    LogCollector log;
    auto controller = std::make_shared<ActionViewController>();
    std::string error;
    if (!presentExtension(*controller, std::filesystem::path(options.bundle) / "MainInterface.json", context, &error)) {
        std::cerr << "sharebridge: " << printableText(error) << '\n';
        return kFailed;
    }
    auto& queue = MainQueue::main();
    // The main queue is run from here until the list of URLs exists or 60 seconds pass. An empty
    // list also ends the wait, because has_value() asks whether there is a list, not whether it
    // has entries.
    if (!queue.runUntil([&] { return controller->imageURLs().has_value(); }, 60s)) {
        std::cerr << "sharebridge: the attachments did not finish loading\n";
        return kFailed;
    }
    // Layout comes before both the printed frames and the snapshot, which read the same view.
    controller->view()->layoutIfNeeded();
    sharebridge::cli::printScreen(*controller, std::cout);

    int status = 0;
    if (!options.snapshot.empty()) {
        Error failure;
        if (writeSnapshotPNG(*controller->view(), options.snapshot, 2, &failure)) {
            std::cout << "snapshot: " << printableText(options.snapshot) << '\n';
        } else {
            std::cerr << "sharebridge: no snapshot written: " << printableText(failure.description) << '\n';
            status = kFailed;
        }
    }

    if (options.tap == "import") {
        std::optional<std::filesystem::path> directory;
        // Builds the hand-off path as container root plus importDirectoryName. Without a container
        // it stays empty, and the report then gives that as the reason for every file.
        if (auto root = FileManager::defaultManager().containerURLForSecurityApplicationGroupIdentifier(
                ActionViewController::appGroupIdentifier))
            directory = std::filesystem::path(root->path()) / ActionViewController::importDirectoryName;
        // Must exist before the tap: its constructor installs the copy observer, and copies made
        // earlier would be missing from the report.
        const sharebridge::cli::ImportReport report(directory);
        std::cout << "tap: import\n";
        controller->importButton()->sendActions();
        // The system answers the link on the main queue; its log line follows.
        queue.runUntil([&] { return log.lines().size() >= 2; }, 10s);
        // The list is known to exist, as the wait for loading returned early otherwise. The wait
        // after the tap is different: its result is not tested, so after 10 seconds the report is
        // printed with the copies seen so far.
        const auto& received = *controller->imageURLs();
        // One copied file is enough to leave status alone: with three received and one copied, the
        // run still returns 0 unless the snapshot failed.
        if (report.print(received, std::cout) == 0) {
            std::cerr << "sharebridge: nothing copied: " << whyNothingCopied(received, directory.has_value()) << '\n';
            status = kFailed;
        }
        for (const URL& url : context->openedURLs()) std::cout << "open: " << printableText(url.absoluteString()) << '\n';
    } else if (options.tap == "cancel") {
        std::cout << "tap: cancel\n";
        controller->cancelButton()->sendActions();
        // Lets work that the tap put on the main queue run before the context's state is read.
        queue.drain();
        std::cout << "request completed: " << (context->isRequestCompleted() ? "yes" : "no") << ", returned items "
                  << context->returnedItems().size() << '\n';
    }
    // Reached for every kind of tap, "none" included, but not after the early returns above.
    for (const std::string& line : log.lines()) std::cout << "log: " << printableText(line) << '\n';
    return status;
}

} // namespace

// Parses the options, checks what the parser cannot, and turns each outcome into an exit status.
// Both checks come before run(), so a refused command line starts no extension and writes no
// snapshot.
int main(int argc, char** argv) {
    CLI::App app{"sharebridge: run the photo import extension on files, as a share sheet would"};
    Options options;
    app.add_option("FILE", options.files, "Files to share, one attachment each");
    app.add_option("--container", options.container, "The app group's shared container directory");
    // The check limits the values to the two that run() branches on and "none", which matches
    // neither branch and so taps nothing.
    app.add_option("--tap", options.tap, "The button to tap once the screen is ready")
        ->check(CLI::IsMember({"import", "cancel", "none"}));
    app.add_option("--snapshot", options.snapshot, "Render the ready screen to this PNG file");
    app.add_option("--memory-image", options.memoryImages, "Also share this picture as an in-memory image");
    app.add_option("--text", options.texts, "Also share this text (not an image)");
    app.add_option("--url", options.urls, "Also share this URL, offered as an image");
    app.add_option("--language", options.language, "Preferred language (en, de)");
    app.add_option("--bundle", options.bundle, "The extension's bundle directory")->check(CLI::ExistingDirectory);
    app.add_flag("--refuse-open", options.refuseOpen, "The system refuses to open the link");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 also throws for a request such as --help, so not every exception caught here is a
        // mistake on the command line.
        return program_arguments::answerParseError("sharebridge", app, error);
    }
    try {
        if (const auto problem = argumentProblem(options)) {
            std::cerr << "sharebridge: " << *problem << '\n';
            return kBadArguments;
        }
        if (const auto clash = snapshotOverInput(options)) {
            std::cerr << "sharebridge: " << *clash << '\n';
            return kFailed;
        }
        return run(options);
    } catch (const std::exception& failure) {
        // Both handlers only print; control then falls through to the kFailed return at the end.
        std::cerr << "sharebridge: " << printableText(failure.what()) << '\n';
    } catch (...) {
        std::cerr << "sharebridge: an unknown failure\n";
    }
    return kFailed;
}
