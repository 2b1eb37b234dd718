#pragma once

#include <Platform/Error.h>
#include <Platform/Image.h>
#include <Platform/URL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace platform {

// What a provider can deliver: a URL, a decoded image or bytes.
using Item = std::variant<URL, std::shared_ptr<const Image>, std::vector<std::uint8_t>>;

// The outcome of one load: an item, or nothing, with an error or none.
struct LoadResult {
    std::optional<Item> item;
    std::optional<Error> error;
};

using LoadHandler = std::function<void(std::optional<Item> item, std::optional<Error> error)>;

// One attachment of a shared item. Each load runs on a thread of its own, as
// the system runs it; the provider joins its threads when it goes away.
class ItemProvider {
public:
    using Loader = std::function<LoadResult()>;

    // Offers `type` and produces the item with `loader` on the load's thread.
    ItemProvider(std::string type, Loader loader);
    ~ItemProvider();
    ItemProvider(const ItemProvider&) = delete;
    ItemProvider& operator=(const ItemProvider&) = delete;

    // A file: its type is judged from its content (see types::typeOfFile) and
    // the item delivered is its file URL.
    static std::shared_ptr<ItemProvider> forFile(const std::filesystem::path& file);
    // Any URL offered as `type` (for example a web address claimed to be an image).
    static std::shared_ptr<ItemProvider> forURL(URL url, std::string type);
    // A picture held in memory, delivered as the image itself.
    static std::shared_ptr<ItemProvider> forImage(std::shared_ptr<const Image> image);
    // Bytes of the given type, delivered as bytes.
    static std::shared_ptr<ItemProvider> forData(std::vector<std::uint8_t> bytes, std::string type);
    // Offers `type` but delivers nothing, or nothing and `error`.
    static std::shared_ptr<ItemProvider> delivering(std::string type, std::optional<Error> error);

    const std::string& registeredTypeIdentifier() const { return type_; }
    bool hasItemConformingToTypeIdentifier(std::string_view type) const;

    // Starts a load on a new thread and calls `handler` there. A type the
    // provider does not conform to gets nothing and an error. Options are not used.
    void loadItemForTypeIdentifier(std::string_view type, const void* options, LoadHandler handler);

private:
    std::string type_;
    Loader loader_;
    std::mutex threadsMutex_;
    std::vector<std::thread> threads_;
};

} // namespace platform
