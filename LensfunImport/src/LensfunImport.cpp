#include <LensfunImport/LensfunImport.h>

#include <LensfunImport/LensNameRanges.h>
#include "ElementText.h"
#include "LensNameCheck.h"
#include "LensfunCalibration.h"
#include "LensfunContext.h"
#include "LineIndex.h"
#include "WholeFile.h"

#include <Common/PrintableText.h>
#include <Lenticor/LTArchiveVerification.h>
#include <Lenticor/LTLenticor.h>

#include <pugixml.hpp>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace lenticor::import {

namespace {

// The document is parsed without decoding references: names and numbers
// decode their own (XmlText.h), so that a reference to U+0000 cannot cut a
// name short unseen. The document type declaration is kept as a node, so that
// entity declarations can be found and refused.
constexpr unsigned kParseOptions = (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_doctype;

// <focal value=.../> or <focal min=... max=.../>; a lone min is a prime, while
// a lone smallest f-number says nothing of the biggest (left 0, unknown).
std::optional<NumberRange> rangeElement(const pugi::xml_node& lens, const char* name, bool loneMinIsBoth) {
    const pugi::xml_node element = lens.child(name);
    if (!element) return std::nullopt;
    try {
        if (const auto value = numberAttribute(element, "value")) return NumberRange{*value, *value};
        const auto min = numberAttribute(element, "min");
        const auto max = numberAttribute(element, "max");
        if (!min && !max) throw std::invalid_argument(std::string("<") + name + "> without value, min or max");
        return NumberRange{min.value_or(0.0f), max.value_or(loneMinIsBoth ? min.value_or(0.0f) : 0.0f)};
    } catch (const std::invalid_argument& error) {
        throw ElementError(element, error.what());
    }
}

// Grows from nothing to the smallest range holding every value given.
class RangeCover {
public:
    void add(float value) {
        range_ = range_ ? NumberRange{std::min(range_->min, value), std::max(range_->max, value)}
                        : NumberRange{value, value};
    }
    const std::optional<NumberRange>& range() const { return range_; }

private:
    std::optional<NumberRange> range_;
};

// Without <focal> and <aperture> the lens covers what its name says together
// with every focal length (and, for vignetting, aperture) it was calibrated at.
// The biggest f-number is known only from calibrations; a name never gives it.
void setRanges(const pugi::xml_node& element, LTLens& lens) {
    const NameRanges fromName = rangesFromLensName(*lens.model());
    RangeCover focal;
    RangeCover calibratedApertures;
    if (fromName.focal) {
        focal.add(fromName.focal->min);
        focal.add(fromName.focal->max);
    }
    for (const auto& attr : lens.distortionCorr().value_or(std::vector<LTLensCalibDistortionAttr>{}))
        focal.add(attr.focal());
    for (const auto& attr : lens.tcaCorr().value_or(std::vector<LTLensCalibTCAAttr>{})) focal.add(attr.focal());
    for (const auto& attr : lens.vignettingCorr().value_or(std::vector<LTLensCalibVignettingAttr>{})) {
        focal.add(attr.focal());
        calibratedApertures.add(attr.aperture());
    }

    if (const auto given = rangeElement(element, "focal", true)) {
        lens.setMinFocal(given->min);
        lens.setMaxFocal(given->max);
    } else if (focal.range()) {
        lens.setMinFocal(focal.range()->min);
        lens.setMaxFocal(focal.range()->max);
    }

    if (const auto given = rangeElement(element, "aperture", false)) {
        lens.setMinAperture(given->min);
        lens.setMaxAperture(given->max);
        return;
    }
    RangeCover apertures = calibratedApertures;
    if (fromName.aperture) apertures.add(fromName.aperture->min);
    if (apertures.range()) lens.setMinAperture(apertures.range()->min);
    if (calibratedApertures.range()) lens.setMaxAperture(apertures.range()->max);
}

// Measured focal lengths by nominal one, from <real-focal-length> elements.
std::map<float, float> realFocalLengths(const pugi::xml_node& lens) {
    std::map<float, float> lengths;
    for (const pugi::xml_node calibration : lens.children("calibration"))
        for (const pugi::xml_node element : calibration.children("real-focal-length")) {
            try {
                const auto focal = numberAttribute(element, "focal");
                const auto real = numberAttribute(element, "real-focal");
                if (!focal || !real)
                    throw std::invalid_argument("<real-focal-length> without focal and real-focal attributes");
                lengths.emplace(*focal, *real);
            } catch (const std::invalid_argument& error) {
                throw ElementError(element, error.what());
            }
        }
    return lengths;
}

// Appends `attr`, or replaces the earlier model calibrated at the same point:
// a later measurement supersedes an earlier one, as in lensfun's own reader.
template <typename Attr, typename SamePoint>
void addOrReplace(std::vector<Attr>& list, Attr attr, SamePoint samePoint) {
    const auto earlier = std::find_if(list.begin(), list.end(), [&](const Attr& other) { return samePoint(other, attr); });
    if (earlier != list.end())
        *earlier = std::move(attr);
    else
        list.push_back(std::move(attr));
}

void setCalibrations(const pugi::xml_node& element, LTLens& lens) {
    const std::map<float, float> realFocal = realFocalLengths(element);
    std::vector<LTLensCalibDistortionAttr> distortion;
    std::vector<LTLensCalibTCAAttr> tca;
    std::vector<LTLensCalibVignettingAttr> vignetting;
    const auto sameFocal = [](const auto& a, const auto& b) { return a.focal() == b.focal(); };
    const auto sameSetting = [](const LTLensCalibVignettingAttr& a, const LTLensCalibVignettingAttr& b) {
        return a.focal() == b.focal() && a.aperture() == b.aperture() && a.distance() == b.distance();
    };
    for (const pugi::xml_node calibration : element.children("calibration"))
        for (const pugi::xml_node model : calibration.children()) {
            const std::string_view kind = model.name();
            try {
                if (kind == "distortion") {
                    const auto focal = numberAttribute(model, "focal");
                    const auto real = focal ? realFocal.find(*focal) : realFocal.end();
                    addOrReplace(distortion,
                                 distortionFromElement(model, real != realFocal.end() ? std::optional(real->second)
                                                                                      : std::nullopt),
                                 sameFocal);
                } else if (kind == "tca") {
                    addOrReplace(tca, tcaFromElement(model), sameFocal);
                } else if (kind == "vignetting") {
                    addOrReplace(vignetting, vignettingFromElement(model), sameSetting);
                }
                // Crop, field of view and real focal lengths have no place in a lens record.
            } catch (const std::invalid_argument& error) {
                throw ElementError(model, error.what());
            }
        }
    // The archive holds no empty lists: a lens without models of a kind has none.
    if (!distortion.empty()) lens.setDistortionCorr(std::move(distortion));
    if (!tca.empty()) lens.setTcaCorr(std::move(tca));
    if (!vignetting.empty()) lens.setVignettingCorr(std::move(vignetting));
}

LTLens lensFromElement(const pugi::xml_node& element) {
    LTLens lens;
    lens.setMaker(untranslatedText(element, "maker", lensNameProblem));
    lens.setModel(untranslatedText(element, "model", lensNameProblem));
    setCalibrations(element, lens);
    setRanges(element, lens);
    // A number no lens can have would make the archive one that every
    // program refuses as damaged; the lens is refused here instead.
    if (auto problem = LTLensPlausibilityProblem(lens)) throw ElementError(element, "implausible lens: " + *problem);
    return lens;
}

// One database file parsed, its lenses not yet converted.
struct ParsedFile {
    std::filesystem::path file;
    LineIndex lines{std::string_view()};
    pugi::xml_document document;
    pugi::xml_node root;
    std::size_t lensCount = 0;

    SourcePlace placeOf(std::ptrdiff_t offset) const {
        if (offset < 0) return {file, 0, 0};
        const LineIndex::Position position = lines.at(static_cast<std::size_t>(offset));
        return {file, position.line, position.column};
    }
};

// The references of declared entities would be stored as written, never
// expanded (nor should a database make the import expand them), so a document
// that declares any is refused at the first declaration.
std::optional<ImportFailure> entityDeclaration(const ParsedFile& parsed, std::string_view text) {
    constexpr std::string_view kDeclaration = "<!ENTITY";
    for (const pugi::xml_node node : parsed.document.children()) {
        if (node.type() != pugi::node_doctype ||
            std::string_view(node.value()).find(kDeclaration) == std::string_view::npos)
            continue;
        const std::ptrdiff_t doctype = node.offset_debug();
        const std::size_t at = text.find(kDeclaration, static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, doctype)));
        return ImportFailure{parsed.placeOf(at == std::string_view::npos ? doctype : static_cast<std::ptrdiff_t>(at)),
                             "the document declares an entity (<!ENTITY ...>), whose references the import does not "
                             "expand: refused"};
    }
    return std::nullopt;
}

