// The check every program makes before writing: an output that is one of its
// own inputs, by whatever name, is refused.

#include <Common/OutputClash.h>
#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(OutputClash, TheSameFileByAnyNameIsAClash) {
    const common::ScratchDirectory scratch("common-test");
    const auto at = [&](const std::string& name) { return (scratch.path() / name).string(); };
    std::ofstream(at("shot.raw")) << "raw";
    std::ofstream(at("other.raw")) << "raw";  // same content, another file
    std::ofstream(at("archive.bin")) << "lenses";
    fs::create_hard_link(at("shot.raw"), at("hard.jpg"));
    fs::create_symlink("shot.raw", at("soft.jpg"));
    fs::create_symlink("soft.jpg", at("chain.jpg"));
    fs::create_directory(at("sub"));
    fs::create_symlink("../archive.bin", at("sub/up.bin"));

    const std::vector<std::string> inputs = {at("shot.raw"), at("archive.bin"), at("missing.raw")};
    const struct {
        std::string output;
        std::optional<std::string> clashesWith;
    } cases[] = {
        {at("shot.raw"), at("shot.raw")},
        {at("hard.jpg"), at("shot.raw")},
        {at("soft.jpg"), at("shot.raw")},
        {at("chain.jpg"), at("shot.raw")},
        {at("sub/../shot.raw"), at("shot.raw")},
        {at("sub/up.bin"), at("archive.bin")},
        {at("other.raw"), std::nullopt},
        {at("new.jpg"), std::nullopt},      // not there yet
        {at("missing.raw"), std::nullopt},  // an input that does not exist clashes with nothing
        {at("sub"), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto problem = common::outputClashProblem(c.output, inputs);
        ASSERT_EQ(problem.has_value(), c.clashesWith.has_value()) << c.output << ": " << problem.value_or("");
        if (!problem) continue;
        EXPECT_NE(problem->find(c.output), std::string::npos) << *problem;
        EXPECT_NE(problem->find(*c.clashesWith), std::string::npos) << *problem;
    }
    // A link to an input given as the input is that input too.
    const std::vector<std::string> linkedInput = {at("soft.jpg")};
    EXPECT_TRUE(common::outputClashProblem(at("shot.raw"), linkedInput).has_value());
    EXPECT_FALSE(common::outputClashProblem(at("shot.raw"), {}).has_value());
}

} // namespace
