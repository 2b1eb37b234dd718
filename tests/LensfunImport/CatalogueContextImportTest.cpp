// What lensfun's XML says beyond the lens records: the mounts and sensor of
// each lens, the cameras and the mounts, read into the catalogue's context.

#include "LensfunFixture.h"

#include <Common/ScratchDirectory.h>
#include <LensfunImport/LensfunImport.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using common::ScratchDirectory;
using lenticor::import::importLensfunDirectory;
using lenticor::import::importLensfunFile;
using lenticor::import::ImportResult;
using lenticor::import::LensDatabase;
using tests::helpers::writeText;

using Names = std::vector<std::string>;

// Mounts and cameras before, between and after the lenses, so that order
// across kinds and files shows.
constexpr std::string_view kAlpha = R"(<lensdatabase version="1">
    <mount>
        <name>Alpha Mount</name>
        <name lang="ru">Альфа</name>
        <compat>Generic</compat>
        <compat>M42</compat>
    </mount>
    <camera>
        <maker>Alpha Imaging Corp.</maker>
        <maker lang="en">Alpha</maker>
        <model>A-1</model>
        <model lang="de">A-Eins</model>
        <variant>4:3</variant>
        <mount>Alpha Mount</mount>
        <cropfactor>1.534</cropfactor>
    </camera>
    <lens>
        <maker>Alpha</maker>
        <model>Alpha 10-20mm f/4 Fisheye</model>
        <mount>Alpha Mount</mount>
        <mount>M42</mount>
        <cropfactor>1.5</cropfactor>
        <cropfactor>1.534</cropfactor>
        <aspect-ratio>4:3</aspect-ratio>
        <center x="-0.02" y="+0.0125"/>
        <type>equisolid</type>
    </lens>
    <camera>
        <maker>Alpha</maker>
        <model>A-2 &amp; A-2s</model>
        <mount>alphaFixed</mount>
    </camera>
    <lens>
        <maker>Alpha</maker>
        <model>Alpha 50mm f/1.8</model>
    </lens>
</lensdatabase>
)";

// The lens names its mount before the mount is declared, so reading it cannot depend on the
// declaration coming first. The aspect ratio is a plain number here, where alpha.xml writes it as
// W:H.
constexpr std::string_view kBeta = R"(<lensdatabase version="1">
    <lens>
        <maker>Beta</maker>
        <model>Beta 35mm f/2</model>
        <mount>Beta #;M</mount>
        <aspect-ratio>1.25</aspect-ratio>
    </lens>
    <mount>
        <name>Beta #;M</name>
    </mount>
</lensdatabase>
)";