std::optional<ImportFailure> parseFile(const std::filesystem::path& file, ParsedFile& parsed) {
    std::string text;
    if (auto problem = readWholeFile(file, text)) return ImportFailure{{file}, "cannot read: " + *problem};
    parsed.file = file;
    parsed.lines = LineIndex(text);
    const pugi::xml_parse_result result = parsed.document.load_buffer(text.data(), text.size(), kParseOptions);
    if (!result)
        return ImportFailure{parsed.placeOf(result.offset), std::string("malformed XML: ") + result.description()};
    if (auto declared = entityDeclaration(parsed, text)) return declared;
    parsed.root = parsed.document.document_element();
    if (std::string_view(parsed.root.name()) != "lensdatabase")
        return ImportFailure{parsed.placeOf(parsed.root.offset_debug()),
                             "not a lensfun database: the root element is <" +
                                 common::printableText(parsed.root.name()) + ">"};
    for ([[maybe_unused]] const pugi::xml_node element : parsed.root.children("lens")) ++parsed.lensCount;
    return std::nullopt;
}

// Refuses, before any lens is converted, a database that one archive cannot hold.
std::optional<ImportFailure> checkLensCount(const ParsedFile& parsed, std::size_t lensesBefore) {
    const std::size_t total = lensesBefore + parsed.lensCount;
    if (total <= LTLenticor::maxLenses) return std::nullopt;
    return ImportFailure{{parsed.file}, "the database holds " + std::to_string(total) +
                                            " lenses up to this file; one archive holds at most " +
                                            std::to_string(LTLenticor::maxLenses)};
}

