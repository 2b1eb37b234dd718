/*
 * Turns the maker and model names a raw file gives into places in a companion's camera table, and
 * answers which lens mounts those cameras take. The constructor prepares one maker key per camera
 * and a map of the declared mounts. find() yields a camera index, siblings() widens it, and the
 * mount read from it feeds takes() and isFixedMount(). Mounts are compared as numbers, makers and
 * models as normalised keys.
 */
#include "CatalogueCameras.h"

#include "MakerIdentity.h"

#include <algorithm>

namespace lenticor::detail {

// With the maker key "nikon", "NIKON D7100" becomes "nikond7100" and then "d7100". Bytes from 0x80
// up are kept, so non-ASCII letters still tell models apart.
std::string modelKey(std::string_view model, std::string_view makerKey) {
    std::string key;
    key.reserve(model.size());
    for (const char c : model) {
        if (c >= 'A' && c <= 'Z') key += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80) key += c;
    }
    std::string maker;
    for (const char c : makerKey)
        if (c != ' ') maker += c;
    // A model that is nothing but the maker's name keeps it; an empty key would make find() give
    // up.
    if (!maker.empty() && key.size() > maker.size() && key.starts_with(maker)) key.erase(0, maker.size());
    return key;
}

CatalogueCameras::CatalogueCameras(const CatalogueContextTable& table) : table_(&table) {
    std::unordered_map<std::uint32_t, std::string> keys;
    makerKeys_.reserve(table.cameras.size());
    for (const auto& camera : table.cameras) {
        auto found = keys.find(camera.maker);
        if (found == keys.end()) found = keys.emplace(camera.maker, makerKey(table.texts[camera.maker])).first;
        makerKeys_.push_back(found->second);
    }
    for (const auto& mount : table.mounts) compatible_[mount.name] = mount.compatible;
}

std::optional<std::size_t> CatalogueCameras::find(std::string_view maker, std::string_view model) const {
    if (table_ == nullptr || model.empty()) return std::nullopt;
    const std::string firm = makerKey(maker);
    const std::string wanted = modelKey(model, firm);
    if (wanted.empty()) return std::nullopt;
    std::optional<std::size_t> endingIn;
    // Counts changes of mount along the matches, not the matches: mounts 5, 5 give 1 and the later
    // camera, mounts 5, 7 give 2 and no answer. An exact match further on still wins.
    int endings = 0;
    for (std::size_t i = 0; i < table_->cameras.size(); ++i) {
        if (!firm.empty() && makerKeys_[i] != firm) continue;
        const std::string known = modelKey(modelOf(i), makerKeys_[i]);
        if (known == wanted) return i;
        if (wanted.size() >= 4 && known.ends_with(wanted)) {
            if (!endingIn || mountOf(*endingIn) != mountOf(i)) ++endings;
            endingIn = i;
        }
    }
    return endings == 1 ? endingIn : std::nullopt;
}

namespace {

// The model without what it says in brackets.
std::string_view withoutBrackets(std::string_view model) {
    const std::size_t open = model.find('(');
    return open == std::string_view::npos ? model : model.substr(0, open);
}

} // namespace

std::vector<std::size_t> CatalogueCameras::siblings(std::size_t camera) const {
    std::vector<std::size_t> found{camera};
    const std::string& firm = makerKeys_[camera];
    const std::string body = modelKey(withoutBrackets(modelOf(camera)), firm);
    for (std::size_t i = 0; i < table_->cameras.size(); ++i) {
        if (i == camera || makerKeys_[i] != firm || mountOf(i) == mountOf(camera)) continue;
        if (modelKey(withoutBrackets(modelOf(i)), makerKeys_[i]) == body) found.push_back(i);
    }
    return found;
}

// Only the camera mount's own list is consulted; a lens mount that lists this one does not count.
bool CatalogueCameras::takes(std::uint32_t mount, std::span<const std::uint32_t> lensMounts) const {
    if (std::find(lensMounts.begin(), lensMounts.end(), mount) != lensMounts.end()) return true;
    const auto compatible = compatible_.find(mount);
    if (compatible == compatible_.end()) return false;
    const auto others = table_->run(compatible->second);
    return std::any_of(lensMounts.begin(), lensMounts.end(), [&](std::uint32_t lensMount) {
        return std::find(others.begin(), others.end(), lensMount) != others.end();
    });
}

// An empty name is an unknown mount, not a fixed one.
bool CatalogueCameras::isFixedMount(std::uint32_t mount) const {
    return !table_->texts[mount].empty() && !compatible_.contains(mount);
}

} // namespace lenticor::detail
