/*
 * Feeds attachments straight to the controller's collecting method, without presenting a screen,
 * and checks the URLs handed to the completion. The completion writes into locals captured by
 * reference, so each test runs the main queue before it reads them. One test repeats a large mixed
 * load in several rounds, the other passes a null context.
 */
#include <Platform/DispatchQueue.h>
#include <Platform/TypeIdentifier.h>
#include <Sharebridge/ActionViewController.h>

#include <gtest/gtest.h>

#include <set>
#include "Waiting.h"

namespace {

using namespace platform;
using namespace std::chrono_literals;
namespace helpers = tests::helpers;

// Many loads finishing at once: every delivered URL is collected exactly once,
// and the completion runs once, on the main thread, after all of them.
TEST(SharebridgeCollection, ManyConcurrentHandlers) {
    constexpr int files = 96;
    for (int round = 0; round < 5; ++round) {
        std::vector<std::shared_ptr<ExtensionItem>> items;
        std::set<std::string> expected;
        for (int item = 0; item < 4; ++item) {
            std::vector<std::shared_ptr<ItemProvider>> attachments;
            // Deals the files out in turn: item 0 gets 0, 4, ... 92, so each of the four items
            // carries 24 files and 72 attachments.
            for (int i = item; i < files; i += 4) {
                const URL url = URL::fileURLWithPath("/shared/" + std::to_string(i) + ".jpg");
                expected.insert(url.absoluteString());
                attachments.push_back(ItemProvider::forURL(url, std::string(types::jpeg)));
                // This provider claims an image but delivers an error, and the next holds plain
                // text; neither may add to the 96 expected URLs.
                attachments.push_back(ItemProvider::delivering(std::string(types::image), Error{"test", i, "gone"}));
                attachments.push_back(ItemProvider::forData({1}, std::string(types::plainText)));
            }
            items.push_back(std::make_shared<ExtensionItem>(std::move(attachments)));
        }
        auto context = std::make_shared<ExtensionContext>(std::move(items), nullptr);
        auto controller = std::make_shared<ActionViewController>();
        int completions = 0;
        bool onMain = false;
        std::vector<URL> received;
        controller->loadImageFilesFromContext(context, [&](std::vector<URL> urls) {
            ++completions;
            onMain = MainQueue::main().isMainThread();
            received = std::move(urls);
        });
        ASSERT_TRUE(MainQueue::main().runUntil([&] { return completions > 0; }, helpers::kUntilDone));
        // runUntil stops at the first completion, so whatever is still queued runs here and a
        // second call would be counted.
        MainQueue::main().drain();
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(onMain);
        std::set<std::string> got;
        for (const URL& url : received) got.insert(url.absoluteString());
        // The set hides repeats, so the sizes are compared too: 97 URLs with one delivered twice
        // would still equal the set.
        EXPECT_EQ(received.size(), expected.size());
        EXPECT_EQ(got, expected);
    }
}

TEST(SharebridgeCollection, NoContextOrNoCompletion) {
    auto controller = std::make_shared<ActionViewController>();
    // Stays unset if the completion never runs, which tells that case from an empty result.
    std::optional<std::vector<URL>> received;
    controller->loadImageFilesFromContext(nullptr, [&](std::vector<URL> urls) { received = std::move(urls); });
    controller->loadImageFilesFromContext(nullptr, nullptr);
    MainQueue::main().drain();
    ASSERT_TRUE(received);
    EXPECT_TRUE(received->empty());
}

} // namespace
