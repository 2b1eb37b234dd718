// lensfun's installed database (Debian's liblensfun-data-v1): imported whole,
// looked up by the names cameras write, and compared with what lensfun's own
// library reads from the same files.

#include <Common/ScratchDirectory.h>
#include <LensfunImport/LensfunImport.h>
#include <Lenticor/Lenticor.h>

#include <lensfun.h>
#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using lenticor::import::importLensfunDirectory;
using lenticor::import::kDefaultLensfunDirectory;
using lenticor::import::LensDatabase;

// Every <lens> element of the database's files, counted apart from the import.
std::size_t countLensElements(const std::filesystem::path& directory) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        // The iterator does not descend into subdirectories, and files with another extension are
        // passed over, so the count covers just the *.xml files lying directly in the directory.
        if (entry.path().extension() != ".xml") continue;
        pugi::xml_document document;
        // ADD_FAILURE records the failure and lets the loop go on; the fatal ASSERT macros return
        // without a value and so cannot be used in a function that returns a count.
        if (!document.load_file(entry.path().c_str())) ADD_FAILURE() << entry.path();
        // The XPath matches at any depth, so a <lens> is counted wherever it sits in the document.
        count += document.select_nodes("//lens").size();
    }
    return count;
}

// One import serves the whole suite: SetUpTestSuite fills database_ before the first test, SetUp
// skips each test while it is null, and TearDownTestSuite frees it. The tests only read the
// database, so their order does not matter.
class InstalledDatabase : public testing::Test {
protected:
    // Both early returns, for an absent directory and for a failed import, leave database_ null,
    // which is the state SetUp looks for. An ASSERT may be used here because the function returns
    // void.
    static void SetUpTestSuite() {
        if (!std::filesystem::is_directory(kDefaultLensfunDirectory)) return;
        auto result = importLensfunDirectory(kDefaultLensfunDirectory);
        // The message is evaluated only when the assertion fails, so text() is not reached through
        // an empty optional.
        ASSERT_FALSE(result.failure) << result.failure->text();
        // The static pointer owns this object until TearDownTestSuite deletes it. The lenses are
        // moved rather than copied, so result must not be read after this line.
        database_ = new LensDatabase(std::move(result.database));
    }
    static void TearDownTestSuite() {
        delete database_;
        // With --gtest_repeat the suite is set up again in the same process, and a set-up that
        // returns early would otherwise leave a dangling pointer for SetUp to accept as a
        // database.
        database_ = nullptr;
    }
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and the test body is then not run, which is why the tests
        // use database_ without a null check of their own.
        if (database_ == nullptr) GTEST_SKIP() << kDefaultLensfunDirectory << " is not there (liblensfun-data-v1)";
    }

    static LensDatabase* database_;
};

LensDatabase* InstalledDatabase::database_ = nullptr;

// The entry count of an archive's index, read from the file itself.
std::uint16_t archiveEntryCount(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The zeroed buffer decides what a file that cannot be opened or is empty yields: the bytes
    // stay 0 and the function returns 0, which fails the comparison with the real count.
    unsigned char header[8] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    // The count is the little-endian 16-bit number at offset 6. Bytes 0x10 0x04 give 0x10 | 0x04
    // << 8 = 0x0410 = 1040. The shift binds tighter than the |, and the bytes are promoted to int
    // first, so the shifted bits are kept.
    return static_cast<std::uint16_t>(header[6] | header[7] << 8);
}

