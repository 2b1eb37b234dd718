/*
 * Exercises the view layer from layout to pixels: constraints turn into frames, a content mode
 * places a picture, a button reaches its target, JSON becomes a connected view tree, and a tree is
 * drawn into a PNG. TwoButtonController is the receiving end in the button and loader tests, with
 * its outlets and tap count as evidence. The snapshot tests read files back from disk, and the
 * last one checks that failed writes leave the directory as it was.
 */
#include <Platform/Button.h>
#include <Platform/ImageView.h>
#include <Platform/InterfaceLoader.h>
#include <Platform/Label.h>
#include <Platform/Snapshot.h>
#include <Platform/ViewController.h>

#include "ChildProcess.h"
#include "FileBytes.h"
#include "ImageFiles.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace platform;
namespace fs = std::filesystem;

// Pins a new child to all four edges of the parent. The trailing and bottom constants are negative
// because they are added to the parent's far edges: an inset of 20 in a 200 x 100 parent gives x
// from 20 to 180 and y from 20 to 80.
std::shared_ptr<View> pinnedChild(const std::shared_ptr<View>& parent, double inset) {
    auto child = View::make<ImageView>();
    child->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent->addSubview(child);
    LayoutConstraint::activateConstraints({
        child->topAnchor().constraintEqualToAnchor(parent->topAnchor(), inset),
        child->leadingAnchor().constraintEqualToAnchor(parent->leadingAnchor(), inset),
        child->trailingAnchor().constraintEqualToAnchor(parent->trailingAnchor(), -inset),
        child->bottomAnchor().constraintEqualToAnchor(parent->bottomAnchor(), -inset),
    });
    return child;
}

// A controller with the outlets and actions of a two-button screen.
class TwoButtonController : public ViewController {
public:
    // The cast is stored and tested in one step: a view of the wrong class leaves a null outlet
    // and returns false, just as an unknown name does. The loader reports either as "no outlet".
    bool setOutlet(std::string_view outlet, const std::shared_ptr<View>& view) override {
        if (outlet == "title") return (title = std::dynamic_pointer_cast<Label>(view)) != nullptr;
        if (outlet == "ok") return (ok = std::dynamic_pointer_cast<Button>(view)) != nullptr;
        return false;
    }
    bool performAction(std::string_view action, View*) override {
        if (action != "okAction:") return false;
        ++taps;
        return true;
    }
    std::shared_ptr<Label> title;
    std::shared_ptr<Button> ok;
    int taps = 0;
};

TEST(Layout, EdgeConstraintsBecomeFramesInsideTheParent) {
    auto root = View::make();
    root->setFrame({0, 0, 400, 300});
    auto container = View::make();
    container->setFrame({20, 30, 200, 100});
    root->addSubview(container);
    const auto outer = pinnedChild(container, 0);
    const auto inner = pinnedChild(container, 20);
    const auto inset = pinnedChild(inner, 60);  // more than half the height: clamps to empty
    // One call on the root lays out the nested views as well. The innermost child has 160 x 60 to
    // sit in: 160 - 2 * 60 leaves a width of 40, while 60 - 2 * 60 would be -60 and becomes 0.
    root->layoutIfNeeded();
    // Frames are relative to the parent, so the container's own offset of (20, 30) does not show.
    EXPECT_EQ(outer->frame(), (Rect{0, 0, 200, 100}));
    EXPECT_EQ(inner->frame(), (Rect{20, 20, 160, 60}));
    EXPECT_EQ(inset->frame().height, 0);
    EXPECT_EQ(inset->frame().width, 40);

    inner->removeFromSuperview();
    EXPECT_EQ(container->subviews().size(), 1u);
    EXPECT_FALSE(inner->superview());
    EXPECT_TRUE(inner->constraints().empty());
    container->addSubview(outer);  // re-adding moves it to the front, once
    EXPECT_EQ(container->subviews().size(), 1u);
}

TEST(ImageView, AspectFitCentresThePicture) {
    ImageView view(std::make_shared<Image>(200, 100, std::vector<std::uint8_t>(200 * 100 * 4)));
    view.setFrame({0, 0, 100, 100});
    EXPECT_EQ(view.imageRect(), (Rect{0, 0, 100, 100}));  // scale to fill by default
    view.setContentMode(ContentMode::ScaleAspectFit);
    EXPECT_EQ(static_cast<int>(view.contentMode()), 1);
    // Fit takes the smaller scale, min(100 / 200, 100 / 100) = 0.5, giving 100 x 50; the 50 points
    // left over are halved, so y is 25.
    EXPECT_EQ(view.imageRect(), (Rect{0, 25, 100, 50}));
    view.setContentMode(ContentMode::ScaleAspectFill);
    // Fill takes the larger scale, 1, so the picture stays 200 wide and sticks out by 50 on each
    // side: x is (100 - 200) / 2.
    EXPECT_EQ(view.imageRect(), (Rect{-50, 0, 200, 100}));
    view.setImage(nullptr);
    EXPECT_EQ(view.imageRect(), Rect{});
}

