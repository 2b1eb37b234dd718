/*
 * Gathers the images shared with the extension, previews them, then copies them to a shared
 * directory and opens the host application by link. Loading starts in viewDidLoad and ends on the
 * main queue in configureScreen, which stores the URLs in imageURLs_ and fills the labels and
 * preview. The import action later reads that same list, so it works on an empty one until the
 * loads have finished. Views are held weakly and locked at each use, so an outlet that is unset or
 * gone is skipped. Outlets and actions are reached by name through setOutlet and performAction.
 */
#include <Sharebridge/ActionViewController.h>

#include <Platform/Bundle.h>
#include <Platform/DispatchQueue.h>
#include <Platform/FileManager.h>
#include <Platform/Image.h>
#include <Platform/ImageView.h>
#include <Platform/StringFormat.h>
#include <Platform/SystemLog.h>
#include <Platform/TypeIdentifier.h>
#include <Platform/URLComponents.h>

#include <algorithm>
#include <mutex>
#include <string>

using namespace platform;

namespace {

constexpr std::int64_t stackedPreviewCount = 3;
// Added on all four sides per place in the stack: the insets are 0, 10 and 20 for three images.
constexpr double stackInsetStep = 10;
constexpr double stackCornerRadius = 8;

std::string localized(std::string_view key) { return Bundle::mainBundle().localizedStringForKey(key, ""); }

// Only files are previewed: another scheme's path names nothing on this machine.
std::shared_ptr<const Image> decodeImageAt(const URL& url) {
    return url.isFileURL() ? Image::imageWithContentsOfFile(url.path()) : nullptr;
}

// A received name is used as it is, but only when it stays one entry inside
// the hand-off directory.
bool isSafeDestinationName(std::string_view name) {
    // "." and ".." would name the directory itself or its parent, a slash would reach into another
    // directory, and a zero byte would end the name early in C file calls.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::shared_ptr<ImageView> makePreviewView(std::shared_ptr<const Image> image, double cornerRadius) {
    auto view = View::make<ImageView>(std::move(image));
    // Otherwise the view's autoresizing mask becomes constraints of its own, which conflict with
    // those pinInside adds.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->setContentMode(ContentMode::ScaleAspectFit);
    // The corner radius rounds the image itself only when the content is clipped.
    view->setClipsToBounds(true);
    view->layer().cornerRadius = cornerRadius;
    return view;
}

// `view` must already be inside `container`, as constraints need a common ancestor; both callers
// add the subview first. The inset is negated for trailing and bottom because offsets grow
// rightwards and downwards.
void pinInside(const std::shared_ptr<View>& view, const std::shared_ptr<View>& container, double inset) {
    LayoutConstraint::activateConstraints({
        view->topAnchor().constraintEqualToAnchor(container->topAnchor(), inset),
        view->leadingAnchor().constraintEqualToAnchor(container->leadingAnchor(), inset),
        view->trailingAnchor().constraintEqualToAnchor(container->trailingAnchor(), -inset),
        view->bottomAnchor().constraintEqualToAnchor(container->bottomAnchor(), -inset),
    });
}

} // namespace

void ActionViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The completion holds the controller until it has run.
    auto self = std::static_pointer_cast<ActionViewController>(shared_from_this());
    loadImageFilesFromContext(extensionContext(),
                              [self](std::vector<URL> urls) { self->configureScreen(std::move(urls)); });
}

// Each load enters the group and leaves it when done, and the completion runs once the group is
// empty. A null context or one without images enters nothing, so the completion still runs, with
// an empty list.
void ActionViewController::loadImageFilesFromContext(const std::shared_ptr<ExtensionContext>& context,
                                                     std::function<void(std::vector<URL>)> completion) {
    // Loaders run on threads of their own and may finish together: appends
    // take turns under the lock.
    struct Collected {
        std::mutex mutex;
        std::vector<URL> urls;
    };
    // Shared ownership, because the loaders can finish after this function has returned.
    auto collected = std::make_shared<Collected>();
    DispatchGroup group;

    if (context) {
        for (const auto& item : context->inputItems()) {
            if (!item) continue;
            for (const auto& provider : item->attachments()) {
                if (!provider || !provider->hasItemConformingToTypeIdentifier(types::image)) continue;
                // Entered before the load starts, so that a loader finishing at once cannot leave
                // a group it has not entered.
                group.enter();
                provider->loadItemForTypeIdentifier(
                    types::image, nullptr, [collected, group](std::optional<Item> loaded, std::optional<Error>) mutable {
                        if (loaded && std::holds_alternative<URL>(*loaded)) {
                            std::lock_guard lock(collected->mutex);
                            collected->urls.push_back(std::get<URL>(std::move(*loaded)));
                        }
                        // Reached for failed loads and items that are not URLs too; a missed leave
                        // would keep the completion from ever running.
                        group.leave();
                    });
            }
        }
    }

    // Registered after the loop, since a group still empty at that moment would notify at once.
    group.notify(MainQueue::main(), [collected, completion = std::move(completion)] {
        if (!completion) return;
        std::vector<URL> snapshot;
        {
            // The lock covers only the copy, so the completion runs without holding it.
            std::lock_guard lock(collected->mutex);
            snapshot = collected->urls;
        }
        completion(std::move(snapshot));
    });
}

