#pragma once

#include <Common/ScratchDirectory.h>
#include <Platform/ExtensionContext.h>
#include <Sharebridge/ActionViewController.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace tests::sharebridge {

// A scratch shared container, the extension's English bundle and a log
// collector; `present` starts the extension on attachments as the system does.
class ExtensionFixture : public ::testing::Test {
protected:
    ExtensionFixture();
    ~ExtensionFixture() override;

    std::filesystem::path file(const std::string& name) const { return scratch.path() / name; }
    std::filesystem::path importDirectory() const { return scratch.path() / "container" / "PhotosExtension"; }

    // Presents a new controller on one item holding `attachments`; the system
    // opens links with `openSucceeds`.
    void present(std::vector<std::shared_ptr<platform::ItemProvider>> attachments, bool openSucceeds = true);
    // Drives the main queue until the screen is configured.
    void waitUntilReady();
    void tapImport();
    void tapCancel();
    std::vector<std::string> logMessages() const;  // without timestamps
    std::string contentOf(const std::filesystem::path& path) const;
    std::vector<std::string> importedNames() const;

    common::ScratchDirectory scratch;
    std::shared_ptr<platform::ExtensionContext> context;
    std::shared_ptr<ActionViewController> controller;

private:
    mutable std::mutex logMutex_;
    std::vector<std::string> log_;
};

} // namespace tests::sharebridge