TEST(Button, TitlesPerStateAndActionsToALiveTarget) {
    auto button = View::make<Button>();
    EXPECT_FALSE(button->titleForState(ControlState::Normal));
    button->setTitle("Go", ControlState::Normal);
    button->setTitle("Going", ControlState::Highlighted);
    EXPECT_EQ(button->titleForState(ControlState::Highlighted), "Going");
    // No title was set for Disabled, so the one for Normal is used.
    EXPECT_EQ(button->titleForState(ControlState::Disabled), "Go");
    EXPECT_FALSE(button->sendActions());
    auto controller = std::make_shared<TwoButtonController>();
    button->addTarget(controller, "okAction:");
    EXPECT_TRUE(button->sendActions());
    EXPECT_EQ(controller->taps, 1);
    // Drops the only strong reference; if the button held one too, the controller would live on
    // and the next call would still reach it.
    controller.reset();
    EXPECT_FALSE(button->sendActions());  // the target is held weakly
}

TEST(InterfaceLoader, BuildsAndConnectsOrSaysWhy) {
    const common::ScratchDirectory dir;
    auto write = [&](const char* name, std::string_view json) {
        return dir.writeFile(name, std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
    };
    // The root names no class and is still built as a view. Its colour has no alpha digits and
    // comes out opaque.
    const auto good = write("good.json", R"({"view": {"frame": [0, 0, 100, 50], "backgroundColor": "#ff0000",
        "subviews": [{"class": "Label", "outlet": "title", "text": "Hi", "alignment": "center"},
                     {"class": "Button", "outlet": "ok", "title": "OK", "action": "okAction:"}]}})");
    auto controller = std::make_shared<TwoButtonController>();
    std::string error;
    ASSERT_TRUE(loadInterface(good, *controller, &error)) << error;
    ASSERT_TRUE(controller->view() && controller->title && controller->ok);
    EXPECT_EQ(controller->view()->subviews().size(), 2u);
    EXPECT_EQ(controller->title->text(), "Hi");
    EXPECT_EQ(controller->view()->backgroundColor(), (Color{1, 0, 0, 1}));
    EXPECT_TRUE(controller->ok->sendActions());
    EXPECT_EQ(controller->taps, 1);

    struct Case {
        const char* json;
        const char* reasonPart;
    };
    // The two outlet rows fail for different reasons: "missing" is a name the controller does not
    // know, while "title" exists but wants a Label and is offered a plain View.
    const Case cases[] = {
        {"not json", "not valid JSON"},
        {R"({"nothing": 1})", "no \"view\""},
        {R"({"view": {"class": "Slider"}})", "unknown view class"},
        {R"({"view": {"subviews": [{"class": "View", "outlet": "missing"}]}})", "no outlet \"missing\""},
        {R"({"view": {"subviews": [{"class": "View", "outlet": "title"}]}})", "no outlet \"title\" for a View"},
        {R"({"view": {"frame": [1, 2]}})", "a frame is"},
        {R"({"view": {"backgroundColor": "red"}})", "colour"},
    };
    for (const Case& c : cases) {
        // A fresh controller for each case, so that the null view() below tells about this load
        // alone.
        auto other = std::make_shared<TwoButtonController>();
        std::string reason;
        EXPECT_FALSE(loadInterface(write("bad.json", c.json), *other, &reason)) << c.json;
        EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << c.json << " -> " << reason;
        EXPECT_FALSE(other->view()) << c.json;
    }
    // What is not a regular file is never opened (a FIFO without a writer would block).
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.json").c_str(), 0600), 0);
    for (const auto& [name, says] : {std::pair{"missing.json", "No such file or directory"},
                                     std::pair{"pipe.json", "a FIFO, not a regular file"}}) {
        auto other = std::make_shared<TwoButtonController>();
        std::string reason;
        EXPECT_FALSE(loadInterface(dir.path() / name, *other, &reason)) << name;
        EXPECT_NE(reason.find((dir.path() / name).string() + ": " + says), std::string::npos) << reason;
    }
}