TEST(CatalogueContextImport, EveryLensCameraAndMountInFileAndDocumentOrder) {
    const ScratchDirectory directory;
    // Written in reverse of the expected order: alpha's records must come first by file name, not
    // because the file was created first.
    writeText(directory.path() / "beta.xml", kBeta);
    writeText(directory.path() / "alpha.xml", kAlpha);
    const ImportResult result = importLensfunDirectory(directory.path());
    ASSERT_FALSE(result.failure) << result.failure->text();
    const LensDatabase& database = result.database;

    // One fit per lens, beside it and under the record's names.
    ASSERT_EQ(database.context.lenses.size(), database.lenses.size());
    // The two lists run in parallel: entry i of the context describes lens i of the database.
    // Whoever adds, drops or sorts lenses has to do the same on both sides.
    for (std::size_t i = 0; i < database.lenses.size(); ++i) {
        EXPECT_EQ(database.context.lenses[i].maker, database.lenses[i].maker());
        EXPECT_EQ(database.context.lenses[i].model, database.lenses[i].model());
    }
    // Two lenses from alpha.xml, then one from beta.xml.
    ASSERT_EQ(database.context.lenses.size(), 3u);
    const LTLensFit& fisheye = database.context.lenses[0];
    EXPECT_EQ(fisheye.model, "Alpha 10-20mm f/4 Fisheye");
    EXPECT_EQ(fisheye.mounts, (Names{"Alpha Mount", "M42"}));
    EXPECT_EQ(fisheye.cropFactor, 1.534f);  // the last of two
    EXPECT_EQ(fisheye.aspectRatio, 4.0f / 3.0f);
    EXPECT_EQ(fisheye.centreX, -0.02f);
    // The file writes this value with a leading plus sign, which has to be accepted.
    EXPECT_EQ(fisheye.centreY, 0.0125f);
    EXPECT_EQ(fisheye.type, "equisolid");

    // Whatever a lens leaves out stays unknown.
    const LTLensFit& bare = database.context.lenses[1];
    // Zero or an empty string stands for a value that was not given. For the crop factor and the
    // aspect ratio this is unambiguous, since a written crop factor of 0 or a ratio of 3:0 fails
    // the import; a centre of 0 reads the same whether written or left out.
    EXPECT_EQ(bare.model, "Alpha 50mm f/1.8");
    EXPECT_TRUE(bare.mounts.empty());
    EXPECT_EQ(bare.cropFactor, 0.0f);
    EXPECT_EQ(bare.aspectRatio, 0.0f);
    EXPECT_EQ(bare.centreX, 0.0f);
    EXPECT_EQ(bare.centreY, 0.0f);
    EXPECT_EQ(bare.type, "");

    // "#;" splits nothing outside the archive's index: mount names keep it.
    const LTLensFit& beta = database.context.lenses[2];
    EXPECT_EQ(beta.model, "Beta 35mm f/2");
    EXPECT_EQ(beta.mounts, (Names{"Beta #;M"}));
    EXPECT_EQ(beta.aspectRatio, 1.25f);

    ASSERT_EQ(database.context.cameras.size(), 2u);
    // The maker and model without a lang attribute are taken, although a translated one follows
    // each of them. A later element does not override here as it does for a lens's crop factor.
    const LTCameraFit& first = database.context.cameras[0];
    EXPECT_EQ(first.maker, "Alpha Imaging Corp.");
    EXPECT_EQ(first.model, "A-1");
    EXPECT_EQ(first.variant, "4:3");
    EXPECT_EQ(first.mount, "Alpha Mount");
    EXPECT_EQ(first.cropFactor, 1.534f);
    const LTCameraFit& second = database.context.cameras[1];
    EXPECT_EQ(second.maker, "Alpha");
    // The entity in the file is resolved, so the name holds a plain ampersand.
    EXPECT_EQ(second.model, "A-2 & A-2s");
    EXPECT_EQ(second.variant, "");
    EXPECT_EQ(second.mount, "alphaFixed");
    EXPECT_EQ(second.cropFactor, 0.0f);

    // Only mount elements directly under the database make records. M42, Generic and alphaFixed
    // are merely named by lenses, cameras or other mounts and add none.
    ASSERT_EQ(database.context.mounts.size(), 2u);
    EXPECT_EQ(database.context.mounts[0].name, "Alpha Mount");
    EXPECT_EQ(database.context.mounts[0].compatible, (Names{"Generic", "M42"}));
    EXPECT_EQ(database.context.mounts[1].name, "Beta #;M");
    EXPECT_TRUE(database.context.mounts[1].compatible.empty());
}

// Covers both spellings, W:H and a single number, with blanks around the numbers and the colon,
// and a ratio below one.
TEST(CatalogueContextImport, AspectRatiosAreWidthOverHeight) {
    const struct {
        std::string text;
        float ratio;
    } cases[] = {
        {"3:2", 1.5f}, {"4:3", 4.0f / 3.0f}, {"16:9", 16.0f / 9.0f}, {"1:1", 1.0f},
        {"1.5", 1.5f}, {" 2.35 : 1 ", 2.35f}, {"0.75", 0.75f},
    };
    // A directory for each case, so the import finds a single file and the one lens in it is the
    // case's own.
    for (const auto& c : cases) {
        const ScratchDirectory scratch;
        writeText(scratch.path() / "lens.xml",
                  tests::helpers::lensFileWithLine("<aspect-ratio>" + c.text + "</aspect-ratio>"));
        const ImportResult result = importLensfunDirectory(scratch.path());
        ASSERT_FALSE(result.failure) << result.failure->text();
        ASSERT_EQ(result.database.context.lenses.size(), 1u);
        // Compared with a tolerance of a few units in the last place, as dividing and parsing may
        // round differently.
        EXPECT_FLOAT_EQ(result.database.context.lenses[0].aspectRatio, c.ratio) << c.text;
    }
}

