#pragma once

#include <Platform/ItemProvider.h>
#include <Platform/URL.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// One shared item with its attachments.
class ExtensionItem {
public:
    explicit ExtensionItem(std::vector<std::shared_ptr<ItemProvider>> attachments = {})
        : attachments_(std::move(attachments)) {}
    const std::vector<std::shared_ptr<ItemProvider>>& attachments() const { return attachments_; }

private:
    std::vector<std::shared_ptr<ItemProvider>> attachments_;
};

// The request an extension serves: the items shared with it, and the ways back
// to the system. The system side (here: whoever runs the extension) decides
// how a URL is opened.
class ExtensionContext {
public:
    using URLOpener = std::function<bool(const URL&)>;

    ExtensionContext(std::vector<std::shared_ptr<ExtensionItem>> inputItems, URLOpener opener);

    const std::vector<std::shared_ptr<ExtensionItem>>& inputItems() const { return inputItems_; }

    // Ends the request. The handler, if any, is posted to the main queue with
    // whether this call ended it (false when it had already ended).
    void completeRequestReturningItems(std::vector<std::shared_ptr<ExtensionItem>> items,
                                       std::function<void(bool expired)> handler);
    // Asks the system to open `url`; the handler is posted to the main queue
    // with the system's answer.
    void openURL(const URL& url, std::function<void(bool success)> handler);

    bool isRequestCompleted() const;
    std::size_t completionCount() const;
    std::vector<std::shared_ptr<ExtensionItem>> returnedItems() const;
    std::vector<URL> openedURLs() const;

private:
    std::vector<std::shared_ptr<ExtensionItem>> inputItems_;
    URLOpener opener_;
    mutable std::mutex mutex_;
    std::size_t completions_ = 0;
    std::vector<std::shared_ptr<ExtensionItem>> returnedItems_;
    std::vector<URL> openedURLs_;
};

} // namespace platform
