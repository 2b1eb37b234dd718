/*
 * Takes the share extension's action screen from received attachments to copied files and the link
 * that opens the app. A table of scenarios runs through one parameterised test, which builds real
 * files, presents them, waits for loading, and then derives the expected previews and copies from
 * the URLs the controller reports. The single tests cover what the table cannot: taps while
 * loading is held open by a promise, repeated taps, hostile names and links, and the localised
 * texts.
 */
#include "ExtensionFixture.h"

#include <Platform/Bundle.h>
#include <Platform/DispatchQueue.h>
#include <Platform/StringFormat.h>
#include <Platform/ImageView.h>
#include <Platform/TypeIdentifier.h>

#include "ImageFiles.h"

#include <future>
#include <map>
#include <set>

#include <sys/stat.h>

namespace {

using namespace platform;
using namespace std::chrono_literals;
using tests::sharebridge::ExtensionFixture;
namespace helpers = tests::helpers;

// The first four kinds deliver a file's path, whether or not it holds a picture; the last four
// deliver no file, so they add nothing to the count in the title.
enum class Kind { JPEG, PNG, Undecodable, Fifo, MemoryImage, Text, Nothing, Failure };

struct Attachment {
    Kind kind;
    std::string path;  // relative to the scratch directory, for files
};

// One row of the table: what is shared, which names already lie in the import directory with which
// content, and the texts and link target that must result. `name` also becomes the test's name, so
// it must stay unique after its punctuation is replaced.
struct Scenario {
    const char* name;
    std::vector<Attachment> attachments;
    std::map<std::string, std::string> leftFromEarlierImport;
    const char* title;
    const char* importTitle;
    const char* target;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Scenario's namespace;
// without it a failure would print the struct in a generic form.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

// The title counts files received, not pictures decoded: a broken one of three still gives "Edit 3
// Photos", while four attachments without a file give 0. Zero takes the plural title and the batch
// button, yet its link goes to the editor; the batch target appears from two files on.
const Scenario scenarios[] = {
    {"one image", {{Kind::JPEG, "a.jpg"}}, {}, "Edit Photo", "Edit", "editor"},
    {"two images", {{Kind::JPEG, "a.jpg"}, {Kind::PNG, "b.png"}}, {}, "Edit 2 Photos", "Batch Edit", "batch"},
    {"five images",
     {{Kind::JPEG, "1.jpg"}, {Kind::PNG, "2.png"}, {Kind::JPEG, "3.jpg"}, {Kind::PNG, "4.png"}, {Kind::JPEG, "5.jpg"}},
     {}, "Edit 5 Photos", "Batch Edit", "batch"},
    {"none usable",
     {{Kind::Text, ""}, {Kind::MemoryImage, ""}, {Kind::Nothing, ""}, {Kind::Failure, ""}},
     {}, "Edit 0 Photos", "Batch Edit", "editor"},
    {"undecodable one of three",
     {{Kind::JPEG, "a.jpg"}, {Kind::Undecodable, "broken.jpg"}, {Kind::PNG, "c.png"}},
     {}, "Edit 3 Photos", "Batch Edit", "batch"},
    {"same name twice", {{Kind::JPEG, "x/same.jpg"}, {Kind::PNG, "y/same.jpg"}}, {}, "Edit 2 Photos", "Batch Edit", "batch"},
    // Never opened, so nothing waits for a writer: no preview in its slot, no copy.
    {"a FIFO among the images",
     {{Kind::JPEG, "a.jpg"}, {Kind::Fifo, "pipe.jpg"}, {Kind::PNG, "c.png"}},
     {}, "Edit 3 Photos", "Batch Edit", "batch"},
    {"name left from an earlier import",
     {{Kind::JPEG, "a.jpg"}, {Kind::PNG, "b.png"}},
     {{"a.jpg", "earlier import"}}, "Edit 2 Photos", "Batch Edit", "batch"},
};

class ImportScenario : public ExtensionFixture, public ::testing::WithParamInterface<Scenario> {
protected:
    // Creates the attachment's file and notes in the two sets what the test must expect of it, so
    // it has to run for all attachments before the expectations are built. The index goes into
    // size and colour, making the files of one scenario differ: in "same name twice" the first is
    // a 30 x 20 JPEG and the second a 20 x 31 PNG, so their bytes show which one was copied.
    std::shared_ptr<ItemProvider> provider(const Attachment& a, int index) {
        const auto path = file(a.path);
        if (!a.path.empty()) std::filesystem::create_directories(path.parent_path());
        const auto colour = helpers::RGB{static_cast<std::uint8_t>(40 * index), 100, 200};
        switch (a.kind) {
        case Kind::JPEG: helpers::writeJPEG(path, 30 + index, 20, colour); return ItemProvider::forFile(path);
        case Kind::PNG: helpers::writePNG(path, 20, 30 + index, colour); return ItemProvider::forFile(path);
        case Kind::Undecodable:
            undecodable.insert(path.string());
            // The space after \xE0 also ends the hex escape; a "d" directly behind it would be
            // read as one more hex digit.
            helpers::writeBytes(path, "\xFF\xD8\xFF\xE0 damaged");
            return ItemProvider::forFile(path);
        case Kind::Fifo:
            // A FIFO goes into both sets: it gives neither a preview nor a copy. Opening one for
            // reading blocks until a writer comes, so the test must not read it either.
            undecodable.insert(path.string());
            notCopied.insert(path.string());
            EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
            return ItemProvider::forFile(path);
        case Kind::MemoryImage:
            return ItemProvider::forImage(std::make_shared<Image>(1, 1, std::vector<std::uint8_t>(4, 255)));
        case Kind::Text: return ItemProvider::forData({'h', 'i'}, std::string(types::plainText));
        case Kind::Nothing: return ItemProvider::delivering(std::string(types::image), std::nullopt);
        case Kind::Failure: return ItemProvider::delivering(std::string(types::image), Error{"test", 1, "no"});
        }
        return nullptr;
    }

