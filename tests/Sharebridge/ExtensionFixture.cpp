/*
 * Runs the extension's screen inside a test, against a scratch container and a captured system
 * log. A test presents attachments, waits until the controller has its image URLs, then taps a
 * button and looks at the log or the imported files. Waiting and tapping use the controller, so
 * present must come first.
 */
#include "ExtensionFixture.h"

#include <Platform/Bundle.h>
#include <Platform/DispatchQueue.h>
#include <Platform/ExtensionHost.h>
#include <Platform/FileManager.h>
#include <Platform/SystemLog.h>

#include "FileBytes.h"

#include <algorithm>
#include "Waiting.h"

using namespace platform;
using namespace std::chrono_literals;

namespace tests::sharebridge {

ExtensionFixture::ExtensionFixture() {
    Bundle::setMainBundle(SHAREBRIDGE_BUNDLE_DIR, {"en"});
    FileManager::defaultManager().setContainerDirectory(ActionViewController::appGroupIdentifier,
                                                        scratch.path() / "container");
    // The sink holds a pointer to this fixture, so the destructor has to remove it.
    setSystemLogSink([this](const std::string& line) {
        // "date time program[pid:tid] message"
        const auto bracket = line.find("] ");
        std::lock_guard lock(logMutex_);
        // Skips the bracket and the space: "date time app[12:34] saved" is stored as "saved", and
        // a line without "] " is kept whole.
        log_.push_back(bracket == std::string::npos ? line : line.substr(bracket + 2));
    });
}

ExtensionFixture::~ExtensionFixture() {
    // Queued work runs first, while the sink and the members it may use still exist.
    MainQueue::main().drain();
    setSystemLogSink(nullptr);
}

void ExtensionFixture::present(std::vector<std::shared_ptr<ItemProvider>> attachments, bool openSucceeds) {
    context = std::make_shared<ExtensionContext>(
        std::vector{std::make_shared<ExtensionItem>(std::move(attachments))},
        [openSucceeds](const URL&) { return openSucceeds; });
    controller = std::make_shared<ActionViewController>();
    std::string error;
    // A failed assertion here leaves only this helper; the calling test goes on unless it checks
    // for the failure.
    ASSERT_TRUE(presentExtension(*controller, std::filesystem::path(SHAREBRIDGE_BUNDLE_DIR) / "MainInterface.json",
                                 context, &error))
        << error;
}

void ExtensionFixture::waitUntilReady() {
    ASSERT_TRUE(MainQueue::main().runUntil([&] { return controller->imageURLs().has_value(); }, helpers::kUntilDone));
    controller->view()->layoutIfNeeded();
}

void ExtensionFixture::tapImport() {
    // Counted before the tap, so older lines don't end the wait: with 3 lines already logged it
    // waits for 5.
    const std::size_t before = logMessages().size();
    ASSERT_TRUE(controller->importButton()->sendActions());
    // The second log line comes with the system's answer, through the main queue.
    ASSERT_TRUE(MainQueue::main().runUntil([&] { return logMessages().size() >= before + 2; }, helpers::kUntilDone));
}

void ExtensionFixture::tapCancel() {
    ASSERT_TRUE(controller->cancelButton()->sendActions());
    MainQueue::main().drain();
}

std::vector<std::string> ExtensionFixture::logMessages() const {
    std::lock_guard lock(logMutex_);
    return log_;
}

std::string ExtensionFixture::contentOf(const std::filesystem::path& path) const {
    const auto bytes = tests::helpers::readFileBytes(path);
    return {bytes.begin(), bytes.end()};
}

std::vector<std::string> ExtensionFixture::importedNames() const {
    std::vector<std::string> names;
    std::error_code ignored;
    // With the error code, a directory that can't be opened, such as one not yet created, gives an
    // empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(importDirectory(), ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace tests::sharebridge