// A database file holding one `tag` element of the given body; its line
// kBodyLine is the body's first.
constexpr std::size_t kBodyLine = 3;
std::string fileWithElement(const std::string& tag, const std::string& body) {
    return "<lensdatabase version=\"1\">\n    <" + tag + ">\n" + body + "\n    </" + tag + ">\n</lensdatabase>\n";
}

// Values the context cannot take fail the whole import at their element, as
// the lenses' own do.
TEST(CatalogueContextImport, ValuesThatCannotBeTakenFailTheImportAtTheirElement) {
    // Complete on their own, so the text appended in a case is its only fault.
    const std::string lens = "<maker>Acme</maker><model>Acme 35mm f/2</model>";
    const std::string camera = "<maker>Acme</maker><model>C-1</model>";
    // Some bodies are close to valid. 1e40 is a proper number but beyond the largest float, about
    // 3.4e38. -3:-2 would divide to a plausible 1.5, so the signs of both parts count and not just
    // the quotient. The tab, NUL and U+0085 are written as character references, so they must be
    // caught after these are resolved. A comment inside the type leaves its text in two pieces,
    // which is refused instead of joined.
    const struct {
        std::string tag;
        std::string body;
        std::size_t line;
        // Searched for within the reported reason, so a case may give just the part that tells its
        // fault from others.
        std::string reason;
    } cases[] = {
        {"lens", lens + "<cropfactor>1,5</cropfactor>", kBodyLine, "<cropfactor> \"1,5\" is not a positive number"},
        {"lens", lens + "<cropfactor>0</cropfactor>", kBodyLine, "is not a positive number"},
        {"lens", lens + "<cropfactor>1e40</cropfactor>", kBodyLine, "is not a positive number"},
        {"lens", lens + "<cropfactor><b/>2</cropfactor>", kBodyLine, "<cropfactor> holds markup; a number is text only"},
        {"lens", lens + "<aspect-ratio>wide</aspect-ratio>", kBodyLine, "<aspect-ratio> \"wide\" is neither W:H"},
        {"lens", lens + "<aspect-ratio>3:0</aspect-ratio>", kBodyLine, "is neither W:H"},
        {"lens", lens + "<aspect-ratio>-3:-2</aspect-ratio>", kBodyLine, "is neither W:H"},
        {"lens", lens + "<aspect-ratio>3:2:1</aspect-ratio>", kBodyLine, "is neither W:H"},
        {"lens", lens + "<center x=\"left\"/>", kBodyLine, "attribute x=\"left\" is not a finite number"},
        {"lens", lens + "<mount>  </mount>", kBodyLine, "empty <mount>"},
        {"lens", lens + "<mount>A&#x9;B</mount>", kBodyLine, "control character U+0009"},
        {"lens", lens + "<type>a<!-- x -->b</type>", kBodyLine, "split by markup"},
        {"camera", camera + "<cropfactor>two</cropfactor>", kBodyLine, "<cropfactor> \"two\" is not a positive number"},
        {"camera", "<maker lang=\"en\">Acme</maker><model>C-1</model>", 2, "<camera> without an untranslated <maker>"},
        {"camera", "<maker>Acme</maker>", 2, "<camera> without an untranslated <model>"},
        {"camera", "<maker>Acme</maker><model>C\xff</model>", kBodyLine, "is not valid UTF-8"},
        {"camera", camera + "<variant>&#0;</variant>", kBodyLine, "holds a NUL character"},
        {"mount", "<compat>M42</compat>", 2, "<mount> without an untranslated <name>"},
        {"mount", "<name>X</name><compat>A&#x85;</compat>", kBodyLine, "control character U+0085"},
    };
    for (const auto& c : cases) {
        const ScratchDirectory scratch;
        // A good file sorted first: none of its lenses may remain.
        tests::helpers::writeLensfunFixture(scratch.path());
        // Added beside the good file, so the import has valid lenses at hand when it meets the
        // fault.
        writeText(scratch.path() / "faulty.xml", fileWithElement(c.tag, c.body));
        const ImportResult result = importLensfunDirectory(scratch.path());
        ASSERT_TRUE(result.failure.has_value()) << c.body;
        EXPECT_EQ(result.failure->place.file.filename(), "faulty.xml");
        EXPECT_EQ(result.failure->place.line, c.line) << c.body;
        EXPECT_NE(result.failure->reason.find(c.reason), std::string::npos) << result.failure->text();
        // A failed directory import returns an empty database, not the part read before the fault.
        EXPECT_TRUE(result.database.lenses.empty());
        EXPECT_TRUE(result.database.context.lenses.empty());
        EXPECT_TRUE(result.database.context.cameras.empty());
    }
}