TEST_F(InstalledDatabase, ArchiveHoldsEveryLensAndFindsRealNames) {
    const std::size_t elements = countLensElements(kDefaultLensfunDirectory);
    // Without a lower bound, a directory with hardly any lenses would let the equalities below
    // pass while showing nothing.
    ASSERT_GT(elements, 1000u);
    EXPECT_EQ(database_->lenses.size(), elements);

    const common::ScratchDirectory directory;
    const std::string archive = (directory.path() / "lensfun.lca").string();
    const LTLenticor catalogue(archive);
    const LTArchiveOutcome outcome = catalogue.archiveLensesWithOutcome(database_->lenses);
    ASSERT_TRUE(outcome.written()) << outcome.message;
    // The count in the file is read without the catalogue's help, so an error shared by its writer
    // and its reader would still show here.
    EXPECT_EQ(archiveEntryCount(archive), elements);
    // Every number lensfun gives is plausible to the verification.
    const LTArchiveVerification verification = catalogue.verifyArchive();
    EXPECT_TRUE(verification.valid()) << verification.message;
    EXPECT_EQ(verification.lensCount, elements);

    // Names as the cameras write them into their raw files.
    const struct {
        std::string maker, model;
        std::string expectedModel;
        float focal; // a focal length the lens covers
    } cases[] = {
        {"Canon", "EF-S 18-55mm f/3.5-5.6", "Canon EF-S 18-55mm f/3.5-5.6", 35}, // the Canon EOS 30D
        {"Canon", "EF70-200mm f/2.8L IS II USM", "Canon EF 70-200mm f/2.8L IS II USM", 100},
        {"Nikon", "AF-S DX Zoom-Nikkor 18-55mm f/3.5-5.6G VR", "Nikon AF-S DX Zoom-Nikkor 18-55mm f/3.5-5.6G VR", 24},
        {"Sony", "FE 28-70mm F3.5-5.6 OSS", "FE 28-70mm f/3.5-5.6 OSS", 50},
        {"Fujifilm", "XF35mmF1.4 R", "XF35mmF1.4 R", 35},
        {"Sigma", "17-50mm F2.8 EX DC OS HSM", "Sigma 17-50mm f/2.8 EX DC OS HSM", 30},
    };
    for (const auto& c : cases) {
        const auto lens = catalogue.findLensWithLensMaker(c.maker, c.model);
        // The lines below dereference the lens, so a miss ends the test here and the remaining
        // cases are not tried.
        ASSERT_TRUE(lens.has_value()) << c.model;
        EXPECT_EQ(lens->model(), c.expectedModel);
        // A substring is enough: a stored maker such as "Nikon Corporation" would satisfy "Nikon".
        EXPECT_NE(lens->maker()->find(c.maker), std::string::npos) << *lens->maker();
        // Both ends are inclusive, so a prime whose range is 35 to 35 covers a focal length of 35.
        EXPECT_LE(lens->minFocal(), c.focal) << c.model;
        EXPECT_GE(lens->maxFocal(), c.focal) << c.model;
        EXPECT_TRUE(lens->distortionCorr() || lens->tcaCorr() || lens->vignettingCorr()) << c.model;
    }
}

using Calibration = std::vector<float>; // model code, the calibration point, then the terms

// T is a plain array on lensfun's side and a vector on ours. Nothing checks the bound: count must
// not exceed the number of terms.
template <typename T>
void addTerms(Calibration& calibration, const T& terms, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) calibration.push_back(terms[i]);
}

// Each kind of calibration of a lens as sorted tuples, in lensfun's terms.
struct Calibrations {
    std::vector<Calibration> distortion, tca, vignetting;
    // Sorting makes the comparison independent of the order in which either side lists its
    // calibrations. Vectors compare element by element, so the model code decides first, then the
    // calibration point, then the terms.
    void sort() {
        for (auto* list : {&distortion, &tca, &vignetting}) std::sort(list->begin(), list->end());
    }
    // Floats are compared exactly, without a tolerance: both sides must arrive at the same float
    // for each number in the files.
    friend bool operator==(const Calibrations&, const Calibrations&) = default;
};

// The key our entries are filed under for lensfun's lens: its maker and
// model, the model without the blanks lensfun keeps around it (the import
// trims them).
std::string keyOf(const lfLens& lens) {
    std::string model = lens.Model;
    // For "Tele  " the last character that is not a blank is at 3, so everything from 4 on goes.
    // If there is no such character, npos + 1 wraps to 0 and the whole string is erased.
    model.erase(model.find_last_not_of(' ') + 1);
    // The import refuses makers and models that hold "#;", so two different pairs cannot run
    // together into the same key.
    return std::string(lens.Maker) + "#;" + model;
}

