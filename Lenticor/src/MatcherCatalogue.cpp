/*
 * Holds an archive's lens index in memory and, when a fitting context file lies beside it, what
 * that file adds about mounts and cameras. Opening walks the index once, copying the names into
 * one string and giving makers with the same key the same firm number. The context is tied to
 * lenses by position, so it is adopted only after its archive binding and its lens names have been
 * compared with the index. The calibration data stay in the archive and are read lens by lens on
 * request.
 */
#include "MatcherCatalogue.h"

#include "MakerIdentity.h"
#include "WholeFileReader.h"

#include <unordered_map>
#include <utility>

namespace lenticor::detail {
namespace {

// Names of lens lines that say who made the lens without the firm's name.
constexpr std::pair<std::string_view, std::string_view> kBrandWords[] = {
    {"nikkor", "nikon"}, {"zuiko", "olympus"}, {"fujinon", "fujifilm"}, {"lumix", "panasonic"}};

} // namespace

// A word that is no known lens line comes back unchanged, so a firm's own key stands for itself.
// The comparison is exact and the table is lowercase, so the word has to be lowercase too.
std::string MatcherCatalogue::firmOfBrandWord(std::string_view word) {
    for (const auto& [brand, firm] : kBrandWords)
        if (word == brand) return std::string(firm);
    return std::string(word);
}

// Null means that the archive could not be opened. Trouble with the context file does not fail the
// call; it is noted in contextProblem_.
std::unique_ptr<MatcherCatalogue> MatcherCatalogue::open(const std::string& archivePath) {
    std::unique_ptr<MatcherCatalogue> catalogue(new MatcherCatalogue(archivePath));
    if (!catalogue->reader_.isOpen()) return nullptr;

    // The first map goes from a maker's spelling to its firm number and saves working out the key
    // again; the second goes from the key to that number. "Acme" and "ACME Corp." are two entries
    // in the first and one in the second.
    std::unordered_map<std::string, std::uint32_t> firmOfMaker;
    std::unordered_map<std::string, std::uint32_t> firmIndex;
    // Before the walk, which may read past the block.
    const ArchiveIndexReader& reader = catalogue->reader_;
    catalogue->archiveBinding_ =
        bindingOfArchive(reader.fileSize(), reader.indexLength(), static_cast<std::uint16_t>(reader.entryCount()),
                         reader.indexBlock());
    ArchiveEntryView view;
    while (catalogue->reader_.nextEntry(view)) {
        Entry entry{view.lensStart, view.lensSize, {}, {}, 0};
        const auto keep = [&](std::string_view name) {
            // The offset has to be taken before the name is appended. Slices hold positions, not
            // views, because names_ may move as it grows.
            const Slice slice{static_cast<std::uint32_t>(catalogue->names_.size()), static_cast<std::uint32_t>(name.size())};
            catalogue->names_ += name;
            return slice;
        };
        entry.maker = keep(view.maker);
        entry.model = keep(view.model);
        // Lenses of one maker mostly follow each other.
        if (!catalogue->entries_.empty() && view.maker == catalogue->maker(catalogue->entries_.size() - 1)) {
            // The current entry is not in the list yet, so the last one there is the lens before
            // it.
            entry.firm = catalogue->entries_.back().firm;
            catalogue->entries_.push_back(entry);
            continue;
        }
        auto firm = firmOfMaker.find(std::string(view.maker));
        if (firm == firmOfMaker.end()) {
            std::string key = detail::makerKey(view.maker);
            auto known = firmIndex.find(key);
            if (known == firmIndex.end()) {
                // The new firm's number is the size of firms_ before the push below, and the key
                // is moved away only there, after its last use.
                known = firmIndex.emplace(key, static_cast<std::uint32_t>(catalogue->firms_.size())).first;
                if (!key.empty() && key.find(' ') == std::string::npos) catalogue->brands_.insert(key);
                catalogue->firms_.push_back(std::move(key));
            }
            firm = firmOfMaker.emplace(std::string(view.maker), known->second).first;
        }
        entry.firm = firm->second;
        catalogue->entries_.push_back(entry);
    }
    // These words are added whether or not the archive has a lens of their firm.
    for (const auto& [word, firm] : kBrandWords) catalogue->brands_.insert(std::string(word));

    // This has to follow the walk: the context is compared with the binding and the names gathered
    // above.
    catalogue->openContext(archivePath);
    return catalogue;
}

void MatcherCatalogue::openContext(const std::string& archivePath) {
    const std::string path = LTCatalogueContextPath(archivePath);
    WholeFile file = readWholeRegularFile(path, kLargestCatalogueContext);
    if (!file.bytes) {
        // A missing context file is normal and leaves no message; any other failure to read it
        // does.
        if (!file.missing) contextProblem_ = path + " " + file.problem;
        return;
    }
    // The table's texts are views of the bytes, whose buffer moves with them.
    contextBytes_ = std::move(*file.bytes);
    std::string problem;
    auto table = decodeCatalogueContextTable(contextBytes_, &problem);
    if (table && table->archive != archiveBinding_)
        problem = "was written for another archive, or for an earlier one at this path: stale, import the archive "
                  "again";
    else if (table && !namesArchiveLenses(*table))
        problem = "is damaged: its lenses are not the archive's";
    if (!problem.empty()) {
        // With context_ left empty, mounts and fit answer from the index alone.
        contextBytes_ = {};
        contextProblem_ = path + " " + problem;
        return;
    }
    context_ = std::move(table);
    // Built from context_, since `table` has just been moved from.
    cameras_ = CatalogueCameras(*context_);
}

// Compares by position: lens i of the table must carry the names of lens i of the index, because
// mounts and fit use one number for both.
bool MatcherCatalogue::namesArchiveLenses(const CatalogueContextTable& table) const {
    if (table.lenses.size() != size()) return false;
    for (std::size_t i = 0; i < size(); ++i)
        if (table.texts[table.lenses[i].maker] != maker(i) || table.texts[table.lenses[i].model] != model(i))
            return false;
    return true;
}

std::span<const std::uint32_t> MatcherCatalogue::mounts(std::size_t lens) const {
    if (!context_) return {};
    return context_->run(context_->lenses[lens].mounts);
}

// Without a context the fit carries just the two names from the index, its other fields as
// LTLensFit sets them by default.
LTLensFit MatcherCatalogue::fit(std::size_t lens) const {
    if (context_) return context_->lensFit(lens);
    LTLensFit fit;
    fit.maker = maker(lens);
    fit.model = model(lens);
    return fit;
}

LTLens MatcherCatalogue::readLens(std::size_t lens) const {
    const Entry& entry = entries_[lens];
    // Callers on several threads share the one reader_, so the lock lets a single read through at
    // a time.
    const std::lock_guard lock(readerLock_);
    return reader_.readLens({entry.lensStart, entry.lensSize, std::string(maker(lens)), std::string(model(lens))});
}

} // namespace lenticor::detail
