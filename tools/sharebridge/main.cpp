// sharebridge: starts the photo import extension on the given files the way
// the system would, drives its main queue, prints the screen, taps a button
// and prints what was copied, the link it asked to open and its log lines.

#include "ImportReport.h"
#include "ScreenReport.h"

#include <Platform/Bundle.h>
#include <Platform/DispatchQueue.h>
#include <Platform/ExtensionContext.h>
#include <Platform/ExtensionHost.h>
#include <Platform/FileManager.h>
#include <Platform/Snapshot.h>
#include <Platform/SystemLog.h>
#include <Platform/TypeIdentifier.h>
#include <Platform/View.h>
#include <Sharebridge/ActionViewController.h>

#include <CLI/CLI.hpp>

#include <chrono>
#include <iostream>
#include <mutex>

using namespace platform;
using namespace std::chrono_literals;

namespace {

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
    LogCollector() {
        setSystemLogSink([this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~LogCollector() { setSystemLogSink(nullptr); }
    LogCollector(const LogCollector&) = delete;
    LogCollector& operator=(const LogCollector&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// One attachment per file, then the in-memory images, texts and URLs, each as an item of its own.
std::optional<std::vector<std::shared_ptr<ExtensionItem>>> buildItems(const Options& options) {
    std::vector<std::shared_ptr<ItemProvider>> attachments;
    for (const auto& file : options.files) {
        std::error_code ignored;
        if (!std::filesystem::exists(file, ignored)) std::cerr << "sharebridge: " << file << ": no such file (shared anyway)\n";
        attachments.push_back(ItemProvider::forFile(file));
    }
    for (const auto& file : options.memoryImages) {
        auto image = Image::imageWithContentsOfFile(file);
        if (!image) {
            std::cerr << "sharebridge: " << file << ": cannot decode an image to share from memory\n";
            return std::nullopt;
        }
        attachments.push_back(ItemProvider::forImage(std::move(image)));
    }
    for (const auto& text : options.texts)
        attachments.push_back(ItemProvider::forData({text.begin(), text.end()}, std::string(types::plainText)));
    for (const auto& text : options.urls) {
        auto url = URL::URLWithString(text);
        if (!url) {
            std::cerr << "sharebridge: " << text << ": not an absolute URL\n";
            return std::nullopt;
        }
        attachments.push_back(ItemProvider::forURL(std::move(*url), std::string(types::image)));
    }
    return std::vector{std::make_shared<ExtensionItem>(std::move(attachments))};
}

int run(const Options& options) {
    std::vector<std::string> languages = Bundle::languagesFromEnvironment();
    if (!options.language.empty()) languages.insert(languages.begin(), options.language);
    Bundle::setMainBundle(options.bundle, languages);
    if (!options.container.empty())
        FileManager::defaultManager().setContainerDirectory(ActionViewController::appGroupIdentifier, options.container);

    auto items = buildItems(options);
    if (!items) return 1;
    const bool refuse = options.refuseOpen;
    auto context = std::make_shared<ExtensionContext>(std::move(*items), [refuse](const URL&) { return !refuse; });

    LogCollector log;
    auto controller = std::make_shared<ActionViewController>();
    std::string error;
    if (!presentExtension(*controller, std::filesystem::path(options.bundle) / "MainInterface.json", context, &error)) {
        std::cerr << "sharebridge: " << error << '\n';
        return 1;
    }
    auto& queue = MainQueue::main();
    if (!queue.runUntil([&] { return controller->imageURLs().has_value(); }, 60s)) {
        std::cerr << "sharebridge: the attachments did not finish loading\n";
        return 1;
    }
    controller->view()->layoutIfNeeded();
    sharebridge::cli::printScreen(*controller, std::cout);

    int status = 0;
    if (!options.snapshot.empty()) {
        if (writeSnapshotPNG(*controller->view(), options.snapshot)) {
            std::cout << "snapshot: " << options.snapshot << '\n';
        } else {
            std::cerr << "sharebridge: cannot write the snapshot " << options.snapshot << '\n';
            status = 1;
        }
    }

    if (options.tap == "import") {
        std::optional<std::filesystem::path> directory;
        if (auto root = FileManager::defaultManager().containerURLForSecurityApplicationGroupIdentifier(
                ActionViewController::appGroupIdentifier))
            directory = std::filesystem::path(root->path()) / ActionViewController::importDirectoryName;
        const sharebridge::cli::ImportReport report(directory, *controller->imageURLs());
        std::cout << "tap: import\n";
        controller->importButton()->sendActions();
        // The system answers the link on the main queue; its log line follows.
        queue.runUntil([&] { return log.lines().size() >= 2; }, 10s);
        report.print(std::cout);
        for (const URL& url : context->openedURLs()) std::cout << "open: " << url.absoluteString() << '\n';
    } else if (options.tap == "cancel") {
        std::cout << "tap: cancel\n";
        controller->cancelButton()->sendActions();
        queue.drain();
        std::cout << "request completed: " << (context->isRequestCompleted() ? "yes" : "no") << ", returned items "
                  << context->returnedItems().size() << '\n';
    }
    for (const std::string& line : log.lines()) std::cout << "log: " << line << '\n';
    return status;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"sharebridge: run the photo import extension on files, as a share sheet would"};
    Options options;
    app.add_option("FILE", options.files, "Files to share, one attachment each");
    app.add_option("--container", options.container, "The app group's shared container directory");
    app.add_option("--tap", options.tap, "The button to tap once the screen is ready")
        ->check(CLI::IsMember({"import", "cancel", "none"}));
    app.add_option("--snapshot", options.snapshot, "Render the ready screen to this PNG file");
    app.add_option("--memory-image", options.memoryImages, "Also share this picture as an in-memory image");
    app.add_option("--text", options.texts, "Also share this text (not an image)");
    app.add_option("--url", options.urls, "Also share this URL, offered as an image");
    app.add_option("--language", options.language, "Preferred language (en, de)");
    app.add_option("--bundle", options.bundle, "The extension's bundle directory")->check(CLI::ExistingDirectory);
    app.add_flag("--refuse-open", options.refuseOpen, "The system refuses to open the link");
    CLI11_PARSE(app, argc, argv);
    return run(options);
}