Calibrations calibrationsOf(const lfLens& lens) {
    Calibrations result;
    // lensfun ends these lists with a null pointer, and the list itself may be null for a lens
    // without such calibrations; the condition covers both.
    for (auto** d = lens.CalibDistortion; d && *d; ++d) {
        // The model code is stored as a float so that it fits into the same vector as the numbers;
        // the small enum values convert exactly.
        Calibration c{static_cast<float>((*d)->Model), (*d)->Focal};
        addTerms(c, (*d)->Terms, std::size((*d)->Terms));
        result.distortion.push_back(c);
    }
    for (auto** t = lens.CalibTCA; t && *t; ++t) {
        Calibration c{static_cast<float>((*t)->Model), (*t)->Focal};
        addTerms(c, (*t)->Terms, std::size((*t)->Terms));
        result.tca.push_back(c);
    }
    for (auto** v = lens.CalibVignetting; v && *v; ++v) {
        // Vignetting depends on aperture and distance as well as focal length, so its calibration
        // point takes three numbers where the other kinds take one.
        Calibration c{static_cast<float>((*v)->Model), (*v)->Focal, (*v)->Aperture, (*v)->Distance};
        addTerms(c, (*v)->Terms, std::size((*v)->Terms));
        result.vignetting.push_back(c);
    }
    result.sort();
    return result;
}

// Ours, cut to the terms lensfun's interface has; the terms past them are zero.
Calibrations calibrationsOf(const LTLens& lens, std::size_t distortionTerms, std::size_t tcaTerms) {
    Calibrations result;
    // An absent list becomes an empty one, which equals what a null list gives on lensfun's side.
    // value_or returns a vector by value, and the range-for keeps it alive for the whole loop.
    for (const auto& d : lens.distortionCorr().value_or(std::vector<LTLensCalibDistortionAttr>{})) {
        Calibration c{static_cast<float>(d.model()), d.focal()};
        addTerms(c, *d.terms(), distortionTerms);
        result.distortion.push_back(c);
        // Cutting the terms would hide a stray number behind the cut, so the rest is checked here.
        // The check applies to each candidate examined, whether or not it turns out to be the
        // match.
        for (std::size_t i = distortionTerms; i < d.terms()->size(); ++i) EXPECT_EQ((*d.terms())[i], 0.0f);
    }
    for (const auto& t : lens.tcaCorr().value_or(std::vector<LTLensCalibTCAAttr>{})) {
        Calibration c{static_cast<float>(t.model()), t.focal()};
        addTerms(c, *t.terms(), tcaTerms);
        result.tca.push_back(c);
        for (std::size_t i = tcaTerms; i < t.terms()->size(); ++i) EXPECT_EQ((*t.terms())[i], 0.0f);
    }
    for (const auto& v : lens.vignettingCorr().value_or(std::vector<LTLensCalibVignettingAttr>{})) {
        Calibration c{static_cast<float>(v.model()), v.focal(), v.aperture(), v.distance()};
        // lensfun's side adds its whole Terms array, so the two vectors can be equal only if that
        // array has three elements too.
        addTerms(c, *v.terms(), 3);
        result.vignetting.push_back(c);
    }
    result.sort();
    return result;
}

// lensfun's library is the reference for the model codes, the order of the
// terms and the defaults of attributes left out: every lens it reads must be
// among ours with the same calibrations and focal range.
TEST_F(InstalledDatabase, CalibrationsAgreeWithLensfunsOwnReader) {
    lfDatabase lensfun;
    // Load without a path reads from lensfun's own search locations, so the comparison presumes
    // that they provide the same data as kDefaultLensfunDirectory.
    ASSERT_EQ(lensfun.Load(), LF_NO_ERROR);

    // Several entries may share a maker and a model, so one key can lead to more than one lens.
    // The pointers refer into database_->lenses, which must not be changed while the map is in
    // use.
    std::multimap<std::string, const LTLens*> ours;
    for (const LTLens& lens : database_->lenses) ours.emplace(*lens.maker() + "#;" + *lens.model(), &lens);

    // Only the array's length is wanted. Taking it from lensfun's header keeps the cut right for
    // whichever number of terms the installed interface has.
    const std::size_t distortionTerms = std::size(lfLensCalibDistortion{}.Terms);
    const std::size_t tcaTerms = std::size(lfLensCalibTCA{}.Terms);
    std::size_t compared = 0;
    for (const lfLens* const* theirs = lensfun.GetLenses(); *theirs; ++theirs) {
        const lfLens& lens = **theirs;
        // All our lenses filed under this name, possibly more than one; an empty range means that
        // the import lost the lens or changed its name.
        const auto [first, last] = ours.equal_range(keyOf(lens));
        ASSERT_NE(first, last) << lens.Maker << " / " << lens.Model;
        const Calibrations expected = calibrationsOf(lens);
        // One of the entries with this name has to agree in everything; agreement spread over two
        // entries does not count. The check runs from lensfun's lenses to ours, so a surplus lens
        // of ours would not show here.
        const bool same = std::any_of(first, last, [&](const auto& entry) {
            const LTLens& candidate = *entry.second;
            return calibrationsOf(candidate, distortionTerms, tcaTerms) == expected &&
                   candidate.minFocal() == lens.MinFocal && candidate.maxFocal() == lens.MaxFocal;
        });
        EXPECT_TRUE(same) << lens.Maker << " / " << lens.Model;
        ++compared;
    }
    // An empty list from lensfun would skip the loop and pass without this bound.
    EXPECT_GT(compared, 1000u);
}

