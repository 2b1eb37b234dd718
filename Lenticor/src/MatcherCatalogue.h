#pragma once
// The catalogue as the lens matcher holds it: the archive's names read once,
// each lens maker's firm, the companion's mounts and cameras, and the open
// archive for the records a match reads.

#include "ArchiveIndexReader.h"
#include "CatalogueCameras.h"
#include "CatalogueContextFormat.h"

#include <Lenticor/LTCatalogueContext.h>
#include <Lenticor/LTLens.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace lenticor::detail {

class MatcherCatalogue {
public:
    // Nothing when the archive cannot be opened.
    static std::unique_ptr<MatcherCatalogue> open(const std::string& archivePath);

    std::size_t size() const { return entries_.size(); }
    std::string_view maker(std::size_t lens) const { return text(entries_[lens].maker); }
    std::string_view model(std::size_t lens) const { return text(entries_[lens].model); }
    // The firm of the lens's maker (MakerIdentity.h).
    const std::string& makerKey(std::size_t lens) const { return firms_[entries_[lens].firm]; }

    // True for a firm's one-word name or a brand of one ("nikkor").
    bool isBrandWord(std::string_view word) const { return brands_.contains(std::string(word)); }
    // The firm a brand word names ("nikkor" gives "nikon").
    static std::string firmOfBrandWord(std::string_view word);

    bool hasContext() const { return context_.has_value(); }
    // Why the companion beside the archive was not taken, naming it; empty
    // when it was, or when there is none.
    const std::string& contextProblem() const { return contextProblem_; }
    const CatalogueCameras& cameras() const { return cameras_; }
    // The mounts the lens fits, as places among the companion's texts; empty
    // when unknown.
    std::span<const std::uint32_t> mounts(std::size_t lens) const;
    // How the lens was calibrated; its names alone without a companion.
    LTLensFit fit(std::size_t lens) const;

    // The whole record of a lens with its names. Safe on several threads.
    LTLens readLens(std::size_t lens) const;

private:
    struct Slice {
        std::uint32_t at = 0;
        std::uint32_t size = 0;
    };
    struct Entry {
        std::uint32_t lensStart = 0;
        std::uint32_t lensSize = 0;
        Slice maker;
        Slice model;
        std::uint32_t firm = 0;
    };

    explicit MatcherCatalogue(const std::string& archivePath) : reader_(archivePath) {}
    // Takes the archive's companion when it is well formed, bound to this
    // archive and names its lenses in order; else says why not.
    void openContext(const std::string& archivePath);
    bool namesArchiveLenses(const CatalogueContextTable& table) const;
    std::string_view text(Slice slice) const { return std::string_view(names_).substr(slice.at, slice.size); }

    mutable ArchiveIndexReader reader_;
    mutable std::mutex readerLock_;  // records are read through the one handle
    std::string names_;              // every maker and model, back to back
    std::vector<Entry> entries_;
    std::vector<std::string> firms_;
    std::unordered_set<std::string> brands_;
    // The companion's bytes and its table of them, only when it fits the
    // archive; lens fits are made from it as matches need them.
    std::vector<std::uint8_t> contextBytes_;
    std::optional<CatalogueContextTable> context_;
    std::string contextProblem_;
    ArchiveBinding archiveBinding_;  // of the archive as it was opened
    CatalogueCameras cameras_;
};

} // namespace lenticor::detail
