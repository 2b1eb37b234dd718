/*
 * Keeps the record of one extension request and sends answers back through the main queue. One
 * mutex guards the completion count, returned items and opened URLs; the input items and opener
 * are set in the constructor and read without it. Handlers run only once the main queue is driven.
 */
#include <Platform/ExtensionContext.h>

#include <Platform/DispatchQueue.h>

namespace platform {

ExtensionContext::ExtensionContext(std::vector<std::shared_ptr<ExtensionItem>> inputItems, URLOpener opener)
    : inputItems_(std::move(inputItems)), opener_(std::move(opener)) {}

void ExtensionContext::completeRequestReturningItems(std::vector<std::shared_ptr<ExtensionItem>> items,
                                                     std::function<void(bool expired)> handler) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        // Later calls still count but leave the stored items alone: three calls give `first` as
        // true, false, false.
        first = completions_++ == 0;
        if (first) returnedItems_ = std::move(items);
    }
    if (handler) MainQueue::main().async([handler = std::move(handler), first] { handler(first); });
}

void ExtensionContext::openURL(const URL& url, std::function<void(bool success)> handler) {
    {
        std::lock_guard lock(mutex_);
        openedURLs_.push_back(url);
    }
    // The opener runs outside the lock, so it may query this context without deadlock.
    const bool success = opener_ ? opener_(url) : false;
    if (handler) MainQueue::main().async([handler = std::move(handler), success] { handler(success); });
}

bool ExtensionContext::isRequestCompleted() const {
    std::lock_guard lock(mutex_);
    return completions_ > 0;
}

std::size_t ExtensionContext::completionCount() const {
    std::lock_guard lock(mutex_);
    return completions_;
}

std::vector<std::shared_ptr<ExtensionItem>> ExtensionContext::returnedItems() const {
    std::lock_guard lock(mutex_);
    return returnedItems_;
}

std::vector<URL> ExtensionContext::openedURLs() const {
    std::lock_guard lock(mutex_);
    return openedURLs_;
}

} // namespace platform
