// lensfun's XML read into lens records, written to an archive and read back
// through the catalogue's own queries.

#include "LensfunFixture.h"

#include <Common/ScratchDirectory.h>
#include <LensfunImport/LensfunImport.h>
#include <Lenticor/Lenticor.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using common::ScratchDirectory;
using lenticor::import::importLensfunDirectory;
using lenticor::import::ImportResult;
using namespace tests::helpers;

// An absent list becomes an empty one, so that a comparison fails with both values printed instead
// of dereferencing an empty optional.
std::vector<float> termsOf(const std::optional<std::vector<float>>& terms) { return terms.value_or(std::vector<float>{}); }

// Each test gets a fixture object of its own, and with it its own directory. That directory is
// both the database that is imported and the place of the archive; the archive's .lca extension
// keeps it apart from the *.xml files.
class LensfunImport : public testing::Test {
protected:
    // Members are initialised in the order of their declaration, and archive calls
    // directory.path(), so directory has to stay first.
    ScratchDirectory directory;
    std::filesystem::path archive = directory.path() / "lenses.lca";

    // Imports the fixture and writes it to `archive`.
    ImportResult importFixture() {
        writeLensfunFixture(directory.path());
        ImportResult result = importLensfunDirectory(directory.path());
        // After a failed import no archive is written, so a test has to check the failure before
        // it opens the archive.
        if (!result.failure) {
            const LTArchiveOutcome outcome = LTLenticor(archive.string()).archiveLensesWithOutcome(result.database.lenses);
            // ASSERT cannot be used in a function that returns a value. A failed write is
            // therefore only recorded here, and the test goes on to its own queries.
            EXPECT_TRUE(outcome.written()) << outcome.message;
        }
        return result;
    }
};

TEST_F(LensfunImport, EveryLensReachesTheArchiveUnderItsUntranslatedNames) {
    const ImportResult result = importFixture();
    ASSERT_FALSE(result.failure) << result.failure->text();
    EXPECT_EQ(result.database.fileCount, 2u);
    // Two lenses are needed before places[0] and places[1] are read; place i belongs to lens i.
    ASSERT_EQ(result.database.lenses.size(), 2u);
    // Places point at the <lens> elements, for messages about a lens.
    EXPECT_EQ(result.database.places[0].file.filename(), "acme.xml");
    EXPECT_EQ(result.database.places[0].line, 6u);
    EXPECT_EQ(result.database.places[1].file.filename(), "bolt.xml");

    // This object is separate from the one that wrote the archive, so what it answers has to come
    // from the file.
    const LTLenticor catalogue(archive.string());
    EXPECT_EQ(catalogue.allMakers(), (std::vector<std::string>{"Acme", "Bolt"}));
    const auto acme = catalogue.lensesWithMaker("Acme");
    ASSERT_TRUE(acme.has_value());
    ASSERT_EQ(acme->size(), 1u);
    EXPECT_EQ(acme->front().model, "Acme Zoom 24-70mm f/2.8");
    const auto bolt = catalogue.lensesWithMaker("Bolt");
    ASSERT_TRUE(bolt.has_value());
    ASSERT_EQ(bolt->size(), 1u);
    EXPECT_EQ(bolt->front().model, "Bolt Prime 50mm f/1.8");
    // The answer for an unknown maker is a present but empty list. A nullopt would be unequal to
    // the empty vector and fail here.
    EXPECT_EQ(catalogue.lensesWithMaker("Болт"), std::vector<LTLensEntry>{});
}

