#pragma once

#include <Platform/Button.h>
#include <Platform/ExtensionContext.h>
#include <Platform/Label.h>
#include <Platform/URL.h>
#include <Platform/View.h>
#include <Platform/ViewController.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// The photo import extension's screen: shows how many images were shared with
// a preview, copies them into the app group's hand-off directory and opens the
// host application on them through a deep link.
class ActionViewController : public platform::ViewController {
public:
    static constexpr std::string_view appGroupIdentifier = "group.com.pondrel.sharedcontainer";
    static constexpr std::string_view importDirectoryName = "PhotosExtension";
    // Writes the second import log line: the routine that reports the link's outcome.
    static constexpr std::string_view openCompletionName = "-[ActionViewController importAction:]_block_invoke";

    void viewDidLoad() override;

    // Collects the file URLs of every image attachment of `context`; calls
    // `completion` on the main queue with them, in the order the loads finished.
    void loadImageFilesFromContext(const std::shared_ptr<platform::ExtensionContext>& context,
                                   std::function<void(std::vector<platform::URL>)> completion);
    // Replaces the preview with up to `preferredCount` stacked images.
    void displayStackedImages(const std::vector<platform::URL>& urls, std::int64_t preferredCount);
    void cancelAction(platform::View* sender);
    void importAction(platform::View* sender);

    std::shared_ptr<platform::View> contentView() const { return contentView_.lock(); }
    void setContentView(std::weak_ptr<platform::View> view) { contentView_ = std::move(view); }
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_.lock(); }
    void setTitleLabel(std::weak_ptr<platform::Label> label) { titleLabel_ = std::move(label); }
    std::shared_ptr<platform::Button> cancelButton() const { return cancelButton_.lock(); }
    void setCancelButton(std::weak_ptr<platform::Button> button) { cancelButton_ = std::move(button); }
    std::shared_ptr<platform::Button> importButton() const { return importButton_.lock(); }
    void setImportButton(std::weak_ptr<platform::Button> button) { importButton_ = std::move(button); }
    const std::optional<std::vector<platform::URL>>& imageURLs() const { return imageURLs_; }
    void setImageURLs(std::optional<std::vector<platform::URL>> urls) { imageURLs_ = std::move(urls); }

    bool setOutlet(std::string_view outlet, const std::shared_ptr<platform::View>& view) override;
    bool performAction(std::string_view action, platform::View* sender) override;

private:
    void configureScreen(std::vector<platform::URL> urls);
    void displaySingleImage(const platform::URL& url);

    std::weak_ptr<platform::View> contentView_;
    std::weak_ptr<platform::Label> titleLabel_;
    std::weak_ptr<platform::Button> cancelButton_;
    std::weak_ptr<platform::Button> importButton_;
    std::optional<std::vector<platform::URL>> imageURLs_;
};