template <typename Item>
void appendAll(std::vector<Item>& to, std::vector<Item>& from) {
    std::move(from.begin(), from.end(), std::back_inserter(to));
}

// Appends the lenses, cameras and mounts of `parsed` to `database`, or
// nothing at all on failure. The elements are taken in document order, so
// that the failure named is the file's first.
std::optional<ImportFailure> convertFile(const ParsedFile& parsed, LensDatabase& database) {
    LensDatabase read;
    read.lenses.reserve(parsed.lensCount);
    read.places.reserve(parsed.lensCount);
    read.context.lenses.reserve(parsed.lensCount);
    try {
        for (const pugi::xml_node element : parsed.root.children()) {
            const std::string_view kind = element.name();
            if (kind == "lens") {
                read.lenses.push_back(lensFromElement(element));
                read.places.push_back(parsed.placeOf(element.offset_debug()));
                read.context.lenses.push_back(lensFitFromElement(element, read.lenses.back()));
            } else if (kind == "camera") {
                read.context.cameras.push_back(cameraFromElement(element));
            } else if (kind == "mount") {
                read.context.mounts.push_back(mountFromElement(element));
            }
        }
    } catch (const ElementError& error) {
        return ImportFailure{parsed.placeOf(error.element.offset_debug()), error.what()};
    }
    appendAll(database.lenses, read.lenses);
    appendAll(database.places, read.places);
    appendAll(database.context.lenses, read.context.lenses);
    appendAll(database.context.cameras, read.context.cameras);
    appendAll(database.context.mounts, read.context.mounts);
    ++database.fileCount;
    return std::nullopt;
}

} // namespace

std::string SourcePlace::text() const {
    std::string place = file.string();
    if (line > 0) place.append(":").append(std::to_string(line)).append(":").append(std::to_string(column));
    return place;
}

std::string ImportFailure::text() const { return place.text() + ": " + reason; }

std::optional<ImportFailure> importLensfunFile(const std::filesystem::path& file, LensDatabase& database) {
    ParsedFile parsed;
    if (auto failure = parseFile(file, parsed)) return failure;
    if (auto failure = checkLensCount(parsed, database.lenses.size())) return failure;
    return convertFile(parsed, database);
}

LensfunFileList listLensfunFiles(const std::filesystem::path& directory) {
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error))
        return {{}, ImportFailure{{directory}, error ? error.message() : "not a directory"}};

    LensfunFileList list;
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() != ".xml") continue;
        // A directory is passed over; anything else is read as a file, and
        // what cannot be (a symbolic link loop, a FIFO) fails the import then.
        std::error_code typeError;
        if (!it->is_directory(typeError)) list.files.push_back(it->path());
    }
    if (error) return {{}, ImportFailure{{directory}, "cannot list: " + error.message()}};
    if (list.files.empty()) return {{}, ImportFailure{{directory}, "no *.xml files"}};
    std::sort(list.files.begin(), list.files.end());
    return list;
}

ImportResult importLensfunFiles(const std::vector<std::filesystem::path>& files) {
    // Every file is parsed and its lenses counted before any is converted.
    std::vector<std::unique_ptr<ParsedFile>> parsedFiles;
    std::size_t lensCount = 0;
    for (const std::filesystem::path& file : files) {
        auto parsed = std::make_unique<ParsedFile>();
        if (auto failure = parseFile(file, *parsed)) return {{}, std::move(failure)};
        if (auto failure = checkLensCount(*parsed, lensCount)) return {{}, std::move(failure)};
        lensCount += parsed->lensCount;
        parsedFiles.push_back(std::move(parsed));
    }

    ImportResult result;
    result.database.lenses.reserve(lensCount);
    result.database.places.reserve(lensCount);
    result.database.context.lenses.reserve(lensCount);
    for (const auto& parsed : parsedFiles)
        if (auto failure = convertFile(*parsed, result.database)) return {{}, std::move(failure)};
    return result;
}

ImportResult importLensfunDirectory(const std::filesystem::path& directory) {
    LensfunFileList list = listLensfunFiles(directory);
    if (list.failure) return {{}, std::move(list.failure)};
    return importLensfunFiles(list.files);
}

} // namespace lenticor::import