// Only a count of exactly one takes the single form. Zero goes the way of several: the title is
// formatted with 0 and displayStackedImages just empties the container.
void ActionViewController::configureScreen(std::vector<URL> urls) {
    imageURLs_ = std::move(urls);
    const std::size_t count = imageURLs_->size();
    const bool single = count == 1;
    const std::string title =
        single ? localized("EditSingle") : formatWithCount(localized("EditMultipleFmt"), static_cast<std::uint64_t>(count));
    const std::string importTitle = localized(single ? "Edit" : "Batch");

    if (auto label = titleLabel()) label->setText(title);
    if (auto button = cancelButton()) button->setTitle(localized("Cancel"), ControlState::Normal);
    if (auto button = importButton()) button->setTitle(importTitle, ControlState::Normal);

    if (single)
        displaySingleImage(imageURLs_->front());
    else
        displayStackedImages(*imageURLs_, stackedPreviewCount);
}

void ActionViewController::displaySingleImage(const URL& url) {
    const auto container = contentView();
    if (!container) return;
    auto view = makePreviewView(decodeImageAt(url), 0);
    container->addSubview(view);
    pinInside(view, container, 0);
}

void ActionViewController::displayStackedImages(const std::vector<URL>& urls, std::int64_t preferredCount) {
    const auto container = contentView();
    if (!container) return;
    // A copy of the list, so that removing views does not disturb the loop over it.
    const std::vector<std::shared_ptr<View>> old = container->subviews();
    for (const auto& view : old) view->removeFromSuperview();

    // Compared as signed numbers: 5 URLs with a preferred count of 3 show 3, 2 URLs show 2, and a
    // negative count shows none.
    const auto shown = std::min(static_cast<std::int64_t>(urls.size()), preferredCount);
    for (std::int64_t i = 0; i < shown; ++i) {
        // An image that does not decode leaves its place in the stack empty.
        auto image = decodeImageAt(urls[static_cast<std::size_t>(i)]);
        if (!image) continue;
        auto view = makePreviewView(std::move(image), stackCornerRadius);
        container->addSubview(view);
        pinInside(view, container, stackInsetStep * static_cast<double>(i));
        // Later subviews are drawn over earlier ones; depths of 0, -1, -2 reverse that and keep
        // the first image in front.
        view->layer().zPosition = static_cast<double>(-i);
    }
}

void ActionViewController::importAction(View*) {
    const std::vector<URL> urls = imageURLs_.value_or(std::vector<URL>{});
    auto& files = FileManager::defaultManager();

    // Without the app group there is nowhere to put the copies; the link still goes out.
    if (const auto container = files.containerURLForSecurityApplicationGroupIdentifier(appGroupIdentifier)) {
        const URL directory = container->URLByAppendingPathComponent(importDirectoryName);
        if (!files.fileExistsAtPath(directory.path())) files.createDirectoryAtPath(directory.path(), true, nullptr);
        for (const URL& url : urls) {
            const std::string name = url.lastPathComponent();
            if (!url.isFileURL() || !isSafeDestinationName(name)) continue;
            files.copyItemAtURL(url, directory.URLByAppendingPathComponent(name), nullptr);  // an existing name stays
        }
    }

    auto components = URLComponents::componentsWithString("tovrascheme://extension");
    // Counts the URLs received, not the files copied: two URLs give "batch" even if one was
    // skipped above.
    components->setQueryItems(std::vector{URLQueryItem::queryItemWithName("target", urls.size() > 1 ? "batch" : "editor")});
    // The first of two log lines; the second comes from the link's callback, so it is absent when
    // there is no context.
    systemLog("extension");
    if (const auto context = extensionContext()) {
        context->openURL(*components->URL(), [](bool success) {
            systemLog("fun=" + std::string(openCompletionName) + " after completion. success=" + (success ? "1" : "0"));
        });
    }
}

void ActionViewController::cancelAction(View*) {
    if (const auto context = extensionContext()) context->completeRequestReturningItems({}, nullptr);
}

// Returns whether a view of the fitting type was stored. A view of the wrong type casts to null,
// which clears the outlet and returns false; an unknown name changes nothing.
bool ActionViewController::setOutlet(std::string_view outlet, const std::shared_ptr<View>& view) {
    if (outlet == "contentView") {
        contentView_ = view;
        return view != nullptr;
    }
    if (outlet == "titleLabel") {
        auto label = std::dynamic_pointer_cast<Label>(view);
        titleLabel_ = label;
        return label != nullptr;
    }
    if (outlet == "cancelButton" || outlet == "importButton") {
        auto button = std::dynamic_pointer_cast<Button>(view);
        (outlet == "cancelButton" ? cancelButton_ : importButton_) = button;
        return button != nullptr;
    }
    return false;
}

// True means the name was known and its action called, not that the action succeeded. The trailing
// colon is part of the name.
bool ActionViewController::performAction(std::string_view action, View* sender) {
    if (action == "cancelAction:") {
        cancelAction(sender);
        return true;
    }
    if (action == "importAction:") {
        importAction(sender);
        return true;
    }
    return false;
}
