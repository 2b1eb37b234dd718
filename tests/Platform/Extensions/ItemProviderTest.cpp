/*
 * Checks how files are given a type and how item providers hand over what they hold. The first
 * test writes small files into a scratch directory and compares type, image conformance and the
 * provider's own answer for each. The second loads from providers of several kinds and carries the
 * callback's thread, item and error back to the test through a promise and its future, so the
 * checks themselves run on the test's thread.
 */
#include <Platform/ItemProvider.h>
#include <Platform/TypeIdentifier.h>

#include "ImageFiles.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <tuple>
#include "Waiting.h"

namespace {

using namespace platform;
using namespace std::chrono_literals;
namespace helpers = tests::helpers;

// Content decides over the name: photo.txt holds a JPEG and counts as one, while fake.jpg holds
// text and comes out as plain data, not as an image. The name still helps where it agrees, as with
// notes.txt.
TEST(TypeIdentifier, FilesAreJudgedByContentWithTheNameAsAHint) {
    const common::ScratchDirectory dir;
    helpers::writePNG(dir.path() / "drawing.png", 2, 2, {0, 0, 0});
    helpers::writePNG(dir.path() / "no-extension", 2, 2, {0, 0, 0});
    helpers::writeJPEG(dir.path() / "photo.txt", 2, 2, {0, 0, 0});
    helpers::writeBytes(dir.path() / "fake.jpg", "this is text");
    helpers::writeBytes(dir.path() / "notes.txt", "this is text");
    // The length is given because the literal starts with NUL bytes; without it the string would
    // end before its first character.
    helpers::writeBytes(dir.path() / "shot.heic", std::string("\0\0\0\x18" "ftypheic", 12));
    struct Case {
        const char* name;
        std::string_view type;
        bool image;
    };
    const Case cases[] = {
        {"drawing.png", types::png, true},   {"no-extension", types::png, true},
        {"photo.txt", types::jpeg, true},    {"fake.jpg", types::data, false},
        {"notes.txt", types::plainText, false}, {"shot.heic", types::heic, true},
        {"gone.jpg", types::jpeg, true},  // unreadable: only the name can tell
    };
    for (const Case& c : cases) {
        const std::string type = types::typeOfFile(dir.path() / c.name);
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(types::conformsTo(type, types::image), c.image) << c.name;
        // The provider must agree with typeOfFile, so a file that merely has an image's name is
        // not offered as one.
        EXPECT_EQ(ItemProvider::forFile(dir.path() / c.name)->hasItemConformingToTypeIdentifier(types::image), c.image)
            << c.name;
    }
}

TEST(ItemProvider, DeliversConcurrentlyOnAThreadOfItsOwn) {
    const common::ScratchDirectory dir;
    helpers::writePNG(dir.path() / "a.png", 2, 2, {0, 0, 0});
    struct Case {
        std::shared_ptr<ItemProvider> provider;
        // For instance 0 for the URL of a file, 1 for an Image and 2 for raw data.
        std::size_t itemIndex;  // variant index of the item, or npos for none
        bool error;
    };
    const Case cases[] = {
        {ItemProvider::forFile(dir.path() / "a.png"), 0, false},
        {ItemProvider::forImage(std::make_shared<Image>(1, 1, std::vector<std::uint8_t>(4, 0))), 1, false},
        {ItemProvider::forData({1, 2, 3}, std::string(types::png)), 2, false},
        {ItemProvider::delivering(std::string(types::image), std::nullopt), std::string::npos, false},
        {ItemProvider::delivering(std::string(types::image), Error{"test", 1, "failed"}), std::string::npos, true},
        {ItemProvider::forData({1}, std::string(types::plainText)), std::string::npos, true},  // not an image
    };
    for (const Case& c : cases) {
        // Shared with the loading thread, which may still be inside set_value when get() returns.
        auto delivered = std::make_shared<std::promise<std::tuple<std::thread::id, std::optional<Item>, std::optional<Error>>>>();
        auto future = delivered->get_future();
        c.provider->loadItemForTypeIdentifier(types::image, nullptr, [delivered](std::optional<Item> item, std::optional<Error> error) {
            delivered->set_value({std::this_thread::get_id(), std::move(item), std::move(error)});
        });
        // The bounded wait turns a callback that does not come into a failure instead of a hang.
        ASSERT_EQ(future.wait_for(helpers::kUntilDone), std::future_status::ready);
        const auto [thread, item, error] = future.get();
        EXPECT_NE(thread, std::this_thread::get_id());
        // Item and error are checked separately, since a provider may deliver neither, as the
        // fourth case does.
        EXPECT_EQ(item ? item->index() : std::string::npos, c.itemIndex);
        EXPECT_EQ(error.has_value(), c.error);
    }
    auto delivered = std::make_shared<std::promise<std::optional<Item>>>();
    auto future = delivered->get_future();
    const auto file = ItemProvider::forFile(dir.path() / "a.png");
    file->loadItemForTypeIdentifier(types::image, nullptr,
                                    [delivered](std::optional<Item> item, std::optional<Error>) { delivered->set_value(item); });
    const auto item = future.get();
    // Must stop the test on failure, because the next line dereferences the item and takes the URL
    // out of it.
    ASSERT_TRUE(item && std::holds_alternative<URL>(*item));
    EXPECT_EQ(std::get<URL>(*item).path(), (dir.path() / "a.png").string());
}

} // namespace