// The top-level elements called `name` of the database's files, counted apart
// from the import.
std::size_t countTopLevel(const std::filesystem::path& directory, const char* name) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.path().extension() != ".xml") continue;
        pugi::xml_document document;
        if (!document.load_file(entry.path().c_str())) ADD_FAILURE() << entry.path();
        // Only direct children of the root are counted, unlike the search for <lens> above: a
        // <mount> inside a <lens> or a <camera> names the mount it uses and does not define one.
        for ([[maybe_unused]] const pugi::xml_node element : document.document_element().children(name)) ++count;
    }
    return count;
}

// The first fit with exactly this model, or null. The pointer refers into the context and lives no
// longer than its list does.
const LTLensFit* fitOf(const LTCatalogueContext& context, std::string_view model) {
    for (const LTLensFit& fit : context.lenses)
        if (fit.model == model) return &fit;
    return nullptr;
}

TEST_F(InstalledDatabase, ContextHoldsEveryCameraAndMountBesideTheLenses) {
    const LTCatalogueContext& context = database_->context;
    // The loop indexes both lists with the same i, so unequal sizes have to end the test first.
    ASSERT_EQ(context.lenses.size(), database_->lenses.size());
    for (std::size_t i = 0; i < context.lenses.size(); ++i) {
        // Entry i of the context describes lens i of the database. The lens's name is an optional,
        // and an absent one is unequal to any string.
        EXPECT_EQ(context.lenses[i].maker, database_->lenses[i].maker());
        EXPECT_EQ(context.lenses[i].model, database_->lenses[i].model());
    }
    // This number belongs to one state of the installed database and has to follow when the
    // package changes; the count taken from the files on the next line adapts by itself.
    EXPECT_EQ(context.cameras.size(), 883u);
    EXPECT_EQ(context.cameras.size(), countTopLevel(kDefaultLensfunDirectory, "camera"));
    EXPECT_EQ(context.mounts.size(), countTopLevel(kDefaultLensfunDirectory, "mount"));
    EXPECT_GT(context.mounts.size(), 40u);

    const LTLensFit* olympus = fitOf(context, "Olympus M.Zuiko Digital 17mm f/1.8");
    ASSERT_NE(olympus, nullptr);
    EXPECT_EQ(olympus->maker, "Olympus");
    EXPECT_EQ(olympus->mounts, std::vector<std::string>{"Micro 4/3 System"});
    EXPECT_EQ(olympus->cropFactor, 2.0f);
    // The ratio is compared exactly, so the import has to arrive at the same float as this
    // division does.
    EXPECT_EQ(olympus->aspectRatio, 4.0f / 3.0f);
    // An absent <type> stays empty in the context; the comparison with lensfun's reader below
    // takes it as rectilinear.
    EXPECT_EQ(olympus->type, "");

    const auto body = std::find_if(context.cameras.begin(), context.cameras.end(),
                                   [](const LTCameraFit& camera) { return camera.model == "E-P2"; });
    ASSERT_NE(body, context.cameras.end());
    EXPECT_EQ(body->maker, "Olympus Imaging Corp.");
    EXPECT_EQ(body->mount, "Micro 4/3 System");
    EXPECT_EQ(body->cropFactor, 2.0f);

    const auto microFourThirds = std::find_if(context.mounts.begin(), context.mounts.end(),
                                              [](const LTMountFit& mount) { return mount.name == "Micro 4/3 System"; });
    ASSERT_NE(microFourThirds, context.mounts.end());
    // Only membership is checked, so further compatible mounts and their order do not matter here.
    EXPECT_NE(std::find(microFourThirds->compatible.begin(), microFourThirds->compatible.end(), "M42"),
              microFourThirds->compatible.end());
}

