// Requests that cannot be rendered or written: a one-line reason, and nothing
// left behind.
#include "RenderFixture.h"
#include "SyntheticPictures.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

using namespace render;
using namespace tests::render;

namespace fs = std::filesystem;

// Lists the bare names directly inside `directory`, without descending into subdirectories. The
// iterator gives them in an unspecified order, so comparing the result with a list of two or more
// names would need a sort first.
std::vector<std::string> namesIn(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    return names;
}

TEST_F(RenderTest, RefusesARequestWithoutItsParts) {
    // Never given any data, so it has no visible area; it stands in for a real object in the cases
    // that need a non-null pointer.
    DVKRawDevelop notUnpacked;
    const std::uint16_t someSamples[4] = {};
    struct Case {
        const char* name;
        RenderRequest request;
        const char* reason;
    };
    // Fills in valid white balance each time, so a refusal can only come from the part the case
    // leaves out.
    const auto requestOf = [](const DVKRawDevelop* develop, const std::uint16_t* sensor) {
        RenderRequest request;
        request.develop = develop;
        request.sensor = sensor;
        request.whiteBalance = simd_float4{{1, 1, 1, 1}};
        return request;
    };
    const Case cases[] = {
        {"no develop object", requestOf(nullptr, someSamples), "no develop object"},
        {"no sensor buffer", requestOf(&notUnpacked, nullptr), "no sensor buffer"},
        {"not unpacked", requestOf(&notUnpacked, someSamples), "no visible area"},
    };
    for (const Case& c : cases) {
        const RenderOutcome outcome = renderToPng(c.request, output().string());
        EXPECT_FALSE(outcome.ok) << c.name;
        // A substring match, so the message may say more around the reason; the check after it
        // keeps the whole message on one line.
        EXPECT_NE(outcome.error.find(c.reason), std::string::npos) << c.name << ": " << outcome.error;
        EXPECT_EQ(outcome.error.find('\n'), std::string::npos) << c.name;
    }
    EXPECT_TRUE(namesIn(directory().path()).empty());
}

TEST_F(RenderTest, RefusesWhiteBalanceThatIsNotPositive) {
    auto d = tests::helpers::bayerDng();
    // One bad value per channel: zero in the first, a negative in the second, NaN in the third.
    // NaN compares false with everything, so a test for `<= 0` alone would let it through.
    for (const simd_float4 balance : {simd_float4{{0, 1, 1, 1}}, simd_float4{{1, -1, 1, 1}}, simd_float4{{1, 1, std::numeric_limits<float>::quiet_NaN(), 1}}}) {
        const auto rendering = render(d, std::nullopt, balance);
        EXPECT_FALSE(rendering.outcome.ok);
        EXPECT_NE(rendering.outcome.error.find("white-balance"), std::string::npos) << rendering.outcome.error;
    }
    EXPECT_TRUE(namesIn(directory().path()).empty());
}

// Renders the Bayer fixture to `path`.
RenderOutcome renderTo(const fs::path& path) {
    // The request holds a plain pointer to this object, so it has to live until `renderToPng`
    // returns.
    DVKRawDevelop develop;
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
        tests::helpers::writeDng(tests::helpers::bayerDng()));
    if (!develop.setupWithRawData(bytes)) return {};
    RenderRequest request;
    request.develop = &develop;
    // Unpacking comes after the setup has accepted the bytes. A null result is not checked here
    // but passed on in the request.
    request.sensor = develop.unpack();
    request.whiteBalance = simd_float4{{1, 1, 1, 1}};
    return renderToPng(request, path.string());
}

TEST_F(RenderTest, AnUnwritablePathFailsAndLeavesNothingBehind) {
    // The parent directory does not exist. The empty listing below shows that neither it nor a
    // partial file was created.
    const fs::path missing = directory().path() / "missing" / "developed.png";
    RenderOutcome outcome = renderTo(missing);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find(missing.string()), std::string::npos) << outcome.error;
    EXPECT_TRUE(namesIn(directory().path()).empty());

    // A directory in the way stays as it was, without a temporary file beside it.
    const fs::path inTheWay = directory().path() / "developed.png";
    fs::create_directory(inTheWay);
    outcome = renderTo(inTheWay);
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(fs::is_directory(inTheWay));
    // Comparing the full listing, not just looking for the directory, is what catches a leftover
    // temporary file under whatever name.
    EXPECT_EQ(namesIn(directory().path()), std::vector<std::string>{"developed.png"});
}

TEST_F(RenderTest, ReplacesAnOldPictureWhole) {
    {
        // The inner scope closes the stream, so the old text is on disk before the rendering
        // starts.
        std::ofstream old(output());
        old << "an old picture";
    }
    const RenderOutcome outcome = renderTo(output());
    ASSERT_TRUE(outcome.ok) << outcome.error;
    // The old content was plain text, so a picture that decodes at the expected width must be the
    // new one.
    const auto picture = readPng(output());
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, 64u);
    EXPECT_EQ(namesIn(directory().path()), std::vector<std::string>{"developed.png"});
}

TEST_F(RenderTest, ReportsProgressFromStartToDone) {
    DVKRawDevelop develop;
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
        tests::helpers::writeDng(tests::helpers::bayerDng()));
    ASSERT_TRUE(develop.setupWithRawData(bytes));
    std::vector<std::pair<double, std::string>> reports;
    RenderRequest request;
    request.develop = &develop;
    request.sensor = develop.unpack();
    request.whiteBalance = simd_float4{{1, 1, 1, 1}};
    // Stores the stage as a `std::string`, since the view need not stay valid after the callback
    // returns.
    request.progress = [&](double fraction, std::string_view stage) { reports.emplace_back(fraction, stage); };
    ASSERT_TRUE(renderToPng(request, output().string()).ok);
    // Start, done and at least one report between them; stopping here also keeps `front()` and
    // `back()` off an empty vector.
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front().first, 0.0);
    EXPECT_EQ(reports.back(), (std::pair<double, std::string>{1.0, "done"}));
    // Equal neighbours pass: 0, 0.5, 0.5, 1 is accepted, 0, 0.5, 0.4, 1 is not.
    for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].first, reports[i - 1].first);
}

} // namespace