TEST(Snapshot, DrawsViewsInZOrderWithClipping) {
    const common::ScratchDirectory dir;
    auto root = View::make();
    root->setFrame({0, 0, 40, 20});
    root->setBackgroundColor(Color{1, 1, 1, 1});
    auto red = std::make_shared<Image>(1, 1, std::vector<std::uint8_t>{255, 0, 0, 255});
    auto blue = std::make_shared<Image>(1, 1, std::vector<std::uint8_t>{0, 0, 255, 255});
    auto front = View::make<ImageView>(red);
    auto back = View::make<ImageView>(blue);
    front->setFrame({0, 0, 20, 20});
    back->setFrame({0, 0, 40, 20});
    front->layer().zPosition = 0;
    back->layer().zPosition = -1;
    root->addSubview(front);  // added first but in front by z-position
    root->addSubview(back);
    ASSERT_TRUE(writeSnapshotPNG(*root, dir.path() / "shot.png", 1));
    const auto shot = Image::imageWithContentsOfFile(dir.path() / "shot.png");
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width(), 40u);
    ASSERT_EQ(shot->height(), 20u);
    // Rows follow each other without padding, four bytes a pixel: (30, 10) is pixel 10 * 40 + 30 =
    // 430, at byte 1720.
    auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        const auto* p = shot->rgba().data() + (y * shot->width() + x) * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // Both pictures cover this point, and the higher zPosition wins over the order of adding; at x
    // = 30 there is just the back one.
    EXPECT_EQ(pixel(10, 10), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixel(30, 10), (std::array<int, 3>{0, 0, 255}));
}

// A snapshot that cannot be written leaves the file that was there byte for
// byte and nothing beside it, and says which file and why. Full disks are
// file-size limits in a child process.
TEST(Snapshot, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    // The reference picture goes to a second directory, since the first one is listed below and
    // must hold just the two expected names.
    const common::ScratchDirectory dir, elsewhere;
    auto root = View::make();
    root->setFrame({0, 0, 40, 20});
    root->setBackgroundColor(Color{0.2, 0.4, 0.6, 1});
    ASSERT_TRUE(writeSnapshotPNG(*root, elsewhere.path() / "whole.png", 1));
    const std::uint64_t wholeSize = fs::file_size(elsewhere.path() / "whole.png");
    const std::string older = "an older picture";
    fs::create_directory(dir.path() / "folder.png");

    struct Case {
        const char* what;
        fs::path file;
        std::optional<std::uint64_t> sizeLimit;
        const char* says;
    };
    const Case cases[] = {
        {"full disk at once", dir.path() / "shot.png", 0, "File too large"},
        {"full disk halfway", dir.path() / "shot.png", wholeSize / 2, "File too large"},
        {"no such directory", dir.path() / "no-such-dir" / "shot.png", std::nullopt, "No such file or directory"},
        {"a directory at the path", dir.path() / "folder.png", std::nullopt, "directory"},
    };
    for (const Case& c : cases) {
        // Written anew for each case, and outside the limited child, so every round starts from
        // the same old file.
        tests::helpers::writeBytes(dir.path() / "shot.png", older);
        // Runs in a child process when there is a size limit and in this one otherwise. The result
        // is handed back through ChildChecks, because gtest failures recorded in a child would not
        // reach this process.
        auto attempt = [&] {
            tests::helpers::ChildChecks checks;
            Error error;
            checks.expect(!writeSnapshotPNG(*root, c.file, 1, &error), "the write fails");
            checks.expect(error.description.find(c.file.string()) != std::string::npos, "the error names the file");
            checks.expect(error.description.find(c.says) != std::string::npos, c.says);
            return checks.passed();
        };
        if (c.sizeLimit) EXPECT_EQ(tests::helpers::runWithFileSizeLimit(*c.sizeLimit, attempt), 0) << c.what;
        else EXPECT_TRUE(attempt()) << c.what;
        const auto bytes = tests::helpers::readFileBytes(dir.path() / "shot.png");
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), older) << c.what;
        std::vector<std::string> names;
        // A temporary file left behind would show up here as an extra name. Directory order is
        // unspecified, hence the sort.
        for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"folder.png", "shot.png"})) << c.what;
    }

    // A view that was given no frame is 0 x 0, which cannot make a picture, so the write is
    // refused with the size in the error.
    auto empty = View::make();
    Error error;
    EXPECT_FALSE(writeSnapshotPNG(*empty, dir.path() / "shot.png", 2, &error));
    EXPECT_NE(error.description.find("0 x 0 points"), std::string::npos) << error.description;
}

} // namespace