// Constructing a std::string from a null pointer is undefined, so a text lensfun left out becomes
// the empty string, which is what our entry must then hold.
std::string textOf(const char* text) { return text != nullptr ? text : ""; }

// Reads a null-terminated list; a null list gives an empty vector, the same as a list without
// entries.
std::vector<std::string> listOf(char* const* texts) {
    std::vector<std::string> list;
    for (; texts != nullptr && *texts != nullptr; ++texts) list.emplace_back(*texts);
    return list;
}

// lensfun's XML name of each lens type; an absent <type> is rectilinear.
const char* typeName(lfLensType type) {
    switch (type) {
    case LF_RECTILINEAR: return "rectilinear";
    case LF_FISHEYE: return "fisheye";
    case LF_PANORAMIC: return "panoramic";
    case LF_EQUIRECTANGULAR: return "equirectangular";
    case LF_FISHEYE_ORTHOGRAPHIC: return "orthographic";
    case LF_FISHEYE_STEREOGRAPHIC: return "stereographic";
    case LF_FISHEYE_EQUISOLID: return "equisolid";
    case LF_FISHEYE_THOBY: return "fisheye_thoby";
    default: return "unknown";
    }
}

// lensfun's own reader sees the same cameras, mounts and lens fits.
TEST_F(InstalledDatabase, ContextAgreesWithLensfunsOwnReader) {
    lfDatabase lensfun;
    ASSERT_EQ(lensfun.Load(), LF_NO_ERROR);
    const LTCatalogueContext& context = database_->context;

    using Camera = std::tuple<std::string, std::string, std::string, std::string, float>;
    std::multiset<Camera> theirCameras, ourCameras;
    for (const lfCamera* const* camera = lensfun.GetCameras(); *camera; ++camera)
        theirCameras.emplace(textOf((*camera)->Maker), textOf((*camera)->Model), textOf((*camera)->Variant),
                             textOf((*camera)->Mount), (*camera)->CropFactor);
    for (const LTCameraFit& camera : context.cameras)
        ourCameras.emplace(camera.maker, camera.model, camera.variant, camera.mount, camera.cropFactor);
    // Equality works in both directions: a camera missing from ours fails, and so does one that
    // lensfun does not have.
    EXPECT_EQ(ourCameras, theirCameras);

    using Mount = std::pair<std::string, std::vector<std::string>>;
    std::multiset<Mount> theirMounts, ourMounts;
    for (const lfMount* const* mount = lensfun.GetMounts(); *mount; ++mount)
        theirMounts.emplace(textOf((*mount)->Name), listOf((*mount)->Compat));
    for (const LTMountFit& mount : context.mounts) ourMounts.emplace(mount.name, mount.compatible);
    EXPECT_EQ(ourMounts, theirMounts);

    std::multimap<std::string, const LTLensFit*> ours;
    for (const LTLensFit& fit : context.lenses) ours.emplace(fit.maker + "#;" + fit.model, &fit);
    std::size_t compared = 0;
    for (const lfLens* const* theirs = lensfun.GetLenses(); *theirs; ++theirs) {
        const lfLens& lens = **theirs;
        const auto [first, last] = ours.equal_range(keyOf(lens));
        ASSERT_NE(first, last) << lens.Maker << " / " << lens.Model;
        const bool same = std::any_of(first, last, [&](const auto& entry) {
            const LTLensFit& fit = *entry.second;
            // An aspect ratio of 0 on our side is accepted whatever lensfun reports, while any
            // other value must match exactly. The conditional yields a std::string, so the type is
            // compared by its text and not by pointer.
            return fit.mounts == listOf(lens.Mounts) && fit.cropFactor == lens.CropFactor &&
                   (fit.aspectRatio == 0 || fit.aspectRatio == lens.AspectRatio) && fit.centreX == lens.CenterX &&
                   fit.centreY == lens.CenterY && (fit.type.empty() ? "rectilinear" : fit.type) == typeName(lens.Type);
        });
        EXPECT_TRUE(same) << lens.Maker << " / " << lens.Model;
        ++compared;
    }
    EXPECT_GT(compared, 1000u);
}

} // namespace