// Elements are converted in document order: the first fault of a file is the
// one reported, whatever kind of element holds it.
TEST(CatalogueContextImport, TheFirstFaultOfAFileIsReported) {
    const ScratchDirectory scratch;
    writeText(scratch.path() / "faults.xml", "<lensdatabase>\n"
                                             "<camera><maker>A</maker><model>B</model><cropfactor>x</cropfactor></camera>\n"
                                             "<lens><maker>A</maker><model>A 50mm</model><cropfactor>y</cropfactor></lens>\n"
                                             "</lensdatabase>\n");
    const ImportResult result = importLensfunDirectory(scratch.path());
    ASSERT_TRUE(result.failure.has_value());
    EXPECT_EQ(result.failure->place.line, 2u) << result.failure->text();
}

// One file appended to a database adds its context too, or nothing at all.
TEST(CatalogueContextImport, AFileThatFailsLeavesTheContextAsItWas) {
    const ScratchDirectory scratch;
    writeText(scratch.path() / "alpha.xml", kAlpha);
    LensDatabase database;
    // The function returns the failure, if any: a false result means that the file was added.
    ASSERT_FALSE(importLensfunFile(scratch.path() / "alpha.xml", database));
    // A copy, not a reference, as the database is passed on to the next import and has to be
    // compared with its earlier state.
    const LTCatalogueContext before = database.context;

    // The mount is valid and stands before the faulty camera. An import that appended records as
    // it read them would leave Z behind and raise the mount count.
    writeText(scratch.path() / "faulty.xml", "<lensdatabase>\n<mount><name>Z</name></mount>\n"
                                             "<camera><maker>A</maker><model>B</model><cropfactor>-1</cropfactor></camera>\n"
                                             "</lensdatabase>\n");
    ASSERT_TRUE(importLensfunFile(scratch.path() / "faulty.xml", database));
    EXPECT_EQ(database.context.mounts.size(), before.mounts.size());
    EXPECT_EQ(database.context.cameras.size(), before.cameras.size());
    // The lists must still match in length after the failure, or later lenses would be paired with
    // the wrong fits.
    EXPECT_EQ(database.context.lenses.size(), database.lenses.size());

    // The database stays usable after a failure: the next good file continues the lists where
    // alpha.xml ended, with its lens at index 2 and its mount at index 1.
    writeText(scratch.path() / "beta.xml", kBeta);
    ASSERT_FALSE(importLensfunFile(scratch.path() / "beta.xml", database));
    ASSERT_EQ(database.context.lenses.size(), 3u);
    EXPECT_EQ(database.context.lenses[2].model, "Beta 35mm f/2");
    ASSERT_EQ(database.context.mounts.size(), 2u);
    EXPECT_EQ(database.context.mounts[1].name, "Beta #;M");
}

} // namespace
