/*
 * Delivers one attachment by running a stored loader on a new thread for each request. The factory
 * functions differ in the type they register and the loader they build, which captures its value
 * and returns a copy, so the same provider can be loaded repeatedly. A request for a type that
 * does not conform gets a substitute loader yielding an error, so success and refusal reach the
 * handler by the same path.
 */
#include <Platform/ItemProvider.h>

#include <Platform/TypeIdentifier.h>

namespace platform {

ItemProvider::ItemProvider(std::string type, Loader loader) : type_(std::move(type)), loader_(std::move(loader)) {}

ItemProvider::~ItemProvider() {
    std::lock_guard lock(threadsMutex_);
    // Joining waits for the handler as well as the loader, so destruction can take as long as the
    // slowest load. A thread that joined itself would raise an error, hence the id comparison
    // first.
    for (std::thread& thread : threads_) {
        // A handler may drop the last reference to its own provider.
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else if (thread.joinable())
            thread.join();
    }
}

std::shared_ptr<ItemProvider> ItemProvider::forFile(const std::filesystem::path& file) {
    URL url = URL::fileURLWithPath(file.string());
    return std::make_shared<ItemProvider>(types::typeOfFile(file), [url] { return LoadResult{Item{url}, std::nullopt}; });
}

std::shared_ptr<ItemProvider> ItemProvider::forURL(URL url, std::string type) {
    return std::make_shared<ItemProvider>(std::move(type), [url] { return LoadResult{Item{url}, std::nullopt}; });
}

std::shared_ptr<ItemProvider> ItemProvider::forImage(std::shared_ptr<const Image> image) {
    return std::make_shared<ItemProvider>(std::string(types::image),
                                          [image] { return LoadResult{Item{image}, std::nullopt}; });
}

std::shared_ptr<ItemProvider> ItemProvider::forData(std::vector<std::uint8_t> bytes, std::string type) {
    return std::make_shared<ItemProvider>(std::move(type),
                                          [bytes] { return LoadResult{Item{bytes}, std::nullopt}; });
}

std::shared_ptr<ItemProvider> ItemProvider::delivering(std::string type, std::optional<Error> error) {
    return std::make_shared<ItemProvider>(std::move(type), [error] { return LoadResult{std::nullopt, error}; });
}

bool ItemProvider::hasItemConformingToTypeIdentifier(std::string_view type) const {
    return types::conformsTo(type_, type);
}

void ItemProvider::loadItemForTypeIdentifier(std::string_view type, const void* /*options*/, LoadHandler handler) {
    Loader loader;
    if (hasItemConformingToTypeIdentifier(type)) {
        loader = loader_;
    } else {
        Error error{"platform.item-provider", 1, "the item cannot be delivered as " + std::string(type)};
        loader = [error] { return LoadResult{std::nullopt, error}; };
    }
    std::lock_guard lock(threadsMutex_);
    // The thread owns its loader and handler and does not use `this`, so a load detached by the
    // destructor can still finish.
    threads_.emplace_back([loader = std::move(loader), handler = std::move(handler)] {
        // An empty loader gives neither an item nor an error.
        LoadResult result = loader ? loader() : LoadResult{};
        if (handler) handler(std::move(result.item), std::move(result.error));
    });
}

} // namespace platform
