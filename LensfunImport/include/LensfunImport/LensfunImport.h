#pragma once

#include <Lenticor/LTCatalogueContext.h>
#include <Lenticor/LTLens.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lenticor::import {

// Where Debian's liblensfun-data-v1 installs lensfun's lens database.
inline const std::filesystem::path kDefaultLensfunDirectory{"/usr/share/lensfun/version_1"};

// A place in the database: a file, and a 1-based line and column when known.
struct SourcePlace {
    std::filesystem::path file;
    std::size_t line = 0;
    std::size_t column = 0;

    // "FILE:LINE:COLUMN", or "FILE" without a line.
    std::string text() const;
};

struct ImportFailure {
    SourcePlace place;
    std::string reason;

    // "PLACE: reason", one line.
    std::string text() const;
};

// The lenses read from lensfun's XML, in file-name order and then in document
// order, each with the place of its <lens> element; and what the records leave
// out: context.lenses runs beside `lenses` (each lens's mounts, calibration
// crop factor, aspect ratio, centre and type), context.cameras and
// context.mounts hold every <camera> and <mount> of the files in the same order.
struct LensDatabase {
    std::vector<LTLens> lenses;
    std::vector<SourcePlace> places;
    LTCatalogueContext context;
    std::size_t fileCount = 0;
};

// Every <lens> of every *.xml file directly in `directory`, all or nothing:
// the first file that cannot be read (a FIFO, a device, a symbolic link loop
// are refused without being opened), is not well-formed XML or holds a lens
// we cannot convert ends the import with its failure. A database of more
// lenses than one archive holds (LTLenticor::maxLenses) is refused once its
// files are parsed, before any lens is converted.
//
// A lens takes its maker and model from the <maker> and <model> without a
// lang attribute (localised names are skipped), its focal and aperture range
// from <focal> and <aperture> or, where those are missing, from the model name
// (see LensNameRanges.h), and every <distortion>, <tca> and <vignetting> of its
// <calibration> elements, mapped as LensfunCalibration.h sets out. A name is
// the element's one text, references decoded and surrounding blanks trimmed;
// a lens whose maker or model holds "#;" (the archive's separator), a NUL or
// another control character, bytes that are not UTF-8, or markup, is refused
// at its element: the archive never stores a name other than the file's.
//
// The context takes a lens's every <mount>, its <cropfactor>, <aspect-ratio>
// ("3:2" or a number), <center x= y=> and <type>; a camera's untranslated
// <maker>, <model> and <variant>, its <mount> and <cropfactor>; a top-level
// mount's untranslated <name> and every <compat>. Where one is expected but
// several are given, the last counts. Their names are held to the rules of
// lens names but for "#;"; a crop factor or aspect ratio that is not a number
// above zero, or a centre that is not finite, fails the import at its element
// as a lens's numbers do.
struct ImportResult {
    LensDatabase database;               // empty when the import failed
    std::optional<ImportFailure> failure;
};
ImportResult importLensfunDirectory(const std::filesystem::path& directory);

// The *.xml entries directly in `directory`, sorted by name; directories among
// them are passed over. A failure when `directory` cannot be listed or holds
// none: a program checks the list (its own output among them, say) before
// importing it with importLensfunFiles.
struct LensfunFileList {
    std::vector<std::filesystem::path> files;
    std::optional<ImportFailure> failure;
};
LensfunFileList listLensfunFiles(const std::filesystem::path& directory);

// The lenses of `files`, in the given order, as importLensfunDirectory reads them.
ImportResult importLensfunFiles(const std::vector<std::filesystem::path>& files);

// The lenses of one file, appended to `database`. On failure `database` is
// left as it was.
std::optional<ImportFailure> importLensfunFile(const std::filesystem::path& file, LensDatabase& database);

} // namespace lenticor::import