    // Full paths of the files that get no preview. A damaged file is in this set only, because it
    // is still copied byte for byte.
    std::set<std::string> undecodable;
    std::set<std::string> notCopied;
};

TEST_P(ImportScenario, ScreenImportAndLink) {
    const Scenario& s = GetParam();
    std::vector<std::shared_ptr<ItemProvider>> attachments;
    for (std::size_t i = 0; i < s.attachments.size(); ++i) attachments.push_back(provider(s.attachments[i], static_cast<int>(i)));
    std::filesystem::create_directories(importDirectory());
    for (const auto& [name, content] : s.leftFromEarlierImport) helpers::writeBytes(importDirectory() / name, content);
    // `remove` takes away just the last directory, and only an empty one; its parents remain.
    if (s.leftFromEarlierImport.empty()) std::filesystem::remove(importDirectory());  // the import must create it

    present(std::move(attachments));
    waitUntilReady();
    // Read only after waitUntilReady, as the optional is still empty while loading. The order of
    // these URLs decides both the preview slots and which of two equal names is copied.
    const auto& urls = *controller->imageURLs();

    EXPECT_EQ(controller->titleLabel()->text(), s.title);
    EXPECT_EQ(controller->importButton()->titleForState(ControlState::Normal), s.importTitle);
    EXPECT_EQ(controller->cancelButton()->titleForState(ControlState::Normal), "Cancel");

    // The preview: one full-size view with square corners, or a stack whose
    // slots follow the order of arrival, an undecodable image leaving its slot empty.
    const auto content = controller->contentView();
    const Rect bounds{0, 0, content->frame().width, content->frame().height};
    std::vector<std::tuple<double, double, double>> expected;  // inset, z-position, corner radius
    if (urls.size() == 1) {
        expected.emplace_back(0, 0, 0);
    } else {
        // The slot number counts undecodable images too. With the middle one of three broken, the
        // views have insets 0 and 20 and z-positions 0 and -2; five images give three views.
        for (std::size_t i = 0; i < std::min<std::size_t>(urls.size(), 3); ++i)
            if (!undecodable.count(urls[i].path())) expected.emplace_back(10.0 * static_cast<double>(i), -static_cast<double>(i), 8);
    }
    // Must be an ASSERT, because the loop below indexes the subviews by the expected count.
    ASSERT_EQ(content->subviews().size(), expected.size());
    for (std::size_t v = 0; v < expected.size(); ++v) {
        // The cast to a reference throws if a subview is of another type, which fails the test.
        const auto& view = dynamic_cast<const ImageView&>(*content->subviews()[v]);
        const auto [inset, z, radius] = expected[v];
        EXPECT_EQ(view.frame(), (Rect{inset, inset, bounds.width - 2 * inset, bounds.height - 2 * inset})) << v;
        EXPECT_EQ(view.layer().zPosition, z) << v;
        EXPECT_EQ(view.layer().cornerRadius, radius) << v;
        EXPECT_EQ(view.contentMode(), ContentMode::ScaleAspectFit);
        EXPECT_TRUE(view.clipsToBounds());
        EXPECT_TRUE(view.image());
    }

    tapImport();
    // The first file of each name is copied unless the name was already taken.
    std::map<std::string, std::string> expectedFiles = s.leftFromEarlierImport;
    // try_emplace keeps an entry that exists, so both the earlier import's content and the first
    // of two equal names win. The notCopied test comes first so that contentOf never opens the
    // FIFO, which would hang here.
    for (const URL& url : urls)
        if (!notCopied.count(url.path())) expectedFiles.try_emplace(url.lastPathComponent(), contentOf(url.path()));
    std::vector<std::string> names;
    for (const auto& [name, bytes] : expectedFiles) {
        names.push_back(name);
        EXPECT_EQ(contentOf(importDirectory() / name), bytes) << name;
    }
    // The map yields its names in sorted order, so importedNames has to be sorted as well.
    EXPECT_EQ(importedNames(), names);
    EXPECT_EQ(context->openedURLs(), std::vector{*URL::URLWithString(std::string("tovrascheme://extension?target=") + s.target)});
    EXPECT_EQ(logMessages(), (std::vector<std::string>{
                                 "extension",
                                 "fun=-[ActionViewController importAction:]_block_invoke after completion. success=1"}));
    // Importing leaves the request open; in these tests only Cancel completes it.
    EXPECT_FALSE(context->isRequestCompleted());
}

INSTANTIATE_TEST_SUITE_P(Sharebridge, ImportScenario, ::testing::ValuesIn(scenarios),
                         [](const auto& param) {
                             // GoogleTest accepts no spaces in parameter names, so "two images"
                             // becomes "two_images". The cast to unsigned char is needed because
                             // isalnum is undefined for negative values.
                             std::string name = param.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST_F(ExtensionFixture, StackKeepsTheSlotOfAnUndecodableImage) {
    helpers::writeJPEG(file("a.jpg"), 8, 8, {0, 0, 0});
    helpers::writeBytes(file("bad.jpg"), "not an image");
    helpers::writePNG(file("c.png"), 8, 8, {0, 0, 0});
    present({});
    waitUntilReady();
    // Four URLs with a limit of 3: the broken second one uses up its slot, and the fourth gets
    // none although a place stayed empty. That leaves slots 0 and 2, with constraints of 0 and 20.
    controller->displayStackedImages(
        {URL::fileURLWithPath(file("a.jpg").string()), URL::fileURLWithPath(file("bad.jpg").string()),
         URL::fileURLWithPath(file("c.png").string()), URL::fileURLWithPath(file("a.jpg").string())},
        3);
    const auto& views = controller->contentView()->subviews();
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0]->constraints().front().constant(), 0);
    EXPECT_EQ(views[1]->constraints().front().constant(), 20);
    EXPECT_EQ(views[1]->layer().zPosition, -2);
    // A limit of 0 shows nothing, and the views of the call before are gone.
    controller->displayStackedImages({URL::fileURLWithPath(file("a.jpg").string())}, 0);
    EXPECT_TRUE(controller->contentView()->subviews().empty());
}

TEST_F(ExtensionFixture, ImportWhileLoadingCopiesNothingAndOpensTheEditor) {
    helpers::writeJPEG(file("a.jpg"), 8, 8, {0, 0, 0});
    auto gate = std::make_shared<std::promise<void>>();
    // The loader blocks on this future until the test fulfils the promise, which keeps the screen
    // in its loading state for as long as the checks need. A shared future can be captured by
    // copy.
    auto opened = gate->get_future().share();
    const URL url = URL::fileURLWithPath(file("a.jpg").string());
    present({std::make_shared<ItemProvider>(std::string(types::jpeg), [opened, url] {
        opened.wait();
        return LoadResult{Item{url}, std::nullopt};
    })});
    // Even with the main queue drained no URLs may have arrived, since the loader is still
    // waiting. A tap now creates the import directory but leaves it empty.
    MainQueue::main().drain();
    EXPECT_FALSE(controller->imageURLs());
    tapImport();
    EXPECT_TRUE(importedNames().empty());
    EXPECT_TRUE(std::filesystem::is_directory(importDirectory()));
    EXPECT_EQ(context->openedURLs(), std::vector{*URL::URLWithString("tovrascheme://extension?target=editor")});

    // Has to come before waitUntilReady, as the load cannot finish while the gate is shut. The
    // early tap must not keep the late result from reaching the title.
    gate->set_value();
    waitUntilReady();
    EXPECT_EQ(controller->titleLabel()->text(), "Edit Photo");
}

TEST_F(ExtensionFixture, ImportTwiceCopiesOnceAndOpensTheLinkAgain) {
    helpers::writeJPEG(file("a.jpg"), 8, 8, {0, 0, 0});
    helpers::writePNG(file("b.png"), 8, 8, {0, 0, 0});
    present({ItemProvider::forFile(file("a.jpg")), ItemProvider::forFile(file("b.png"))}, false);
    waitUntilReady();
    tapImport();
    const auto first = contentOf(importDirectory() / "a.jpg");
    // Without this change a second copy would have the same bytes and go unnoticed.
    helpers::writeJPEG(file("a.jpg"), 9, 9, {255, 0, 0});  // the source changes between taps
    tapImport();
    EXPECT_EQ(importedNames(), (std::vector<std::string>{"a.jpg", "b.png"}));
    EXPECT_EQ(contentOf(importDirectory() / "a.jpg"), first);
    const auto batch = *URL::URLWithString("tovrascheme://extension?target=batch");
    EXPECT_EQ(context->openedURLs(), (std::vector{batch, batch}));
    const auto log = logMessages();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[3], "fun=-[ActionViewController importAction:]_block_invoke after completion. success=0");
}

TEST_F(ExtensionFixture, CancelEndsTheRequestWithNoItems) {
    auto gate = std::make_shared<std::promise<void>>();
    auto opened = gate->get_future().share();
    present({std::make_shared<ItemProvider>(std::string(types::image), [opened] {
        opened.wait();
        return LoadResult{};
    })});
    // The gate is still shut, so this tap surely falls into the loading. The load that ends
    // afterwards must neither import nor open anything, and a second tap completes the request
    // again, hence the count of 2.
    tapCancel();  // while loading
    EXPECT_TRUE(context->isRequestCompleted());
    EXPECT_TRUE(context->returnedItems().empty());
    gate->set_value();
    waitUntilReady();
    tapCancel();
    EXPECT_EQ(context->completionCount(), 2u);
    EXPECT_TRUE(importedNames().empty());
    EXPECT_TRUE(context->openedURLs().empty());
}

// A received name that could leave the import directory, or a URL that is not
// a file, copies nothing; an existing link in the directory is not followed.
TEST_F(ExtensionFixture, UnsafeNamesAndLinksCopyNothing) {
    std::filesystem::create_directories(file("src/sub"));
    helpers::writeJPEG(file("src/photo.jpg"), 8, 8, {0, 0, 0});
    helpers::writeBytes(file("outside.txt"), "precious");
    std::filesystem::create_directories(importDirectory());
    // The link carries the name of a received photo and points outside the import directory. A
    // copy that followed it would overwrite "precious".
    std::filesystem::create_symlink(file("outside.txt"), importDirectory() / "photo.jpg");
    const std::string src = URL::fileURLWithPath(file("src").string()).absoluteString();
    const std::string localPath = URL::fileURLWithPath(file("src/photo.jpg").string()).path();
    const std::vector<std::string> received = {
        src + "/sub/..",                            // ".."
        src + "/sub/.",                             // "."
        "file:///",                                 // "/"
        "file://",                                  // ""
        src + "/a%00b.jpg",                         // a NUL in the name
        "https://example.com" + localPath,          // not a file, though its path names one here
        src + "/photo.jpg",                         // the name is taken by a symbolic link
    };
    std::vector<std::shared_ptr<ItemProvider>> attachments;
    for (const auto& text : received) {
        const auto url = URL::URLWithString(text);
        ASSERT_TRUE(url) << text;
        // Declared as images so that the URLs are offered like real pictures and only their names
        // or schemes can stop the copy.
        attachments.push_back(ItemProvider::forURL(*url, std::string(types::image)));
    }
    present(std::move(attachments));
    waitUntilReady();
    tapImport();

    EXPECT_EQ(importedNames(), std::vector<std::string>{"photo.jpg"});
    EXPECT_TRUE(std::filesystem::is_symlink(importDirectory() / "photo.jpg"));
    EXPECT_EQ(contentOf(file("outside.txt")), "precious");
    std::set<std::string> scratchEntries;
    // Lists just the top level of the scratch directory, where a name such as ".." could have left
    // something. The set makes the comparison independent of the iteration order, which is
    // unspecified.
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
        scratchEntries.insert(entry.path().filename().string());
    EXPECT_EQ(scratchEntries, (std::set<std::string>{"container", "outside.txt", "src"}));
    // All the same the target is batch: it follows from the URLs received, not from the files
    // copied.
    EXPECT_EQ(context->openedURLs(), std::vector{*URL::URLWithString("tovrascheme://extension?target=batch")});

    // Only files are previewed.
    controller->displayStackedImages({*URL::URLWithString("https://example.com" + localPath),
                                      URL::fileURLWithPath(localPath)}, 3);
    // The web URL leaves slot 0 empty, so the file stands in slot 1 with z-position -1.
    ASSERT_EQ(controller->contentView()->subviews().size(), 1u);
    EXPECT_EQ(controller->contentView()->subviews()[0]->layer().zPosition, -1);
}

TEST_F(ExtensionFixture, GermanTextsAndAMissingTableShowingKeys) {
    // The bundle is set before present so that the screen takes its texts from it.
    Bundle::setMainBundle(SHAREBRIDGE_BUNDLE_DIR, {"de"});
    present({});
    waitUntilReady();
    EXPECT_EQ(controller->titleLabel()->text(), "0 Fotos bearbeiten");
    EXPECT_EQ(controller->importButton()->titleForState(ControlState::Normal), "Stapelbearbeitung");
    EXPECT_EQ(controller->cancelButton()->titleForState(ControlState::Normal), "Abbrechen");

    // With no table to look in, the keys themselves appear. "EditMultipleFmt" has no placeholder,
    // so no count shows, and "Batch" differs from the English text "Batch Edit", which proves that
    // the key is shown.
    Bundle::setMainBundle(scratch.path(), {"en"});  // a bundle without tables
    present({});
    waitUntilReady();
    EXPECT_EQ(controller->titleLabel()->text(), "EditMultipleFmt");
    EXPECT_EQ(controller->importButton()->titleForState(ControlState::Normal), "Batch");
    EXPECT_EQ(controller->cancelButton()->titleForState(ControlState::Normal), "Cancel");
}

TEST(SharebridgeStrings, EveryLanguageHasTheFiveKeysAndOneCountPlaceholder) {
    for (const char* language : {"en", "de"}) {
        const Bundle bundle(SHAREBRIDGE_BUNDLE_DIR, {language});
        // The fallback "<missing>" comes back only for a key the table lacks, which tells a gap
        // from a text that happens to equal its key.
        for (const char* key : {"EditSingle", "EditMultipleFmt", "Edit", "Batch", "Cancel"})
            EXPECT_NE(bundle.localizedStringForKey(key, "<missing>"), "<missing>") << language << ' ' << key;
        const std::string format = bundle.localizedStringForKey("EditMultipleFmt", "");
        // The first and last finds agree when the number occurs once, but also when it does not
        // occur at all, both being npos; the next line rules that out.
        EXPECT_EQ(formatWithCount(format, 4242).find("4242"), formatWithCount(format, 4242).rfind("4242")) << language;
        EXPECT_NE(formatWithCount(format, 4242).find("4242"), std::string::npos) << language;
        EXPECT_EQ(std::count(format.begin(), format.end(), '%'), 1) << language;
    }
}

} // namespace