// Model codes and term order as lensfun's C interface numbers them; the
// archive carries them unchanged.
TEST_F(LensfunImport, CalibrationsKeepLensfunModelCodesAndTermOrder) {
    // The result is dropped at once: the rest of the test reads only what reached the archive.
    ASSERT_FALSE(importFixture().failure);
    // The query leaves out the "Acme" that the stored model starts with, so the lookup has to
    // bridge that difference.
    const auto lens = LTLenticor(archive.string()).findLensWithLensMaker("Acme", "Zoom 24-70mm f/2.8");
    ASSERT_TRUE(lens.has_value());
    EXPECT_EQ(lens->model(), "Acme Zoom 24-70mm f/2.8");
    EXPECT_EQ(lens->minFocal(), 24.0f);
    EXPECT_EQ(lens->maxFocal(), 70.0f);
    // The apertures are f-numbers, so the minimum is the widest opening.
    EXPECT_EQ(lens->minAperture(), 2.8f);
    EXPECT_EQ(lens->maxAperture(), 22.0f);

    // The poly5 model of the second <calibration> replaces the poly3 one at
    // the same focal length, in its place.
    ASSERT_TRUE(lens->distortionCorr().has_value());
    const auto& distortion = *lens->distortionCorr();
    // Two entries from three models given: the replaced poly3 does not remain as a third. The
    // index accesses below rely on this size.
    ASSERT_EQ(distortion.size(), 2u);
    EXPECT_EQ(distortion[0].model(), 3); // ptlens
    EXPECT_EQ(distortion[0].focal(), 24.0f);
    // The measured focal length is kept beside the nominal 24, which remains the calibration
    // point.
    EXPECT_EQ(distortion[0].realFocal(), 24.6f);
    // The list has five terms whatever the model uses. Here ptlens fills three and poly5 below
    // fills two; the rest are zeros.
    EXPECT_EQ(termsOf(distortion[0].terms()), (std::vector<float>{0.01f, -0.02f, 0.03f, 0, 0}));
    EXPECT_EQ(distortion[1].model(), 2); // poly5
    EXPECT_EQ(distortion[1].focal(), 50.0f);
    EXPECT_EQ(distortion[1].realFocal(), 50.0f); // no measured focal length: the nominal one
    EXPECT_EQ(termsOf(distortion[1].terms()), (std::vector<float>{-0.005f, 0.0007f, 0, 0, 0}));

    ASSERT_TRUE(lens->tcaCorr().has_value());
    const auto& tca = *lens->tcaCorr();
    ASSERT_EQ(tca.size(), 2u);
    EXPECT_EQ(tca[0].model(), 2); // poly3: vr, vb, cr, cb, br, bb
    // TCA lists have twelve terms. poly3 fills the first six, alternating between red and blue.
    EXPECT_EQ(termsOf(tca[0].terms()),
              (std::vector<float>{1.0002f, 0.9998f, 0.001f, -0.001f, 0.0001f, -0.0002f, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(tca[1].model(), 1); // linear: kr, kb; kb left out means 1
    EXPECT_EQ(tca[1].focal(), 70.0f);
    // The linear terms are scale factors, so the neutral default is 1; a 0 for the missing kb
    // would shrink the blue channel to nothing.
    EXPECT_EQ(termsOf(tca[1].terms()), (std::vector<float>{1.0004f, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    ASSERT_TRUE(lens->vignettingCorr().has_value());
    ASSERT_EQ(lens->vignettingCorr()->size(), 1u);
    const LTLensCalibVignettingAttr& vignetting = lens->vignettingCorr()->front();
    EXPECT_EQ(vignetting.model(), 1); // pa
    EXPECT_EQ(vignetting.focal(), 24.0f);
    EXPECT_EQ(vignetting.aperture(), 2.8f);
    EXPECT_EQ(vignetting.distance(), 10.0f);
    EXPECT_EQ(termsOf(vignetting.terms()), (std::vector<float>{-0.5f, 0.2f, -0.1f}));
}

// With no calibration to draw on, "50mm" gives both ends of the focal range and "f/1.8" the
// smallest f-number.
TEST_F(LensfunImport, LensWithoutCalibrationsTakesItsRangesFromItsName) {
    ASSERT_FALSE(importFixture().failure);
    const auto lens = LTLenticor(archive.string()).findLensWithLensMaker("Bolt", "Prime 50mm f/1.8");
    ASSERT_TRUE(lens.has_value());
    EXPECT_EQ(lens->maker(), "Bolt");
    EXPECT_EQ(lens->model(), "Bolt Prime 50mm f/1.8");
    EXPECT_EQ(lens->minFocal(), 50.0f);
    EXPECT_EQ(lens->maxFocal(), 50.0f);
    EXPECT_EQ(lens->minAperture(), 1.8f);
    EXPECT_EQ(lens->maxAperture(), 0.0f); // a name never tells the biggest f-number
    // Absent lists come back from the archive as absent, not as present and empty.
    EXPECT_FALSE(lens->distortionCorr().has_value());
    EXPECT_FALSE(lens->tcaCorr().has_value());
    EXPECT_FALSE(lens->vignettingCorr().has_value());
}

TEST_F(LensfunImport, MalformedXmlFailsTheWholeImportWithFileAndLine) {
    // The fixture's two files are good, so the empty result at the end shows that one broken file
    // also discards the lenses of the others.
    writeLensfunFixture(directory.path());
    writeText(directory.path() / "broken.xml", kMalformedXml);
    const ImportResult result = importLensfunDirectory(directory.path());
    ASSERT_TRUE(result.failure.has_value());
    EXPECT_EQ(result.failure->place.file.filename(), "broken.xml");
    EXPECT_EQ(result.failure->place.line, 4u);
    EXPECT_NE(result.failure->reason.find("malformed XML"), std::string::npos) << result.failure->reason;
    EXPECT_TRUE(result.database.lenses.empty());
}

// An entity's references would reach the archive as written ("&g;" for a
// maker), so a document that declares one is refused at the declaration,
// whether the names use it or not. A document type without entities is read.
TEST_F(LensfunImport, DocumentsDeclaringEntitiesAreRefusedAtTheDeclaration) {
    const std::string lens = "<lensdatabase>\n  <lens>\n    <maker>&g;</maker>\n    <model>&g; 35mm f/2</model>\n"
                             "  </lens>\n</lensdatabase>\n";
    const struct {
        std::string what;
        std::string prologue;
        // Both count from 1. In the first case "<!DOCTYPE x [" takes 13 characters, so the
        // declaration starts in column 14; in the second it stands on the fourth line behind two
        // blanks, in column 3.
        std::size_t line, column;  // of the refusal; 0: read
    } cases[] = {
        {"an internal entity", "<!DOCTYPE x [<!ENTITY g \"GGG\">]>\n", 1, 14},
        {"on a later line", "<?xml version=\"1.0\"?>\n<!DOCTYPE lensdatabase [\n  <!ELEMENT lensdatabase ANY>\n"
                            "  <!ENTITY g \"GGG\">\n]>\n", 4, 3},
        {"a parameter entity", "<!DOCTYPE x [<!ENTITY % p \"\">]>\n", 1, 14},
        {"no entities", "<!DOCTYPE lensdatabase>\n", 0, 0},
    };
    for (const auto& c : cases) {
        // A new directory for each case, since the import reads every *.xml file it finds and
        // would otherwise meet the files of other cases.
        const ScratchDirectory database;
        // The line number also selects the document: a refusal gets the lens that uses &g;, while
        // the case that is read gets the fixture's lens with nothing added.
        writeText(database.path() / "lens.xml", c.prologue + (c.line ? lens : lensFileWithLine("")));
        const ImportResult result = importLensfunDirectory(database.path());
        if (c.line == 0) {
            EXPECT_FALSE(result.failure) << c.what << ": " << result.failure->text();
            EXPECT_EQ(result.database.lenses.size(), 1u) << c.what;
            continue;
        }
        ASSERT_TRUE(result.failure.has_value()) << c.what;
        // The whole text is compared, which fixes its form as path:line:column: reason.
        EXPECT_EQ(result.failure->text(), (database.path() / "lens.xml").string() + ":" + std::to_string(c.line) + ":" +
                                              std::to_string(c.column) +
                                              ": the document declares an entity (<!ENTITY ...>), whose references "
                                              "the import does not expand: refused")
            << c.what;
        EXPECT_TRUE(result.database.lenses.empty()) << c.what;
    }
}

TEST_F(LensfunImport, LensesThatCannotBeConvertedAreReportedAtTheirElement) {
    // Each line is put into an otherwise good lens, and the reason has to occur somewhere in the
    // message. "1e40" is a well-formed number but lies beyond the largest float, about 3.4e38, so
    // it counts as not finite.
    const struct {
        std::string line;
        std::string reason;
    } cases[] = {
        {R"(<calibration><distortion model="cubic" focal="24"/></calibration>)", "unknown distortion model \"cubic\""},
        {R"(<calibration><tca model="linear" kr="1.0004"/></calibration>)", "<tca> has no focal attribute"},
        {R"(<calibration><vignetting model="pa" focal="24" distance="10"/></calibration>)",
         "<vignetting> has no aperture attribute"},
        {R"(<calibration><vignetting model="pa" focal="24" aperture="2.8" distance="10" k1="-0.5x"/></calibration>)",
         "k1=\"-0.5x\" is not a finite number"},
        {R"(<calibration><distortion model="poly3" focal="1e40"/></calibration>)", "focal=\"1e40\" is not a finite"},
        {R"(<calibration><tca focal="24"/></calibration>)", "<tca> has no model attribute"},
        {R"(<focal min="wide"/>)", "min=\"wide\" is not a finite number"},
        {R"(<aperture/>)", "<aperture> without value, min or max"},
        {R"(<model>  </model>)", "empty <model>"},
    };
    for (const auto& c : cases) {
        const ScratchDirectory scratch;
        writeText(scratch.path() / "lens.xml", lensFileWithLine("        " + c.line));
        const ImportResult result = importLensfunDirectory(scratch.path());
        ASSERT_TRUE(result.failure.has_value()) << c.line;
        // The place is that of the faulty element itself and not of the <lens> around it.
        EXPECT_EQ(result.failure->place.line, static_cast<std::size_t>(kFaultyLine)) << c.line;
        EXPECT_NE(result.failure->reason.find(c.reason), std::string::npos) << result.failure->text();
    }
}

// Numbers that are finite but no lens's would make an archive every program
// refuses as damaged: the lens is refused at its <lens> element.
TEST_F(LensfunImport, ImplausibleNumbersAreRefusedAtTheirLens) {
    // These values pass the check for finite numbers: 1e30 and 1e31 still fit into a float. They
    // are caught by the plausibility check, whose message names the field and the value.
    const struct {
        std::string line;
        std::string reason;
    } cases[] = {
        {R"(<focal min="1e30" max="1e31"/>)", "implausible lens: minFocal is 1e+30"},
        {R"(<aperture min="0.01" max="22"/>)", "implausible lens: minAperture is 0.01"},
        {R"(<calibration><tca model="linear" focal="24" kr="5000"/></calibration>)",
         "implausible lens: TCA model 1 of 1 has term 0 = 5000"},
        {R"(<calibration><vignetting model="pa" focal="24" aperture="4" distance="-10"/></calibration>)",
         "implausible lens: vignetting model 1 of 1's distance is -10"},
    };
    for (const auto& c : cases) {
        const ScratchDirectory scratch;
        writeText(scratch.path() / "lens.xml", lensFileWithLine("        " + c.line));
        const ImportResult result = importLensfunDirectory(scratch.path());
        ASSERT_TRUE(result.failure.has_value()) << c.line;
        EXPECT_EQ(result.failure->place.line, 2u) << c.line;
        EXPECT_NE(result.failure->reason.find(c.reason), std::string::npos) << result.failure->text();
    }
}

// A name the archive would give back as another name is refused at its
// element, and the whole import with it: never a changed name in the archive.
TEST_F(LensfunImport, NamesTheArchiveWouldChangeAreRefusedAtTheirElement) {
    // The control character's literal is written in two pieces because a hex escape takes every
    // hex digit that follows: "\x01B" would be one escape and swallow the B. U+D800 is a
    // surrogate, which UTF-8 cannot encode, and 0x110000 is one past the last code point,
    // 0x10FFFF.
    const struct {
        std::string line;
        std::string reason;
    } cases[] = {
        {"<maker>Ac#;me</maker>", "<maker> \"Ac#;me\" holds \"#;\""},
        {"<model>Zoom #; 50mm</model>", "holds \"#;\""},
        {"<model>A&#0;B</model>", "\"A\\x00B\" holds a NUL character"},
        {"<model>A&#x000;B</model>", "holds a NUL character"},
        {"<model>A&#9;B</model>", "control character U+0009"},
        {"<model>A\x01" "B</model>", "control character U+0001"},
        {"<maker>A&#x7F;</maker>", "control character U+007F"},
        {"<model>A&#x85;B</model>", "control character U+0085"},
        {"<model>A&#xD800;B</model>", "is not valid UTF-8"},
        {"<model>A\xff</model>", "is not valid UTF-8"},
        {"<model>A&#x110000;B</model>", "character reference beyond Unicode"},
        {"<model>A<!-- note -->B</model>", "split by markup"},
        {"<model>A<b/>B</model>", "holds markup"},
    };
    for (const auto& c : cases) {
        const ScratchDirectory scratch;
        writeText(scratch.path() / "lens.xml", lensFileWithLine("        " + c.line));
        const ImportResult result = importLensfunDirectory(scratch.path());
        ASSERT_TRUE(result.failure.has_value()) << c.line;
        EXPECT_EQ(result.failure->place.line, static_cast<std::size_t>(kFaultyLine)) << c.line;
        EXPECT_NE(result.failure->reason.find(c.reason), std::string::npos) << result.failure->text();
        // The failure has to leave no lens behind, so a caller that overlooks it finds nothing to
        // archive.
        EXPECT_TRUE(result.database.lenses.empty()) << c.line;
    }
}

// References decode to what they stand for, CDATA stands as written, and a
// lone '&' is text: the name is exactly what the file says.
TEST_F(LensfunImport, NamesAreWhatTheFileSays) {
    // Hexadecimal D6 and decimal 214 are the same code point, so both spellings have to give the
    // same letter. Blanks around the name are dropped and those inside it stay. &unknown; is not
    // one of XML's predefined entities and remains as written.
    const struct {
        std::string line;
        std::string model;
    } cases[] = {
        {"<model>A &amp; B &lt;1&gt; &quot;x&quot; &apos;y&apos;</model>", "A & B <1> \"x\" 'y'"},
        {"<model>&#xD6;l &#214;l &#x1F4F7;</model>", "\u00D6l \u00D6l \U0001F4F7"},
        {"<model><![CDATA[A &amp; <B>]]></model>", "A &amp; <B>"},
        {"<model>  Tele &amp; Macro  </model>", "Tele & Macro"},
        {"<model>Lone & ampersand &unknown;</model>", "Lone & ampersand &unknown;"},
    };
    for (const auto& c : cases) {
        const ScratchDirectory scratch;
        writeText(scratch.path() / "lens.xml", lensFileWithLine("        " + c.line));
        const ImportResult result = importLensfunDirectory(scratch.path());
        ASSERT_FALSE(result.failure.has_value()) << result.failure->text();
        // The next line reads element 0, so an empty list must end the test here.
        ASSERT_EQ(result.database.lenses.size(), 1u);
        EXPECT_EQ(result.database.lenses[0].model(), c.model) << c.line;
    }
}

// The count is known once the files are parsed: a database beyond one
// archive is refused before any lens is converted (the broken lens of the
// first file is never reached).
TEST_F(LensfunImport, TooManyLensesAreRefusedBeforeAnyLensIsConverted) {
    // The numbering starts at 0 for each file, so both files hold a "Lens 0"; repeated names still
    // count as separate lenses.
    const auto lenses = [](std::size_t count) {
        std::string text = "<lensdatabase>\n";
        for (std::size_t i = 0; i < count; ++i)
            text += "<lens><maker>Acme</maker><model>Lens " + std::to_string(i) + "</model></lens>\n";
        return text + "</lensdatabase>\n";
    };
    std::string first = lenses(65000);
    // Put before the first <lens> of the first file, the faulty lens would be the first to be
    // converted if conversion began before the count was checked.
    first.insert(first.find("<lens>"), "<lens><maker>Acme</maker><model>Broken</model>"
                                       "<calibration><distortion model=\"cubic\" focal=\"24\"/></calibration></lens>\n");
    writeText(directory.path() / "a.xml", first);
    // 65000 lenses, the broken one and these 535 make 65536, one more than the 16-bit count of an
    // archive can hold.
    writeText(directory.path() / "b.xml", lenses(535));
    const ImportResult result = importLensfunDirectory(directory.path());
    ASSERT_TRUE(result.failure.has_value());
    // The failure names the file at which the running total passes the limit, not the one that
    // holds most of the lenses.
    EXPECT_EQ(result.failure->place.file.filename(), "b.xml");
    EXPECT_EQ(result.failure->reason, "the database holds 65536 lenses up to this file; one archive holds at most 65535");
    EXPECT_TRUE(result.database.lenses.empty());

    // One lens fewer fits, and then the broken lens is found.
    writeText(directory.path() / "b.xml", lenses(534));
    // a.xml is still there and b.xml was overwritten, so the total is 65000 + 1 + 534 = 65535,
    // exactly the limit. That the broken lens is now reported shows that it was there in the first
    // run too.
    const ImportResult fits = importLensfunDirectory(directory.path());
    ASSERT_TRUE(fits.failure.has_value());
    EXPECT_NE(fits.failure->reason.find("unknown distortion model"), std::string::npos) << fits.failure->text();
}

TEST_F(LensfunImport, DirectoryWithoutDatabaseFilesIsAFailure) {
    // The three checks share one directory: a text file alone does not make a database, and the
    // XML file is added only after that has been checked.
    writeText(directory.path() / "notes.txt", "not a database");
    const ImportResult empty = importLensfunDirectory(directory.path());
    ASSERT_TRUE(empty.failure.has_value());
    EXPECT_EQ(empty.failure->reason, "no *.xml files");

    // A directory that does not exist has to come back as a failure in the result and not as an
    // exception; its wording is left open.
    const ImportResult missing = importLensfunDirectory(directory.path() / "absent");
    ASSERT_TRUE(missing.failure.has_value());

    // This file is well-formed XML with the right extension, so only its root element can give it
    // away.
    writeText(directory.path() / "other.xml", "<cameras/>");
    const ImportResult foreign = importLensfunDirectory(directory.path());
    ASSERT_TRUE(foreign.failure.has_value());
    EXPECT_NE(foreign.failure->reason.find("not a lensfun database"), std::string::npos);
}

} // namespace
