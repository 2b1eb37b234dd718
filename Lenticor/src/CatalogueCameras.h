#pragma once
// The cameras and mounts of a catalogue's companion, ready for lookups by the
// names a raw file gives. Cameras are their places in the companion's table;
// mounts are places among its texts (the writer keeps each distinct name
// once, so equal mounts share one place).

#include "CatalogueContextFormat.h"

#include <Lenticor/LTCatalogueContext.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lenticor::detail {

class CatalogueCameras {
public:
    CatalogueCameras() = default;
    // `table` must outlive the cameras.
    explicit CatalogueCameras(const CatalogueContextTable& table);

    // The camera of that maker and model: the same firm (MakerIdentity.h) and
    // the same model once case, punctuation, blanks and the maker's name are
    // set aside ("NIKON D7100" and "Nikon D7100"), or else the one model that
    // ends in the given one ("FC2103" and "Mavic Air FC2103"). Nothing when the
    // catalogue does not know it.
    std::optional<std::size_t> find(std::string_view maker, std::string_view model) const;

    // The cameras that are the same body with another fixed lens, `camera`
    // itself first: a phone's "iPhone XS" and "iPhone XS (tele)".
    std::vector<std::size_t> siblings(std::size_t camera) const;

    std::uint32_t mountOf(std::size_t camera) const { return table_->cameras[camera].mount; }
    std::string_view modelOf(std::size_t camera) const { return table_->texts[table_->cameras[camera].model]; }
    bool hasMount(std::size_t camera) const { return !table_->texts[mountOf(camera)].empty(); }
    LTCameraFit fit(std::size_t camera) const { return table_->cameraFit(camera); }

    // True when a camera of `mount` takes lenses of any of `lensMounts`.
    bool takes(std::uint32_t mount, std::span<const std::uint32_t> lensMounts) const;

    // True when no <mount> declares `mount`: the mount of a camera with a fixed
    // lens, which only its own lens fits.
    bool isFixedMount(std::uint32_t mount) const;

private:
    const CatalogueContextTable* table_ = nullptr;
    std::vector<std::string> makerKeys_;  // one per camera
    std::unordered_map<std::uint32_t, CatalogueContextTable::Run> compatible_;
};

// The text of a model that tells it from others: lowercase letters and digits
// only, the maker's own name at the start left out.
std::string modelKey(std::string_view model, std::string_view makerKey);

} // namespace lenticor::detail
